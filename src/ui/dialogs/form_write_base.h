// What the six write-value dialogs share. TFormWriteBase: a throw-away dialog owned by a workspace
// window, holding a copy of one row's register and showing its address. TFormWriteReg adds what
// the register dialogs (all but the coil dialog) share: the width, the present value read from the
// engine, the option of function 16, the timer that enables OK, and the write itself.
#pragma once

#include <QDialog>
#include <QTimer>
#include <cstdint>

#include "model/reg_orders.h"
#include "model/view_reg.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace vx {

// The notice of a write that could not be queued (no such port, port closed, write queue full):
// the dialog shows it and stays open, so a refused write is never taken for a sent one.
QString WriteNotQueuedText();

// Reg.Addr in decimal, the separator, at least four upper-case hexadecimal digits and "H)":
// 100 with "  (" reads "100  (0064H)".
QString WriteAddrText(uint32_t Addr, const QString& Separator);

class TFormWriteBase : public QDialog {
  Q_OBJECT

 public:
  // The dialog belongs to `window` and is deleted when it closes; it also closes when the window
  // is hidden for good (a workspace window is hidden when it closes).
  TFormWriteBase(QWidget* window, const QString& caption, const QString& addrSeparator);

  // Copies the row and shows the dialog centred on its window; FormShow runs on that first show.
  void ShowFor(const TViewReg& reg);

  // The row as it was when the dialog was shown; the write uses this copy.
  TViewReg Reg;

  QLabel* Label1;
  QLabel* Label_Addr;
  QLabel* Label3;
  QPushButton* Button_OK;

 public slots:
  virtual void FormShow() = 0;
  virtual void Button_OKClick() = 0;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

  void SetAddrLabel();
  // After a write: closes when it was queued; otherwise tells the user and stays open.
  void Finish(bool failed);

 private:
  QString addrSeparator_;
  bool shown_ = false;
};

class TFormWriteReg : public TFormWriteBase {
  Q_OBJECT

 public:
  TFormWriteReg(QWidget* window, const QString& caption, const QString& addrSeparator);

  bool InputValid = true;  // the dialog's input may be written (FormCreate)
  int RegCount = 1;        // RegWidth(Reg.RegType)
  TWords ValueWords{};     // the value being written, word 0 first, after the orders

  QCheckBox* CheckBox_ForceFC16;
  QTimer Timer1;

 public slots:
  void Timer1Timer();

 protected:
  // The common first steps of showing: address label, width, option box. Returns the present value
  // with the orders applied, zero when it cannot be read; `unread` tells which.
  TWords ShowCommon(bool& unread);
  // Orders `value` (least significant word first) into ValueWords, writes it with the function the
  // register and the option call for, and closes (or reports, see Finish).
  void WriteValue(const TWords& value);
};

}  // namespace vx
