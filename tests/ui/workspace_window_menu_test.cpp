// The window menu and window arrangement: the tile grid, the slots and the geometry of tile,
// cascade and minimise as tables, then the program started as the desktop starts it: tool buttons
// in step across windows, the menu's window list, and each arrangement applied to real windows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QScreen>
#include <QTest>

#include "qt_gtest_main.h"
#include "seam_guard.h"
#include "ui/dialogs/form_info.h"
#include "ui/dialogs/form_logs.h"
#include "ui/workspace/app_start.h"
#include "ui/workspace/form_view.h"
#include "ui/workspace/tool_windows.h"
#include "ui/workspace/view_list.h"
#include "ui/workspace/window_arrangement.h"
#include "wait.h"

namespace vx {
namespace {

// ---- Pure geometry ---------------------------------------------------------------------------

TEST(WindowArrangement, TileGridHasTheSmallestSumAndPrefersColumns) {
  const struct {
    int n;
    TileGrid grid;
  } cases[] = {{1, {1, 1}}, {2, {2, 1}}, {3, {3, 1}}, {4, {2, 2}},
               {5, {3, 2}}, {6, {3, 2}}, {7, {4, 2}}, {10, {5, 2}}};
  for (const auto& c : cases) {
    const TileGrid g = ChooseTileGrid(c.n);
    EXPECT_EQ(g, c.grid) << "n = " << c.n << ": " << g.Cols << " x " << g.Rows;
  }
}

TEST(WindowArrangement, SlotsPutTheLogBeforeTheStatisticsAfterTheWindows) {
  const ArrangeSlot v0{SlotKind::View, 0}, v1{SlotKind::View, 1}, v2{SlotKind::View, 2};
  const ArrangeSlot log{SlotKind::Log, -1}, info{SlotKind::Info, -1};
  const struct {
    int views;
    bool info, log;
    std::vector<ArrangeSlot> order;
  } cases[] = {
      {3, true, false, {v0, v1, v2, info}},
      {2, true, true, {v0, v1, log, info}},
      {1, false, true, {v0, log}},
      {2, false, false, {v0, v1}},
      {1, false, false, {}},  // a single window: nothing to arrange
  };
  for (const auto& c : cases)
    EXPECT_EQ(ArrangeSlots(c.views, c.info, c.log), c.order)
        << c.views << " windows, info " << c.info << ", log " << c.log;
}

TEST(WindowArrangement, TilePlacesCellsBelowTheTopBand) {
  // Three windows and the statistics window on 2 x 2 cells of a 1000 x 800 screen, decoration 20:
  // cells are (800 - 32) / 2 = 384 high.
  const TileGrid grid{2, 2};
  const QSize screen(1000, 800);
  const struct {
    int i;
    SlotKind kind;
    int view0Width;
    WindowPlace place;
  } cases[] = {
      {0, SlotKind::View, 0, {{0, 32}, {500, 364}}},
      {1, SlotKind::View, 0, {{500, 32}, {500, 364}}},
      {2, SlotKind::View, 0, {{0, 416}, {500, 364}}},
      {3, SlotKind::Info, 500, {{500, 416}, {500, 364}}},
      // a tool window's column follows the width window 0 ended up with
      {3, SlotKind::Info, 520, {{520, 416}, {500, 364}}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TilePlace(c.i, c.kind, grid, screen, 20, c.view0Width), c.place) << "slot " << c.i;
}

TEST(WindowArrangement, CascadeStepsWrapsAtTheEdgesAndStacksToolWindows) {
  std::vector<ArrangeSlot> order;
  for (int i = 0; i < 7; ++i) order.push_back({SlotKind::View, i});
  order.push_back({SlotKind::Log, -1});
  order.push_back({SlotKind::Info, -1});
  // 400 x 300 windows from (50, 50) on 600 x 500: the seventh wraps down first (top + 150 + 300 >
  // 500 - 30), then right (left + 180 + 400 > 600).
  const std::vector<QPoint> expected = {{50, 50},  {80, 80}, {110, 110}, {140, 140}, {170, 170},
                                        {200, 50}, {50, 80}, {80, 110},  {80, 110}};
  EXPECT_EQ(CascadePlaces(order, QRect(50, 50, 400, 300), QSize(600, 500)), expected);

  // A window near the bottom right corner starts 100 pixels up and left of itself.
  const std::vector<ArrangeSlot> two = {{SlotKind::View, 0}, {SlotKind::View, 1}};
  EXPECT_EQ(CascadePlaces(two, QRect(900, 700, 400, 300), QSize(1280, 1024)),
            (std::vector<QPoint>{{800, 600}, {830, 630}}));
}

TEST(WindowArrangement, MinimisedWindowsFillRowsUpwardsAndNeverDivideByZero) {
  const QSize screen(1000, 800);
  const struct {
    int i;
    QSize minimum;
    QPoint pos;
  } cases[] = {
      {0, {150, 40}, {0, 728}},                               // 800 - 32 - 40
      {5, {150, 40}, {750, 728}},                             // six fit in a row
      {6, {150, 40}, {0, 688}},   {0, {0, 40}, {0, 728}},     // no width reported: one per row
      {1, {0, 40}, {0, 688}},     {1, {1200, 40}, {0, 688}},  // wider than the screen: one per row
  };
  for (const auto& c : cases) {
    const WindowPlace p = MinimisedPlace(c.i, c.minimum, screen);
    EXPECT_EQ(p.Pos, c.pos) << "window " << c.i << " at minimum width " << c.minimum.width();
    EXPECT_EQ(p.Size, c.minimum);
  }
}

// ---- The running program ---------------------------------------------------------------------

class WindowMenu : public ::testing::Test {
 protected:
  void SetUp() override { started_ = CreateForms(ProgramForms()); }
  void TearDown() override { DestroyForms(); }
  TFormView* First() { return started_.FirstView; }
  static QSize Screen() { return QGuiApplication::primaryScreen()->geometry().size(); }
  static void ExpectButtons(bool info, bool log) {
    for (const TFormView* v : ViewList()) {
      EXPECT_EQ(v->ToolButton_Info->isChecked(), info) << "window " << v->Tag;
      EXPECT_EQ(v->ToolButton_Log->isChecked(), log) << "window " << v->Tag;
    }
  }

  test::SeamGuard guard_;
  StartedForms started_;
};

TEST_F(WindowMenu, ToolButtonsFollowTheToolWindowsInEveryWindow) {
  TFormView* w1 = First();
  TFormView* w2 = w1->MenuItem_NewWindowClick();
  ExpectButtons(true, true);

  // Closing the log with its frame's close raises the log buttons of both windows.
  FormLogs()->close();
  ExpectButtons(true, false);
  // The other window's button closes the statistics everywhere.
  QTest::mouseClick(w1->ToolButton_Info, Qt::LeftButton);
  EXPECT_FALSE(FormInfo()->isVisible());
  ExpectButtons(false, false);

  // Pressing it in the second window places the statistics beside that one.
  QTest::mouseClick(w2->ToolButton_Info, Qt::LeftButton);
  EXPECT_TRUE(FormInfo()->isVisible());
  EXPECT_EQ(FormInfo()->pos(), QPoint(w2->x() + w2->frameGeometry().width(), w2->y()));
  ExpectButtons(true, false);

  // "日志..." shows the log where it was, and the buttons follow.
  const QPoint was = FormLogs()->pos();
  w1->MenuItem9->trigger();
  EXPECT_TRUE(FormLogs()->isVisible());
  EXPECT_EQ(FormLogs()->pos(), was);
  ExpectButtons(true, true);
}

TEST_F(WindowMenu, OpenedTwiceListsEachWindowOnceAndChoosingOneBringsItToTheFront) {
  TFormView* w1 = First();
  TFormView* w2 = w1->MenuItem_NewWindowClick();
  TFormView* w3 = w2->MenuItem_NewWindowClick();
  w2->CloseWindow();
  FormLogs()->close();
  QMenu* menu = w1->MenuItem_Window;
  for (int i = 0; i < 2; ++i) {
    menu->popup(QPoint(0, 0));
    menu->hide();
  }
  QStringList texts;
  QStringList checked;
  for (const QAction* a : menu->actions()) {
    texts << a->text();
    if (a->isChecked()) checked << a->text();
  }
  EXPECT_EQ(texts, (QStringList{"新建窗口", "关闭当前窗口", "平铺显示", "层叠显示", "最小化", "",
                                "Veltrapax1", "Veltrapax3", "统计信息"}));
  EXPECT_EQ(checked, QStringList{"Veltrapax1"});

  w1->activateWindow();
  ASSERT_TRUE(test::WaitFor([&] { return QApplication::activeWindow() == w1; }));
  menu->actions()[7]->trigger();
  EXPECT_TRUE(test::WaitFor([&] { return QApplication::activeWindow() == w3; }));
}

TEST_F(WindowMenu, TileFillsTheGridWithTheStatisticsInTheLastCell) {
  TFormView* w1 = First();
  TFormView* w2 = w1->MenuItem_NewWindowClick();
  TFormView* w3 = w2->MenuItem_NewWindowClick();
  FormLogs()->close();
  w2->MenuItem_Cascade->trigger();  // "平铺显示"
  // Three windows and the statistics window: 2 x 2 cells under the top band.
  const int cell = (Screen().height() - 32) / 2;
  const int width = Screen().width() / 2;
  const int decoration = w2->frameGeometry().height() - w2->height();
  const QSize size(width, cell - decoration);
  const struct {
    QWidget* w;
    QPoint pos;
  } cases[] = {
      {w1, {0, 32}}, {w2, {width, 32}}, {w3, {0, 32 + cell}}, {FormInfo(), {width, 32 + cell}}};
  for (const auto& c : cases) {
    EXPECT_EQ(c.w->pos(), c.pos) << c.w->objectName().toStdString();
    EXPECT_EQ(c.w->size(), size) << c.w->objectName().toStdString();
  }
}

TEST_F(WindowMenu, CascadePutsTheOnlyVisibleToolWindowInTheLastSlot) {
  TFormView* w1 = First();
  TFormView* w2 = w1->MenuItem_NewWindowClick();
  FormInfo()->close();
  w1->resize(300, 200);
  w1->move(40, 60);
  w1->MenuItem_Tile->trigger();  // "层叠显示"
  EXPECT_EQ(w1->pos(), QPoint(40, 60));
  EXPECT_EQ(w2->pos(), QPoint(70, 90));
  EXPECT_EQ(FormLogs()->pos(), QPoint(100, 120));
  for (QWidget* w : {static_cast<QWidget*>(w2), static_cast<QWidget*>(FormLogs())})
    EXPECT_EQ(w->size(), QSize(300, 200));
  EXPECT_FALSE(FormInfo()->isVisible());
}

TEST_F(WindowMenu, OneWindowAloneIsNotArranged) {
  FormInfo()->close();
  FormLogs()->close();
  TFormView* w1 = First();
  const QRect was = w1->geometry();
  w1->MenuItem_Cascade->trigger();
  w1->MenuItem_Tile->trigger();
  EXPECT_EQ(w1->geometry(), was);
}

TEST_F(WindowMenu, MinimiseUsesTheSmallestSizeTheWindowSystemAllows) {
  TFormView* w1 = First();
  TFormView* w2 = w1->MenuItem_NewWindowClick();
  w2->MenuItem_Min->trigger();
  const QSize minimum = w1->size();
  ASSERT_GT(minimum.width(), 0);
  ASSERT_LT(minimum.width(), 507);
  ASSERT_LE(2 * minimum.width(), Screen().width());
  const int top = Screen().height() - 32 - minimum.height();
  EXPECT_EQ(w1->pos(), QPoint(0, top));
  EXPECT_EQ(w2->pos(), QPoint(minimum.width(), top));
  EXPECT_EQ(w2->size(), minimum);
  // The tool windows go where the last window went.
  EXPECT_EQ(FormInfo()->pos(), w2->pos());
  EXPECT_EQ(FormInfo()->size(), kMinimisedToolSize);
  EXPECT_EQ(FormLogs()->pos(), w2->pos());
}

}  // namespace
}  // namespace vx
