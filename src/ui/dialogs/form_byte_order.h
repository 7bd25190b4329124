// "字节序助手", the byte-order helper: a row's raw words as last read, shown in every byte order
// (as read, bytes exchanged) and register order of its width, as every type of that width, in one
// table. Picking a cell (double click, or OK on the current cell) asks for that type and those
// orders; the window applies them through the edit dialog's path.
#pragma once

#include <QDialog>

#include "model/view_reg.h"

class QLabel;
class QPushButton;
class QTableWidget;

namespace vx {

// One cell of the table: a type and the orders that read the words as its text.
struct TByteOrderChoice {
  TRegType Type = rtDec16;
  TByteOrder ByteOrder = otLoByteFirst;
  TRegOrder RegOrder = otLoRegFirst;
};

// The types of a width the table shows: those the register dialogs offer, coils aside.
std::vector<TRegType> ByteOrderTypes(int width);
// The name of a register order for a width: "DCBA" … by the value's words, A the most significant.
QString RegOrderName(TRegOrder order, int width);

class TFormByteOrder : public QDialog {
  Q_OBJECT

 public:
  // Reads the row's words once; the table shows them as they were then.
  TFormByteOrder(QWidget* window, const TViewReg& reg);

  QLabel* Label_Words;   // the raw words, register at the address first
  QTableWidget* Table_Orders;
  QPushButton* Button_OK;

  // The cell's choice; false outside the table.
  bool ChoiceAt(int row, int column, TByteOrderChoice& choice) const;

 signals:
  void picked(const TByteOrderChoice& choice);

 private:
  void Pick(int row, int column);
};

}  // namespace vx
