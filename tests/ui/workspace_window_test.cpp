// Start-up and the life of workspace windows: creation order, window numbers, closing, the menu
// bar and its Alt captions, the refresh tick and command enabling, the register commands and the
// file commands, with the ports on scripted lines and the dialogs, file dialogs and message boxes
// replaced.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QGuiApplication>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

#include "base/user_message.h"
#include "fake_lines.h"
#include "registry/port_registry.h"
#include "registry/view_lists.h"
#include "rules/rule_check.h"
#include "ui/dialogs/dialog_frame.h"
#include "ui/dialogs/form_add_reg.h"
#include "ui/dialogs/form_edit_reg.h"
#include "ui/dialogs/form_info.h"
#include "ui/dialogs/form_logs.h"
#include "ui/dialogs/form_port.h"
#include "ui/dialogs/form_rule.h"
#include "ui/dialogs/form_scan.h"
#include "ui/workspace/app_start.h"
#include "ui/workspace/form_ctrl.h"
#include "ui/workspace/form_view.h"
#include "ui/workspace/workspace_context.h"
#include "window_parts.h"

namespace vx {
namespace {

// Builds a row on function code 3 of slave 1 at `addr` of `port`, all else default; `selected`
// marks it for the edit and delete commands, which act on selected rows.
TViewReg Reg(const QString& port, uint32_t addr, bool selected = false) {
  TViewReg r;
  r.PortName = port;
  r.ID = 1;
  r.FC = 3;
  r.Addr = addr;
  r.Selected = selected;
  return r;
}

// Records every message and answers questions (with or without Cancel) with `answer`.
struct Messages {
  // Every message in the order it came, so a test can compare the texts or look at one message's
  // caption, icon, buttons and origin; tests clear it between steps to see only what the next
  // command raises.
  std::vector<UserMessage> seen;
  // Set before the command that asks; it is returned only for questions, so a test's No or Cancel
  // never changes what an error or a notice gets back.
  MsgAnswer answer = MsgAnswer::Yes;
  Messages() {
    // The handler captures this object. As a fixture member declared before workspace_, messages_
    // is destroyed after it, so a message raised while the forms end still reaches a live object.
    SetMessageHandler([this](const UserMessage& m) {
      seen.push_back(m);
      // Only YesNo and YesNoCancel count as questions; the file errors use a single Yes button and
      // so get Ok, whatever `answer` holds.
      const bool question = m.buttons == MsgButtons::YesNo || m.buttons == MsgButtons::YesNoCancel;
      return question ? answer : MsgAnswer::Ok;
    });
  }
  // Only the text of each message, in order, for comparing with a QStringList in one assertion.
  QStringList Texts() const {
    QStringList t;
    for (const auto& m : seen) t << m.text;
    return t;
  }
};

// The program started as the desktop starts it, torn down after each test; its end takes the
// ports along.
class Workspace : public ::testing::Test {
 protected:
  // The dialog runner is replaced before CreateForms, so a file dialog run at start-up also
  // returns an empty path, which the commands treat as cancelled.
  void SetUp() override {
    // A file dialog a test did not script is cancelled rather than waited for.
    TFormView::RunFileDialog() = [](QFileDialog*) { return QString(); };
    // The StartedForms returned holds the creation order, the control form and the first window,
    // which First() and the start-up test read.
    started_ = CreateForms(workspace_, ProgramForms());
  }
  // Runs before any member is destroyed, so workspace_ and the message handler are still alive
  // while the forms end.
  void TearDown() override { DestroyForms(workspace_); }
  TFormView* First() { return started_.FirstView; }
  // A port on a scripted line, not opened: rows read what the test stores, nothing polls.
  static TMBm* AddTestPort(const QString& name) {
    // The index AddPort returns is used at once to fetch the port from Ports(); the same arguments
    // are used by every test here, so only the name differs.
    return Ports()[static_cast<size_t>(AddPort(name, 9600, 8, 0, 1, "", mtRTU, 0, 1000, 50, 10))];
  }

  // The first member: built before and destroyed after every port and form, so each port added in
  // a test has its scripted line for the whole test.
  test::FakeLines lines_;
  // Declared before workspace_ so its handler is in place before SetUp creates the forms and stays
  // until they are gone.
  Messages messages_;
  WorkspaceContext workspace_;  // outlives the forms: TearDown ends them
  // Filled in SetUp from CreateForms; it only records what start-up produced and owns nothing.
  StartedForms started_;
};

TEST_F(Workspace, StartsWithTheControlFormHiddenAndTheFirstWindowShown) {
  // The control form comes first and the first window second; the dialogs are created after both.
  EXPECT_EQ(started_.Order,
            (QStringList{"TFormCtrl", "TFormView", "TFormPort", "TFormAddReg", "TFormInfo",
                         "TFormLogs", "TFormAbout", "TFormEditReg", "TFormHelp", "TFormEditFile"}));
  // The port dialog exists from start-up but stays hidden until a command shows it.
  EXPECT_NE(FormPort(), nullptr);
  EXPECT_FALSE(FormPort()->isVisible());
  EXPECT_EQ(workspace_.FormCtrl, started_.FormCtrl);
  // Polled with the event loop running, as the control form need not be hidden yet when
  // CreateForms returns.
  EXPECT_TRUE(QTest::qWaitFor([this] { return !workspace_.FormCtrl->isVisible(); }));
  EXPECT_EQ(workspace_.FormCtrl->size(), QSize(177, 71));

  TFormView* v = First();
  EXPECT_TRUE(v->isVisible());
  EXPECT_EQ(v->windowTitle(), "Veltrapax");
  EXPECT_EQ(v->State().Tag, 1);
  EXPECT_EQ(workspace_.Views, std::vector<TFormView*>{v});
  // A fixed start geometry, not one derived from the screen; the window width is the one the
  // screenshot test's dialog parent also uses.
  EXPECT_EQ(v->geometry(), QRect(283, 198, 507, 360));
  EXPECT_EQ(v->font().family(), "Monospace");
  EXPECT_EQ(v->font().pixelSize(), 12);
  // The refresh tick runs every 50 ms and the rule scan every 100 ms; both are started at once.
  EXPECT_EQ(test::Timer(v, "Timer_Loop")->interval(), 50);
  EXPECT_EQ(test::Timer(v, "Timer_RuleScan")->interval(), 100);
  EXPECT_TRUE(test::Timer(v, "Timer_Loop")->isActive());
  EXPECT_TRUE(test::Timer(v, "Timer_RuleScan")->isActive());
  EXPECT_EQ(v->State().DispMode, dmList);
  EXPECT_EQ(v->State().DispAddr, daDec);
  // ViewRegLists holds a pointer to each open window's row list; with one window it holds exactly
  // this one.
  EXPECT_EQ(ViewRegLists(), std::vector<TRegList*>{&v->RegList()});
  // the paint box lies between the tool bar and the scroll bar
  const QPoint box = test::PaintBox(v)->mapTo(v, QPoint(0, 0));
  // The paint box starts at or below the tool bar's bottom edge.
  EXPECT_GE(box.y(), test::Part<QToolBar>(v, "ToolBar_Add")->geometry().bottom());
  // Its bottom edge lies at or above the scroll bar's top, so the two never overlap.
  EXPECT_LE(box.y() + test::PaintBox(v)->height(), test::ScrollBar(v)->mapTo(v, QPoint(0, 0)).y());
}

TEST_F(Workspace, MenuItemsCarryTheirCaptionsAndShortcuts) {
  TFormView* v = First();
  // One expected menu command: its caption, its shortcut (empty for none) and whether it is
  // enabled at start.
  struct Item {
    QAction* action;
    const char* text;
    QKeySequence key;
    bool enabled;
  };
  // Edit and delete start disabled: nothing is selected yet, and the refresh tick tested below is
  // what turns them on.
  const Item items[] = {
      {test::Action(v, "MenuItem_FileOpenCFG"), "打开配置文件...", {}, true},
      {test::Action(v, "MenuItem_FileSaveCFG"), "保存配置文件...", {}, true},
      {test::Action(v, "MenuItem_Exit"), "退出程序", {}, true},
      {test::Action(v, "MenuItem_SetPort"), "端口...", QKeySequence("Ctrl+Alt+P"), true},
      {test::Action(v, "MenuItem_ScanBus"), "扫描总线...", {}, true},
      {test::Action(v, "MenuItem_AddReg"), "添加...", QKeySequence("Ctrl+Alt+A"), true},
      {test::Action(v, "MenuItem_EditReg"), "修改...", {}, false},
      {test::Action(v, "MenuItem_DelReg"), "删除", {}, false},
      {test::Action(v, "MenuItem_DispModeList"), "列表", QKeySequence("Ctrl+Alt+T"), true},
      {test::Action(v, "MenuItem_DispModeChartLine"), "曲线", {}, true},
      {test::Action(v, "MenuItem_DispAddrDec"), "Dec", {}, true},
      {test::Action(v, "MenuItem_DispAddrHex"), "Hex", {}, true},
      {test::Action(v, "MenuItem_DispNickName"), "昵称", {}, true},
      {test::Action(v, "MenuItem1"), "统计信息...", {}, true},
      {test::Action(v, "MenuItem9"), "日志...", {}, true},
      {test::Action(v, "MenuItem_EditFile"), "文件读写", {}, true},
      {test::Action(v, "MenuItem_DeviceInfo"), "设备信息", {}, true},
      {test::Action(v, "MenuItem_UserCmd"), "自定义指令", {}, true},
      {test::Action(v, "MenuItem_NewWindow"), "新建窗口", QKeySequence("Ctrl+N"), true},
      {test::Action(v, "MenuItem_CloseWindow"), "关闭当前窗口", QKeySequence("Ctrl+C"), true},
      {test::Action(v, "MenuItem_Cascade"), "平铺显示", QKeySequence("Ctrl+L"), true},
      {test::Action(v, "MenuItem_Tile"), "层叠显示", QKeySequence("Ctrl+T"), true},
      {test::Action(v, "MenuItem_Min"), "最小化", QKeySequence("Ctrl+M"), true},
      {test::Action(v, "MenuItem_HelpHelp"), "帮助...", {}, true},
      {test::Action(v, "MenuItem_About"), "关于...", {}, true},
  };
  // An empty QKeySequence in the table means the action must have no shortcut at all.
  for (const Item& it : items) {
    EXPECT_EQ(it.action->text(), QString::fromUtf8(it.text));
    EXPECT_EQ(it.action->shortcut(), it.key) << it.text;
    EXPECT_EQ(it.action->isEnabled(), it.enabled) << it.text;
  }
  QStringList tops;
  for (QAction* a : v->menuBar()->actions()) tops << a->text();
  // The top-level titles carry no accelerator letters until Alt is held, as the next test shows.
  EXPECT_EQ(tops, (QStringList{"文件", "设置", "功能", "窗口", "帮助"}));
  // The function menu's own action is visible in the menu bar.
  EXPECT_TRUE(test::Menu(v, "MenuItem_Func")->menuAction()->isVisible());
  EXPECT_TRUE(test::Action(v, "MenuItem_DispModeList")->isChecked());
  EXPECT_TRUE(test::Action(v, "MenuItem_DispAddrDec")->isChecked());

  // Tool buttons show their tooltips in Chinese, as the menus do.
  EXPECT_EQ(test::Button(v, "ToolButton_AddReg")->toolTip(), "添加寄存器");
  EXPECT_EQ(test::Button(v, "ToolButton_EditReg")->toolTip(), "编辑寄存器");
  EXPECT_EQ(test::Button(v, "ToolButton_DelReg")->toolTip(), "删除寄存器");
  EXPECT_EQ(test::Button(v, "ToolButton_Log")->toolTip(), "日志");
  EXPECT_EQ(test::Button(v, "ToolButton_Info")->toolTip(), "统计信息");
  // The edit and delete buttons follow the menu items: disabled until a row is selected.
  EXPECT_FALSE(test::Button(v, "ToolButton_EditReg")->isEnabled());
  EXPECT_FALSE(test::Button(v, "ToolButton_DelReg")->isEnabled());
  EXPECT_TRUE(test::Button(v, "ToolButton_DispModeList")->isChecked());
  EXPECT_FALSE(test::Button(v, "ToolButton_DispModeChartLine")->isChecked());
  // The entries of the add and context menus.
  EXPECT_EQ(test::Action(v, "MenuItem_AddRegSub")->text(), "寄存器");
  EXPECT_EQ(test::Action(v, "MenuItem_AddPortSub")->text(), "端口");
  EXPECT_EQ(test::Action(v, "MenuItem_Del")->text(), "删除");
  EXPECT_EQ(test::Action(v, "MenuItem_Edit")->text(), "编辑");
}

TEST_F(Workspace, AltShowsAcceleratorCaptionsUntilReleased) {
  TFormView* v = First();
  // The five top menu titles in menu-bar order, read afresh on each call.
  auto titles = [v] {
    return QStringList{
        test::Menu(v, "MenuItem_File")->title(), test::Menu(v, "MenuItem_Set")->title(),
        test::Menu(v, "MenuItem_Func")->title(), test::Menu(v, "MenuItem_Window")->title(),
        test::Menu(v, "MenuItem_Help")->title()};
  };
  // The key press must go to the paint box with the Alt modifier; each title then gains its &
  // letter.
  QTest::keyPress(test::PaintBox(v), Qt::Key_Alt, Qt::AltModifier);
  EXPECT_EQ(titles(), (QStringList{"文件&F", "设置&O", "功能&C", "窗口&W", "帮助&H"}));
  // Releasing Alt with no modifier removes the letters again.
  QTest::keyRelease(test::PaintBox(v), Qt::Key_Alt, Qt::NoModifier);
  EXPECT_EQ(titles(), (QStringList{"文件", "设置", "功能", "窗口", "帮助"}));
}

TEST_F(Workspace, WindowNumbersReuseOnlyTheHighest) {
  struct Case {
    int close;  // number of the window closed among 1, 2, 3
    // The number the window opened after the close is expected to get.
    int next;
  };
  // Closing 2 leaves 1 and 3 in use, so the next is 4; closing 3 frees the highest, so 3 is given
  // out again.
  for (const Case c : {Case{2, 4}, Case{3, 3}}) {
    TFormView* w1 = First();
    TFormView* w2 = w1->MenuItem_NewWindowClick();
    // Any open window's new-window command adds a window, not only the first.
    TFormView* w3 = w2->MenuItem_NewWindowClick();
    ASSERT_EQ(w2->State().Tag, 2);
    ASSERT_EQ(w3->State().Tag, 3);
    (c.close == 2 ? w2 : w3)->CloseWindow();
    TFormView* w4 = w1->MenuItem_NewWindowClick();
    EXPECT_EQ(w4->State().Tag, c.next) << "closing " << c.close;
    // back to window 1 alone for the next case
    for (TFormView* w : std::vector<TFormView*>(workspace_.Views))
      if (w != w1) w->CloseWindow();
    // The second case must start from window 1 alone, or its numbers would differ.
    ASSERT_EQ(workspace_.Views.size(), 1u);
  }
}

TEST_F(Workspace, ClosingOneOfTwoWindowsReleasesOnlyItsRowsAndKeepsTheOtherRunning) {
  TMBm* port = AddTestPort("ttyS0");
  TFormView* w1 = First();
  // Address 21 is shown in both windows, 10 only in w1 and 20 only in w2.
  w1->RegList() = {Reg("ttyS0", 10), Reg("ttyS0", 21)};
  TFormView* w2 = w1->MenuItem_NewWindowClick();
  w2->RegList() = {Reg("ttyS0", 20), Reg("ttyS0", 21)};
  // Registers two items from address 20, so 20 and 21, for slave 1 and function code 3.
  port->AddItems(1, 3, 20, 2, true, true, "", true);  // as w2's add dialog registered them
  // TFormCtrl::closed marks the end of the program; it must not fire while another window remains.
  QSignalSpy ended(workspace_.FormCtrl, &TFormCtrl::closed);
  messages_.answer = MsgAnswer::No;  // the rows were never saved: closed without saving

  // CloseWindow returns true once the window is actually closed.
  EXPECT_TRUE(w2->CloseWindow());
  // Rows set but never saved count as a change, so exactly one question is asked before closing.
  EXPECT_EQ(messages_.Texts(), QStringList{"窗口设置已修改，是否保存？"});
  EXPECT_EQ(ended.count(), 0);
  EXPECT_FALSE(w2->isVisible());
  EXPECT_FALSE(test::Timer(w2, "Timer_Loop")->isActive());
  EXPECT_EQ(workspace_.Views, std::vector<TFormView*>{w1});
  EXPECT_EQ(ViewRegLists(), std::vector<TRegList*>{&w1->RegList()});
  // 20 was shown only by w2 and is released; 21 stays because w1 still shows it.
  EXPECT_FALSE(port->ItemExists(1, 3, 20));
  EXPECT_TRUE(port->ItemExists(1, 3, 21));  // the other window still shows it

  // The remaining window still reads its rows on every tick, registering the one never polled.
  EXPECT_TRUE(test::Timer(w1, "Timer_Loop")->isActive());
  // The test never registered 10; the remaining window's tick does, allowed up to 5 s.
  EXPECT_TRUE(QTest::qWaitFor([&] { return port->ItemExists(1, 3, 10); }, 5000));

  // Closing the last window ends the program; its rows are not released one by one.
  w1->CloseWindow();
  // Closing the last window ends the program, emitting closed exactly once.
  EXPECT_EQ(ended.count(), 1);
  EXPECT_TRUE(workspace_.FormCtrl->IsClosed());
  // Ending the program leaves the port's items as they are instead of releasing each row.
  EXPECT_TRUE(port->ItemExists(1, 3, 10));
  EXPECT_TRUE(port->ItemExists(1, 3, 21));
}

TEST_F(Workspace, ExitEndsTheProgramWithoutAQuestion) {
  // Exit asks nothing, even though the window's rows are never checked for changes here.
  test::Action(First(), "MenuItem_Exit")->trigger();
  EXPECT_TRUE(workspace_.FormCtrl->IsClosed());
  EXPECT_TRUE(messages_.seen.empty());
}

TEST_F(Workspace, LaterWindowsOpenWithStatisticsAndLogBeside) {
  TFormInfo* info = workspace_.FormInfo;
  TFormLogs* log = workspace_.FormLogs;
  ASSERT_TRUE(info && log);
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  // Right of the window's frame, or as far right as the screen allows.
  auto besideX = [&](const QWidget* v, const QWidget* tool) {
    const QRect f = v->frameGeometry();
    return std::min(f.x() + f.width(), area.x() + area.width() - tool->frameGeometry().width());
  };
  // Made visible at start-up, beside the first window.
  EXPECT_TRUE(info->isVisible());
  EXPECT_TRUE(log->isVisible());
  // At start-up the statistics stand beside the first window.
  EXPECT_EQ(info->x(), besideX(First(), info));

  TFormView* w2 = First()->MenuItem_NewWindowClick();
  const QRect frame = w2->frameGeometry();
  // The client size is 400 x 100; the frame adds the window decorations around it.
  EXPECT_EQ(info->geometry().size(), QSize(400, 100));
  EXPECT_EQ(info->pos(), QPoint(besideX(w2, info), frame.y()));
  // The log below the statistics, its bottom on the window's bottom.
  const QRect logFrame = log->frameGeometry();
  EXPECT_EQ(log->width(), 400);
  // The log fills the window's frame height less the statistics frame and a 32-pixel gap: a
  // 400-high frame with a 104-high statistics frame gives 264.
  EXPECT_EQ(logFrame.height(), frame.height() - info->frameGeometry().height() - 32);
  // QRect::bottom is one short of top plus height, hence the +1, so the log's last row is the
  // window's last row.
  EXPECT_EQ(logFrame.topLeft(), QPoint(besideX(w2, log), frame.bottom() + 1 - logFrame.height()));
  for (QWidget* tool : {static_cast<QWidget*>(info), static_cast<QWidget*>(log)})
    EXPECT_TRUE(area.contains(tool->frameGeometry())) << tool->objectName().toStdString();
  // With both tool windows shown, every window's two tool buttons are down.
  for (TFormView* v : {First(), w2}) {
    EXPECT_TRUE(test::Button(v, "ToolButton_Info")->isChecked());
    EXPECT_TRUE(test::Button(v, "ToolButton_Log")->isChecked());
  }
}

// ---- Refresh tick ------------------------------------------------------------------------------

struct TickCase {
  // Also the test's name suffix, through the name generator of the instantiation.
  const char* name;
  // Whether the port ttyS0 the rows read exists.
  bool port;
  int rows;
  // When set, only the first row is selected.
  bool selected;
  // Chosen through the tool buttons before the tick runs.
  TDispMode mode;
  // expected: edit/del buttons, edit menu, delete menu, context menu
  bool buttons, editMenu, delMenu, popup;
  // The scroll bar's maximum after the tick.
  int scrollMax;
};

// Built on the Workspace fixture, so each case starts a fresh program.
class RefreshTick : public Workspace, public ::testing::WithParamInterface<TickCase> {};

TEST_P(RefreshTick, EnablesCommandsFromSelectionAndMode) {
  const TickCase& c = GetParam();
  // Without the port the rows name ttyS0, which is not there.
  if (c.port) AddTestPort("ttyS0");
  TFormView* v = First();
  for (int i = 0; i < c.rows; ++i) v->RegList().push_back(Reg("ttyS0", i, c.selected && i == 0));
  // The click handlers switch the mode the way the tool buttons do.
  if (c.mode == dmChartLine)
    v->ToolButton_DispModeChartLineClick();
  else
    v->ToolButton_DispModeListClick();
  // Called directly, so the checks see the result of exactly one tick rather than waiting for the
  // timer.
  v->Timer_LoopTimer();
  // Edit and delete buttons are enabled together.
  EXPECT_EQ(test::Button(v, "ToolButton_EditReg")->isEnabled(), c.buttons);
  EXPECT_EQ(test::Button(v, "ToolButton_DelReg")->isEnabled(), c.buttons);
  EXPECT_EQ(test::Action(v, "MenuItem_EditReg")->isEnabled(), c.editMenu);
  EXPECT_EQ(test::Action(v, "MenuItem_DelReg")->isEnabled(), c.delMenu);
  EXPECT_EQ(v->State().PopupMenu_PaintAutoPopup, c.popup);
  // With rows, the maximum here is one less than the row count: 3 rows give 2.
  EXPECT_EQ(test::ScrollBar(v)->maximum(), c.scrollMax);
}

// In the chart only the delete menu item is enabled; with no port or no rows the tick changes
// nothing, so all stays as at start with a scroll maximum of 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefreshTick,
    ::testing::Values(
        TickCase{"SelectedInList", true, 3, true, dmList, true, true, true, true, 2},
        TickCase{"SelectedInChart", true, 3, true, dmChartLine, false, false, true, false, 2},
        TickCase{"NothingSelected", true, 3, false, dmList, false, false, false, false, 2},
        TickCase{"NoPortKeepsLastState", false, 3, true, dmList, false, false, false, false, 0},
        TickCase{"NoRowsKeepsLastState", true, 0, false, dmList, false, false, false, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Workspace, DeletingTheLastRowLeavesTheLastTickState) {
  TMBm* port = AddTestPort("ttyS0");
  TFormView* v = First();
  // Only the second row is selected.
  v->RegList() = {Reg("ttyS0", 0), Reg("ttyS0", 1, true)};
  // Registers addresses 0 and 1, as the add dialog would have.
  port->AddItems(1, 3, 0, 2, true, true, "", true);
  v->Timer_LoopTimer();
  ASSERT_TRUE(test::Button(v, "ToolButton_DelReg")->isEnabled());
  // Deletes the selected rows and releases their requests.
  v->MenuItem_DelRegClick();
  EXPECT_EQ(v->RegList().size(), 1u);
  EXPECT_FALSE(port->ItemExists(1, 3, 1));  // the deleted row's request goes with it
  EXPECT_TRUE(port->ItemExists(1, 3, 0));
  // Selects the remaining row by hand so the next delete removes it.
  v->RegList()[0].Selected = true;
  v->MenuItem_DelRegClick();
  EXPECT_TRUE(v->RegList().empty());
  EXPECT_FALSE(port->ItemExists(1, 3, 0));
  // With no rows the tick leaves what the tick before set for two rows: delete still enabled and
  // maximum 1.
  v->Timer_LoopTimer();
  EXPECT_TRUE(test::Button(v, "ToolButton_DelReg")->isEnabled());
  EXPECT_EQ(test::ScrollBar(v)->maximum(), 1);
}

// A deleted row keeps the request of an address another window still shows.
TEST_F(Workspace, DeletingKeepsWhatAnotherWindowShows) {
  TMBm* port = AddTestPort("ttyS0");
  TFormView* w1 = First();
  TFormView* w2 = w1->MenuItem_NewWindowClick();
  // Both rows of w1 are selected, so one delete removes both.
  w1->RegList() = {Reg("ttyS0", 5, true), Reg("ttyS0", 6, true)};
  w2->RegList() = {Reg("ttyS0", 6)};
  // Registers 5 and 6; 6 is shown in both windows.
  port->AddItems(1, 3, 5, 2, true, true, "", true);
  // 5 is released because no window shows it any more; 6 stays for w2.
  w1->MenuItem_DelRegClick();
  EXPECT_TRUE(w1->RegList().empty());
  EXPECT_FALSE(port->ItemExists(1, 3, 5));
  EXPECT_TRUE(port->ItemExists(1, 3, 6));
}

// ---- Register commands -------------------------------------------------------------------------

TEST_F(Workspace, AddAndPortCommandsReachTheirDialogs) {
  TFormView* v = First();
  int port = 0, add = 0;
  // The hooks replace the real dialogs; each counts its calls and checks that the window passed is
  // the one whose command ran.
  workspace_.Dialogs.ShowPort = [&](QWidget* w) {
    EXPECT_EQ(w, v);
    ++port;
  };
  workspace_.Dialogs.ShowAddReg = [&](TFormView* w) {
    EXPECT_EQ(w, v);
    ++add;
  };
  // Three routes reach the add dialog: the menu, the tool button and the context menu.
  test::Action(v, "MenuItem_AddReg")->trigger();
  test::Button(v, "ToolButton_AddReg")->click();
  test::Action(v, "MenuItem_AddRegSub")->trigger();
  EXPECT_EQ(add, 3);
  // Two routes reach the port dialog.
  test::Action(v, "MenuItem_SetPort")->trigger();
  test::Action(v, "MenuItem_AddPortSub")->trigger();
  EXPECT_EQ(port, 2);
}

// "扫描总线..." shows the one scan dialog of the program, without waiting.
TEST_F(Workspace, ScanBusOpensTheScanDialogForTheWindow) {
  TFormView* v = First();
  test::Action(v, "MenuItem_ScanBus")->trigger();
  // The scan dialog is a child of the control form, not of the window, so there is one for the
  // whole program.
  auto* scan = workspace_.FormCtrl->findChild<TFormScan*>();
  ASSERT_NE(scan, nullptr);
  EXPECT_TRUE(scan->isVisible());
  // Shown non-modal, so the command returns at once.
  EXPECT_FALSE(scan->isModal());
  scan->close();
  // A second trigger shows the same dialog again instead of creating another.
  test::Action(v, "MenuItem_ScanBus")->trigger();
  EXPECT_EQ(workspace_.FormCtrl->findChildren<TFormScan*>().size(), 1);
  EXPECT_TRUE(scan->isVisible());
  scan->close();
}

TEST_F(Workspace, EditingOpensTheHighestSelectedRow) {
  TFormView* v = First();
  std::vector<int> edited;
  // Records the row index each edit would open.
  workspace_.Dialogs.ShowEditReg = [&](TFormView*, int row) { edited.push_back(row); };
  // Enabled by hand so the click with no rows can be seen to disable it.
  test::Action(v, "MenuItem_EditReg")->setEnabled(true);
  v->MenuItem_EditRegClick();  // no rows: disables the menu item
  EXPECT_FALSE(test::Action(v, "MenuItem_EditReg")->isEnabled());
  // Rows 0, 2 and 3 are selected.
  v->RegList() = {Reg("ttyS0", 0, true), Reg("ttyS0", 1), Reg("ttyS0", 2, true),
                  Reg("ttyS0", 3, true), Reg("ttyS0", 4)};
  // Opens only row 3, the highest selected index.
  v->MenuItem_EditRegClick();
  for (auto& r : v->RegList()) r.Selected = false;
  v->MenuItem_EditRegClick();  // nothing selected: nothing happens
  // One edit in all: the no-row and nothing-selected clicks opened none.
  EXPECT_EQ(edited, std::vector<int>{3});
}

TEST_F(Workspace, PortCommandShowsThePortDialogCentredOverTheWindow) {
  TFormView* v = First();
  v->move(120, 90);
  v->MenuItem_SetPortClick();
  TFormPort* d = FormPort();
  ASSERT_TRUE(d->isVisible());
  const QRect w = v->frameGeometry(), g = d->frameGeometry();
  // Integer halves: a window frame 500 wide at left 120 and a dialog 300 wide give 120 + 250 - 150
  // = 220.
  EXPECT_EQ(g.left(), w.left() + w.width() / 2 - g.width() / 2);
  EXPECT_EQ(g.top(), w.top() + w.height() / 2 - g.height() / 2);
}

// With no port the add command asks first: Yes shows the port dialog instead, No the window's
// own add dialog, created once and kept.
TEST_F(Workspace, AddWithoutPortAsksAndOpensThePortOrTheAddDialog) {
  TFormView* v = First();
  messages_.answer = MsgAnswer::Yes;
  v->MenuItem_AddRegClick();
  EXPECT_EQ(messages_.Texts(), QStringList{"当前没有可用端口，是否立刻添加？"});
  // Yes opens the port dialog and creates no add dialog.
  EXPECT_TRUE(FormPort()->isVisible());
  EXPECT_EQ(v->findChild<TFormAddReg*>(), nullptr);

  messages_.answer = MsgAnswer::No;
  // No creates the window's own add dialog, parented to the window.
  v->MenuItem_AddRegClick();
  ASSERT_NE(v->findChild<TFormAddReg*>(), nullptr);
  EXPECT_TRUE(v->findChild<TFormAddReg*>()->isVisible());
  EXPECT_EQ(v->findChild<TFormAddReg*>()->parentWidget(), v);
  TFormAddReg* first = v->findChild<TFormAddReg*>();
  // A later click shows the same dialog object again.
  v->MenuItem_AddRegClick();
  EXPECT_EQ(v->findChild<TFormAddReg*>(), first);
}

// A window's dialogs go with it: left open, its add dialog would go on adding to a list nobody
// sees and registering the addresses with the engine.
TEST_F(Workspace, ClosingAWindowClosesItsDialogs) {
  TMBm* port = AddTestPort("ttyS0");
  TFormView* w1 = First();
  TFormView* w2 = w1->MenuItem_NewWindowClick();
  // Each window opens its own add dialog.
  w1->MenuItem_AddRegClick();
  w2->MenuItem_AddRegClick();
  w2->RegList() = {Reg("ttyS0", 5, true)};
  // Opens the edit dialog for w2's one selected row.
  w2->MenuItem_EditRegClick();
  TFormAddReg* add = w2->findChild<TFormAddReg*>();
  ASSERT_NE(add, nullptr);
  ASSERT_NE(w2->findChild<TFormEditReg*>(), nullptr);
  auto* ruleEditor = new QDialog(add);  // a window the add dialog opened in turn
  ruleEditor->show();
  ASSERT_TRUE(add->isVisible() && w2->findChild<TFormEditReg*>()->isVisible());

  messages_.answer = MsgAnswer::No;  // not saved
  // No answers the save question, so w2 closes unsaved.
  w2->CloseWindow();
  // Cleared so the final check sees only messages raised by the OK below.
  messages_.seen.clear();
  EXPECT_FALSE(add->isVisible());
  EXPECT_FALSE(w2->findChild<TFormEditReg*>()->isVisible());
  EXPECT_FALSE(ruleEditor->isVisible());
  // Closing w2 must leave w1's add dialog open.
  EXPECT_TRUE(w1->findChild<TFormAddReg*>()->isVisible());  // the other window's dialog stays

  // Its OK, however reached, adds nothing.
  add->ComboBox_Port->addItem(QStringLiteral("ttyS0"), QStringLiteral("ttyS0"));
  add->ComboBox_Port->setCurrentIndex(0);
  add->ComboBox_FC->setCurrentIndex(2);  // "03"
  add->Button_OKClick();
  // w2 keeps its one row and nothing is registered at address 0.
  EXPECT_EQ(w2->RegList().size(), 1u);
  EXPECT_FALSE(port->ItemExists(1, 3, 0));
  EXPECT_TRUE(messages_.seen.empty());
}

// ---- File commands -----------------------------------------------------------------------------

class FileCommands : public Workspace {
 protected:
  // HOME points at the temporary directory, and the file dialogs are still found starting there
  // though the forms were created before, so the home directory is read when a command runs.
  void SetUp() override {
    Workspace::SetUp();
    // An ASSERT in SetUp ends the test before any command uses the directory.
    ASSERT_TRUE(dir_.isValid());
    qputenv("HOME", dir_.path().toUtf8());
  }
  QString Path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }
  // A file without ports holding one register of ttyS0 at `addr`, and the given window box.
  QString WriteFile(const char* name, uint32_t addr, int top, int left, int height, int width,
                    const char* header = "[veltrapax]") {
    // Only the address and the [Form] numbers vary; replacing the first line with another header
    // gives a file the loader rejects.
    QStringList lines = {header, "1.0.0.1", "20260101120000", "[Port]", "0", "[View]", "1",
                         "[View0]", "1", "3", QString::number(addr), "R", "ttyS0", "3", "0", "0",
                         "1", "1", "0", "", "[Form]"};
    // In the order top, left, height, width: top 100, left 50, height 300, width 400 loads as
    // position (50, 100) and size 400 x 300.
    lines << QString::number(top) << QString::number(left) << QString::number(height)
          << QString::number(width);
    // The file is flushed and closed when f goes out of scope, after its name has been taken for
    // the return.
    QFile f(Path(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(lines.join('\n').toUtf8());
    return f.fileName();
  }
  // Creates the file, or empties it, so that it exists when the save command checks.
  void Touch(const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  // Removed with the fixture, taking every file a test wrote.
  QTemporaryDir dir_;
};

TEST_F(FileCommands, SaveProposesTheWindowNameAndAsksBeforeOverwriting) {
  TFormView* v = First();
  v->RegList() = {Reg("ttyS0", 0)};
  QFileDialog* shown = nullptr;
  QString answer = Path("plant.qcf");
  // Keeps the dialog it is handed, for checking its settings, and returns `answer` as the chosen
  // path.
  TFormView::RunFileDialog() = [&](QFileDialog* d) {
    shown = d;
    return answer;
  };
  std::vector<QString> saved;
  // Replaces the real file writing; false means success, so no error is shown.
  workspace_.ConfigFiles.Save = [&](const QString& p, const TRegList& regs,
                                    const TFormGeometry& form, const TViewSettings&) {
    saved.push_back(p);
    EXPECT_EQ(regs.size(), 1u);
    // The window's geometry at save time goes to the file.
    EXPECT_EQ(form.Width, v->width());
    EXPECT_EQ(form.Top, v->y());
    return false;
  };

  v->MenuItem_FileSaveCFGClick();
  // The save dialog is the window's own child named SaveCFG1, not a new one each time.
  ASSERT_EQ(shown, test::Part<QFileDialog>(v, "SaveCFG1"));
  EXPECT_EQ(shown->windowTitle(), "保存配置文件");
  EXPECT_EQ(shown->nameFilters(), QStringList{"veltrapax配置文件 (*.qcf)"});
  EXPECT_EQ(shown->defaultSuffix(), "qcf");
  EXPECT_EQ(shown->directory().absolutePath(), QDir(dir_.path()).absolutePath());
  // The dialog itself never asks about overwriting; the command asks through a message instead, as
  // checked below.
  EXPECT_TRUE(shown->testOption(QFileDialog::DontConfirmOverwrite));
  // The proposed name is the window's title followed by its number, as in the window menu.
  EXPECT_EQ(shown->selectedFiles().value(0).section('/', -1), "Veltrapax1.qcf");
  EXPECT_TRUE(messages_.seen.empty());  // rules are saved too: no notice
  EXPECT_EQ(saved.size(), 1u);

  // An existing file: No keeps it, Yes writes it.
  Touch(answer);
  messages_.seen.clear();
  messages_.answer = MsgAnswer::No;
  // No leaves the file unwritten: still one save.
  v->MenuItem_FileSaveCFGClick();
  EXPECT_EQ(messages_.Texts(), QStringList{"文件已存在，是否覆盖？"});
  EXPECT_EQ(messages_.seen[0].caption, "Question");
  EXPECT_EQ(messages_.seen[0].buttons, MsgButtons::YesNo);
  EXPECT_EQ(saved.size(), 1u);
  messages_.answer = MsgAnswer::Yes;
  v->MenuItem_FileSaveCFGClick();
  EXPECT_EQ(saved.size(), 2u);

  // Cancelled: nothing written.
  answer.clear();
  v->MenuItem_FileSaveCFGClick();
  EXPECT_EQ(saved.size(), 2u);
}

// Closing a window whose set-up changed since it was loaded or saved asks first: Cancel keeps the
// window, No closes it unsaved, Yes saves as "保存配置文件..." does and closes once saved.
TEST_F(FileCommands, ClosingAChangedWindowOffersToSaveIt) {
  AddTestPort("ttyS0");
  TFormView* w1 = First();
  std::vector<QString> saved;
  workspace_.ConfigFiles.Save = [&](const QString& p, const TRegList&, const TFormGeometry&,
                                    const TViewSettings&) {
    saved.push_back(p);
    return false;
  };
  QString chosen;  // what the save dialog returns; empty: cancelled
  TFormView::RunFileDialog() = [&](QFileDialog*) { return chosen; };
  // Whether the window is still among the open windows.
  auto listed = [this](TFormView* w) {
    return std::find(workspace_.Views.begin(), workspace_.Views.end(), w) != workspace_.Views.end();
  };

  // Nothing to lose: a new window, also one whose rows came and went again.
  TFormView* fresh = w1->MenuItem_NewWindowClick();
  fresh->RegList() = {Reg("ttyS0", 1)};
  fresh->RegList().clear();
  EXPECT_TRUE(fresh->CloseWindow());
  EXPECT_TRUE(messages_.seen.empty());

  const struct {
    const char* what;
    MsgAnswer answer;
    const char* file;  // chosen in the save dialog
    bool closed;
    size_t saves;
  } cases[] = {
      {"Cancel", MsgAnswer::Cancel, "", false, 0},
      {"Yes, save dialog cancelled", MsgAnswer::Yes, "", false, 0},
      {"No", MsgAnswer::No, "", true, 0},
      {"Yes, saved", MsgAnswer::Yes, "kept.qcf", true, 1},
  };
  // Each case opens a new window with one row, so there is a change to lose.
  for (const auto& c : cases) {
    TFormView* w = w1->MenuItem_NewWindowClick();
    w->RegList() = {Reg("ttyS0", 7)};
    messages_.seen.clear();
    saved.clear();
    messages_.answer = c.answer;
    // An empty file name stands for a cancelled save dialog.
    chosen = *c.file ? Path(c.file) : QString();
    // Through the menu action, as its shortcut would reach it.
    test::Action(w, "MenuItem_CloseWindow")->trigger();  // Ctrl+C
    ASSERT_FALSE(messages_.seen.empty()) << c.what;
    const UserMessage& asked = messages_.seen[0];
    EXPECT_EQ(asked.text, "窗口设置已修改，是否保存？") << c.what;
    EXPECT_EQ(asked.caption, "Question") << c.what;
    EXPECT_EQ(asked.icon, MsgIcon::Question) << c.what;
    EXPECT_EQ(asked.buttons, MsgButtons::YesNoCancel) << c.what;
    // The question is raised for the window being closed.
    EXPECT_EQ(asked.origin, w) << c.what;
    EXPECT_EQ(saved.size(), c.saves) << c.what;
    if (c.saves) {
      EXPECT_EQ(saved[0], Path(c.file)) << c.what;
    }
    EXPECT_EQ(w->Closed(), c.closed) << c.what;
    EXPECT_EQ(w->isVisible(), !c.closed) << c.what;
    EXPECT_EQ(listed(w), !c.closed) << c.what;
    // A window kept open is closed unsaved, so it does not stay for the next case.
    if (!c.closed) {
      messages_.answer = MsgAnswer::No;
      EXPECT_TRUE(w->CloseWindow()) << c.what;
    }
  }

  // Saved: closed without a question.
  TFormView* w = w1->MenuItem_NewWindowClick();
  w->RegList() = {Reg("ttyS0", 7)};
  chosen = Path("saved.qcf");
  // Saving through the command makes the window unchanged again.
  w->MenuItem_FileSaveCFGClick();
  ASSERT_FALSE(w->SetupModified());
  messages_.seen.clear();
  EXPECT_TRUE(w->CloseWindow());
  EXPECT_TRUE(messages_.seen.empty());

  // Loaded: unchanged until a row, or a setting of the port a row reads, changes; a selection or
  // a value read is no change.
  TFormView* loaded = w1->MenuItem_NewWindowClick();
  loaded->LoadConfigFile(WriteFile("d.qcf", 9, 100, 50, 300, 400));
  ASSERT_EQ(loaded->RegList().size(), 1u);
  // Just loaded, the window counts as unchanged.
  EXPECT_FALSE(loaded->SetupModified());
  loaded->RegList()[0].Selected = true;
  loaded->RegList()[0].Words[0] = 1234;
  // Selection and values read are not part of the set-up.
  EXPECT_FALSE(loaded->SetupModified());
  TMBm* port = Ports()[static_cast<size_t>(FindPort("ttyS0"))];
  // A setting of the port a row reads counts as a change.
  port->SetScanDelay(200);
  EXPECT_TRUE(loaded->SetupModified());
  // Setting it back makes the window unchanged again, so the check compares with what was loaded
  // rather than keeping a flag.
  port->SetScanDelay(50);
  EXPECT_FALSE(loaded->SetupModified());
  loaded->RegList()[0].NickName = "Pump";
  EXPECT_TRUE(loaded->SetupModified());

  // The window frame's close asks the same; Cancel keeps the window.
  messages_.seen.clear();
  messages_.answer = MsgAnswer::Cancel;
  // close() returns false when Cancel keeps the window.
  EXPECT_FALSE(loaded->close());
  EXPECT_EQ(messages_.Texts(), QStringList{"窗口设置已修改，是否保存？"});
  EXPECT_TRUE(loaded->isVisible());
  EXPECT_TRUE(listed(loaded));
}

// The window's own save and open commands keep its rules, display mode and address format. A rule
// that no longer compiles comes back with its source, the window's rule scan never runs it, and its
// editor shows the error.
TEST_F(FileCommands, RulesAndHowTheWindowShowsItsRowsComeBackFromTheFile) {
  AddTestPort("ttyS0");
  TFormView* v = First();
  const QStringList good = {"begin", "  SET_DISP_STRING('=[x]= 温度');", "end."};
  const QStringList broken = {"begin", "  NO_SUCH_CALL;", "end."};
  TViewReg a = Reg("ttyS0", 0);
  TViewReg b = Reg("ttyS0", 1);
  // Both rules are enabled, but only the good one is compiled here.
  a.Rules.Enabled = b.Rules.Enabled = true;
  a.Rules.Source = std::make_shared<const QStringList>(good);
  a.Rules.Compiled = rules::CompileRuleText(good).compiledForm;
  b.Rules.Source = std::make_shared<const QStringList>(broken);
  v->RegList() = {a, b};
  // Chart mode and nickname addresses are set, for the file to keep.
  v->ToolButton_DispModeChartLineClick();
  v->MenuItem_DispNickNameClick();
  TFormView::RunFileDialog() = [&](QFileDialog*) { return Path("rules.qcf"); };
  // The real file writing runs here, since this test does not replace it.
  v->MenuItem_FileSaveCFGClick();
  EXPECT_TRUE(messages_.seen.empty());

  // A new window starts in list mode, so the chart mode after opening must come from the file.
  TFormView* w = v->MenuItem_NewWindowClick();
  ASSERT_EQ(w->State().DispMode, dmList);
  // The same dialog runner answers the open dialog with the file just saved.
  w->MenuItem_FileOpenCFGClick();
  ASSERT_EQ(w->RegList().size(), 2u);
  EXPECT_EQ(w->State().DispMode, dmChartLine);
  EXPECT_EQ(w->State().DispAddr, daNickName);
  EXPECT_FALSE(w->SetupModified());
  EXPECT_EQ(*w->RegList()[0].Rules.Source, good);
  EXPECT_EQ(*w->RegList()[1].Rules.Source, broken);
  QStringList warnings;
  // Only messages captioned Warning are counted.
  for (const UserMessage& m : messages_.seen)
    if (m.caption == "Warning") warnings << m.text;
  ASSERT_EQ(warnings.size(), 1);
  // The warning names the row that failed to compile and where its error lies.
  EXPECT_TRUE(warnings[0].startsWith("以下寄存器的规则无法编译，不会运行：\n[View1] : [Error] (2:3)"))
      << warnings[0].toStdString();

  // Stopped so only the direct call below runs the scan.
  test::Timer(w, "Timer_RuleScan")->stop();
  w->Timer_RuleScanTimer();
  // The good rule ran and set the row's display string.
  EXPECT_EQ(w->RegList()[0].Rules.DispString, "=[x]= 温度");
  // The broken rule is never started and leaves no display string.
  EXPECT_FALSE(w->RegList()[1].Rules.Started);
  EXPECT_TRUE(w->RegList()[1].Rules.DispString.isEmpty());

  // Switching how the window shows its rows is a change the file keeps.
  w->ToolButton_DispModeListClick();
  EXPECT_TRUE(w->SetupModified());

  // Opens the edit dialog for the row with the broken rule.
  w->ShowEditRegDialog(1);
  auto* edit = w->findChild<TFormEditReg*>();
  ASSERT_NE(edit, nullptr);
  edit->Button_RuleClick();
  ASSERT_NE(edit->FormRule, nullptr);
  // The rule editor shows the source that failed.
  EXPECT_EQ(edit->FormRule->Lines(), broken);
  EXPECT_TRUE(edit->FormRule->Memo_Info->toPlainText().contains("NO_SUCH_CALL"))
      << edit->FormRule->Memo_Info->toPlainText().toStdString();
  // Save-and-close stays disabled while the source does not compile.
  EXPECT_FALSE(edit->FormRule->BitBtn_SaveClose->isEnabled());
  // Closed before teardown.
  edit->FormRule->close();
  edit->close();
}

TEST_F(FileCommands, AFailedSaveIsReported) {
  // The directories in this path do not exist, so the real write fails.
  TFormView::RunFileDialog() = [&](QFileDialog*) { return Path("no/such/dir/x.qcf"); };
  First()->MenuItem_FileSaveCFGClick();
  ASSERT_EQ(messages_.seen.size(), 1u);
  // Only the start is fixed; more text follows it.
  EXPECT_TRUE(messages_.seen[0].text.startsWith("文件保存失败!"));
  EXPECT_EQ(messages_.seen[0].caption, "Error");
}

TEST_F(FileCommands, OpenRunsTheOpenDialogInTheHomeDirectory) {
  QFileDialog* shown = nullptr;
  TFormView::RunFileDialog() = [&](QFileDialog* d) {
    shown = d;
    return QString();
  };
  First()->MenuItem_FileOpenCFGClick();
  // The open dialog is the window's own child named OpenCFG1.
  ASSERT_EQ(shown, test::Part<QFileDialog>(First(), "OpenCFG1"));
  EXPECT_EQ(shown->windowTitle(), "打开配置文件");
  EXPECT_EQ(shown->nameFilters(), QStringList{"veltrapax配置文件 (*.qcf)"});
  EXPECT_EQ(shown->directory().absolutePath(), QDir(dir_.path()).absolutePath());
  // An empty path from the dialog cancels quietly.
  EXPECT_TRUE(messages_.seen.empty());
}

TEST_F(FileCommands, LoadingAMissingFileIsAnError) {
  const QRect before = First()->geometry();
  // The file was never written.
  First()->LoadConfigFile(Path("gone.qcf"));
  EXPECT_EQ(messages_.Texts(), QStringList{"所选文件不存在!"});
  // The file commands' errors carry the error icon and one Yes button.
  EXPECT_EQ(messages_.seen[0].caption, "Error");
  EXPECT_EQ(messages_.seen[0].icon, MsgIcon::Error);
  EXPECT_EQ(messages_.seen[0].buttons, MsgButtons::Yes);
  // A missing file leaves the window where it was.
  EXPECT_EQ(First()->geometry(), before);
}

TEST_F(FileCommands, LoadingReplacesTheWindowsRowsOnlyWhenConfirmed) {
  TFormView* v = First();
  const QString path = WriteFile("a.qcf", 77, 100, 50, 300, 400);
  v->RegList() = {Reg("ttyS0", 1), Reg("ttyS0", 2)};
  const QRect before = v->geometry();

  // No keeps both the rows and the geometry.
  messages_.answer = MsgAnswer::No;
  v->LoadConfigFile(path);
  EXPECT_EQ(messages_.Texts(), QStringList{"是否覆盖当前窗口设置？"});
  EXPECT_EQ(messages_.seen[0].caption, "Question");
  EXPECT_EQ(messages_.seen[0].buttons, MsgButtons::YesNo);
  EXPECT_EQ(v->RegList().size(), 2u);
  EXPECT_EQ(v->geometry(), before);

  messages_.answer = MsgAnswer::Yes;
  // Yes replaces the two rows with the file's one and applies its geometry.
  v->LoadConfigFile(path);
  ASSERT_EQ(v->RegList().size(), 1u);
  EXPECT_EQ(v->RegList()[0].Addr, 77u);
  EXPECT_EQ(v->pos(), QPoint(50, 100));
  EXPECT_EQ(v->size(), QSize(400, 300));
}

TEST_F(FileCommands, AFileOnTheCommandLineOpensInTheFirstWindowOnceRunning) {
  WriteFile("cmd.qcf", 5, 100, 50, 300, 400);
  const QString cwd = QDir::currentPath();
  // The relative name is resolved against the current directory, which is set only for this call.
  QDir::setCurrent(dir_.path());
  OpenCommandLineFile(First(), {"cmd.qcf"});
  // The directory is restored before the file loads, yet the load still finds it, so the path is
  // resolved before the call returns.
  QDir::setCurrent(cwd);
  // Loading waits for the event loop.
  EXPECT_TRUE(First()->RegList().empty());  // not before the event loop runs
  EXPECT_TRUE(QTest::qWaitFor([&] { return First()->RegList().size() == 1; }));
  EXPECT_EQ(First()->RegList()[0].Addr, 5u);
  EXPECT_TRUE(messages_.seen.empty());
}

TEST_F(FileCommands, PositionOffTheDesktopLeavesThatCoordinate) {
  TFormView* v = First();
  const QRect desk = QGuiApplication::primaryScreen()->virtualGeometry();
  // The left coordinate lies past the desktop's width.
  const QString path = WriteFile("b.qcf", 1, 10, desk.width() + 1, 250, 300);
  const QPoint before = v->pos();
  v->LoadConfigFile(path);
  // That x is not applied: the window keeps its x but takes the file's top and size.
  EXPECT_EQ(v->pos(), QPoint(before.x(), 10));
  EXPECT_EQ(v->size(), QSize(300, 250));
}

TEST_F(FileCommands, AFaultyFileLeavesTheGeometry) {
  TFormView* v = First();
  // Any other header makes the whole file faulty.
  const QString path = WriteFile("c.qcf", 1, 1, 1, 100, 100, "[other]");
  const QRect before = v->geometry();
  v->LoadConfigFile(path);
  // The error names the line where reading stopped.
  EXPECT_EQ(messages_.Texts(), QStringList{"文件格式异常!LineIndex:0"});
  EXPECT_EQ(messages_.seen[0].buttons, MsgButtons::Yes);
  EXPECT_EQ(v->geometry(), before);
  // Neither the rows nor the geometry change.
  EXPECT_TRUE(v->RegList().empty());
}

}  // namespace
}  // namespace vx
