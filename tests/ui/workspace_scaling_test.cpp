// A row's scale, offset and unit through a window whose row a simulated slave answers (the port
// made by AddPort): the list shows the scaled value with its unit, the row's tooltip the raw one,
// and the window's file keeps them.
#include <gtest/gtest.h>

#include <QHelpEvent>
#include <QTest>
#include <QToolTip>

#include "config/config_file.h"
#include "slave_window.h"

namespace vx {
namespace {

using test::SlaveReg;
using test::WaitFor;

class ScaledRows : public test::SlaveWindow {};

TEST_F(ScaledRows, ListShowsTheScaledValueAndTheTooltipTheRawOne) {
  slave_.Data(1).SetHolding(5, 123);
  slave_.Data(1).SetHolding(6, 0xFFFF);
  TViewReg temp = SlaveReg(5);
  temp.Scale = 0.1;
  temp.Unit = "°C";
  TViewReg hex = SlaveReg(6);
  hex.RegType = rtHex16;
  hex.Scale = 0.1;  // not a number type: shown as it is
  hex.Unit = "x";
  TFormView* v = Show({temp, hex});
  ASSERT_TRUE(Painted(0, "12.3 °C"));
  ASSERT_TRUE(Painted(1, "FFFF"));

  const ListItem* row = nullptr;
  const ListItem* other = nullptr;
  for (const ListItem& it : v->LastLayout().Items) {
    if (it.Kind == ListItemKind::Row && it.Row == 0) row = &it;
    if (it.Kind == ListItemKind::Row && it.Row == 1) other = &it;
  }
  ASSERT_NE(row, nullptr);
  ASSERT_NE(other, nullptr);
  EXPECT_TRUE(row->Text.endsWith("12.3 °C")) << row->Text.toStdString();
  EXPECT_FALSE(other->Text.contains('x'));
  const QPoint over(row->X + 2, row->Y + v->LastLayout().RowHeight / 2);
  EXPECT_EQ(v->RowToolTipAt(over.x(), over.y()), "原始值: 123");
  EXPECT_EQ(v->RowToolTipAt(other->X + 2, other->Y + 2), "");
  EXPECT_EQ(v->RowToolTipAt(row->X + row->Width + 50, over.y()), "");

  // The toolkit's tooltip event on the paint box shows the same text.
  QWidget* box = v->findChild<QWidget*>(QStringLiteral("PaintBox1"));
  ASSERT_NE(box, nullptr);
  QHelpEvent help(QEvent::ToolTip, over, box->mapToGlobal(over));
  QApplication::sendEvent(box, &help);
  EXPECT_TRUE(WaitFor([] { return QToolTip::isVisible(); }));
  EXPECT_EQ(QToolTip::text(), "原始值: 123");
  QToolTip::hideText();

  // What the rule functions read stays raw.
  EXPECT_EQ(v->RegList()[0].Words[0], 123);

  // Saved with the window and loaded into another list, the row keeps its scaling.
  const QString path = dir_.filePath("t.qcf");
  ASSERT_FALSE(SaveConfigFile(path, v->RegList(), {1, 2, 3, 4}));
  TRegList loaded;
  TFormGeometry form;
  ASSERT_FALSE(LoadConfigFile(path, loaded, form, {1920, 1080}));
  ASSERT_EQ(loaded.size(), 2u);
  EXPECT_EQ(loaded[0].Scale, 0.1);
  EXPECT_EQ(loaded[0].Unit, "°C");
  EXPECT_EQ(loaded[1].Unit, "x");
}

}  // namespace
}  // namespace vx
