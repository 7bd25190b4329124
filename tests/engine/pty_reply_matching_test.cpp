// Replies are tied to requests by timing and shape alone. Against slaves that answer late, send a
// burst of noise or answer short, over a real pseudo terminal: every register holds a value that
// names its address, and no row may ever show another row's value.
#include <gtest/gtest.h>

#include <QTimer>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "engine/frame_codec.h"
#include "engine/mbm.h"
#include "sim/pty_slave.h"
#include "wait.h"

namespace vx {
namespace {

using test::WaitFor;

constexpr uint16_t ValueOf(uint32_t addr) { return uint16_t(1000 + addr); }

class ReplyMatchingTest : public ::testing::TestWithParam<TMbType> {
 protected:
  void SetUp() override {
    sim_ = std::make_unique<sim::PtySlave>(GetParam());
    ASSERT_FALSE(sim_->Open()) << sim_->ErrorString().toStdString();
    for (uint32_t a = 0; a < 40; ++a) sim_->Data(1).SetHolding(a, ValueOf(a));
    m_.SetSerialPort(sim_->DeviceName());
    m_.SetProtocolType(GetParam());
    m_.SetScanDelay(10);
    // Every store happens in DealFrame, which ends with this signal: check every row each time.
    QObject::connect(&m_, &TMBm::blockProcessed, [this] { CheckRows(); });
  }
  void Poll(std::initializer_list<std::pair<uint32_t, uint16_t>> runs) {
    for (auto [addr, count] : runs) {
      m_.AddItems(1, 3, addr, count, true, false, "", true);
      for (uint16_t k = 0; k < count; ++k) rows_.push_back(addr + k);
    }
    m_.SetPoll(true);
    ASSERT_TRUE(m_.GetPoll());
  }
  void CheckRows() {
    for (uint32_t a : rows_) {
      uint16_t v = 0;
      uint32_t s = 0;
      TDateTime t = 0;
      m_.GetItem(1, 3, a, v, s, t);
      if (s == stOk && v != ValueOf(a)) ++wrong_;
      if (s == stOk) ++good_;
      if (s == stTimeOut) ++timedOut_;
    }
  }
  uint32_t Status(uint32_t a) {
    uint16_t v = 0;
    uint32_t s = 0;
    TDateTime t = 0;
    m_.GetItem(1, 3, a, v, s, t);
    return s;
  }
  bool Cycles(int n, int ms) {
    return WaitFor([&] { return sim_->RequestCount() >= n; }, ms);
  }

  std::unique_ptr<sim::PtySlave> sim_;
  TMBm m_;
  std::vector<uint32_t> rows_;
  int wrong_ = 0, good_ = 0, timedOut_ = 0;
};

// Every answer comes half a timeout too late: after a timeout the engine waits for the line to
// fall quiet, so the late answer is dropped instead of being taken for the next request's reply.
TEST_P(ReplyMatchingTest, LateRepliesNeverLandOnAnotherRow) {
  sim_->Faults().delay_ms = 150;
  m_.SetRxTimeOut(100);
  Poll({{0, 2}, {10, 2}});
  ASSERT_TRUE(Cycles(20, 30000));
  EXPECT_EQ(wrong_, 0);
  EXPECT_GT(timedOut_, 0);  // the rows show that nothing answers in time
}

// One burst of noise inside one request's wait must not shift every later reply by one request.
TEST_P(ReplyMatchingTest, OneBurstOfNoiseDoesNotShiftTheReplies) {
  sim_->Faults().delay_ms = 100;
  m_.SetRxTimeOut(600);
  QObject::connect(sim_.get(), &sim::PtySlave::requestReceived, [this] {
    if (sim_->RequestCount() == 3)
      QTimer::singleShot(5, sim_.get(), [this] { sim_->WriteRaw(QByteArray::fromHex("55AA00FF1234")); });
  });
  Poll({{0, 2}, {10, 2}});
  ASSERT_TRUE(Cycles(20, 30000));
  ASSERT_TRUE(WaitFor([&] { return !m_.Busy(); }));
  EXPECT_EQ(wrong_, 0);
  EXPECT_GT(good_, 0);
  for (uint32_t a : rows_) EXPECT_EQ(Status(a), stOk) << a;
}

// A two-register read answered with one register is no answer: register 30, read alone, never
// shows what belonged to register 10.
TEST_P(ReplyMatchingTest, ShortRepliesAreNotStored) {
  sim_->Faults().short_reply = true;
  m_.SetRxTimeOut(150);
  Poll({{10, 2}, {30, 1}});
  ASSERT_TRUE(Cycles(20, 30000));
  EXPECT_EQ(wrong_, 0);
  ASSERT_TRUE(WaitFor([&] { return Status(30) == stOk && Status(10) == stTimeOut; }));
  EXPECT_EQ(Status(11), stTimeOut);
}

// A slave whose every answer is spoilt no longer shows its last good values as current.
TEST_P(ReplyMatchingTest, AllRepliesCorruptedTurnRowsToTimeouts) {
  m_.SetRxTimeOut(200);
  Poll({{0, 2}, {10, 2}});
  ASSERT_TRUE(WaitFor([&] {
    for (uint32_t a : rows_)
      if (Status(a) != stOk) return false;
    return true;
  }));
  sim_->Faults().bad_checksum = true;
  EXPECT_TRUE(WaitFor([&] {
    for (uint32_t a : rows_)
      if (Status(a) != stTimeOut) return false;
    return true;
  }));
  EXPECT_EQ(wrong_, 0);
}

INSTANTIATE_TEST_SUITE_P(Framing, ReplyMatchingTest, ::testing::Values(mtRTU, mtASCII),
                         [](const auto& info) { return info.param == mtRTU ? "RTU" : "ASCII"; });

// An answer that reached the device before this program opened it (the previous program stopped
// waiting for it) is discarded at the open and never taken for the reply to our first request.
TEST(ReplyMatchingOpen, BytesWaitingAtOpenAreDiscarded) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(master, 0);
  grantpt(master);
  unlockpt(master);
  const QString name = QString::fromLocal8Bit(ptsname(master)).mid(5);
  // Another program's side of the line, raw, kept open so what arrives is queued for the device.
  const int other = open(ptsname(master), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(other, 0);
  termios raw{};
  tcgetattr(other, &raw);
  cfmakeraw(&raw);
  tcsetattr(other, TCSANOW, &raw);
  auto reply = [](uint8_t value) {
    QByteArray f = QByteArray::fromHex("01030200");
    f.append(char(value));
    const uint16_t crc = CheckSum_mb_rtu(reinterpret_cast<const uint8_t*>(f.data()), f.size());
    return f.append(char(crc & 0xFF)).append(char(crc >> 8));
  };
  const QByteArray stale = reply(0x2A);
  ASSERT_EQ(write(master, stale.data(), stale.size()), stale.size());
  ASSERT_TRUE(WaitFor([&] {
    int queued = 0;
    return ioctl(other, FIONREAD, &queued) == 0 && queued == stale.size();
  }));

  TMBm m;
  m.SetSerialPort(name);
  m.SetScanDelay(10);
  m.SetRxTimeOut(2000);
  m.AddItems(1, 3, 0, 1, true, false, "", true);
  int staleSeen = 0;
  QObject::connect(&m, &TMBm::blockProcessed, [&] {
    uint16_t v = 0;
    uint32_t s = 0;
    TDateTime t = 0;
    m.GetItem(1, 3, 0, v, s, t);
    if (s == stOk && v == 0x2A) ++staleSeen;
  });
  m.SetPoll(true);
  ASSERT_TRUE(m.GetPoll());
  uint8_t req[64];
  ASSERT_TRUE(WaitFor([&] { return read(master, req, sizeof req) == 8; })) << "no request";
  const QByteArray fresh = reply(0x2B);
  ASSERT_EQ(write(master, fresh.data(), fresh.size()), fresh.size());
  // Read at once: polling goes on, and the next request is outstanding from now on.
  ASSERT_TRUE(WaitFor([&] { return m.CntRecvFrames() >= 1; }));
  uint16_t v = 0;
  uint32_t s = 0;
  TDateTime t = 0;
  m.GetItem(1, 3, 0, v, s, t);
  EXPECT_EQ(s, stOk);
  EXPECT_EQ(v, 0x2B);
  EXPECT_EQ(staleSeen, 0);
  m.SetPoll(false);
  close(other);
  close(master);
}

}  // namespace
}  // namespace vx
