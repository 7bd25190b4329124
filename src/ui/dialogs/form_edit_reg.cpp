// The edit-register dialog.
#include "ui/dialogs/form_edit_reg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include "base/user_message.h"
#include "engine/function_codes.h"
#include "engine/mbm.h"
#include "model/reg_list.h"
#include "registry/port_registry.h"
#include "ui/dialogs/dialog_frame.h"
#include "ui/dialogs/field_checks.h"
#include "ui/dialogs/form_rule.h"

namespace vx {

int LastSelected(const TRegList& regs) {
  for (int i = static_cast<int>(regs.size()) - 1; i >= 0; --i)
    if (regs[static_cast<size_t>(i)].Selected) return i;
  return -1;
}

TFormEditReg::TFormEditReg(QWidget* window, TRegList* regs)
    : TFormRegBase(window, regs, tr("编辑")) {
  Edit_Num->setEnabled(false);
  Edit_Num->setReadOnly(true);
  connect(Edit_FileNum, &QLineEdit::editingFinished, this, &TFormEditReg::Edit_FileNumEditingDone);
  CheckBeforeEnter(Edit_FileNum, [this] { return FileNumPasses(); });
  connect(CheckBox_Rule, &QCheckBox::toggled, this, &TFormEditReg::CheckBox_RuleChange);
}

TFormEditReg* TFormEditReg::ShowFor(QWidget* window, TRegList* regs, TFormEditReg*& dialog,
                                    int row) {
  if (regs->empty()) return nullptr;
  if (row < 0) row = LastSelected(*regs);
  if (row < 0 || row >= static_cast<int>(regs->size())) return nullptr;
  if (!dialog) dialog = new TFormEditReg(window, regs);
  dialog->LoadRegister((*regs)[static_cast<size_t>(row)]);
  CentreDialogOver(dialog, window);
  dialog->show();
  dialog->raise();
  dialog->activateWindow();
  return dialog;
}

void TFormEditReg::LoadRegister(const TViewReg& reg) {
  keyPort_ = FindPort(reg.PortName);
  FillPortList(/*writableOnly=*/false);
  if (keyPort_ >= 0) {
    ComboBox_Port->setCurrentIndex(keyPort_);
    bool multiRd = false, multiWr = false;
    const bool missing = Ports()[static_cast<size_t>(keyPort_)]->GetItemFlags(
        reg.ID, reg.FC, reg.Addr, multiRd, multiWr);
    CheckBox_MultiRd->setChecked(!missing && multiRd);
    CheckBox_MultiWr->setChecked(!missing && multiWr);
    CheckBox_MultiRd->setEnabled(!missing);
    CheckBox_MultiWr->setEnabled(!missing);
  } else {
    ComboBox_Port->setCurrentIndex(-1);
  }
  Edit_ID->setText(QString::number(reg.ID));
  ComboBox_FC->setCurrentIndex(FCintToidx(reg.FC));
  Edit_Addr->setText(QString::number(reg.Addr & 0xFFFFu));
  if (IsFileRecordFunction(reg.FC)) Edit_FileNum->setText(QString::number(reg.Addr >> 16));
  // The user types of configuration files are not in the list: no choice shown, and OK keeps them.
  ChooseType(reg.RegType);
  CheckBox_Rule->setChecked(reg.Rules.Enabled);
  Rules = TRules{};
  Rules.Enabled = reg.Rules.Enabled;
  Rules.Source = reg.Rules.Source;
  Rules.Compiled = reg.Rules.Compiled;
  CheckBox_ByteOrder->setChecked(reg.ByteOrder == otHiByteFirst);
  ShowRegOrder(reg.RegOrder);
  Edit_NickName->setText(reg.NickName);
  ShowScaling(reg);
  ComboBox_FCChange();
  // Recorded here rather than only when the dialog becomes visible: the command may refill a dialog
  // that is already open, and OK must drop the request of the register it now shows.
  RecordEditKey();
}

void TFormEditReg::RecordEditKey() {
  editKey_.Port = keyPort_;
  uint32_t v = 0;
  editKey_.ID = ParseUnsigned(Edit_ID->text(), v) ? static_cast<uint8_t>(v) : 0;
  editKey_.FC = FCidxToint(ComboBox_FC->currentIndex());
  uint32_t addr = ParseUnsigned(Edit_Addr->text(), v) ? (v & 0xFFFFu) : 0;
  if (IsFileRecordFunction(editKey_.FC) && ParseUnsigned(Edit_FileNum->text(), v))
    addr |= (v & 0xFFFFu) << 16;
  editKey_.Addr = addr;
}

void TFormEditReg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

// Refills the list and selects again the port chosen before showing (the register's port).
void TFormEditReg::FormShow() {
  const int chosen = ComboBox_Port->currentIndex();
  FillPortList(/*writableOnly=*/false);
  if (chosen >= 0 && chosen < ComboBox_Port->count()) ComboBox_Port->setCurrentIndex(chosen);
}

void TFormEditReg::ComboBox_PortDropDown() {
  const int chosen = ComboBox_Port->currentIndex();
  FillPortList(/*writableOnly=*/false);
  if (chosen >= 0 && chosen < ComboBox_Port->count()) ComboBox_Port->setCurrentIndex(chosen);
}

void TFormEditReg::Edit_FileNumEditingDone() { FileNumPasses(); }

bool TFormEditReg::FileNumPasses() {
  const FieldCheck c = CheckUnsignedField(Edit_FileNum->text(), 1, 65535);
  if (c.fault == FieldFault::None) return true;
  ShowWarning(c.fault == FieldFault::Empty       ? tr("文件号不允许为空")
              : c.fault == FieldFault::NotNumber ? tr("文件号仅允许输入数字")
                                                 : tr("文件号范围为1~65535"),
              this);
  Edit_FileNum->setText(QStringLiteral("1"));
  return false;
}

void TFormEditReg::CheckBox_RuleChange() { Rules.Enabled = CheckBox_Rule->isChecked(); }

// The editor shows the register's rule; a register without one keeps the default rule. A rule
// without a compiled form (loaded from a file, it no longer compiles) comes with its errors.
void TFormEditReg::Button_RuleClick() {
  TFormRule* editor = OpenRuleEditor();
  if (!Rules.Source) return;
  editor->SetLines(*Rules.Source);
  if (Rules.Compiled.isEmpty()) editor->ShowCompileMessages();
}

void TFormEditReg::Button_OKClick() {
  if (WindowClosed()) {
    close();
    return;
  }
  const int row = LastSelected(*regs_);
  if (row < 0) {  // the selection went away while the dialog was open: nothing to change
    close();
    return;
  }
  if (Commit(row)) close();
}

bool TFormEditReg::ApplyFormat(int row, TRegType type, TByteOrder byteOrder, TRegOrder regOrder) {
  if (WindowClosed() || row < 0 || row >= static_cast<int>(regs_->size())) return false;
  LoadRegister((*regs_)[static_cast<size_t>(row)]);
  ChooseType(type);
  ComboBox_TypeChange();
  CheckBox_ByteOrder->setChecked(byteOrder == otHiByteFirst);
  ShowRegOrder(regOrder);
  return Commit(row);
}

bool TFormEditReg::Commit(int row) {
  if (!PortAndFcChosen()) return false;
  // All fields are read before the engine is touched, so a refusal changes nothing.
  Entry e;
  if (!ReadEntry(e)) return false;
  // Entry i was port i when the list was filled; a port deleted since then is looked up by name.
  int portIndex = ComboBox_Port->currentIndex();
  if (portIndex >= static_cast<int>(Ports().size()) ||
      Ports()[static_cast<size_t>(portIndex)]->SerialPort() != e.portName)
    portIndex = FindPort(e.portName);
  if (portIndex < 0) {
    ShowWarning(tr("请选择端口"), this);
    return false;
  }
  if (!TypeChosen()) e.type = (*regs_)[static_cast<size_t>(row)].RegType;
  const uint32_t count = e.num * static_cast<uint32_t>(RegWidth(e.type));
  if (!RunInRange(e, count)) return false;
  if (editKey_.Port >= 0 && editKey_.Port < static_cast<int>(Ports().size()))
    Ports()[static_cast<size_t>(editKey_.Port)]->RemoveItems(editKey_.ID, editKey_.FC,
                                                             editKey_.Addr, 1);
  TMBm* port = Ports()[static_cast<size_t>(portIndex)];
  port->AddItems(e.id, e.fc, e.addr, static_cast<uint16_t>(count), e.multiRd, e.multiWr,
                 e.nickName, true);

  TViewReg& reg = (*regs_)[static_cast<size_t>(row)];
  reg.PortName = port->SerialPort();
  reg.ID = e.id;
  reg.FC = e.fc;
  reg.Addr = e.addr;
  reg.RegType = e.type;
  reg.Rules = Rules;
  if (!Rules.Enabled) {
    reg.Style.FontColor = clDefault;
    reg.Style.BrushColor = clDefault;
  }
  reg.ByteOrder = e.byteOrder;
  reg.RegOrder = e.regOrder;
  reg.MultiRd = e.multiRd;
  reg.MultiWr = e.multiWr;
  reg.NickName = e.nickName;
  reg.Scale = e.scaling.Scale;
  reg.Offset = e.scaling.Offset;
  reg.Unit = e.scaling.Unit;
  emit registerChanged();
  return true;
}

}  // namespace vx
