// A workspace window whose rows a simulated slave answers on a pseudo terminal, the port made by
// AddPort as the port dialog makes it and polling: the fixture of the tests that drive a window's
// menus against live values.
#pragma once

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "dialogs_support.h"
#include "registry/port_registry.h"
#include "sim/pty_slave.h"
#include "ui/workspace/form_view.h"
#include "ui/workspace/workspace_context.h"
#include "wait.h"

namespace vx::test {

// A holding register row of slave 1.
inline TViewReg SlaveReg(uint32_t addr, bool selected = false, const QString& nick = {}) {
  TViewReg r;
  r.ID = 1;
  r.FC = 3;
  r.Addr = addr;
  r.Selected = selected;
  r.NickName = nick;
  return r;
}

class SlaveWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(slave_.Open()) << slave_.ErrorString().toStdString();
    ASSERT_EQ(AddPort(slave_.DeviceName(), 9600, 8, 0, 1, "", mtRTU, 0, 300, 20, 100), 0);
    port_ = Ports()[0];
    port_->SetPoll(true);
    ASSERT_TRUE(port_->GetPoll());
    ASSERT_TRUE(dir_.isValid());
  }
  void TearDown() override {
    view_.reset();
    ClearPorts();
  }

  // The window with these rows on the slave's port, shown.
  TFormView* Show(TRegList rows) {
    for (TViewReg& r : rows) r.PortName = slave_.DeviceName();
    view_ = std::make_unique<TFormView>(workspace_);
    view_->RegList() = std::move(rows);
    view_->resize(640, 420);
    view_->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(view_.get()));
    return view_.get();
  }

  // Waits until the list painted row `row` with `value` in its text.
  bool Painted(int row, const QString& value) {
    return WaitFor([&] {
      for (const ListItem& it : view_->LastLayout().Items)
        if (it.Kind == ListItemKind::Row && it.Row == row && it.Text.contains(value)) return true;
      return false;
    });
  }

  Messages messages_;
  sim::PtySlave slave_{mtRTU};
  WorkspaceContext workspace_;  // outlives the window
  std::unique_ptr<TFormView> view_;
  TMBm* port_ = nullptr;
  QTemporaryDir dir_;
};

}  // namespace vx::test
