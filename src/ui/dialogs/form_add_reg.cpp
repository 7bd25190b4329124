// The add-register dialog.
#include "ui/dialogs/form_add_reg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>

#include "base/user_message.h"
#include "engine/function_codes.h"
#include "engine/mbm.h"
#include "model/reg_list.h"
#include "registry/port_registry.h"
#include "ui/dialogs/dialog_frame.h"
#include "ui/dialogs/field_checks.h"
#include "ui/dialogs/form_port.h"

namespace vx {
namespace {

// Holds one field's three warnings (marked for translation, translated when shown), its accepted
// range and the text put back on refusal. Each fallback lies inside its own range, so checking it
// again passes silently.
struct FieldRule {
  const char* empty;
  const char* notNumber;
  const char* range;
  uint32_t lo, hi;
  const char* fallback;
};

// Only the address may be 0; the ID, file number and count start at 1.
constexpr FieldRule kAddrRule{
    QT_TRANSLATE_NOOP("vx::TFormAddReg", "Addr不允许为空"), QT_TRANSLATE_NOOP("vx::TFormAddReg", "Addr仅允许输入数字"), QT_TRANSLATE_NOOP("vx::TFormAddReg", "Addr范围为0~65535"), 0, 65535, "0"};
constexpr FieldRule kFileRule{
    QT_TRANSLATE_NOOP("vx::TFormAddReg", "文件号不允许为空"), QT_TRANSLATE_NOOP("vx::TFormAddReg", "文件号仅允许输入数字"), QT_TRANSLATE_NOOP("vx::TFormAddReg", "文件号范围为1~65535"), 1, 65535, "1"};
constexpr FieldRule kIDRule{QT_TRANSLATE_NOOP("vx::TFormAddReg", "ID不允许为空"), QT_TRANSLATE_NOOP("vx::TFormAddReg", "ID仅允许输入数字"), QT_TRANSLATE_NOOP("vx::TFormAddReg", "ID范围为1~255"), 1, 255, "1"};
constexpr FieldRule kNumRule{
    QT_TRANSLATE_NOOP("vx::TFormAddReg", "Num不允许为空"), QT_TRANSLATE_NOOP("vx::TFormAddReg", "Num仅允许输入数字"), QT_TRANSLATE_NOOP("vx::TFormAddReg", "Num范围为1~65535"), 1, 65535, "1"};

// Warns and puts the field's default back when the field fails; false then.
bool CheckField(QLineEdit* edit, const FieldRule& rule, const QObject* origin) {
  const FieldCheck c = CheckUnsignedField(edit->text(), rule.lo, rule.hi);
  const char* text = nullptr;
  switch (c.fault) {
    case FieldFault::None:
      return true;
    case FieldFault::Empty:
      text = rule.empty;
      break;
    case FieldFault::NotNumber:
      text = rule.notNumber;
      break;
    case FieldFault::OutOfRange:
      text = rule.range;
      break;
  }
  // Uses the same context the texts were marked with, so each one finds its translation.
  ShowWarning(QCoreApplication::translate("vx::TFormAddReg", text), origin);
  // Putting the fallback back leaves the field in range, so a later check of it passes without
  // another warning.
  edit->setText(QString::fromUtf8(rule.fallback));
  return false;
}

}  // namespace

TFormAddReg::TFormAddReg(QWidget* window, TRegList* regs)
    : TFormRegBase(window, regs, tr("添加")) {
  CheckBox_Rule->setEnabled(false);
  CheckBox_RegOrder->setEnabled(false);
  // editingFinished fires both on leaving the field and on Enter. On Enter, the check installed
  // below has already run.
  connect(Edit_ID, &QLineEdit::editingFinished, this, &TFormAddReg::Edit_IDEditingDone);
  connect(Edit_Addr, &QLineEdit::editingFinished, this, &TFormAddReg::Edit_AddrEditingDone);
  connect(Edit_Num, &QLineEdit::editingFinished, this, &TFormAddReg::Edit_NumEditingDone);
  connect(Edit_FileNum, &QLineEdit::editingFinished, this, &TFormAddReg::Edit_FileNumEditingDone);
  // These are the same checks as leaving the field. A refused Enter leaves the fallback in the
  // field and never reaches the default button.
  CheckBeforeEnter(Edit_ID, [this] { return CheckField(Edit_ID, kIDRule, this); });
  CheckBeforeEnter(Edit_Addr, [this] { return CheckField(Edit_Addr, kAddrRule, this); });
  CheckBeforeEnter(Edit_Num, [this] { return CheckField(Edit_Num, kNumRule, this); });
  CheckBeforeEnter(Edit_FileNum, [this] { return CheckField(Edit_FileNum, kFileRule, this); });
  for (QLineEdit* e : {Edit_ID, Edit_Addr, Edit_Num, Edit_NickName, Edit_Scale, Edit_Offset})
    SelectAllOnClick(e);
}

TFormAddReg* TFormAddReg::ShowFor(QWidget* window, TRegList* regs, TFormAddReg*& dialog,
                                  TFormPort* portDialog, const QString& port) {
  // It only turns back when there are no ports and the user answers Yes. After No, the dialog
  // still opens, with an empty port box.
  if (Ports().empty() && AskQuestion(tr("当前没有可用端口，是否立刻添加？"), window)) {
    // With no port dialog given, nothing is shown, but the call still ends here with nullptr.
    if (portDialog) portDialog->ShowFor(window);
    return nullptr;
  }
  // It is built once and reused. Apart from the two boxes checked below, whatever the user left in
  // the fields stays for the next opening.
  if (!dialog) dialog = new TFormAddReg(window, regs);
  dialog->CheckBox_MultiRd->setChecked(true);
  dialog->CheckBox_MultiWr->setChecked(true);
  // A named port also selects function 03. Otherwise the single port is chosen only while the box
  // shows nothing, so an earlier choice is kept.
  if (!port.isEmpty())
    dialog->ChoosePort(port, 3);
  else if (Ports().size() == 1 && dialog->ComboBox_Port->currentIndex() < 0)
    dialog->ChoosePort(Ports()[0]->SerialPort(), 0);
  CentreDialogOver(dialog, window);
  dialog->show();
  dialog->raise();
  dialog->activateWindow();
  return dialog;
}

void TFormAddReg::ChoosePort(const QString& port, uint8_t fc) {
  // The list is refilled first, so a port added since the last drop-down can be found. A port that
  // is not listed leaves the box as the fill left it.
  ComboBox_PortDropDown();
  const int at = ComboBox_Port->findData(port);
  if (at >= 0) ComboBox_Port->setCurrentIndex(at);
  // fc 0 leaves the function box as it is.
  if (fc == 0) return;
  for (int i = 0; i < ComboBox_FC->count(); ++i)
    if (FCidxToint(i) == fc) {
      ComboBox_FC->setCurrentIndex(i);
      ComboBox_FCChange();  // as when the user picks it: the fields that suit the function
    }
}

void TFormAddReg::ComboBox_PortDropDown() { FillPortList(/*writableOnly=*/true); }

void TFormAddReg::Edit_IDEditingDone() { CheckField(Edit_ID, kIDRule, this); }
void TFormAddReg::Edit_AddrEditingDone() { CheckField(Edit_Addr, kAddrRule, this); }
void TFormAddReg::Edit_NumEditingDone() { CheckField(Edit_Num, kNumRule, this); }
void TFormAddReg::Edit_FileNumEditingDone() { CheckField(Edit_FileNum, kFileRule, this); }

// OK may come without the field being left (its "&OK" shortcut), so the fields are checked again
// here; a field already checked passes silently.
bool TFormAddReg::FieldsPass() {
  // The order is ID, address, file number (only for file-record functions), then count. The first
  // refusal stops the rest, so only one warning appears.
  if (!CheckField(Edit_ID, kIDRule, this) || !CheckField(Edit_Addr, kAddrRule, this)) return false;
  if (IsFileRecordFunction(FCidxToint(ComboBox_FC->currentIndex())) &&
      !CheckField(Edit_FileNum, kFileRule, this))
    return false;
  return CheckField(Edit_Num, kNumRule, this);
}

// The editor starts with the default rule, whatever rule the dialog holds.
void TFormAddReg::Button_RuleClick() { OpenRuleEditor(); }

void TFormAddReg::Button_OKClick() {
  // While WindowClosed() is true, OK only closes the dialog and adds nothing.
  if (WindowClosed()) {
    close();
    return;
  }
  if (!PortAndFcChosen() || !FieldsPass()) return;
  Entry e;
  if (!ReadEntry(e)) return;
  // The number of registers spanned: for example, 10 values of a type two registers wide give 20
  // registers from addr.
  const uint32_t count = e.num * static_cast<uint32_t>(RegWidth(e.type));
  if (!RunInRange(e, count)) return;
  // The entry names its port by device; a port deleted since the list dropped down is gone.
  const int portIndex = FindPort(e.portName);
  if (portIndex < 0) {
    ShowWarning(tr("请选择端口"), this);
    return;
  }
  TMBm* port = Ports()[static_cast<size_t>(portIndex)];
  // Asks only when an identical entry (same port device, ID, function, address, type, orders and
  // read/write flags) already exists. No abandons the addition; Yes adds it again.
  if (FindIdentical(*regs_, port->SerialPort(), e.id, e.fc, e.addr, e.type, e.byteOrder, e.regOrder,
                    e.multiRd, e.multiWr) &&
      !AskQuestion(tr("发现待添加的寄存器已存在，是否继续重复添加？"), this))
    return;
  // The engine is told to poll the whole span as registers from addr, with the count narrowed to
  // 16 bits.
  port->AddItems(e.id, e.fc, e.addr, static_cast<uint16_t>(count), e.multiRd, e.multiWr,
                 e.nickName, true);
  // Set just before AddRegisters takes Rules for the new rows, so they follow the box as it is
  // now.
  Rules.Enabled = CheckBox_Rule->isChecked();
  AddRegisters(*regs_, port->SerialPort(), e.id, e.fc, e.addr, e.nickName, e.type, Rules,
               e.byteOrder, e.regOrder, e.multiRd, e.multiWr, e.num);
  // The loop treats the last e.num rows of the list as the ones just appended, and gives each of
  // them the dialog's scale, offset and unit.
  for (size_t i = regs_->size() - e.num; i < regs_->size(); ++i) {
    (*regs_)[i].Scale = e.scaling.Scale;
    (*regs_)[i].Offset = e.scaling.Offset;
    (*regs_)[i].Unit = e.scaling.Unit;
  }
  // Emitted before closing, so the window repaints while the dialog is still there.
  emit registersAdded();
  close();
}

}  // namespace vx
