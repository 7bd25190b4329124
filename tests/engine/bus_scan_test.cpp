// The bus scan on devices from the ports' factory: against the simulator over a pseudo terminal
// (slaves found at their own line setting only) and against a scripted device (what each kind of
// answer means, and the one retry after a spoiled one).
#include <gtest/gtest.h>

#include <QByteArray>
#include <deque>
#include <functional>
#include <set>
#include <tuple>

#include "engine/bus_scan.h"
#include "fake_device.h"
#include "registry/port_registry.h"
#include "seam_guard.h"
#include "sim/pty_slave.h"
#include "wait.h"

namespace vx {
namespace {

using test::Hex;
using test::WaitFor;
using test::WithCrc;

struct ScanRun {
  std::vector<ScanSlave> found;
  bool finished = false;
  int lastDone = 0, total = 0;
};

// Runs a scan of `plan` on a device the ports' factory makes, to its end.
ScanRun Scan(const ScanPlan& plan, int waitMs = 60000) {
  ScanRun run;
  BusScan scan(NewPortDevice(plan.device));
  QObject::connect(&scan, &BusScan::found, [&](const ScanSlave& s) { run.found.push_back(s); });
  QObject::connect(&scan, &BusScan::progress, [&](int done, int total) {
    run.lastDone = done;
    run.total = total;
  });
  QObject::connect(&scan, &BusScan::finished, [&] { run.finished = true; });
  scan.Start(plan);
  EXPECT_TRUE(WaitFor([&] { return run.finished; }, waitMs));
  EXPECT_TRUE(scan.Error().isEmpty()) << scan.Error().toStdString();
  return run;
}

// (id, speed, parity, stops) of every slave found.
std::set<std::tuple<int, uint32_t, int, int>> Where(const ScanRun& run) {
  std::set<std::tuple<int, uint32_t, int, int>> out;
  for (const ScanSlave& s : run.found)
    out.insert({s.id, s.setting.line.speed, s.setting.line.parity, s.setting.line.stops});
  return out;
}

// Two slaves listening at 19200 baud, odd parity, two stop bits: a sweep over every rate, parity
// and stop-bit choice finds both there and nowhere else, in RTU and ASCII alike.
class BusScanPty : public ::testing::TestWithParam<TMbType> {};

TEST_P(BusScanPty, FindsTwoSlavesOnlyAtTheirLineSetting) {
  test::SeamGuard guard;
  sim::PtySlave sim(GetParam());
  ASSERT_FALSE(sim.Open()) << sim.ErrorString().toStdString();
  sim.SetIds({2, 4});
  sim.Data(2).SetHolding(0, 0x1234);
  sim.Data(4).SetHolding(0, 0x0042);
  sim.SetLineFilter({19200, 'O', 2});

  ScanPlan plan;
  plan.device = sim.DeviceName();
  plan.type = GetParam();
  plan.bauds = {9600, 19200};
  plan.parities = {0, 1, 2};
  plan.stops = {1, 2};
  plan.firstId = 1;
  plan.lastId = 4;
  plan.timeoutMs = 100;  // generous for a loaded machine; the computed wait is tested on its own
  const ScanRun run = Scan(plan);

  using W = std::tuple<int, uint32_t, int, int>;
  EXPECT_EQ(Where(run), (std::set<W>{{2, 19200, 1, 2}, {4, 19200, 1, 2}}));
  EXPECT_GT(sim.WrongLineCount(), 0);  // the other settings' requests reached it and were refused
  for (const ScanSlave& s : run.found) {
    EXPECT_EQ(s.fc, 3);
    EXPECT_EQ(s.status, stOk);
    EXPECT_EQ(s.value, s.id == 2 ? 0x1234 : 0x0042);
    EXPECT_EQ(s.setting.type, GetParam());
  }
  EXPECT_EQ(run.total, 12 * 4);
  EXPECT_EQ(run.lastDone, run.total);
}

INSTANTIATE_TEST_SUITE_P(Framings, BusScanPty, ::testing::Values(mtRTU, mtASCII));

// What a scripted device was sent, and whether it is open.
struct ScriptedLine {
  std::vector<QByteArray> written;
  bool open = false;
};

// A device that answers each request with what a script says, the moment it is written.
class ScriptedDevice : public SerialDevice {
 public:
  using Script = std::function<QByteArray(const QByteArray& request, int count)>;
  ScriptedDevice(Script script, ScriptedLine* line) : script_(std::move(script)), line_(line) {}
  bool Open(const QString&, const LineSettings&) override { return !(line_->open = true); }
  void Close() override { line_->open = false; }
  int Handle() const override { return line_->open ? 7 : 0; }
  int Read(uint8_t* buf, int n) override {
    const int take = std::min<int>(n, int(pending_.size()));
    std::copy(pending_.begin(), pending_.begin() + take, buf);
    pending_.remove(0, take);
    return take;
  }
  void Write(const uint8_t* buf, int n) override {
    const QByteArray request(reinterpret_cast<const char*>(buf), n);
    line_->written.push_back(request);
    pending_ += script_(request, int(line_->written.size()));
  }
  void DiscardInput() override { pending_.clear(); }

 private:
  Script script_;
  ScriptedLine* line_;
  QByteArray pending_;
};

// Slave 1's answers to a scan of slave 1 alone: what is reported and how many requests it took.
TEST(BusScanAnswers, EachKindOfAnswer) {
  const QByteArray holding = WithCrc(Hex("010302abcd"));
  const QByteArray input = WithCrc(Hex("01040200ef"));
  const QByteArray holdingEx = WithCrc(Hex("018302"));
  const QByteArray inputEx = WithCrc(Hex("018402"));
  QByteArray badCrc = holding;
  badCrc[badCrc.size() - 1] = char(badCrc.back() ^ 1);
  struct Case {
    const char* what;
    std::vector<QByteArray> answers;  // to the 1st, 2nd, ... request; missing: silence
    bool found;
    uint8_t fc;
    uint32_t status;
    uint16_t value;
    std::vector<uint8_t> sentFcs;  // function of each request sent
  };
  const Case cases[] = {
      {"a holding register", {holding}, true, 3, stOk, 0xabcd, {3}},
      {"exception, then an input register", {holdingEx, input}, true, 4, stOk, 0x00ef, {3, 4}},
      {"exception to both reads", {holdingEx, inputEx}, true, 3, stOk + 2, 0, {3, 4}},
      {"exception, input read unanswered", {holdingEx}, true, 3, stOk + 2, 0, {3, 4}},
      {"silence: no retry", {}, false, 0, 0, 0, {3}},
      {"bad CRC, then good on the retry", {badCrc, holding}, true, 3, stOk, 0xabcd, {3, 3}},
      {"partial, then good on the retry", {holding.left(4), holding}, true, 3, stOk, 0xabcd, {3, 3}},
      {"noise, then good on the retry", {Hex("00ff00"), holding}, true, 3, stOk, 0xabcd, {3, 3}},
      {"another slave's frame, then good", {WithCrc(Hex("090302abcd")), holding}, true, 3, stOk,
       0xabcd, {3, 3}},
      {"bad CRC twice: one retry only", {badCrc, badCrc, holding}, false, 0, 0, 0, {3, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::SeamGuard guard;
    ScriptedLine line;
    SetDeviceFactory([&](const QString&, DeviceKind) {
      return std::make_unique<ScriptedDevice>(
          [&](const QByteArray&, int k) { return k <= int(c.answers.size()) ? c.answers[k - 1] : QByteArray(); },
          &line);
    });
    ScanPlan plan;
    plan.device = "pts/scripted";
    plan.firstId = plan.lastId = 1;
    plan.timeoutMs = 30;
    const ScanRun run = Scan(plan);
    ASSERT_EQ(run.found.size(), c.found ? 1u : 0u);
    if (c.found) {
      EXPECT_EQ(run.found[0].id, 1);
      EXPECT_EQ(run.found[0].fc, c.fc);
      EXPECT_EQ(run.found[0].status, c.status);
      EXPECT_EQ(run.found[0].value, c.value);
    }
    std::vector<uint8_t> fcs;
    for (const QByteArray& w : line.written) {
      EXPECT_EQ(w, WithCrc(Hex(w[1] == 3 ? "010300000001" : "010400000001")));
      fcs.push_back(uint8_t(w[1]));
    }
    EXPECT_EQ(fcs, c.sentFcs);
  }
}

// A slave slower than the wait is still found by its late answer, and the wait grows for the rest
// of the scan.
TEST(BusScanAnswers, LateAnswerFindsTheSlaveAndLengthensTheWait) {
  test::SeamGuard guard;
  ScriptedLine line;
  // Slave 1 answers only when the next request (to slave 2) goes out: its answer comes late.
  SetDeviceFactory([&](const QString&, DeviceKind) {
    return std::make_unique<ScriptedDevice>(
        [](const QByteArray& req, int) {
          return req[0] == 2 ? WithCrc(Hex("0103020007")) : QByteArray();
        },
        &line);
  });
  ScanPlan plan;
  plan.device = "pts/scripted";
  plan.firstId = 1;
  plan.lastId = 2;
  plan.timeoutMs = 30;
  ScanRun run;
  BusScan scan(NewPortDevice(plan.device));
  QObject::connect(&scan, &BusScan::found, [&](const ScanSlave& s) { run.found.push_back(s); });
  QObject::connect(&scan, &BusScan::finished, [&] { run.finished = true; });
  scan.Start(plan);
  ASSERT_TRUE(WaitFor([&] { return run.finished; }));
  ASSERT_EQ(run.found.size(), 1u);
  EXPECT_EQ(run.found[0].id, 1);
  EXPECT_EQ(run.found[0].value, 7);
  EXPECT_EQ(scan.TimeoutMs(), 60);
}

// The computed wait: the characters of request and answer at the line rate plus a turn-round; about
// 50 ms for RTU at 9600 baud, less at higher rates, more for ASCII's doubled characters.
TEST(BusScanAnswers, WaitFollowsTheLineRate) {
  auto wait = [](TMbType type, uint32_t baud) {
    ScanSetting s;
    s.type = type;
    s.line.speed = baud;
    return BusScan::ProbeTimeoutMs(s);
  };
  EXPECT_GE(wait(mtRTU, 9600), 40);
  EXPECT_LE(wait(mtRTU, 9600), 60);
  EXPECT_LT(wait(mtRTU, 115200), wait(mtRTU, 9600));
  EXPECT_GT(wait(mtASCII, 9600), wait(mtRTU, 9600));
  EXPECT_LE(wait(mtRTU, 300), BusScan::kMaxProbeTimeoutMs);
  EXPECT_EQ(wait(mtTCP, 0), BusScan::kNetworkProbeTimeoutMs);
}

TEST(BusScanAnswers, StopEndsTheScanAtOnce) {
  test::SeamGuard guard;
  ScriptedLine line;
  SetDeviceFactory([&](const QString&, DeviceKind) {
    return std::make_unique<ScriptedDevice>([](const QByteArray&, int) { return QByteArray(); },
                                            &line);
  });
  ScanPlan plan;
  plan.device = "pts/scripted";
  plan.timeoutMs = 50;
  BusScan scan(NewPortDevice(plan.device));
  bool finished = false;
  QObject::connect(&scan, &BusScan::finished, [&] { finished = true; });
  scan.Start(plan);
  ASSERT_TRUE(WaitFor([&] { return line.written.size() >= 2; }));
  EXPECT_TRUE(line.open);
  scan.Stop();
  EXPECT_TRUE(finished);
  EXPECT_FALSE(scan.Running());
  EXPECT_FALSE(line.open);
}

}  // namespace
}  // namespace vx
