// The tests' seam guard: every seam a test replaces is back when the guard ends, and ports a test
// leaves behind fail that test by name and are gone before the next one.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "base/clock.h"
#include "base/user_message.h"
#include "engine/null_device.h"
#include "fake_lines.h"
#include "registry/port_registry.h"
#include "registry/view_lists.h"
#include "seam_guard.h"

namespace vx {
namespace {

TEST(SeamGuard, PutsBackWhatItFound) {
  test::SeamGuard outer;
  QStringList shown;
  SetMessageHandler([&](const UserMessage& m) {
    shown << m.text;
    return MsgAnswer::Ok;
  });
  SetClockForTesting([] { return 1.0; });
  QStringList made;
  SetDeviceFactory([&](const QString& name, DeviceKind) {
    made << name;
    return std::make_unique<NullSerialDevice>();
  });
  TRegList window;
  ViewRegLists() = {&window};

  {
    test::SeamGuard inner;
    SetMessageHandler([](const UserMessage&) { return MsgAnswer::No; });
    SetClockForTesting([] { return 2.0; });
    test::FakeLines lines;
    ViewRegLists().clear();
    SetPortsFastFrame(true);
    ProgramLog().AddLine("inner traffic");
  }

  ShowWarning("back");
  EXPECT_EQ(shown, QStringList{"back"});
  EXPECT_EQ(Now(), 1.0);
  EXPECT_FALSE(PortsFastFrame());
  EXPECT_FALSE(ProgramLog().Lines().contains("inner traffic"));
  AddPort("ttyS3", 9600, 8, 0, 1, "", mtRTU, 0, 1000, 10, 4);
  Ports()[0]->SetPoll(true);  // a port asks for its device when it opens
  EXPECT_EQ(made, QStringList{"ttyS3"});
  ClearPorts();
  EXPECT_EQ(ViewRegLists(), std::vector<TRegList*>{&window});
}

TEST(SeamGuard, NamesThePortsATestLeftAndEndsThem) {
  test::SeamGuard outer;
  test::FakeLines lines;
  EXPECT_NONFATAL_FAILURE(
      {
        test::SeamGuard inner;
        AddPort("ttyS1", 9600, 8, 0, 1, "", mtRTU, 0, 1000, 10, 4);
        AddPort("pts/4", 9600, 8, 0, 1, "", mtRTU, 0, 1000, 10, 4);
      },
      "ttyS1, pts/4");
  EXPECT_TRUE(Ports().empty());
}

}  // namespace
}  // namespace vx
