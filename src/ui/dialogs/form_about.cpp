// The about box: layout and the version shown on every opening.
#include "ui/dialogs/form_about.h"

#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include "base/test_seams.h"
#include "config/config_file.h"
#include "ui/dialogs/dialog_frame.h"
#include "ui/widgets/url_label.h"

namespace vx {
namespace {
// The link labels' opener is global because every label opens its address through it; it is
// registered here, where the program makes its labels, since the widgets see nothing of the core.
[[maybe_unused]] const bool kLinkOpenerSeam = RegisterSeam("link opener", &TUrlLabel::OpenUrl);
}  // namespace

// No public address exists yet; a reserved domain makes that plain rather than pointing at a
// stranger's mailbox.
const char* const TFormAbout::kMailUrl = "mailto:maintainers@veltrapax.example";

TFormAbout::TFormAbout(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormAbout"));
  SetUpDialogWindow(this, tr("关于"));

  Label1 = new QLabel(QStringLiteral("Veltrapax"));
  QFont title(QStringLiteral("Sans"));
  title.setStyleHint(QFont::SansSerif);
  title.setPixelSize(19);
  Label1->setFont(title);
  Label2 = new QLabel;  // the version, put in by every opening
  Label3 = new QLabel(tr("Veltrapax：Linux PC 端 Modbus 主站程序"));
  Label3->setWordWrap(true);  // one line in the program's font; a wider font wraps, not clips
  UrlLabel1 = new TUrlLabel;
  UrlLabel1->setText(tr("使用说明"));
  UrlLabel2 = new TUrlLabel;
  UrlLabel2->setText(tr("联系维护者"));
  UrlLabel2->SetURL(QString::fromLatin1(kMailUrl));
  for (QLabel* l : {Label1, Label2, Label3, static_cast<QLabel*>(UrlLabel1),
                    static_cast<QLabel*>(UrlLabel2)})
    l->setAlignment(Qt::AlignCenter);

  GroupBox1 = new QGroupBox;
  auto* inner = new QVBoxLayout(GroupBox1);
  inner->addStretch();
  inner->addWidget(Label1);
  inner->addWidget(Label2);
  inner->addSpacing(8);
  inner->addWidget(Label3);
  inner->addStretch();
  inner->addWidget(UrlLabel1);
  inner->addWidget(UrlLabel2);
  inner->addStretch();
  auto* top = new QVBoxLayout(this);
  top->addWidget(GroupBox1);
  setFixedSize(320, 240);
}

void TFormAbout::FormShow() { Label2->setText(ProgramFileVersion()); }

void TFormAbout::showEvent(QShowEvent* e) {
  FormShow();
  QDialog::showEvent(e);
}

}  // namespace vx
