// TFormEditReg: changes the selected register with the highest index of a workspace window in
// place and moves its polling request in the engine.
//
// A window opens its own dialog with TFormEditReg::ShowFor(window, &Regs, EditRegDialog) and
// repaints on registerChanged(). ShowFor edits the selected row with the highest index, or the
// given row. With an empty register list it returns nullptr and the window disables its "修改..."
// item; with no row to edit it returns nullptr and does nothing.
#pragma once

#include "ui/dialogs/form_reg_base.h"

namespace vx {

// Where the edited register was polled when the dialog was shown: the port's index in the
// registry (-1 when it has none), the slave, the function code and the address (for function 20
// with the file number in the high 16 bits, so the right file record is dropped).
struct TEditKey {
  int32_t Port = -1;
  uint8_t ID = 0;
  uint8_t FC = 0;
  uint32_t Addr = 0;
};

class TFormEditReg : public TFormRegBase {
  Q_OBJECT

 public:
  TFormEditReg(QWidget* window, TRegList* regs);

  // The window's edit-register command; see the file comment.
  static TFormEditReg* ShowFor(QWidget* window, TRegList* regs, TFormEditReg*& dialog,
                               int row = -1);

  // Fills the fields from a register of the window (the command's steps after creating the dialog).
  void LoadRegister(const TViewReg& reg);

  const TEditKey& EditKey() const { return editKey_; }

  // Sets row `row`'s type and orders as OK would after the user chose them in the fields (the
  // byte-order helper's pick); the dialog stays as it is, shown or not. False when refused.
  bool ApplyFormat(int row, TRegType type, TByteOrder byteOrder, TRegOrder regOrder);

 signals:
  // The edited row of the window's register list changed.
  void registerChanged();

 public slots:
  void FormShow();
  void ComboBox_PortDropDown() override;  // every port, entry i = port i
  void Edit_FileNumEditingDone();
  void CheckBox_RuleChange();
  void Button_RuleClick() override;
  void Button_OKClick() override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void RecordEditKey();
  // OK's work on row `row` with the fields as they stand; false when a check refused them.
  bool Commit(int row);
  // The file-number check of leaving the field; false after it warned and put "1" back.
  bool FileNumPasses();

  TEditKey editKey_;
  int keyPort_ = -1;  // the register's port in the registry as the command found it
};

// Index of the selected register with the highest index, -1 when none is selected.
int LastSelected(const TRegList& regs);

}  // namespace vx
