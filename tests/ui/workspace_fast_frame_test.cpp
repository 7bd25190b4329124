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

namespace vx {
namespace {

class FastFrameMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(settingsDir_.isValid());
    // Never the user's own settings file.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir_.path());
    started_ = CreateForms(ProgramForms());
  }
  void TearDown() override {
    ClearPorts();
    DestroyForms();
  }
  static void AddPortNamed(const QString& name) {
    AddPort(name, 9600, 8, 0, 1, "", mtRTU, 0, 1000, 50, 100);
  }

  test::FakeLines lines_;
  QTemporaryDir settingsDir_;
  StartedForms started_;
};

TEST_F(FastFrameMenu, SwitchesEveryPortAndIsRemembered) {
  LoadFastFrameSetting();  // nothing saved yet: off
  TFormView* view = started_.FirstView;
  ASSERT_TRUE(view->MenuItem_FastFrame);
  EXPECT_EQ(view->MenuItem_FastFrame->text(), QStringLiteral("快速帧检测"));
  EXPECT_TRUE(view->MenuItem_FastFrame->isCheckable());
  EXPECT_FALSE(view->MenuItem_FastFrame->isChecked());
  AddPortNamed("ttyUSB0");
  EXPECT_FALSE(Ports()[0]->FastFrame());

  view->MenuItem_FastFrame->trigger();
  AddPortNamed("ttyUSB1");
  EXPECT_TRUE(Ports()[0]->FastFrame());
  EXPECT_TRUE(Ports()[1]->FastFrame());
  EXPECT_TRUE(ProgramSettings()->value(QLatin1String(kFastFrameKey)).toBool());

  // The next run starts with it on.
  SetPortsFastFrame(false);
  LoadFastFrameSetting();
  EXPECT_TRUE(PortsFastFrame());

  view->MenuItem_FastFrame->trigger();
  EXPECT_FALSE(Ports()[0]->FastFrame() || Ports()[1]->FastFrame());
  EXPECT_FALSE(ProgramSettings()->value(QLatin1String(kFastFrameKey)).toBool());
}

}  // namespace
}  // namespace vx
