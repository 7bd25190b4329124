// A new user's first minutes in a workspace window: the empty window says how to begin, the port
// added from it leads on to adding registers of that port, new windows step away from the last
// one, and the Delete key deletes rows that Ctrl+Z brings back, polled again.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QTest>

#include "registry/port_registry.h"
#include "sim/pty_slave.h"
#include "slave_window.h"
#include "ui/dialogs/dialog_frame.h"
#include "ui/dialogs/form_add_reg.h"
#include "ui/dialogs/form_port.h"
#include "ui/workspace/app_start.h"
#include "ui/workspace/form_view.h"
#include "ui/workspace/list_layout.h"
#include "ui/workspace/window_arrangement.h"
#include "ui/workspace/workspace_context.h"
#include "wait.h"
#include "window_parts.h"

namespace vx {
namespace {

using test::WaitFor;

QStringList HintLines(const TFormView* v) {
  QStringList lines;
  for (const ListItem& it : v->LastLayout().Items)
    if (it.Kind == ListItemKind::Hint) lines << it.Text;
  return lines;
}

class FirstSteps : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(slave_.Open()) << slave_.ErrorString().toStdString();
    forms_ = CreateForms(workspace_, ProgramForms());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(forms_.FirstView));
  }
  void TearDown() override { DestroyForms(workspace_); }

  // Adds the simulator's port through the port dialog opened from `window`, as a user does.
  void AddPortFrom(TFormView* window) {
    window->MenuItem_SetPortClick();
    TFormPort* port = FormPort();
    ASSERT_TRUE(port->isVisible());
    port->ComboBox_ComPortDropDown();
    const QString device = slave_.DeviceName();
    if (port->ComboBox_ComPort->findText(device) < 0) port->ComboBox_ComPort->addItem(device);
    port->ComboBox_ComPort->setCurrentIndex(port->ComboBox_ComPort->findText(device));
    port->Button_PortListAddClick();
    ASSERT_EQ(FindPort(device), 0);
  }

  test::Messages messages_;
  sim::PtySlave slave_{mtRTU};
  WorkspaceContext workspace_;
  StartedForms forms_;
};

TEST_F(FirstSteps, AnEmptyWindowSaysHowToBeginUntilItHasRows) {
  TFormView* w = forms_.FirstView;
  ASSERT_TRUE(WaitFor([&] { return HintLines(w) == EmptyListHint(); }));
  EXPECT_TRUE(EmptyListHint().join('\n').contains("Ctrl+Alt+P"));

  TViewReg r;
  r.PortName = "nowhere";
  r.FC = 3;
  w->RegList().push_back(r);
  w->RepaintRows();
  EXPECT_TRUE(WaitFor([&] { return HintLines(w).isEmpty() && !w->LastLayout().Items.empty(); }));
}

TEST_F(FirstSteps, ThePortAddedFromAnEmptyWindowLeadsOnToItsRegisters) {
  TFormView* w1 = forms_.FirstView;
  AddPortFrom(w1);
  auto* add = w1->findChild<TFormAddReg*>();
  ASSERT_NE(add, nullptr);
  EXPECT_TRUE(add->isVisible());
  EXPECT_EQ(add->ComboBox_Port->currentData().toString(), slave_.DeviceName());
  EXPECT_EQ(add->ComboBox_FC->currentText(), "03");

  // A window with rows is no beginner's: a port added from it opens nothing more.
  TFormView* w2 = w1->MenuItem_NewWindowClick();
  w2->RegList().push_back(test::SlaveReg(0));
  ClearPorts();
  AddPortFrom(w2);
  EXPECT_EQ(w2->findChild<TFormAddReg*>(), nullptr);

  // With exactly one port, the add dialog of any window shows it from the start.
  TFormView* w3 = w1->MenuItem_NewWindowClick();
  w3->MenuItem_AddRegClick();
  auto* add3 = w3->findChild<TFormAddReg*>();
  ASSERT_NE(add3, nullptr);
  EXPECT_EQ(add3->ComboBox_Port->currentData().toString(), slave_.DeviceName());
}

TEST_F(FirstSteps, NewWindowsStepAwayFromTheLastOne) {
  TFormView* w1 = forms_.FirstView;
  w1->move(40, 40);
  TFormView* w2 = w1->MenuItem_NewWindowClick();
  TFormView* w3 = w1->MenuItem_NewWindowClick();  // from the last one, whichever window asks
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w3));
  EXPECT_EQ(w2->frameGeometry().topLeft() - w1->frameGeometry().topLeft(), QPoint(30, 30));
  EXPECT_EQ(w3->frameGeometry().topLeft() - w2->frameGeometry().topLeft(), QPoint(30, 30));
}

TEST(NextWindowFrame, StepsDownRightAndStartsAgainAtTheEdges) {
  const QRect area(0, 0, 1000, 800);
  struct Case {
    QRect last;
    QPoint want;
  } cases[] = {
      {{100, 100, 500, 400}, {130, 130}},
      {{480, 100, 500, 400}, {0, 0}},   // would cross the right edge
      {{100, 390, 500, 400}, {0, 0}},   // would cross the bottom
      {{470, 370, 500, 400}, {500, 400}},  // ends exactly at the corner
  };
  for (const Case& c : cases) {
    const QRect got = NextWindowFrame(c.last, area);
    EXPECT_EQ(got.topLeft(), c.want) << c.last.x() << "," << c.last.y();
    EXPECT_TRUE(area.contains(got));
  }
  // A window larger than the screen is shrunk into it.
  EXPECT_TRUE(area.contains(NextWindowFrame({0, 0, 2000, 2000}, area)));
}

class DeleteKeys : public test::SlaveWindow {};

TEST_F(DeleteKeys, DeleteRemovesTheSelectedRowsAndCtrlZBringsThemBackPolled) {
  for (uint16_t a = 0; a < 4; ++a) slave_.Data(1).SetHolding(a, uint16_t(1000 + a));
  TFormView* v = Show({test::SlaveReg(0), test::SlaveReg(1, true), test::SlaveReg(2),
                       test::SlaveReg(3, true)});
  ASSERT_TRUE(Painted(3, "1003"));

  QTest::keyClick(test::PaintBox(v), Qt::Key_Delete);
  ASSERT_EQ(v->RegList().size(), 2u);
  EXPECT_EQ(v->RegList()[0].Addr, 0u);
  EXPECT_EQ(v->RegList()[1].Addr, 2u);
  // Deleted rows are no longer polled by the engine.
  EXPECT_TRUE(WaitFor([&] { return !port_->ItemExists(1, 3, 1) && !port_->ItemExists(1, 3, 3); }));

  slave_.Data(1).SetHolding(3, 2003);
  QTest::keyClick(test::PaintBox(v), Qt::Key_Z, Qt::ControlModifier);
  ASSERT_EQ(v->RegList().size(), 4u);
  for (uint32_t a = 0; a < 4; ++a) EXPECT_EQ(v->RegList()[a].Addr, a);
  EXPECT_TRUE(v->RegList()[1].Selected && v->RegList()[3].Selected);
  EXPECT_FALSE(v->RegList()[0].Selected);
  // Back in the list, the row is polled again and shows what the device says now.
  EXPECT_TRUE(Painted(3, "2003"));

  // Nothing more to undo: the list stays.
  QTest::keyClick(test::PaintBox(v), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(v->RegList().size(), 4u);
}

}  // namespace
}  // namespace vx
