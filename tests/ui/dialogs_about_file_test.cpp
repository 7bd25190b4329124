// The about box (its texts, the version of the build, its links, Esc) and the file-record dialog
// (the layout of its fields as a table, buttons that say why they change nothing).
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QValidator>

#include "base/user_message.h"
#include "config/config_file.h"
#include "ui/dialogs/dialog_frame.h"
#include "ui/dialogs/form_about.h"
#include "ui/dialogs/form_edit_file.h"
#include "ui/widgets/url_label.h"

namespace vx {
namespace {

TEST(AboutBox, ShowsNameVersionDescriptionAndTwoLinks) {
  QList<QUrl> opened;
  TUrlLabel::OpenUrl() = [&opened](const QUrl& u) { opened << u; };
  TFormAbout about;
  EXPECT_EQ(about.windowTitle(), "关于");
  EXPECT_EQ(about.size(), QSize(320, 240));
  EXPECT_EQ(about.minimumSize(), about.maximumSize());
  EXPECT_TRUE(about.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(about.Label1->text(), "Veltrapax");
  EXPECT_EQ(about.Label1->font().family(), "Sans");
  EXPECT_EQ(about.Label1->font().pixelSize(), 19);
  for (QLabel* l : {about.Label1, about.Label2, about.Label3}) {
    EXPECT_EQ(l->alignment() & Qt::AlignHCenter, Qt::AlignHCenter) << qPrintable(l->text());
    EXPECT_TRUE(about.GroupBox1->isAncestorOf(l));
  }
  // The project's version from the build, four numbers as the file version carries them; the
  // fallback of a build without it would read 0.0.0.0.
  EXPECT_TRUE(QRegularExpression(R"(^\d+\.\d+\.\d+\.0$)").match(ProgramFileVersion()).hasMatch());
  EXPECT_NE(ProgramFileVersion(), "0.0.0.0");
  about.show();
  EXPECT_EQ(about.Label2->text(), ProgramFileVersion());
  EXPECT_TRUE(about.Label3->text().startsWith("Veltrapax"));
  EXPECT_TRUE(about.Label3->text().contains("Linux"));
  EXPECT_TRUE(about.Label3->text().contains("Modbus"));

  // Two link labels in the box: a mail address here, the guide set by whoever shows the box.
  for (TUrlLabel* u : {about.UrlLabel1, about.UrlLabel2}) {
    EXPECT_TRUE(about.GroupBox1->isAncestorOf(u));
    EXPECT_FALSE(u->text().isEmpty());
    EXPECT_EQ(u->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(u->palette().color(QPalette::WindowText), QColor(Qt::blue));
  }
  EXPECT_TRUE(about.UrlLabel2->URL().startsWith("mailto:"));
  QTest::mouseClick(about.UrlLabel2, Qt::LeftButton);
  EXPECT_EQ(opened, QList<QUrl>{QUrl(QString::fromLatin1(TFormAbout::kMailUrl))});

  QTest::keyClick(&about, Qt::Key_Escape);
  EXPECT_FALSE(about.isVisible());
}

// The texts of the labels that name `field`, in the order the dialog made them.
QStringList LabelsOf(const QWidget* dialog, const QWidget* field) {
  QStringList texts;
  for (const QLabel* l : dialog->findChildren<QLabel*>())
    if (l->buddy() == field) texts << l->text();
  return texts;
}

bool DigitsOnly(const QLineEdit* e) {
  if (!e->validator()) return false;
  QString digits = QStringLiteral("123"), letter = QStringLiteral("1a"), minus = QStringLiteral("-1");
  int pos = 0;
  return e->validator()->validate(digits, pos) == QValidator::Acceptable &&
         e->validator()->validate(letter, pos) == QValidator::Invalid &&
         e->validator()->validate(minus, pos) == QValidator::Invalid;
}

TEST(FileRecordDialog, FieldsAreLaidOutAsTheirTableSays) {
  TFormEditFile f;
  EXPECT_EQ(f.windowTitle(), "文件");
  EXPECT_FALSE(f.isModal());
  EXPECT_TRUE(f.windowFlags() & Qt::WindowStaysOnTopHint);

  struct Field {
    QLineEdit* edit;
    QStringList labels;
    int maxLength;
    bool enabled;
    bool readOnly;
    const char* text;
  };
  const Field fields[] = {
      {f.Edit_ID, {"设备ID："}, 3, true, false, "1"},
      {f.Edit_FileNum, {"起始：", "文件："}, 5, false, false, "1"},
      {f.Edit_Addr, {"地址："}, 5, true, false, "0"},
      {f.Edit_FileNum1, {"终止：", "文件："}, 5, false, false, "1"},
      {f.Edit_Addr2, {"地址："}, 5, true, false, "0"},
      {f.Edit_Num, {"数量/长度："}, 3, false, true, "1"},
  };
  for (const Field& c : fields) {
    const QString name = c.labels.join("");
    EXPECT_EQ(LabelsOf(&f, c.edit), c.labels) << qPrintable(name);
    EXPECT_EQ(c.edit->maxLength(), c.maxLength) << qPrintable(name);
    EXPECT_EQ(c.edit->isEnabled(), c.enabled) << qPrintable(name);
    EXPECT_EQ(c.edit->isReadOnly(), c.readOnly) << qPrintable(name);
    EXPECT_EQ(c.edit->text(), c.text) << qPrintable(name);
    EXPECT_EQ(c.edit->alignment() & Qt::AlignHCenter, Qt::AlignHCenter) << qPrintable(name);
    EXPECT_TRUE(DigitsOnly(c.edit)) << qPrintable(name);
  }
  // The start row above the end row, file before record.
  f.show();
  EXPECT_LT(f.Edit_FileNum->mapTo(&f, QPoint()).y(), f.Edit_FileNum1->mapTo(&f, QPoint()).y());
  EXPECT_LT(f.Edit_FileNum->mapTo(&f, QPoint()).x(), f.Edit_Addr->mapTo(&f, QPoint()).x());

  EXPECT_EQ(LabelsOf(&f, f.ComboBox_Port), QStringList{"端口："});
  EXPECT_FALSE(f.ComboBox_Port->isEditable());
  EXPECT_EQ(f.ComboBox_Port->count(), 0);
  EXPECT_EQ(LabelsOf(&f, f.ProgressBar1), QStringList{"进度："});
  EXPECT_LT(f.ProgressBar1->value(), f.ProgressBar1->minimum());  // nothing drawn

  struct Box {
    QCheckBox* box;
    const char* text;
  };
  for (const Box& b : {Box{f.CheckBox1, "尝试最大有效地址"}, Box{f.CheckBox_ByteOrder, "交换高低字节"}}) {
    EXPECT_EQ(b.box->text(), b.text);
    EXPECT_FALSE(b.box->isChecked()) << b.text;
  }
  // The four image buttons in a row below the fields.
  struct Button {
    QPushButton* button;
    const char* text;
  };
  const Button buttons[] = {{f.BitBtn1, "读取设备"},
                            {f.BitBtn2, "写入设备"},
                            {f.BitBtn3, "打开文件"},
                            {f.BitBtn4, "保存文件"}};
  int left = -1;
  for (const Button& b : buttons) {
    EXPECT_EQ(b.button->text(), b.text);
    EXPECT_FALSE(b.button->icon().isNull()) << b.text;
    const QPoint at = b.button->mapTo(&f, QPoint());
    EXPECT_GT(at.y(), f.CheckBox_ByteOrder->mapTo(&f, QPoint()).y()) << b.text;
    EXPECT_GT(at.x(), left) << b.text;
    left = at.x();
  }
}

// With no port, no records and the file dialogs cancelled, every button says why it does nothing.
TEST(FileRecordDialog, WithNothingToWorkOnEveryButtonLeavesEveryFieldAsItWas) {
  QStringList messages;
  SetMessageHandler([&](const UserMessage& m) {
    messages << m.text;
    return MsgAnswer::Ok;
  });
  FileDialogRunner() = [](QFileDialog*) { return QString(); };
  TFormEditFile f;
  f.show();
  f.Edit_ID->setText("17");
  f.Edit_Addr->setText("300");
  f.CheckBox1->setChecked(true);
  auto state = [&f] {
    QStringList s;
    for (const QLineEdit* e : f.findChildren<QLineEdit*>()) s << e->text();
    for (const QCheckBox* c : f.findChildren<QCheckBox*>()) s << QString::number(c->isChecked());
    s << QString::number(f.ComboBox_Port->count()) << QString::number(f.ProgressBar1->value());
    return s;
  };
  const QStringList before = state();
  for (QPushButton* b : {f.BitBtn1, f.BitBtn2, f.BitBtn3, f.BitBtn4}) {
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_EQ(state(), before) << qPrintable(b->text());
  }
  EXPECT_EQ(messages, (QStringList{"请选择端口", "没有可写入的数据", "没有可保存的数据"}));
  EXPECT_TRUE(f.isVisible());
}

}  // namespace
}  // namespace vx
