// The fields shared by the add and edit register dialogs (TFormAddReg, TFormEditReg): port,
// slave ID, function code, file number, display type, address, rule, count, remark, read/write
// grouping, byte/register order and how the list shows the value (scale, offset, unit), with the
// function-code and type handlers both dialogs use.
// A dialog belongs to one workspace window (its parent) and works on that window's register list.
#pragma once

#include <QDialog>
#include <QPointer>
#include <cstdint>

#include "model/value_scaling.h"
#include "model/view_reg.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vx {

class DropDownComboBox;
class TFormRule;

// Item index of the function-code list to code; the list holds the read functions of the
// function-code table in its order ("01" 1, "02" 2, "03" 3, "04" 4, "20" 20). 0 for no selection
// or any other index.
uint8_t FCidxToint(int index);
// Code to item index; a code that is not in the list gives 0.
int FCintToidx(uint8_t code);

class TFormRegBase : public QDialog {
  Q_OBJECT

 public:
  // The window whose register list the dialog works on; it owns the dialog.
  TFormRegBase(QWidget* window, TRegList* regs, const QString& caption);

  QWidget* Window() const { return parentWidget(); }
  TRegList* Regs() const { return regs_; }

  // Stores a rule produced by a rule editor opened from this dialog: its source lines, not yet
  // started, with its compiled form; enables and checks "启用".
  void StoreRule(std::shared_ptr<const QStringList> source, const QByteArray& compiled);

  // The dialog's rule record, copied into the registers on OK.
  TRules Rules;
  // The newest rule editor opened from this dialog; null once it has closed.
  QPointer<TFormRule> FormRule;

  DropDownComboBox* ComboBox_Port;
  QLineEdit* Edit_ID;
  QComboBox* ComboBox_FC;
  QLabel* Label9;
  QLineEdit* Edit_FileNum;
  QComboBox* ComboBox_Type;
  QLineEdit* Edit_Addr;
  QCheckBox* CheckBox_Rule;
  QPushButton* Button_Rule;
  QLineEdit* Edit_Num;
  QLineEdit* Edit_NickName;
  QCheckBox* CheckBox_MultiRd;
  QCheckBox* CheckBox_MultiWr;
  QCheckBox* CheckBox_ByteOrder;
  QCheckBox* CheckBox_RegOrder;
  // "比例", "偏移", "单位": the list shows value × scale + offset and the unit (number types).
  QLineEdit* Edit_Scale;
  QLineEdit* Edit_Offset;
  QLineEdit* Edit_Unit;
  QLabel* Label1;
  QPushButton* Button_OK;

 public slots:
  void ComboBox_FCChange();
  void ComboBox_TypeChange();
  virtual void ComboBox_PortDropDown() = 0;
  virtual void Button_RuleClick() = 0;
  virtual void Button_OKClick() = 0;

 protected:
  // Values of the fields as OK uses them. False after the toolkit's conversion message when a
  // field does not hold a number.
  struct Entry {
    QString portName;
    uint8_t id = 0;
    uint8_t fc = 0;
    uint32_t addr = 0;
    uint32_t first = 0;  // the address field: the address, or the record for function 20
    uint32_t num = 0;
    TRegType type = rtDec16;
    TByteOrder byteOrder = otLoByteFirst;
    TRegOrder regOrder = otLoRegFirst;
    bool multiRd = false;
    bool multiWr = false;
    QString nickName;
    TScaling scaling;
  };
  // Also checks the scaling fields: a warning names the first faulty one, which gets the focus.
  bool ReadEntry(Entry& e) const;
  // Shows a row's scale, offset and unit in their fields.
  void ShowScaling(const TViewReg& reg);
  // The type list maps its items to types through the type table. ChosenType is the chosen item's
  // type, the list's first type when none is chosen; ChooseType shows no choice for a type the
  // list does not offer.
  bool TypeChosen() const;
  // Shows a register order in "寄存器倒序": checked for ABCD, half-checked (and kept on OK) for the
  // word orders the byte-order helper sets, BADC and CDAB.
  void ShowRegOrder(TRegOrder order);
  TRegType ChosenType() const;
  void ChooseType(TRegType t);
  // The checks both OK buttons start with: a port and a function code are chosen (warns if not).
  bool PortAndFcChosen() const;
  // Every register of the entry's run lies within 0..65535 (records within 0..65535 for function
  // 20): the address field itself, then the last register of `count` registers. Warns if not.
  // Addresses past 65535 would wrap in the frames while the rows showed them unwrapped, never
  // getting a value.
  bool RunInRange(const Entry& e, uint32_t count) const;
  // The dialog's window has been closed: its list is no longer shown, so OK must not touch it.
  bool WindowClosed() const;
  // The rule button's common part: a new editor owned by this dialog, centred over it and shown.
  TFormRule* OpenRuleEditor();

  // Fills the port list with one entry per port (all, or those whose device may be written),
  // each carrying its device name, then selects the first entry when none is selected.
  void FillPortList(bool writableOnly);
  // A click on a field selects its whole text when it has one.
  void SelectAllOnClick(QLineEdit* edit);
  bool eventFilter(QObject* watched, QEvent* event) override;

  TRegList* regs_;
  TRegOrder keptRegOrder_ = otLoRegFirst;
};

}  // namespace vx
