// An adapter pulled out and plugged back, over real pseudo terminals: the simulator's device
// vanishes (its pty hung up, its stable name removed) and comes back on a new pty under the same
// name, as /dev/serial/by-id/ names do. The engine opens that name like any port.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <fcntl.h>
#include <functional>
#include <termios.h>
#include <unistd.h>

#include "engine/mbm.h"
#include "sim/pty_slave.h"
#include "wait.h"

namespace vx {
namespace {

using test::WaitFor;

// Short enough that a test sees several attempts; the program's own interval is checked on a
// scripted device.
constexpr uint32_t kReconnectMs = 100;

// A simulated slave under a stable name in /dev/shm and an engine polling its registers 0-1.
struct Plant {
  explicit Plant(const char* tag)
      : link(QStringLiteral("/dev/shm/veltrapax-replug-%1-%2").arg(getpid()).arg(tag)) {
    sim.Data(1).SetHolding(0, 11);
    sim.Data(1).SetHolding(1, 12);
    EXPECT_FALSE(sim.SetLink(link));
    EXPECT_FALSE(sim.Open()) << sim.ErrorString().toStdString();
    m->SetSerialPort(link.mid(5));  // "shm/…": the engine opens names under /dev
    m->SetRxTimeOut(300);
    m->SetScanDelay(10);
    m->SetReconnectInterval(kReconnectMs);
    m->SetLogLines(&log);
    m->AddItems(1, 3, 0, 2, true, false, "", true);
  }
  void Start() {
    m->SetPoll(true);
    EXPECT_TRUE(m->GetPoll());
  }
  uint32_t Status(uint32_t a, uint16_t* value = nullptr) const {
    uint16_t v = 0;
    uint32_t s = 99;
    TDateTime t = 0;
    m->GetItem(1, 3, a, v, s, t);
    if (value) *value = v;
    return s;
  }
  bool Shows(uint16_t v0, uint16_t v1) const {
    uint16_t a = 0, b = 0;
    return Status(0, &a) == stOk && Status(1, &b) == stOk && a == v0 && b == v1;
  }
  int LogLines(const char* text) const { return int(log.Lines().filter(QString::fromUtf8(text)).size()); }

  QString link;
  sim::PtySlave sim;
  LineList log;
  std::unique_ptr<TMBm> m = std::make_unique<TMBm>();
};

class PtyReplugTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!QFileInfo(QStringLiteral("/dev/shm")).isWritable()) GTEST_SKIP() << "/dev/shm is not writable";
  }
};

// In the tick mode and in the fast end-of-frame mode alike.
class PtyReplugModes : public PtyReplugTest, public ::testing::WithParamInterface<bool> {};

TEST_P(PtyReplugModes, UnpluggedWhilePollingAndBackUnderTheSameName) {
  Plant p(GetParam() ? "fast" : "tick");
  p.m->SetFastFrame(GetParam());
  p.m->SetSerialSpeed(19200);
  p.Start();
  ASSERT_TRUE(WaitFor([&] { return p.Shows(11, 12); }));

  p.sim.UnplugFor(6 * kReconnectMs);  // several attempts find nothing
  p.sim.Data(1).SetHolding(0, 21);
  ASSERT_TRUE(WaitFor([&] { return !p.m->IsOpen(); }));
  uint16_t v = 1;
  EXPECT_EQ(p.Status(0, &v), stTimeOut);
  EXPECT_EQ(v, 0);
  EXPECT_EQ(p.Status(1), stTimeOut);
  EXPECT_TRUE(p.m->GetPoll());
  EXPECT_TRUE(p.m->Reconnecting());
  const uint16_t w = 5;
  EXPECT_TRUE(p.m->WriteRegister(1, 9, 1, &w));
  EXPECT_EQ(p.LogLines("设备已断开"), 1);

  ASSERT_TRUE(WaitFor([&] { return p.Shows(21, 12); }));
  EXPECT_EQ(p.LogLines("设备已断开"), 1) << "one line for the loss, none per attempt";
  EXPECT_EQ(p.LogLines("设备已重新打开"), 1);
  ASSERT_FALSE(p.m->WriteRegister(1, 9, 1, &w));
  ASSERT_TRUE(WaitFor([&] { return p.sim.Data(1).Holding(9) == 5; }));
  // Opened again with the port's settings.
  const int fd = open(p.link.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  termios t{};
  ASSERT_EQ(tcgetattr(fd, &t), 0);
  EXPECT_EQ(cfgetospeed(&t), speed_t(B19200));
  close(fd);
}

INSTANTIATE_TEST_SUITE_P(FrameEnd, PtyReplugModes, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Fast" : "Tick"; });

// A port switched off, closed or deleted while its device is away is not opened when the device
// comes back. A second port, unplugged at the same moment, shows how long that took.
TEST_F(PtyReplugTest, StoppedPortsAreNotReopened) {
  struct Case {
    const char* what;
    std::function<void(std::unique_ptr<TMBm>&)> stop;
  };
  const Case cases[] = {
      {"switched off", [](auto& m) { m->SetPoll(false); }},
      {"closed", [](auto& m) { m->ClosePort(); }},
      {"deleted", [](auto& m) { m.reset(); }},  // as the registry deletes a port that is not open
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Plant stopped("stopped"), control("control");
    stopped.Start();
    control.Start();
    ASSERT_TRUE(WaitFor([&] { return stopped.Shows(11, 12) && control.Shows(11, 12); }));
    stopped.sim.UnplugFor(3 * kReconnectMs);
    control.sim.UnplugFor(3 * kReconnectMs);
    ASSERT_TRUE(WaitFor([&] { return !stopped.m->IsOpen() && !control.m->IsOpen(); }));
    const int requests = stopped.sim.RequestCount();
    c.stop(stopped.m);
    if (stopped.m) {
      EXPECT_FALSE(stopped.m->Reconnecting());
      EXPECT_FALSE(stopped.m->GetPoll());
    }
    // The control port reopens at its next attempt and then completes many transactions, each at
    // least a receive tick long: time for several attempts of a port that wrongly kept waiting.
    ASSERT_TRUE(WaitFor([&] { return control.m->IsOpen(); }));
    const uint32_t answered = control.m->CntRecvFrames();
    ASSERT_TRUE(WaitFor([&] { return control.m->CntRecvFrames() >= answered + 6; }));
    ASSERT_TRUE(stopped.sim.IsOpen());
    EXPECT_EQ(stopped.sim.RequestCount(), requests);
    if (stopped.m) {
      EXPECT_FALSE(stopped.m->IsOpen());
    }
  }
}

}  // namespace
}  // namespace vx
