// Layout and shared handlers of the register dialogs.
#include "ui/dialogs/form_reg_base.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QVBoxLayout>

#include "base/user_message.h"
#include "engine/function_codes.h"
#include "engine/mbm.h"
#include "model/reg_orders.h"
#include "model/reg_list.h"
#include "registry/port_registry.h"
#include "ui/dialogs/device_scan.h"
#include "ui/dialogs/dialog_frame.h"
#include "ui/dialogs/field_checks.h"
#include "ui/dialogs/form_rule.h"
#include "ui/dialogs/port_line.h"

namespace vx {
namespace {

// Builds a centred field capped at `maxLength` characters. With `digitsOnly`, the validator
// accepts only runs of 0-9, and the empty string is one of them, so the field can still be left
// empty. The validator is parented to the edit and is deleted with it.
QLineEdit* FieldEdit(const QString& text, int maxLength, bool digitsOnly) {
  auto* e = new QLineEdit(text);
  e->setAlignment(Qt::AlignCenter);
  e->setMaxLength(maxLength);
  if (digitsOnly)
    e->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
  return e;
}

// Returns true as soon as ParseUnsigned accepts the text. Otherwise it shows an error box quoting
// the text, anchored to `origin`, and returns false. ReadEntry stops at the first false, so only
// one message appears per OK.
bool ReadNumber(const QString& text, uint32_t& value, const QObject* origin) {
  if (ParseUnsigned(text, value)) return true;
  // The toolkit's own conversion message: an error box with OK.
  ShowMessage({QStringLiteral("Error"), QStringLiteral("\"%1\" is an invalid integer").arg(text),
               MsgIcon::Error, MsgButtons::Ok, origin});
  return false;
}

// The list offers the functions a poll may use, in the order of the function-code table.
QStringList FunctionCodeItems() {
  // Each code is written as two zero-padded decimal digits, e.g. code 3 gives "03". An item's
  // index is its position in kReadFunctionCodes, which FCidxToint and FCintToidx rely on.
  QStringList items;
  for (uint8_t code : kReadFunctionCodes)
    items << QStringLiteral("%1").arg(code, 2, 10, QLatin1Char('0'));
  return items;
}

// Registers, not bits: any display type but Coil.
bool IsRegisterFC(uint8_t code) {
  // A code with no table row counts as not a register function, so ComboBox_FCChange forces such a
  // code to rtBoolean and locks the type list.
  const FunctionCodeRow* row = FindFunctionCode(code);
  return row && !IsBitTable(row->table);
}

}  // namespace

// Bounds-checked lookup: -1 (no selection) or any index past the table's end gives 0, otherwise
// the code at that position.
uint8_t FCidxToint(int index) {
  return index >= 0 && size_t(index) < kReadFunctionCodes.size() ? kReadFunctionCodes[size_t(index)]
                                                                  : 0;
}

// Linear search. An unlisted code falls back to index 0, the first item, so a caller cannot tell
// it apart from a real match on the first code.
int FCintToidx(uint8_t code) {
  for (size_t i = 0; i < kReadFunctionCodes.size(); ++i)
    if (kReadFunctionCodes[i] == code) return int(i);
  return 0;
}

TFormRegBase::TFormRegBase(QWidget* window, TRegList* regs, const QString& caption)
    : QDialog(window), regs_(regs) {
  SetUpDialogWindow(this, caption);

  ComboBox_Port = new DropDownComboBox;
  ComboBox_Port->setMinimumContentsLength(26);
  Edit_ID = FieldEdit(QStringLiteral("1"), 3, true);
  ComboBox_FC = new QComboBox;
  ComboBox_FC->addItems(FunctionCodeItems());
  // Starts with no function chosen, so PortAndFcChosen warns until the user picks one.
  ComboBox_FC->setCurrentIndex(-1);
  Label9 = new QLabel(tr("文件："));
  Edit_FileNum = FieldEdit(QStringLiteral("1"), 5, true);
  // The file-number pair stays disabled until ComboBox_FCChange sees a file-record function.
  Label9->setEnabled(false);
  Edit_FileNum->setEnabled(false);
  ComboBox_Type = new QComboBox;
  // The types the type table offers, in its order; an item's index is its place in that list.
  for (TRegType t : kListedRegTypes) ComboBox_Type->addItem(RegTypeListText(t));
  ChooseType(rtDec16);
  Edit_Addr = FieldEdit(QStringLiteral("0"), 5, true);
  CheckBox_Rule = new QCheckBox(tr("启用"));
  Button_Rule = new QPushButton(QStringLiteral("..."));
  Button_Rule->setAutoDefault(false);
  Edit_Num = FieldEdit(QStringLiteral("1"), 3, true);
  Edit_NickName = FieldEdit(QStringLiteral("NewReg"), 10, false);
  CheckBox_MultiRd = new QCheckBox(tr("连读"));
  CheckBox_MultiWr = new QCheckBox(tr("连写"));
  CheckBox_MultiRd->setChecked(true);
  CheckBox_MultiWr->setChecked(true);
  CheckBox_ByteOrder = new QCheckBox(tr("交换高低字节"));
  CheckBox_RegOrder = new QCheckBox(tr("寄存器倒序"));
  Edit_Scale = FieldEdit(QStringLiteral("1"), 24, false);
  Edit_Offset = FieldEdit(QStringLiteral("0"), 24, false);
  Edit_Unit = FieldEdit(QString(), int(kMaxUnitChars), false);
  Label1 = new QLabel(tr("Dec:无符号  Int:有符号"));
  Button_OK =
      new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("&OK"));
  Button_OK->setDefault(true);

  auto* group = new QGroupBox;
  auto* grid = new QGridLayout(group);
  auto label = [](const QString& text) { return new QLabel(text); };
  grid->addWidget(label(tr("端口：")), 0, 0);
  grid->addWidget(ComboBox_Port, 0, 1, 1, 3);
  grid->addWidget(label(tr("设备ID：")), 1, 0);
  grid->addWidget(Edit_ID, 1, 1);
  grid->addWidget(label(tr("功能码：")), 1, 2);
  grid->addWidget(ComboBox_FC, 1, 3);
  grid->addWidget(Label9, 2, 0);
  grid->addWidget(Edit_FileNum, 2, 1);
  grid->addWidget(label(tr("格式：")), 2, 2);
  grid->addWidget(ComboBox_Type, 2, 3);
  grid->addWidget(label(tr("地址：")), 3, 0);
  grid->addWidget(Edit_Addr, 3, 1);
  grid->addWidget(label(tr("规则：")), 3, 2);
  auto* ruleRow = new QHBoxLayout;
  ruleRow->addWidget(CheckBox_Rule);
  ruleRow->addWidget(Button_Rule);
  grid->addLayout(ruleRow, 3, 3);
  grid->addWidget(label(tr("数量：")), 4, 0);
  grid->addWidget(Edit_Num, 4, 1);
  grid->addWidget(label(tr("备注：")), 4, 2);
  grid->addWidget(Edit_NickName, 4, 3);
  grid->addWidget(label(tr("功能：")), 5, 0);
  grid->addWidget(CheckBox_MultiRd, 5, 1);
  grid->addWidget(CheckBox_MultiWr, 5, 3);
  grid->addWidget(label(tr("顺序：")), 6, 0);
  grid->addWidget(CheckBox_ByteOrder, 6, 1);
  grid->addWidget(CheckBox_RegOrder, 6, 3);
  grid->addWidget(label(tr("比例：")), 7, 0);
  grid->addWidget(Edit_Scale, 7, 1);
  grid->addWidget(label(tr("偏移：")), 7, 2);
  grid->addWidget(Edit_Offset, 7, 3);
  grid->addWidget(label(tr("单位：")), 8, 0);
  grid->addWidget(Edit_Unit, 8, 1);

  auto* bottom = new QHBoxLayout;
  bottom->addWidget(Label1, 1);
  bottom->addWidget(Button_OK);
  auto* top = new QVBoxLayout(this);
  top->addWidget(group);
  top->addLayout(bottom);
  // Fixes the size from the finished layout, so widgets added to the layout after this point get
  // no room of their own.
  setFixedSize(sizeHint());

  // Programmatic changes of the lists are not choices of the user.
  connect(ComboBox_FC, &QComboBox::activated, this, &TFormRegBase::ComboBox_FCChange);
  // Because `activated` is not emitted by setCurrentIndex, ChooseType inside these handlers does
  // not re-enter them. Code that sets the function programmatically must call ComboBox_FCChange
  // itself for the type and file fields to follow.
  connect(ComboBox_Type, &QComboBox::activated, this, &TFormRegBase::ComboBox_TypeChange);
  // The port list is rebuilt by the subclass just before it drops down.
  connect(ComboBox_Port, &DropDownComboBox::droppingDown, this,
          &TFormRegBase::ComboBox_PortDropDown);
  connect(Button_Rule, &QPushButton::clicked, this, &TFormRegBase::Button_RuleClick);
  connect(Button_OK, &QPushButton::clicked, this, &TFormRegBase::Button_OKClick);
}

TFormRule* TFormRegBase::OpenRuleEditor() {
  // Each call replaces the pointer. An older editor stays alive as a child of this dialog but is
  // no longer reachable through FormRule, and it is deleted with the dialog.
  FormRule = new TFormRule(this);
  ShowCentredOver(FormRule, this);
  return FormRule;
}

void TFormRegBase::StoreRule(std::shared_ptr<const QStringList> source, const QByteArray& compiled) {
  // The new rule replaces the whole previous record. Enabling the box is what lets the user switch
  // the stored rule on and off.
  Rules.Source = std::move(source);
  Rules.Started = false;
  Rules.Compiled = compiled;
  CheckBox_Rule->setEnabled(true);
  CheckBox_Rule->setChecked(true);
}

void TFormRegBase::ComboBox_FCChange() {
  // No selection (-1) or a register function keeps the type list open, replacing a coil type left
  // over from a bit function with rtDec16. A bit function forces rtBoolean and locks the list. The
  // file fields follow IsFileRecordFunction of the code, which is 0 when nothing is chosen.
  const int fc = ComboBox_FC->currentIndex();
  if (fc < 0 || IsRegisterFC(FCidxToint(fc))) {
    if (TypeChosen() && IsCoilType(ChosenType())) ChooseType(rtDec16);
    ComboBox_Type->setEnabled(true);
  } else {
    ChooseType(rtBoolean);
    ComboBox_Type->setEnabled(false);
  }
  const bool file = IsFileRecordFunction(FCidxToint(fc));
  Label9->setEnabled(file);
  Edit_FileNum->setEnabled(file);
}

void TFormRegBase::ComboBox_TypeChange() {
  // This repeats the coil guard of ComboBox_FCChange for a type the user picks while a register
  // function is chosen.
  if (IsRegisterFC(FCidxToint(ComboBox_FC->currentIndex())) && TypeChosen() && IsCoilType(ChosenType()))
    ChooseType(rtDec16);
  // A half-checked box is reset to unchecked (otLoRegFirst, not tristate) when the new type's
  // RegOrderCount is below 4.
  if (CheckBox_RegOrder->checkState() == Qt::PartiallyChecked && TypeChosen() &&
      RegOrderCount(ChosenType()) < 4)
    ShowRegOrder(otLoRegFirst);
  // Types without a register order clear and lock the box. Every other case unlocks it.
  if (TypeChosen() && !HasRegOrder(ChosenType())) {
    CheckBox_RegOrder->setChecked(false);
    CheckBox_RegOrder->setEnabled(false);
  } else {
    CheckBox_RegOrder->setEnabled(true);
  }
}

void TFormRegBase::ShowRegOrder(TRegOrder order) {
  // For example, otPairsSwapped gives a tristate, half-checked box and is remembered. otHiRegFirst
  // gives checked and resets the remembered order to otLoRegFirst. Any other order gives
  // unchecked.
  const bool kept = order == otPairsSwapped || order == otWordsSwapped;
  keptRegOrder_ = kept ? order : otLoRegFirst;
  CheckBox_RegOrder->setTristate(kept);
  CheckBox_RegOrder->setCheckState(kept ? Qt::PartiallyChecked
                                        : (order == otHiRegFirst ? Qt::Checked : Qt::Unchecked));
}

bool TFormRegBase::TypeChosen() const { return ComboBox_Type->currentIndex() >= 0; }

TRegType TFormRegBase::ChosenType() const {
  const int i = ComboBox_Type->currentIndex();
  // An out-of-range index, including -1, falls back to the first listed type, so callers test
  // TypeChosen when "nothing chosen" matters.
  return kListedRegTypes[i >= 0 && size_t(i) < kListedRegTypes.size() ? size_t(i) : 0];
}

void TFormRegBase::ChooseType(TRegType t) { ComboBox_Type->setCurrentIndex(ListIndexOf(t)); }

bool TFormRegBase::PortAndFcChosen() const {
  // The port is checked before the function code, and only the first missing one is warned about.
  if (ComboBox_Port->currentIndex() < 0) {
    ShowWarning(tr("请选择端口"), this);
    return false;
  }
  if (ComboBox_FC->currentIndex() < 0) {
    ShowWarning(tr("请选择功能码"), this);
    return false;
  }
  return true;
}

bool TFormRegBase::RunInRange(const Entry& e, uint32_t count) const {
  constexpr uint32_t kLast = 0xFFFF;
  // This test also guarantees that `kLast - e.first` below cannot underflow.
  if (e.first > kLast) {
    ShowWarning(tr("Addr范围为0~65535"), this);
    return false;
  }
  // The last address is compared without computing `first + count - 1`, which avoids overflow. For
  // first 65530, count 6 passes (last 65535), while count 7 gives 6 > 5 and warns. A count of 0
  // skips this test.
  if (count > 0 && count - 1 > kLast - e.first) {
    ShowWarning(tr("末地址范围为0~65535"), this);
    return false;
  }
  return true;
}

// A missing parent counts as closed, as does a hidden one.
bool TFormRegBase::WindowClosed() const { return !Window() || !Window()->isVisible(); }

bool TFormRegBase::ReadEntry(Entry& e) const {
  // The port is the item's data, its device name, not the text shown in the list.
  e.portName = ComboBox_Port->currentData().toString();
  e.fc = FCidxToint(ComboBox_FC->currentIndex());
  e.type = ChosenType();
  uint32_t id = 0, addr = 0, file = 0, num = 0;
  // Fields are read in a fixed order: ID, address, file number (only for file-record functions),
  // then count. Fields set before a failure stay filled in `e` when this returns false.
  if (!ReadNumber(Edit_ID->text(), id, this) || !ReadNumber(Edit_Addr->text(), addr, this))
    return false;
  const bool fileRecord = IsFileRecordFunction(e.fc);
  if (fileRecord && !ReadNumber(Edit_FileNum->text(), file, this)) return false;
  if (!ReadNumber(Edit_Num->text(), num, this)) return false;
  // The ID is truncated to 8 bits. The field allows three digits, so 300 becomes 44.
  e.id = static_cast<uint8_t>(id);
  e.first = addr;
  // The file number is masked to 16 bits before FileRecordAddr combines it with the record.
  // `first` keeps the address field's raw value for RunInRange.
  e.addr = fileRecord ? FileRecordAddr(file & 0xFFFFu, addr) : addr;
  e.num = num;
  e.byteOrder = CheckBox_ByteOrder->isChecked() ? otHiByteFirst : otLoByteFirst;
  // A half-checked box stands for a word order the box cannot show (BADC, CDAB): kept as it was.
  e.regOrder = CheckBox_RegOrder->checkState() == Qt::PartiallyChecked ? keptRegOrder_
               : CheckBox_RegOrder->isChecked()                         ? otHiRegFirst
                                                                        : otLoRegFirst;
  e.multiRd = CheckBox_MultiRd->isChecked();
  e.multiWr = CheckBox_MultiWr->isChecked();
  e.nickName = Edit_NickName->text();
  const auto refuse = [this](const QString& text, QLineEdit* field) {
    ShowWarning(text, this);
    field->setFocus();
    field->selectAll();
    return false;
  };
  // CheckScaling fills e.scaling and reports a single fault. `refuse` warns, focuses the faulty
  // field and selects its text so it can be retyped at once.
  switch (CheckScaling(Edit_Scale->text(), Edit_Offset->text(), Edit_Unit->text(), e.scaling)) {
    case ScalingFault::ScaleNotNumber: return refuse(tr("比例仅允许输入数字"), Edit_Scale);
    case ScalingFault::ScaleZero: return refuse(tr("比例不能为0"), Edit_Scale);
    case ScalingFault::OffsetNotNumber: return refuse(tr("偏移仅允许输入数字"), Edit_Offset);
    case ScalingFault::UnitTooLong: return refuse(tr("单位最多10个字符"), Edit_Unit);
    case ScalingFault::None: break;
  }
  return true;
}

void TFormRegBase::ShowScaling(const TViewReg& reg) {
  Edit_Scale->setText(RealText(reg.Scale));
  Edit_Offset->setText(RealText(reg.Offset));
  Edit_Unit->setText(reg.Unit);
}

void TFormRegBase::FillPortList(bool writableOnly) {
  // Clearing drops the previous selection, so after a refill the first entry is selected rather
  // than the port chosen before.
  ComboBox_Port->clear();
  for (TMBm* port : Ports()) {
    // A network port has no device node: whether it takes writes shows when they are answered.
    if (writableOnly && !IsNetworkType(port->ProtocolType()) && !DeviceWritable(port->SerialPort()))
      continue;
    ComboBox_Port->addItem(PortEntryText(port->SerialPort(), port->NickName()), port->SerialPort());
  }
  if (ComboBox_Port->currentIndex() < 0 && ComboBox_Port->count() > 0)
    ComboBox_Port->setCurrentIndex(0);
}

// The filter is installed on this dialog, so eventFilter below sees the edit's mouse events.
void TFormRegBase::SelectAllOnClick(QLineEdit* edit) { edit->installEventFilter(this); }

bool TFormRegBase::eventFilter(QObject* watched, QEvent* event) {
  // Selection happens on release, after the press has placed the cursor, so it is not undone by
  // the click itself. Passing on to the base class still lets the edit handle the event.
  if (event->type() == QEvent::MouseButtonRelease) {
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (edit && !edit->text().isEmpty()) edit->selectAll();
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace vx
