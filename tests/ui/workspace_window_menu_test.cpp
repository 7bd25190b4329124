// The window menu and window arrangement: the tile grid, the slots and the geometry of tile,
// cascade and minimise as tables, then the program started as the desktop starts it: tool buttons
// in step across windows, the menu's window list, and each arrangement applied to real windows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QScreen>
#include <QTest>

#include "registry/port_registry.h"
#include "ui/dialogs/form_info.h"
#include "ui/dialogs/form_logs.h"
#include "ui/workspace/app_start.h"
#include "ui/workspace/form_view.h"
#include "ui/workspace/window_arrangement.h"
#include "ui/workspace/workspace_context.h"
#include "wait.h"
#include "window_parts.h"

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

TEST(WindowArrangement, KeepInsideMovesTheLeastAndShrinksOnlyWhatIsTooLarge) {
  const QRect area(100, 50, 1000, 800);  // a dock on the left, a panel on top
  const struct {
    QRect frame;
    QRect inside;
  } cases[] = {
      {{200, 100, 400, 300}, {200, 100, 400, 300}},    // inside already
      {{900, 100, 400, 300}, {700, 100, 400, 300}},    // past the right edge
      {{-50, -300, 400, 300}, {100, 50, 400, 300}},    // above and left of the area
      {{200, 700, 400, 300}, {200, 550, 400, 300}},    // below the bottom
      {{0, 0, 1200, 900}, {100, 50, 1000, 800}},       // larger than the area
      {{300, 400, 1200, 100}, {100, 400, 1000, 100}},  // too wide only
  };
  for (const auto& c : cases) EXPECT_EQ(KeepInside(c.frame, area), c.inside) << c.frame.x();
  EXPECT_EQ(KeepInside(QRect(-5, -5, 10, 10), QRect()), QRect(-5, -5, 10, 10));  // no screen
}

TEST(WindowArrangement, TileFramesFillCellsBelowTheTopBand) {
  // Three windows and the statistics window on 2 x 2 cells: (800 - 32) / 2 = 384 high.
  const struct {
    int i;
    QRect area;
    QRect frame;
  } cases[] = {
      {0, {0, 0, 1000, 800}, {0, 32, 500, 384}},
      {1, {0, 0, 1000, 800}, {500, 32, 500, 384}},
      {2, {0, 0, 1000, 800}, {0, 416, 500, 384}},
      {3, {0, 0, 1000, 800}, {500, 416, 500, 384}},
      // the available area of a screen with a panel on top and a dock on the left
      {0, {100, 50, 1000, 800}, {100, 82, 500, 384}},
      {3, {100, 50, 1000, 800}, {600, 466, 500, 384}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TileFrame(c.i, {2, 2}, c.area), c.frame) << "slot " << c.i << " at " << c.area.x();

  // Whatever the count, the cells lie on the screen below the band and never overlap.
  for (const QRect area :
       {QRect(0, 0, 1000, 800), QRect(64, 27, 1216, 997), QRect(0, 0, 799, 601)}) {
    for (int n = 2; n <= 12; ++n) {
      const TileGrid grid = ChooseTileGrid(n);
      std::vector<QRect> frames;
      for (int i = 0; i < n; ++i) frames.push_back(TileFrame(i, grid, area));
      for (int i = 0; i < n; ++i) {
        EXPECT_TRUE(area.contains(frames[i])) << n << " windows, slot " << i;
        EXPECT_GE(frames[i].top(), area.top() + kArrangeBand) << n << " windows, slot " << i;
        for (int j = 0; j < i; ++j)
          EXPECT_FALSE(frames[i].intersects(frames[j]))
              << n << " windows, slots " << j << ", " << i;
      }
    }
  }
}

TEST(WindowArrangement, CascadeStepsWrapsAtTheEdgesAndStacksToolWindows) {
  auto corners = [](const std::vector<QRect>& frames) {
    std::vector<QPoint> p;
    for (const QRect& f : frames) p.push_back(f.topLeft());
    return p;
  };
  std::vector<ArrangeSlot> order;
  for (int i = 0; i < 7; ++i) order.push_back({SlotKind::View, i});
  order.push_back({SlotKind::Log, -1});
  order.push_back({SlotKind::Info, -1});
  // 400 x 300 windows from (50, 50) on 600 x 500: the seventh wraps down first (top + 150 + 300 >
  // 500 - 30), then right (left + 180 + 400 > 600).
  const std::vector<QPoint> expected = {{50, 50},  {80, 80}, {110, 110}, {140, 140}, {170, 170},
                                        {200, 50}, {50, 80}, {80, 110},  {80, 110}};
  const std::vector<QRect> frames = CascadeFrames(order, QRect(50, 50, 400, 300), {0, 0, 600, 500});
  EXPECT_EQ(corners(frames), expected);
  for (const QRect& f : frames) EXPECT_EQ(f.size(), QSize(400, 300));

  // A window near the bottom right corner starts 100 pixels up and left of itself.
  const std::vector<ArrangeSlot> two = {{SlotKind::View, 0}, {SlotKind::View, 1}};
  EXPECT_EQ(corners(CascadeFrames(two, QRect(900, 700, 400, 300), {0, 0, 1280, 1024})),
            (std::vector<QPoint>{{800, 600}, {830, 630}}));
  // A window partly off the screen cascades on it; one larger than the screen is cut to it.
  EXPECT_EQ(corners(CascadeFrames(two, QRect(-300, -20, 400, 300), {0, 0, 600, 500})),
            (std::vector<QPoint>{{0, 0}, {0, 10}}));
  EXPECT_EQ(CascadeFrames(two, QRect(0, 0, 700, 600), {0, 0, 600, 500})[0], QRect(0, 0, 600, 500));
  // The edges are those of the available area: above a panel 100 pixels high, the second window
  // wraps back up at once.
  EXPECT_EQ(corners(CascadeFrames(two, QRect(100, 550, 300, 200), {0, 0, 1000, 700})),
            (std::vector<QPoint>{{100, 450}, {130, 450}}));
}

TEST(WindowArrangement, MinimisedWindowsFillRowsUpwardsAndNeverDivideByZero) {
  const QRect screen(0, 0, 1000, 800);
  const struct {
    int i;
    QSize minimum;
    QRect area;
    QPoint pos;
  } cases[] = {
      {0, {150, 40}, screen, {0, 728}},    // 800 - 32 - 40
      {5, {150, 40}, screen, {750, 728}},  // six fit in a row
      {6, {150, 40}, screen, {0, 688}},
      {0, {0, 40}, screen, {0, 728}},  // no width reported: one per row
      {1, {0, 40}, screen, {0, 688}},
      {1, {1200, 40}, screen, {0, 688}},  // wider than the screen: one per row, cut to it
      {120, {150, 40}, screen, {0, 0}},   // twenty rows up: the top of the screen, no further
      {0, {150, 40}, {100, 50, 1000, 800}, {100, 778}},  // above a dock's bottom edge
  };
  for (const auto& c : cases) {
    const QRect f = MinimisedFrame(c.i, c.minimum, c.area);
    EXPECT_EQ(f.topLeft(), c.pos) << "window " << c.i << " at minimum width " << c.minimum.width();
    EXPECT_EQ(f.size(), c.minimum.boundedTo(c.area.size()));
  }
}

// Beside a window's frame: the statistics at its top right, the log below them down to the
// window's bottom, each kept on the screen and the log never squeezed below its least height.
TEST(WindowArrangement, ToolWindowsBesideAWindowStayOnTheScreen) {
  const QRect area(0, 0, 1280, 1024);
  const QSize info(404, 104);
  EXPECT_EQ(InfoBeside({100, 50, 500, 400}, info, area), QRect(600, 50, 404, 104));
  EXPECT_EQ(InfoBeside({900, 50, 380, 400}, info, area), QRect(876, 50, 404, 104));
  const struct {
    const char* what;
    QRect view;
    int infoHeight;
    QRect log;
  } cases[] = {
      {"alone", {100, 50, 500, 400}, 0, {600, 50, 404, 400}},
      {"below the statistics", {100, 50, 500, 400}, 104, {600, 186, 404, 264}},  // 400 - 104 - 32
      // the right-most of tiled windows, its cell lower than the statistics window's
      {"right-most, low", {853, 528, 427, 120}, 384, {876, 548, 404, kMinLogHeight}},
      {"below the screen", {0, 900, 300, 200}, 0, {300, 824, 404, 200}},
  };
  for (const auto& c : cases) {
    const QRect log = LogBeside(c.view, 404, c.infoHeight, area);
    EXPECT_EQ(log, c.log) << c.what;
    EXPECT_TRUE(area.contains(log)) << c.what;
  }
}

// ---- The running program ---------------------------------------------------------------------

class WindowMenu : public ::testing::Test {
 protected:
  void SetUp() override { started_ = CreateForms(workspace_, ProgramForms()); }
  void TearDown() override { DestroyForms(workspace_); }
  TFormView* First() { return started_.FirstView; }
  static QRect Area() { return QGuiApplication::primaryScreen()->availableGeometry(); }
  void ExpectButtons(bool info, bool log) const {
    for (const TFormView* v : workspace_.Views) {
      const int n = v->State().Tag;
      EXPECT_EQ(test::Button(v, "ToolButton_Info")->isChecked(), info) << "window " << n;
      EXPECT_EQ(test::Button(v, "ToolButton_Log")->isChecked(), log) << "window " << n;
    }
  }

  WorkspaceContext workspace_;  // outlives the forms: TearDown ends them
  StartedForms started_;
};

TEST_F(WindowMenu, ToolButtonsFollowTheToolWindowsInEveryWindow) {
  TFormView* w1 = First();
  TFormView* w2 = w1->MenuItem_NewWindowClick();
  ExpectButtons(true, true);

  // Closing the log with its frame's close raises the log buttons of both windows.
  workspace_.FormLogs->close();
  ExpectButtons(true, false);
  // The other window's button closes the statistics everywhere.
  QTest::mouseClick(test::Button(w1, "ToolButton_Info"), Qt::LeftButton);
  EXPECT_FALSE(workspace_.FormInfo->isVisible());
  ExpectButtons(false, false);

  // Pressing it in the second window places the statistics beside that one.
  w2->resize(300, 300);
  w2->move(0, 100);
  QTest::mouseClick(test::Button(w2, "ToolButton_Info"), Qt::LeftButton);
  EXPECT_TRUE(workspace_.FormInfo->isVisible());
  EXPECT_EQ(workspace_.FormInfo->pos(), QPoint(w2->x() + w2->frameGeometry().width(), w2->y()));
  ExpectButtons(true, false);

  // "日志..." shows the log where it was, and the buttons follow.
  const QPoint was = workspace_.FormLogs->pos();
  test::Action(w1, "MenuItem9")->trigger();
  EXPECT_TRUE(workspace_.FormLogs->isVisible());
  EXPECT_EQ(workspace_.FormLogs->pos(), was);
  ExpectButtons(true, true);
}

TEST_F(WindowMenu, OpenedTwiceListsEachWindowOnceAndChoosingOneBringsItToTheFront) {
  TFormView* w1 = First();
  TFormView* w2 = w1->MenuItem_NewWindowClick();
  TFormView* w3 = w2->MenuItem_NewWindowClick();
  w2->CloseWindow();
  workspace_.FormLogs->close();
  QMenu* menu = test::Menu(w1, "MenuItem_Window");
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
  workspace_.FormLogs->close();
  test::Action(w2, "MenuItem_Cascade")->trigger();  // "平铺显示"
  // Three windows and the statistics window: 2 x 2 cells under the top band, frames and all.
  const struct {
    QWidget* w;
    int slot;
  } cases[] = {{w1, 0}, {w2, 1}, {w3, 2}, {workspace_.FormInfo, 3}};
  for (const auto& c : cases) {
    EXPECT_EQ(c.w->frameGeometry(), TileFrame(c.slot, {2, 2}, Area()))
        << c.w->objectName().toStdString() << " in slot " << c.slot;
    EXPECT_TRUE(Area().contains(c.w->frameGeometry())) << c.w->objectName().toStdString();
  }
}

// After tiling, the right-most window's cell is as high as the statistics window's: the log
// placed beside it by its button would be of negative height and off the screen's edge.
TEST_F(WindowMenu, TheLogBesideTheRightMostTiledWindowStaysOnTheScreen) {
  TFormView* w1 = First();
  TFormView* w2 = w1->MenuItem_NewWindowClick();
  TFormView* w3 = w2->MenuItem_NewWindowClick();
  test::Action(w1, "MenuItem_Cascade")
      ->trigger();  // 3 x 2: the windows on top, the log and statistics below
  for (QWidget* w :
       {static_cast<QWidget*>(w1), static_cast<QWidget*>(w2), static_cast<QWidget*>(w3),
        static_cast<QWidget*>(workspace_.FormLogs), static_cast<QWidget*>(workspace_.FormInfo)})
    EXPECT_TRUE(Area().contains(w->frameGeometry())) << w->objectName().toStdString();

  QTest::mouseClick(test::Button(w3, "ToolButton_Log"), Qt::LeftButton);  // up: closes the log
  ASSERT_FALSE(workspace_.FormLogs->isVisible());
  QTest::mouseClick(test::Button(w3, "ToolButton_Log"), Qt::LeftButton);  // down: beside w3
  ASSERT_TRUE(workspace_.FormLogs->isVisible());
  const QRect log = workspace_.FormLogs->frameGeometry();
  EXPECT_TRUE(Area().contains(log))
      << log.x() << "," << log.y() << " " << log.width() << "x" << log.height();
  EXPECT_EQ(log.height(), kMinLogHeight);
  EXPECT_EQ(log.bottom(), w3->frameGeometry().bottom());  // bottoms aligned, as beside any window
}

// Placed by its button, the statistics window is as wide as its table: a long HOST:PORT moves the
// counters right, and the last column still shows whole.
TEST_F(WindowMenu, TheStatisticsWindowShowsItsLastColumnWhole) {
  AddPort("192.168.100.200:50200", 9600, 8, 0, 1, "", mtTCP, 0, 1000, 50, 10);  // not polled
  TFormView* w1 = First();
  w1->move(0, 0);
  QTest::mouseClick(test::Button(w1, "ToolButton_Info"), Qt::LeftButton);  // up
  QTest::mouseClick(test::Button(w1, "ToolButton_Info"), Qt::LeftButton);  // down: placed again
  TFormInfo* info = workspace_.FormInfo;
  ASSERT_TRUE(info->isVisible());
  // Header, one row and the hint, as the window paints them.
  ASSERT_TRUE(test::WaitFor([info] { return info->LastTexts().size() == 11u; }));
  const QFontMetrics fm(info->font());
  for (const InfoText& t : info->LastTexts())
    EXPECT_LE(t.X + fm.horizontalAdvance(t.Text), info->width()) << t.Text.toStdString();
  EXPECT_TRUE(Area().contains(info->frameGeometry()));
}

TEST_F(WindowMenu, CascadePutsTheOnlyVisibleToolWindowInTheLastSlot) {
  TFormView* w1 = First();
  TFormView* w2 = w1->MenuItem_NewWindowClick();
  workspace_.FormInfo->close();
  w1->resize(300, 200);
  w1->move(40, 60);
  test::Action(w1, "MenuItem_Tile")->trigger();  // "层叠显示"
  EXPECT_EQ(w1->pos(), QPoint(40, 60));
  EXPECT_EQ(w2->pos(), QPoint(70, 90));
  EXPECT_EQ(workspace_.FormLogs->pos(), QPoint(100, 120));
  for (QWidget* w : {static_cast<QWidget*>(w2), static_cast<QWidget*>(workspace_.FormLogs)})
    EXPECT_EQ(w->size(), QSize(300, 200));
  EXPECT_FALSE(workspace_.FormInfo->isVisible());
}

TEST_F(WindowMenu, OneWindowAloneIsNotArranged) {
  workspace_.FormInfo->close();
  workspace_.FormLogs->close();
  TFormView* w1 = First();
  const QRect was = w1->geometry();
  test::Action(w1, "MenuItem_Cascade")->trigger();
  test::Action(w1, "MenuItem_Tile")->trigger();
  EXPECT_EQ(w1->geometry(), was);
}

TEST_F(WindowMenu, MinimiseUsesTheSmallestSizeTheWindowSystemAllows) {
  TFormView* w1 = First();
  TFormView* w2 = w1->MenuItem_NewWindowClick();
  test::Action(w2, "MenuItem_Min")->trigger();
  const QSize minimum = w1->frameGeometry().size();
  ASSERT_GT(w1->width(), 0);
  ASSERT_LT(w1->width(), 507);
  ASSERT_LE(2 * minimum.width(), Area().width());
  EXPECT_EQ(w1->frameGeometry(), MinimisedFrame(0, minimum, Area()));
  EXPECT_EQ(w2->frameGeometry(), MinimisedFrame(1, minimum, Area()));
  EXPECT_EQ(w1->frameGeometry().bottom(), Area().bottom() - kArrangeBand);
  EXPECT_EQ(w2->x(), w1->x() + minimum.width());
  // The tool windows go where the last window went, strips of 180 x 32 on the screen.
  for (QWidget* tool :
       {static_cast<QWidget*>(workspace_.FormInfo), static_cast<QWidget*>(workspace_.FormLogs)}) {
    EXPECT_EQ(tool->pos(), w2->pos()) << tool->objectName().toStdString();
    EXPECT_EQ(tool->size(), kMinimisedToolSize) << tool->objectName().toStdString();
    EXPECT_TRUE(Area().contains(tool->frameGeometry())) << tool->objectName().toStdString();
  }
}

}  // namespace
}  // namespace vx
