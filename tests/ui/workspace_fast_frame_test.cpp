// "设置" > "快速帧检测": one switch for every port, the same in every window, kept between runs.
#include <gtest/gtest.h>

#include <QMenu>
#include <QTemporaryDir>

#include "fake_lines.h"
#include "registry/port_registry.h"
#include "ui/workspace/app_start.h"
#include "ui/workspace/fast_frame_setting.h"
#include "ui/workspace/form_view.h"
#include "ui/workspace/help_page.h"
#include "ui/workspace/workspace_context.h"
#include "window_parts.h"

namespace vx {
namespace {

class FastFrameMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(settingsDir_.isValid());
    // Never the user's own settings file.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir_.path());
    started_ = CreateForms(workspace_, ProgramForms());
  }
  void TearDown() override {
    ClearPorts();
    DestroyForms(workspace_);
  }
  static void AddPortNamed(const QString& name) {
    AddPort(name, 9600, 8, 0, 1, "", mtRTU, 0, 1000, 50, 100);
  }

  test::FakeLines lines_;
  QTemporaryDir settingsDir_;
  WorkspaceContext workspace_;  // outlives the forms: TearDown ends them
  StartedForms started_;
};

TEST_F(FastFrameMenu, SwitchesEveryPortAndIsRemembered) {
  LoadFastFrameSetting();  // nothing saved yet: off
  TFormView* view = started_.FirstView;
  QAction* fast = test::Action(view, "MenuItem_FastFrame");
  ASSERT_TRUE(fast);
  EXPECT_EQ(fast->text(), QStringLiteral("快速帧检测"));
  EXPECT_TRUE(fast->isCheckable());
  EXPECT_FALSE(fast->isChecked());
  AddPortNamed("ttyUSB0");
  EXPECT_FALSE(Ports()[0]->FastFrame());

  fast->trigger();
  AddPortNamed("ttyUSB1");
  EXPECT_TRUE(Ports()[0]->FastFrame());
  EXPECT_TRUE(Ports()[1]->FastFrame());
  EXPECT_TRUE(ProgramSettings()->value(QLatin1String(kFastFrameKey)).toBool());

  // The next run starts with it on.
  SetPortsFastFrame(false);
  LoadFastFrameSetting();
  EXPECT_TRUE(PortsFastFrame());

  fast->trigger();
  EXPECT_FALSE(Ports()[0]->FastFrame() || Ports()[1]->FastFrame());
  EXPECT_FALSE(ProgramSettings()->value(QLatin1String(kFastFrameKey)).toBool());
}

}  // namespace
}  // namespace vx
