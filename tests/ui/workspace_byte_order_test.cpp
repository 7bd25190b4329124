// "字节序助手" through a window whose row a simulated slave answers (the port made by AddPort):
// the table shows the row's words in every order as every type of its width, and a picked cell
// becomes the row's type and orders, as the edit dialog would set them.
#include <gtest/gtest.h>

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <QCheckBox>

#include "registry/reg_access.h"
#include "slave_window.h"
#include "ui/dialogs/form_byte_order.h"
#include "ui/dialogs/form_edit_reg.h"

namespace vx {
namespace {

using test::SlaveReg;
using test::WaitFor;

class ByteOrderHelper : public test::SlaveWindow {};

// The cell of a type's column and an order's row, found by the headers the user reads.
QTableWidgetItem* Cell(QTableWidget* t, const QString& type, const QString& order) {
  int column = -1, row = -1;
  for (int c = 0; c < t->columnCount(); ++c)
    if (t->horizontalHeaderItem(c)->text() == type) column = c;
  for (int r = 0; r < t->rowCount(); ++r)
    if (t->verticalHeaderItem(r)->text() == order) row = r;
  return row >= 0 && column >= 0 ? t->item(row, column) : nullptr;
}

TEST_F(ByteOrderHelper, PickingACellSetsTheRowsTypeAndWordOrder) {
  // 1.5 as a double, 0x3FF8000000000000, sent CDAB: the words of each half exchanged.
  for (uint16_t a = 20; a < 24; ++a) slave_.Data(1).SetHolding(a, 0);
  slave_.Data(1).SetHolding(22, 0x3FF8);  // A, the most significant word, third
  TViewReg reg = SlaveReg(20, /*selected=*/true);
  reg.RegType = rtDec64;
  TFormView* v = Show({reg});
  ASSERT_TRUE(WaitFor([&] {
    TDateTime t = 0;
    uint16_t w[4]{};
    uint32_t s[4]{};
    return !GetRegValues(4, w, s, t, v->RegList()[0]) && w[2] == 0x3FF8 && s[0] == stOk && s[1] == stOk && s[2] == stOk && s[3] == stOk;
  }));

  QAction* action = v->findChild<QAction*>(QStringLiteral("MenuItem_ByteOrder"));
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(action->text(), QStringLiteral("字节序助手"));
  action->trigger();
  auto* helper = v->findChild<TFormByteOrder*>();
  ASSERT_NE(helper, nullptr);
  EXPECT_EQ(helper->windowTitle(), QStringLiteral("字节序助手"));
  EXPECT_EQ(helper->Label_Words->text(), "0000 0000 3FF8 0000");
  QTableWidget* t = helper->Table_Orders;
  // Four word orders, each as read and with the bytes exchanged; the 64-bit types and String4.
  EXPECT_EQ(t->rowCount(), 8);
  QStringList columns;
  for (int c = 0; c < t->columnCount(); ++c) columns << t->horizontalHeaderItem(c)->text();
  EXPECT_EQ(columns.join(' '), "Bin64 Dec64 Int64 Hex64 Float64 String4");
  QTableWidgetItem* cdab = Cell(t, "Float64", "CDAB");
  ASSERT_NE(cdab, nullptr);
  EXPECT_EQ(cdab->text(), "1.5");
  EXPECT_EQ(Cell(t, "Hex64", "DCBA")->text(), "00003FF8" "00000000");
  EXPECT_EQ(Cell(t, "Hex64", "ABCD")->text(), "00000000" "3FF80000");
  EXPECT_EQ(Cell(t, "Hex64", QStringLiteral("DCBA 交换高低字节"))->text(), "0000F83F" "00000000");

  // The user picks the cell and presses OK.
  t->setCurrentItem(cdab);
  QTest::mouseClick(helper->Button_OK, Qt::LeftButton);
  const TViewReg& row = v->RegList()[0];
  EXPECT_EQ(row.RegType, rtFloat64);
  EXPECT_EQ(row.ByteOrder, otLoByteFirst);
  EXPECT_EQ(row.RegOrder, otWordsSwapped);
  EXPECT_TRUE(Painted(0, "1.5"));
  EXPECT_TRUE(WaitFor([&] { return v->findChild<TFormByteOrder*>() == nullptr; }));

  // The edit dialog shows the order it cannot name half-checked, and its OK keeps it.
  v->ShowEditRegDialog(0);
  TFormEditReg* edit = v->findChild<TFormEditReg*>();
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->CheckBox_RegOrder->checkState(), Qt::PartiallyChecked);
  edit->Button_OKClick();
  EXPECT_EQ(v->RegList()[0].RegOrder, otWordsSwapped);
}

}  // namespace
}  // namespace vx
