// The write dialogs' shared frame, present value and write.
#include "ui/dialogs/form_write_base.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

#include "base/user_message.h"
#include "engine/function_codes.h"
#include "registry/reg_access.h"
#include "ui/dialogs/dialog_frame.h"

namespace vx {

QString WriteNotQueuedText() { return QCoreApplication::translate("vx::TFormWriteBase", "写入失败：端口不存在、未打开或写入队列已满。"); }

QString WriteAddrText(uint32_t Addr, const QString& Separator) {
  return QString::number(Addr) + Separator +
         QStringLiteral("%1").arg(Addr, 4, 16, QLatin1Char('0')).toUpper() +
         QStringLiteral("H)");
}

TFormWriteBase::TFormWriteBase(QWidget* window, const QString& caption,
                               const QString& addrSeparator)
    : QDialog(window), addrSeparator_(addrSeparator) {
  SetUpDialogWindow(this, caption);
  // A new dialog per double click: nothing refers to one after it closes.
  setAttribute(Qt::WA_DeleteOnClose);
  Label1 = new QLabel(tr("地址："));
  Label_Addr = new QLabel;
  Label3 = new QLabel(tr("值："));
  Button_OK =
      new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("&OK"));
  Button_OK->setDefault(true);
  connect(Button_OK, &QPushButton::clicked, this, [this] { Button_OKClick(); });
  // A child window outlives its hidden owner on screen; a closed workspace window is only hidden.
  if (window) window->installEventFilter(this);
}

void TFormWriteBase::ShowFor(const TViewReg& reg) {
  Reg = reg;
  ShowCentredOver(this, parentWidget());
}

void TFormWriteBase::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The value is taken once; showing again after a minimise must not overwrite the user's input.
  if (shown_) return;
  shown_ = true;
  FormShow();
}

bool TFormWriteBase::eventFilter(QObject* watched, QEvent* event) {
  // A minimised window stays visible in Qt's terms; only a hidden one takes its dialogs along.
  if (watched == parentWidget() && event->type() == QEvent::Hide && !parentWidget()->isVisible())
    close();
  return QDialog::eventFilter(watched, event);
}

void TFormWriteBase::SetAddrLabel() { Label_Addr->setText(WriteAddrText(Reg.Addr, addrSeparator_)); }

void TFormWriteBase::Finish(bool failed) {
  if (failed) {
    ShowError(WriteNotQueuedText());
    return;
  }
  close();
}

TFormWriteReg::TFormWriteReg(QWidget* window, const QString& caption,
                             const QString& addrSeparator)
    : TFormWriteBase(window, caption, addrSeparator) {
  CheckBox_ForceFC16 = new QCheckBox(tr("使用FC16代替FC06"));
  Button_OK->setEnabled(false);
  Timer1.setInterval(100);
  connect(&Timer1, &QTimer::timeout, this, &TFormWriteReg::Timer1Timer);
  Timer1.start();
}

void TFormWriteReg::Timer1Timer() { Button_OK->setEnabled(InputValid); }

TWords TFormWriteReg::ShowCommon(bool& unread) {
  SetAddrLabel();
  RegCount = RegWidth(Reg.RegType);
  TWords raw{};
  uint32_t statuses[kMaxRegWidth] = {};
  TDateTime time = 0;
  unread = GetRegValues(static_cast<uint16_t>(RegCount), raw.data(), statuses, time, Reg);
  // Whatever a failed read left in the words of the registers it found is not shown.
  const TWords words = unread ? TWords{} : ApplyOrders(raw, Reg.ByteOrder, Reg.RegOrder, Reg.RegType);
  // Records are always written with function 21: there is nothing to choose.
  CheckBox_ForceFC16->setVisible(IsReadFunction(Reg.FC) && !IsFileRecordFunction(Reg.FC));
  return words;
}

void TFormWriteReg::WriteValue(const TWords& value) {
  ValueWords = ApplyOrders(value, Reg.ByteOrder, Reg.RegOrder, Reg.RegType);
  const auto n = static_cast<uint16_t>(RegCount);
  bool failed;
  if (IsFileRecordFunction(Reg.FC))
    failed = WriteRegFile(n, ValueWords.data(), Reg);
  else if (CheckBox_ForceFC16->isChecked() || RegCount > 1)
    failed = WriteRegMulti(n, ValueWords.data(), Reg);
  else
    failed = WriteRegSingle(ValueWords[0], Reg);
  Finish(failed);
}

}  // namespace vx
