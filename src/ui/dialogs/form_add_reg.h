// TFormAddReg: appends one or more consecutive registers of one port, slave, function code and
// display type to a workspace window's register list, and tells the port's engine to poll them.
//
// A window opens its own dialog with TFormAddReg::ShowFor(window, &Regs, AddRegDialog, FormPort)
// and repaints on registersAdded().
#pragma once

#include "ui/dialogs/form_reg_base.h"

namespace vx {

class TFormPort;

class TFormAddReg : public TFormRegBase {
  Q_OBJECT

 public:
  TFormAddReg(QWidget* window, TRegList* regs);

  // The window's add-register command. With no port in the registry it asks whether to add one
  // first; Yes shows the port dialog over the window and returns nullptr. Otherwise it creates the
  // window's dialog on first use (stored in `dialog`, owned by the window), checks "连读" and
  // "连写", centres it over the window, shows it without waiting and returns it.
  // The port box shows `port` with function 03 when one is named (the port just added from an
  // empty window), else the only port when there is exactly one and the box shows none yet.
  static TFormAddReg* ShowFor(QWidget* window, TRegList* regs, TFormAddReg*& dialog,
                              TFormPort* portDialog, const QString& port = {});

 signals:
  // Rows were appended to the window's register list.
  void registersAdded();

 public slots:
  // Shows `port` in the port box (filled as its drop-down fills it) and, when fc is not 0, that
  // function in the function box.
  void ChoosePort(const QString& port, uint8_t fc);
  void ComboBox_PortDropDown() override;  // the ports whose device may be written
  void Edit_IDEditingDone();
  void Edit_AddrEditingDone();
  void Edit_NumEditingDone();
  void Edit_FileNumEditingDone();
  void Button_RuleClick() override;
  void Button_OKClick() override;

 private:
  // The four field checks as leaving the fields runs them (the file number only for function 20);
  // false after the first refusal.
  bool FieldsPass();
};

}  // namespace vx
