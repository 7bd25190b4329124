// The text write dialogs: layout, the check on every change, and the write of the checked value.
#include "ui/dialogs/form_write_text.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <algorithm>

namespace vx {
namespace {
const QString kWideSeparator = QStringLiteral("  (");
const QString kNarrowSeparator = QStringLiteral("(");
}  // namespace

TFormWriteRegText::TFormWriteRegText(QWidget* window, const QString& caption,
                                     const QString& addrSeparator, TWriteText family)
    : TFormWriteReg(window, caption, addrSeparator), family_(family) {
  Edit_Val = new QLineEdit;
  Label_ValHex = new QLabel;
  QFont mono = font();
  mono.setStyleHint(QFont::Monospace);
  Label_ValHex->setFont(mono);
  // Wide enough for a four-register echo and the longest message, so the fixed frame never clips.
  const QFontMetrics fm(mono);
  Label_ValHex->setMinimumWidth(
      std::max(fm.horizontalAdvance(QStringLiteral("0000000000000000H")),
               fm.horizontalAdvance(tr("仅允许输入0～9,A～F;"))) + 8);
  connect(Edit_Val, &QLineEdit::textChanged, this, &TFormWriteRegText::Edit_ValChange);

  auto* grid = new QGridLayout;
  grid->addWidget(Label1, 0, 0);
  grid->addWidget(Label_Addr, 0, 1);
  grid->addWidget(Label3, 1, 0);
  grid->addWidget(Edit_Val, 1, 1);
  grid->addWidget(Label_ValHex, 2, 1);
  grid->setColumnStretch(1, 1);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(CheckBox_ForceFC16, 1);
  bottom->addWidget(Button_OK);
  auto* top = new QVBoxLayout(this);
  top->addLayout(grid);
  top->addLayout(bottom);
  setFixedSize(sizeHint());
}

void TFormWriteRegText::FormShow() {
  bool unread = false;
  const TWords words = ShowCommon(unread);
  Edit_Val->setText(WriteValueText(family_, words, RegCount));  // runs the check
  Edit_ValChange();  // also when the text did not change
  // Until the user types, say that the zero shown is not the device's value.
  if (unread) Label_ValHex->setText(QStringLiteral("Error"));
  Edit_Val->selectAll();
}

void TFormWriteRegText::Edit_ValChange() {
  const TWriteCheck c = CheckWriteText(family_, Edit_Val->text(), RegCount);
  Label_ValHex->setText(c.Message);
  InputValid = c.Valid;
}

void TFormWriteRegText::Button_OKClick() {
  // The button follows the checks a timer tick late: a bad text may still meet an enabled button.
  const TWriteCheck c = CheckWriteText(family_, Edit_Val->text(), RegCount);
  if (!c.Valid) return;
  WriteValue(c.Words);
}

TFormWriteRegDec::TFormWriteRegDec(QWidget* window)
    : TFormWriteRegText(window, QStringLiteral("Dec"), kWideSeparator, TWriteText::Dec) {
  Edit_Val->setMaxLength(20);
  Edit_Val->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), Edit_Val));
}

TFormWriteRegInt::TFormWriteRegInt(QWidget* window)
    : TFormWriteRegText(window, QStringLiteral("Int"), kNarrowSeparator, TWriteText::Int) {
  Edit_Val->setMaxLength(21);
}

TFormWriteRegHex::TFormWriteRegHex(QWidget* window)
    : TFormWriteRegText(window, QStringLiteral("Hex"), kWideSeparator, TWriteText::Hex) {}

TFormWriteRegFloat::TFormWriteRegFloat(QWidget* window)
    : TFormWriteRegText(window, QStringLiteral("Float"), kNarrowSeparator, TWriteText::Float) {}

TFormWriteRegBcd::TFormWriteRegBcd(QWidget* window)
    : TFormWriteRegText(window, QStringLiteral("BCD"), kWideSeparator, TWriteText::Bcd) {
  Edit_Val->setMaxLength(8);
  Edit_Val->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), Edit_Val));
}

TFormWriteRegTime::TFormWriteRegTime(QWidget* window)
    : TFormWriteRegText(window, QStringLiteral("UnixTime"), kNarrowSeparator, TWriteText::Time) {
  Edit_Val->setMaxLength(19);
  Edit_Val->setPlaceholderText(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// The check counts bytes, not characters: the edit itself sets no limit.
TFormWriteRegString::TFormWriteRegString(QWidget* window)
    : TFormWriteRegText(window, QStringLiteral("String"), kNarrowSeparator, TWriteText::String) {}

}  // namespace vx
