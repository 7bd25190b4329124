// A workspace window worked with the pointer and the keys as a user does: clicks, Shift and Ctrl
// clicks, Ctrl+A, dragging a row, double clicks that open a write dialog or warn, deleting through
// the context menu and the tool button, the wheel, and the display and address switches. The
// window is real and shown offscreen, its port sits on a scripted line, and the rows under the
// pointer are those its own list paint finds.
#include <gtest/gtest.h>

#include <QMenu>
#include <QTest>
#include <QWheelEvent>
#include <memory>

#include "base/user_message.h"
#include "fake_lines.h"
#include "registry/port_registry.h"
#include "ui/workspace/form_view.h"
#include "ui/workspace/workspace_context.h"
#include "wait.h"
#include "window_parts.h"

namespace vx {
namespace {

TViewReg Reg(uint32_t addr, TRegType type = rtDec16, uint8_t fc = 3) {
  TViewReg r;
  r.PortName = "ttyS0";
  r.ID = 1;
  r.FC = fc;
  r.Addr = addr;
  r.RegType = type;
  return r;
}

std::vector<int> Selected(const TRegList& regs) {
  std::vector<int> out;
  for (size_t i = 0; i < regs.size(); ++i)
    if (regs[i].Selected) out.push_back(int(i));
  return out;
}

std::vector<uint32_t> Addrs(const TRegList& regs) {
  std::vector<uint32_t> out;
  for (const TViewReg& r : regs) out.push_back(r.Addr);
  return out;
}

class RowInput : public ::testing::Test {
 protected:
  void SetUp() override {
    SetMessageHandler([this](const UserMessage& m) {
      messages_.push_back(m);
      return MsgAnswer::Ok;
    });
  }
  void TearDown() override {
    view_.reset();
    ClearPorts();
  }

  // A port on a scripted line, not opened: its rows read "初始化" and nothing polls.
  TMBm* AddTestPort() {
    return Ports()[size_t(AddPort("ttyS0", 9600, 8, 0, 1, "", mtRTU, 0, 1000, 50, 10))];
  }

  // The window with these rows, shown, after its first list paint.
  TFormView* Show(TRegList rows) {
    view_ = std::make_unique<TFormView>(workspace_);
    view_->RegList() = std::move(rows);
    view_->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(view_.get()));
    const size_t n = view_->RegList().size();
    EXPECT_TRUE(test::WaitFor([&] { return RowCount() == n; }));
    return view_.get();
  }

  size_t RowCount() const {
    size_t n = 0;
    for (const ListItem& it : view_->LastLayout().Items) n += it.Kind == ListItemKind::Row;
    return n;
  }

  // The middle of a row's text as the last paint placed it.
  QPoint RowPoint(int row) const {
    for (const ListItem& it : view_->LastLayout().Items)
      if (it.Kind == ListItemKind::Row && it.Row == row)
        return {it.X + it.Width / 2, it.Y + view_->LastLayout().RowHeight / 2};
    ADD_FAILURE() << "row " << row << " is not drawn";
    return {};
  }

  // Moves the pointer over the paint box and waits until a paint has seen it there.
  void PointAt(QPoint p, int hover) {
    QTest::mouseMove(test::PaintBox(view_.get()), p);
    ASSERT_TRUE(test::WaitFor([&] { return view_->State().HoverIndex == hover; }))
        << "wanted row " << hover << " under the pointer, have " << view_->State().HoverIndex;
  }
  void PointAt(int row) { PointAt(RowPoint(row), row); }

  void ClickRow(int row) {
    PointAt(row);
    QTest::mouseClick(test::PaintBox(view_.get()), Qt::LeftButton, {}, RowPoint(row));
  }

  void DoubleClickRow(int row) {
    PointAt(row);
    const QPoint p = RowPoint(row);
    QTest::mouseClick(test::PaintBox(view_.get()), Qt::LeftButton, {}, p);
    QTest::mouseDClick(test::PaintBox(view_.get()), Qt::LeftButton, {}, p);
    QTest::mouseRelease(test::PaintBox(view_.get()), Qt::LeftButton, {}, p);
  }

  void Wheel(QPoint delta) {
    const QPointF at(5, 5);
    QWheelEvent e(at, test::PaintBox(view_.get())->mapToGlobal(at), {}, delta, Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(test::PaintBox(view_.get()), &e);
  }

  test::FakeLines lines_;
  std::vector<UserMessage> messages_;
  WorkspaceContext workspace_;  // outlives the window
  std::unique_ptr<TFormView> view_;
};

TEST_F(RowInput, ClicksShiftClicksCtrlClicksAndCtrlASelectRows) {
  AddTestPort();
  TFormView* v = Show({Reg(0), Reg(1), Reg(2), Reg(3), Reg(4), Reg(5), Reg(6), Reg(7)});

  ClickRow(3);
  EXPECT_EQ(Selected(v->RegList()), (std::vector<int>{3}));
  QTest::keyPress(test::PaintBox(v), Qt::Key_Shift);
  ClickRow(7);
  EXPECT_EQ(Selected(v->RegList()), (std::vector<int>{3, 4, 5, 6, 7}));
  QTest::keyRelease(test::PaintBox(v), Qt::Key_Shift);
  // Shift again: the range now starts at the highest selected row.
  QTest::keyPress(test::PaintBox(v), Qt::Key_Shift);
  ClickRow(1);
  EXPECT_EQ(Selected(v->RegList()), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
  QTest::keyRelease(test::PaintBox(v), Qt::Key_Shift);
  EXPECT_FALSE(v->State().ShiftDown);

  QTest::keyPress(test::PaintBox(v), Qt::Key_Control);
  ClickRow(4);
  EXPECT_EQ(Selected(v->RegList()), (std::vector<int>{1, 2, 3, 5, 6, 7}));
  QTest::keyRelease(test::PaintBox(v), Qt::Key_Control);
  EXPECT_FALSE(v->State().CtrlDown);

  // Beside every row: the selection goes.
  const QPoint beside(test::PaintBox(v)->width() - 3, test::PaintBox(v)->height() - 3);
  PointAt(beside, -1);
  QTest::mouseClick(test::PaintBox(v), Qt::LeftButton, {}, beside);
  EXPECT_TRUE(Selected(v->RegList()).empty());

  QTest::keyClick(v, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(Selected(v->RegList()).size(), 8u);
}

TEST_F(RowInput, DraggingMovesTheSingleSelectedRowOntoTheRowUnderThePointer) {
  AddTestPort();
  TFormView* v = Show({Reg(0), Reg(1), Reg(2), Reg(3), Reg(4), Reg(5), Reg(6), Reg(7)});
  ClickRow(2);

  // Five pixels is still a click: it reselects the row and moves nothing.
  const QPoint from = RowPoint(2);
  QTest::mousePress(test::PaintBox(v), Qt::LeftButton, {}, from);
  QTest::mouseRelease(test::PaintBox(v), Qt::LeftButton, {}, from + QPoint(5, 0));
  EXPECT_EQ(Addrs(v->RegList()), (std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 6, 7}));

  QTest::mousePress(test::PaintBox(v), Qt::LeftButton, {}, from);
  PointAt(5);
  QTest::mouseRelease(test::PaintBox(v), Qt::LeftButton, {}, RowPoint(5));
  EXPECT_EQ(Addrs(v->RegList()), (std::vector<uint32_t>{0, 1, 3, 4, 5, 2, 6, 7}));
  EXPECT_EQ(Selected(v->RegList()), (std::vector<int>{5}));  // the moved row, not the one it hit
  EXPECT_FALSE(v->State().DragPending);

  // With two rows selected nothing moves.
  QTest::keyPress(test::PaintBox(v), Qt::Key_Control);
  ClickRow(0);
  QTest::keyRelease(test::PaintBox(v), Qt::Key_Control);
  QTest::mousePress(test::PaintBox(v), Qt::LeftButton, {}, RowPoint(0));
  PointAt(6);
  QTest::mouseRelease(test::PaintBox(v), Qt::LeftButton, {}, RowPoint(6));
  EXPECT_EQ(Addrs(v->RegList()), (std::vector<uint32_t>{0, 1, 3, 4, 5, 2, 6, 7}));
}

TEST_F(RowInput, PointerIsTrackedOnlyWithAPort) {
  TFormView* v = Show({Reg(0), Reg(1)});
  QTest::mouseMove(test::PaintBox(v), QPoint(30, 12));
  EXPECT_TRUE(test::WaitFor([&] { return v->State().MouseX == -1 && v->State().MouseY == -1; }));

  AddTestPort();
  v->RegList()[1].Selected = true;
  QTest::mouseMove(test::PaintBox(v), QPoint(31, 13));
  EXPECT_TRUE(test::WaitFor([&] { return v->State().MouseX == 31 && v->State().MouseY == 13; }));
  EXPECT_EQ(v->State().SingleSelIndex, 1);
  v->RegList()[0].Selected = true;
  QTest::mouseMove(test::PaintBox(v), QPoint(32, 13));
  EXPECT_TRUE(test::WaitFor([&] { return v->State().SingleSelIndex == -1; }));

  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(test::PaintBox(v), &leave);
  EXPECT_EQ(QPoint(v->State().MouseX, v->State().MouseY), QPoint(0, 0));
}

TEST_F(RowInput, DoubleClickWarnsOnAUserTypeAndOpensTheWriteDialogOfACoil) {
  AddTestPort();
  TFormView* v = Show({Reg(0, rtUserBit16), Reg(0, rtBoolean, 1)});
  std::vector<std::pair<TFormView*, int>> writes;
  workspace_.Dialogs.ShowWriteValue = [&](TFormView* w, int row) { writes.emplace_back(w, row); };

  DoubleClickRow(0);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0].caption, "Warning");
  EXPECT_EQ(messages_[0].text, "暂时不支持此功能");
  EXPECT_EQ(messages_[0].icon, MsgIcon::Warning);
  EXPECT_EQ(messages_[0].buttons, MsgButtons::Ok);
  EXPECT_TRUE(writes.empty());

  DoubleClickRow(1);
  EXPECT_EQ(writes, (std::vector<std::pair<TFormView*, int>>{{v, 1}}));
  EXPECT_EQ(messages_.size(), 1u);
  // The release that ends a double click is no second click: Ctrl+double click toggles once.
  QTest::keyPress(test::PaintBox(v), Qt::Key_Control);
  DoubleClickRow(0);
  QTest::keyRelease(test::PaintBox(v), Qt::Key_Control);
  EXPECT_EQ(Selected(v->RegList()), (std::vector<int>{0, 1}));

  // In chart mode a double click does nothing.
  test::Button(v, "ToolButton_DispModeChartLine")->click();
  QTest::mouseDClick(test::PaintBox(v), Qt::LeftButton, {}, RowPoint(1));
  QTest::mouseRelease(test::PaintBox(v), Qt::LeftButton, {}, RowPoint(1));
  EXPECT_EQ(writes.size(), 1u);
}

TEST_F(RowInput, DeleteRemovesExactlyTheSelectedRowsAndReleasesTheirAddresses) {
  TMBm* port = AddTestPort();
  port->AddItems(1, 3, 0, 5, true, true, "", true);
  TFormView* v = Show({Reg(0), Reg(1), Reg(2), Reg(3), Reg(4)});
  ClickRow(1);
  QTest::keyPress(test::PaintBox(v), Qt::Key_Control);
  ClickRow(3);
  QTest::keyRelease(test::PaintBox(v), Qt::Key_Control);

  // The context menu opens once the refresh tick has enabled it for the selection.
  ASSERT_TRUE(test::WaitFor([&] { return v->State().PopupMenu_PaintAutoPopup; }));
  const QPoint at = RowPoint(3);
  QContextMenuEvent menu(QContextMenuEvent::Mouse, at, test::PaintBox(v)->mapToGlobal(at));
  QCoreApplication::sendEvent(test::PaintBox(v), &menu);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(test::Menu(v, "PopupMenu_Paint")));
  QTest::mouseClick(
      test::Menu(v, "PopupMenu_Paint"), Qt::LeftButton, {},
      test::Menu(v, "PopupMenu_Paint")->actionGeometry(test::Action(v, "MenuItem_Del")).center());
  EXPECT_EQ(Addrs(v->RegList()), (std::vector<uint32_t>{0, 2, 4}));
  EXPECT_EQ(RowCount(), 3u);  // painted at once, not at the next tick
  for (uint32_t a : {0u, 2u, 4u}) EXPECT_TRUE(port->ItemExists(1, 3, a)) << a;
  for (uint32_t a : {1u, 3u}) EXPECT_FALSE(port->ItemExists(1, 3, a)) << a;

  ClickRow(2);
  ASSERT_TRUE(test::WaitFor([&] { return test::Button(v, "ToolButton_DelReg")->isEnabled(); }));
  QTest::mouseClick(test::Button(v, "ToolButton_DelReg"), Qt::LeftButton);
  EXPECT_EQ(Addrs(v->RegList()), (std::vector<uint32_t>{0, 2}));
  EXPECT_FALSE(port->ItemExists(1, 3, 4));
  EXPECT_TRUE(port->ItemExists(1, 3, 2));
}

TEST_F(RowInput, EditOpensTheHighestSelectedRowFromTheContextMenuAndToolButton) {
  AddTestPort();
  TFormView* v = Show({Reg(0), Reg(1), Reg(2)});
  std::vector<int> edited;
  workspace_.Dialogs.ShowEditReg = [&](TFormView*, int row) { edited.push_back(row); };
  ClickRow(0);
  QTest::keyPress(test::PaintBox(v), Qt::Key_Control);
  ClickRow(2);
  QTest::keyRelease(test::PaintBox(v), Qt::Key_Control);
  ASSERT_TRUE(test::WaitFor([&] { return test::Button(v, "ToolButton_EditReg")->isEnabled(); }));
  QTest::mouseClick(test::Button(v, "ToolButton_EditReg"), Qt::LeftButton);
  test::Action(v, "MenuItem_Edit")->trigger();
  EXPECT_EQ(edited, (std::vector<int>{2, 2}));
}

TEST_F(RowInput, WheelWalksRowsAndAimsTheChartAtABinaryRowsTopBit) {
  AddTestPort();
  TFormView* v = Show({Reg(0, rtBin32), Reg(2), Reg(3)});
  ASSERT_TRUE(test::WaitFor([&] { return test::ScrollBar(v)->maximum() == 2; }));
  Wheel({0, -120});
  Wheel({120, 0});  // a horizontal wheel is no step
  EXPECT_EQ(test::ScrollBar(v)->value(), 1);
  Wheel({0, -1});  // one step per event, whatever the delta
  Wheel({0, -360});  // the last row
  EXPECT_EQ(test::ScrollBar(v)->value(), 2);
  Wheel({0, 120});
  Wheel({0, 120});
  EXPECT_EQ(test::ScrollBar(v)->value(), 0);
  EXPECT_EQ(v->State().ChartBit, 31);
  // The chart of that binary row: the wheel walks its bits.
  test::Button(v, "ToolButton_DispModeChartLine")->click();
  Wheel({0, 120});
  EXPECT_EQ(v->State().ChartBit, 30);
  EXPECT_EQ(test::ScrollBar(v)->value(), 0);
}

TEST_F(RowInput, DisplayModeMenuStartsAtTheFirstRowAndToolButtonsKeepThePosition) {
  AddTestPort();
  TFormView* v = Show({Reg(0), Reg(1), Reg(2), Reg(3)});
  ASSERT_TRUE(test::WaitFor([&] { return test::ScrollBar(v)->maximum() == 3; }));
  struct Case {
    const char* what;
    std::function<void()> act;
    TDispMode mode;
    int position;  // from 2
  };
  const Case cases[] = {
      {"chart button", [&] { test::Button(v, "ToolButton_DispModeChartLine")->click(); },
       dmChartLine, 2},
      {"list button", [&] { test::Button(v, "ToolButton_DispModeList")->click(); }, dmList, 2},
      {"chart menu", [&] { test::Action(v, "MenuItem_DispModeChartLine")->trigger(); }, dmChartLine,
       0},
      {"chart menu again", [&] { test::Action(v, "MenuItem_DispModeChartLine")->trigger(); },
       dmChartLine, 0},
      {"list menu", [&] { test::Action(v, "MenuItem_DispModeList")->trigger(); }, dmList, 0},
  };
  for (const Case& c : cases) {
    test::ScrollBar(v)->setValue(2);
    c.act();
    EXPECT_EQ(v->State().DispMode, c.mode) << c.what;
    EXPECT_EQ(test::ScrollBar(v)->value(), c.position) << c.what;
    EXPECT_EQ(test::Action(v, "MenuItem_DispModeList")->isChecked(), c.mode == dmList) << c.what;
    EXPECT_EQ(test::Action(v, "MenuItem_DispModeChartLine")->isChecked(), c.mode == dmChartLine)
        << c.what;
    EXPECT_EQ(test::Button(v, "ToolButton_DispModeList")->isChecked(), c.mode == dmList) << c.what;
    EXPECT_EQ(test::Button(v, "ToolButton_DispModeChartLine")->isChecked(), c.mode == dmChartLine)
        << c.what;
  }
  // Opening the submenu shows the mode the window is in.
  test::Action(v, "MenuItem_DispModeList")->setChecked(false);
  test::Action(v, "MenuItem_DispModeChartLine")->setChecked(true);
  emit test::Menu(v, "MenuItem_SetDisp")->aboutToShow();
  EXPECT_TRUE(test::Action(v, "MenuItem_DispModeList")->isChecked());
  EXPECT_FALSE(test::Action(v, "MenuItem_DispModeChartLine")->isChecked());
}

TEST_F(RowInput, AddressFormatIsOneOfThreeExclusiveChecks) {
  TFormView* v = Show({});
  QAction* items[] = {test::Action(v, "MenuItem_DispAddrDec"),
                      test::Action(v, "MenuItem_DispAddrHex"),
                      test::Action(v, "MenuItem_DispNickName")};
  const TDispAddr modes[] = {daDec, daHex, daNickName};
  for (int pick : {1, 1, 2, 0}) {  // Hex twice: choosing the checked item keeps it checked
    items[pick]->trigger();
    EXPECT_EQ(v->State().DispAddr, modes[pick]);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(items[i]->isChecked(), i == pick) << pick << i;
  }
}

}  // namespace
}  // namespace vx
