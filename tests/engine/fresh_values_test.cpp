// No value is shown as good when it is not fresh, driven tick by tick on a scripted device with a
// clock the test moves: the freshness bound, a line that never falls silent, a link that drops,
// nothing sent before a link is up, and the guard that learns how late a line answers.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "base/clock.h"
#include "engine/frame_codec.h"
#include "engine/mbm.h"
#include "fake_device.h"

namespace vx {
namespace {

using test::Hex;
using test::WithCrc;


// A register read answered with `value`, for a read of one register at `addr` of slave 1.
QByteArray Answer(uint16_t value) {
  return WithCrc(Hex("010302") + QByteArray(1, char(value >> 8)) + QByteArray(1, char(value)));
}

class FreshTest : public ::testing::Test {
 protected:
  FreshTest() : previousClock_(SetClockForTesting([this] { return now_; })) {}
  ~FreshTest() override { SetClockForTesting(previousClock_); }

  void SetUp() override {
    m_.SetSerialPort("pts/99");
    m_.SetRxTimeOut(500);
    m_.SetScanDelay(10);
    m_.SetPoll(true);
  }
  void Advance(double ms) { now_ += ms / kMsPerDay; }
  // One receive tick, a tick's time later.
  void Tick(const QByteArray& bytes = {}) {
    Advance(m_.RxInterval());
    if (!bytes.isEmpty()) line_.reads.push_back(bytes);
    m_.RxTick();
  }
  bool Sent() {
    const size_t before = line_.written.size();
    m_.ScanTick();
    return line_.written.size() > before;
  }
  uint32_t Status(uint32_t addr, uint16_t* value = nullptr) {
    uint16_t v = 0;
    uint32_t s = 99;
    TDateTime t = 0;
    EXPECT_FALSE(m_.GetItem(1, 3, addr, v, s, t));
    if (value) *value = v;
    return s;
  }

  TDateTime now_ = 46000.5;
  std::function<TDateTime()> previousClock_;
  test::FakeLine line_;
  TMBm m_{std::make_unique<test::FakeDevice>(&line_)};
};

TEST_F(FreshTest, BoundCoversAWholeRoundOfSlowRequests) {
  m_.AddItems(1, 3, 0, 2, true, false, "", true);
  m_.AddItems(1, 3, 10, 1, true, false, "", true);
  m_.AddItems(2, 4, 0, 1, true, false, "", true);
  ASSERT_EQ(m_.RequestsPerCycle(), 3);
  const uint32_t perRequest =
      m_.RxTimeOut() + m_.GuardCeilingMs() + m_.ScanDelay() + 2 * m_.RxInterval();
  EXPECT_EQ(m_.FreshnessBoundMs(), 3 * perRequest);
  // A queued write takes its turn in the round too.
  const uint16_t v = 1;
  ASSERT_FALSE(m_.WriteRegister(1, 5, 1, &v));
  EXPECT_EQ(m_.RequestsPerCycle(), 4);
}

TEST_F(FreshTest, AValueOlderThanTheBoundReadsAsTimedOut) {
  m_.AddItems(1, 3, 0, 1, true, false, "", true);
  ASSERT_TRUE(Sent());
  Tick(Answer(42));
  Tick();
  uint16_t v = 0;
  ASSERT_EQ(Status(0, &v), stOk);
  EXPECT_EQ(v, 42);
  Advance(m_.FreshnessBoundMs() - 1);
  EXPECT_EQ(Status(0), stOk) << "still within the bound";
  Advance(2);
  EXPECT_EQ(Status(0), stTimeOut);
}

// After a few answers the line chatters without pause: requests still go out once the guard's
// ceiling has passed, every byte is counted, and the rows end as timeouts, never as the last values.
TEST_F(FreshTest, AChatteringLineDegradesIntoTimeoutsNotSilence) {
  m_.AddItems(1, 3, 0, 1, true, false, "", true);
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(Sent());
    Tick(Answer(uint16_t(i)));
    Tick();
  }
  ASSERT_EQ(Status(0), stOk);
  std::mt19937 noise(7);
  uint32_t sentBytes = 0;
  int requests = 0;
  const uint32_t before = m_.CntRecvBytes();
  // A minute of noise, a burst on every tick.
  for (double t = 0; t < 60000; t += m_.RxInterval()) {
    QByteArray burst(1 + int(noise() % 40), '\0');
    for (char& c : burst) c = char(noise());
    sentBytes += uint32_t(burst.size());
    Tick(burst);
    if (t > 0 && int(t) % 500 < int(m_.RxInterval())) m_.RxTimeOutTick();
    if (Sent()) ++requests;
  }
  EXPECT_GE(requests, 20);  // about one per timeout and guard ceiling
  EXPECT_EQ(m_.CntRecvBytes() - before, sentBytes);
  EXPECT_EQ(Status(0), stTimeOut);
}

// Property: whatever the line does, a row never reads as good with a value older than the bound.
TEST_F(FreshTest, NoRowIsEverGoodWithAValueOlderThanTheBound) {
  m_.AddItems(1, 3, 0, 1, true, false, "", true);
  m_.AddItems(1, 3, 5, 1, true, false, "", true);
  std::mt19937 rnd(11);
  std::map<uint32_t, TDateTime> answeredAt;
  for (int step = 0; step < 20000; ++step) {
    const uint32_t what = rnd() % 10;
    if (Sent()) continue;
    if (what < 2 && m_.Busy()) {
      // The right answer, for whichever register is outstanding.
      const uint32_t addr = uint32_t(m_.LastRequest()[2] << 8 | m_.LastRequest()[3]);
      Tick(Answer(uint16_t(addr)));
      Tick();
      if (!m_.Busy()) answeredAt[addr] = now_;
    } else if (what < 4) {
      Tick(QByteArray(int(1 + rnd() % 30), char(rnd())));
    } else if (what < 5) {
      Advance(rnd() % 3000);
      m_.RxTimeOutTick();
    } else {
      Tick();
    }
    for (uint32_t addr : {0u, 5u}) {
      uint16_t v = 0;
      if (Status(addr, &v) != stOk) continue;
      ASSERT_TRUE(answeredAt.count(addr));
      ASSERT_LE((now_ - answeredAt[addr]) * kMsPerDay, m_.FreshnessBoundMs() + 0.5)
          << "step " << step;
      ASSERT_EQ(v, addr);
    }
  }
}

// A network connection that drops: its rows show "no answer" at once, the writes waiting go with
// it, nothing is sent or queued before it is up again, and what arrived before is nobody's answer.
TEST_F(FreshTest, ALinkThatDropsMarksItsRowsAtOnceAndSendsNothingUntilUp) {
  m_.AddItems(1, 3, 0, 1, true, false, "", true);
  ASSERT_TRUE(Sent());
  Tick(Answer(7));
  Tick();
  ASSERT_EQ(Status(0), stOk);
  const uint16_t v = 9;
  ASSERT_FALSE(m_.WriteRegister(1, 3, 1, &v));
  ASSERT_TRUE(line_.link);
  line_.ready = false;
  line_.link(false);
  EXPECT_EQ(Status(0), stTimeOut);
  EXPECT_EQ(m_.RequestsPerCycle(), 1) << "the queued write was dropped";
  EXPECT_TRUE(m_.WriteRegister(1, 3, 1, &v)) << "a write is refused while the link is down";
  EXPECT_FALSE(Sent());
  line_.ready = true;
  const int discards = line_.discards;
  line_.link(true);
  EXPECT_GT(line_.discards, discards);
  ASSERT_TRUE(Sent());
  EXPECT_EQ(line_.written.back(), WithCrc(Hex("010300000001")));
}

// An answer that comes after its request timed out teaches the guard how late this line answers:
// the next request waits that long after the last one, so the next late answer arrives while
// nothing is outstanding and is dropped.
TEST_F(FreshTest, ALateAnswerHoldsTheNextRequestUntilItCouldHaveCome) {
  m_.AddItems(1, 3, 0, 1, true, false, "", true);
  ASSERT_TRUE(Sent());
  Advance(500);
  m_.RxTimeOutTick();
  Advance(700);  // 1200 ms after the request
  Tick(Answer(0));
  Tick();
  EXPECT_GE(m_.LateGuardMs(), 1200u);
  for (int i = 0; i < m_.GuardTicks(); ++i) Tick();  // a silent line: the guard ends
  ASSERT_TRUE(Sent());
  const TDateTime lastSend = now_;
  Advance(500);
  m_.RxTimeOutTick();
  // Silent ticks alone no longer let the next request out before the learned lateness.
  int ticks = 0;
  while (!Sent()) {
    Tick();
    ASSERT_LT(++ticks, 1000);
  }
  EXPECT_GE((now_ - lastSend) * kMsPerDay, 1200.0);
}

}  // namespace
}  // namespace vx
