// The fast end of frame over real pseudo terminals against the simulated slave: replies that come
// in pieces, replies followed at once by noise, exception replies and bytes of no known length,
// and a slave read in both modes showing the same values and statuses.
#include <gtest/gtest.h>

#include <QTimer>
#include <map>
#include <tuple>

#include "engine/frame_codec.h"
#include "engine/mbm.h"
#include "sim/pty_slave.h"
#include "wait.h"

namespace vx {
namespace {

using test::WaitFor;

constexpr uint16_t ValueOf(uint32_t addr) { return uint16_t(1000 + addr); }

QByteArray Rtu(const QByteArray& binary) {
  uint8_t out[300];
  const int n = EncodeFrame(mtRTU, reinterpret_cast<const uint8_t*>(binary.constData()),
                            int(binary.size()), out, sizeof out);
  return QByteArray(reinterpret_cast<const char*>(out), n);
}

// The hex of every "[R] " block the engine processed, in order.
class Blocks : public LineSink {
 public:
  void AddLine(const QString& line) override {
    const qsizetype at = line.indexOf(QLatin1String("[R] "));
    if (at >= 0) received.push_back(line.mid(at + 4));
  }
  std::vector<QString> received;
};

class FastFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sim_ = std::make_unique<sim::PtySlave>(mtRTU);
    ASSERT_FALSE(sim_->Open()) << sim_->ErrorString().toStdString();
    for (uint32_t a = 0; a < 20; ++a) sim_->Data(1).SetHolding(a, ValueOf(a));
    m_.SetSerialPort(sim_->DeviceName());
    m_.SetScanDelay(10);
    m_.SetRxTimeOut(3000);  // far longer than any test waits: only the end of frame ends a reply
    m_.SetLogLines(&log_);
    m_.SetFastFrame(true);
  }
  void Poll(uint32_t addr, uint16_t count) {
    m_.AddItems(1, 3, addr, count, true, false, "", true);
    m_.SetPoll(true);
    ASSERT_TRUE(m_.GetPoll());
  }
  std::pair<uint16_t, uint32_t> Get(uint32_t a) {
    uint16_t v = 0;
    uint32_t s = 0;
    TDateTime t = 0;
    m_.GetItem(1, 3, a, v, s, t);
    return {v, s};
  }
  bool AllOk(uint32_t from, int count) {
    for (int k = 0; k < count; ++k)
      if (Get(from + k) != std::pair{ValueOf(from + k), stOk}) return false;
    return true;
  }
  // The simulator stays silent on the next request; the test answers it with `pieces`, written
  // pauseMs apart.
  void AnswerNextWith(std::vector<QByteArray> pieces, int pauseMs) {
    QObject::connect(sim_.get(), &sim::PtySlave::requestReceived, sim_.get(),
                     [this, pieces, pauseMs, done = false]() mutable {
                       if (done) {
                         sim_->Faults().no_reply = false;
                         return;
                       }
                       done = true;
                       sim_->Faults().no_reply = true;
                       for (size_t i = 0; i < pieces.size(); ++i)
                         QTimer::singleShot(int(pauseMs * i), sim_.get(),
                                            [this, p = pieces[i]] { sim_->WriteRaw(p); });
                     });
  }

  std::unique_ptr<sim::PtySlave> sim_;
  TMBm m_;
  Blocks log_;
};

TEST(FastFrameSilence, FollowsTheLineSpeedWithinOneTick) {
  const std::tuple<uint32_t, int> cases[] = {
      {9600, 5},    // 3.5 × 11 bits = 4.01 ms
      {19200, 3},   // 2.005 ms
      {38400, 2},   // 1.75 ms above 19200 baud
      {115200, 2},  //
      {1234, 5},    // a rate without a terminal constant runs at 9600
      {300, 29},    // 128 ms of silence would outlast a receive tick
  };
  for (auto [rate, ms] : cases) {
    TMBm m;
    m.SetSerialSpeed(rate);
    EXPECT_EQ(m.FastSilenceMs(), ms) << rate;
  }
}

// Pieces further apart than the line's frame silence (5 ms at 9600 baud) still make one reply: its
// length says more is coming, as a USB adapter's bursts would.
TEST_F(FastFrameTest, ReplySplitInPiecesIsOneFrame) {
  const QByteArray reply = Rtu(QByteArray::fromHex("010308") + QByteArray::fromHex("03E803E903EA03EB"));
  AnswerNextWith({reply.left(1), reply.mid(1, 2), reply.mid(3, 5), reply.mid(8)}, 12);
  Poll(0, 4);
  ASSERT_TRUE(WaitFor([&] { return AllOk(0, 4); }));
  ASSERT_FALSE(log_.received.empty());
  EXPECT_EQ(log_.received.front(), QString::fromLatin1(reply.toHex().toUpper()));
  EXPECT_EQ(m_.CntRecvFrames(), uint32_t(log_.received.size()));  // no block failed its check
}

// The reply is stored the moment it is complete; the noise behind it is a block of its own.
TEST_F(FastFrameTest, ReplyFollowedAtOnceByGarbage) {
  // No length can be told from it (an exception form would be, and cut after five bytes).
  const QByteArray noise = QByteArray::fromHex("554100FF1234");
  m_.SetRxTimeOut(300);  // the guard after the noise lasts a timeout's worth of silence
  QObject::connect(sim_.get(), &sim::PtySlave::replySent, sim_.get(), [this, noise] {
    if (sim_->ReplyCount() == 1) sim_->WriteRaw(noise);
  });
  Poll(0, 4);
  ASSERT_TRUE(WaitFor([&] { return log_.received.size() >= 2; }));
  EXPECT_TRUE(AllOk(0, 4));
  EXPECT_EQ(log_.received[0], QString::fromLatin1(sim_->LastReply().toHex().toUpper()));
  EXPECT_EQ(log_.received[1], QString::fromLatin1(noise.toHex().toUpper()));
  EXPECT_TRUE(m_.Guarding() || sim_->RequestCount() > 1);
  // The guard lets the line settle, then polling goes on.
  EXPECT_TRUE(WaitFor([&] { return sim_->RequestCount() >= 3; }));
}

TEST_F(FastFrameTest, ExceptionReplyEndsAtItsFifthByte) {
  sim_->Faults().exceptions = {{0, 0, 0xFFFF, 2}};
  Poll(0, 3);
  ASSERT_TRUE(WaitFor([&] { return Get(0).second == stOk + 2; }));
  EXPECT_EQ(Get(2), std::pair(uint16_t(0), stOk + 2));
  EXPECT_EQ(log_.received.front().size(), 10);  // five bytes, one block
  EXPECT_EQ(m_.CntRecvFrames(), uint32_t(log_.received.size()));
}

// Bytes whose function code gives no length end at the line's silence, long before the timeout,
// as one block; they answer nothing.
TEST_F(FastFrameTest, UnknownLengthEndsAtSilence) {
  const QByteArray odd = QByteArray::fromHex("014100112233445566");
  m_.SetSerialSpeed(1200);  // a silence of 32 ms, cut to one receive tick: the pieces stay one
  AnswerNextWith({odd.left(4), odd.mid(4)}, 3);
  bool busyAtEnd = false;
  QObject::connect(&m_, &TMBm::blockProcessed, [&](const QByteArray& raw, bool) {
    if (raw == odd) busyAtEnd = m_.Busy();
  });
  Poll(0, 2);
  ASSERT_TRUE(WaitFor([&] { return !log_.received.empty(); }));
  EXPECT_EQ(log_.received.front(), QString::fromLatin1(odd.toHex().toUpper()));
  EXPECT_TRUE(busyAtEnd);  // the request still waits for its own reply or its timeout
  EXPECT_EQ(Get(0).second, stInit);
}

// The notifier's read sees the hang-up at once; the port waits for its device as in the tick mode.
TEST_F(FastFrameTest, VanishedDeviceIsNoticed) {
  Poll(0, 2);
  ASSERT_TRUE(WaitFor([&] { return AllOk(0, 2); }));
  sim_->CloseMaster();
  ASSERT_TRUE(WaitFor([&] { return m_.Reconnecting(); }));
  EXPECT_FALSE(m_.IsOpen());
  EXPECT_EQ(Get(0).second, stTimeOut);
}

// The same slave read in both modes: the same values and the same statuses, row for row.
class FastFrameSameResults : public ::testing::TestWithParam<TMbType> {};

TEST_P(FastFrameSameResults, AsTheTickMode) {
  using Row = std::tuple<uint8_t, uint32_t, uint16_t, uint32_t>;  // fc, addr, value, status
  auto run = [](bool fast) {
    sim::PtySlave sim(GetParam());
    EXPECT_FALSE(sim.Open());
    for (uint32_t a = 0; a < 30; ++a) {
      sim.Data(1).SetHolding(a, uint16_t(a * 7));
      sim.Data(1).SetInput(a, uint16_t(a * 11));
      sim.Data(1).SetCoil(a, a % 3 == 0);
    }
    sim.Faults().exceptions = {{4, 20, 29, 3}};  // a read touching input registers 20-29 refused
    sim.Data(1).SetSize(sim::Table::HoldingRegisters, 50);
    TMBm m;
    m.SetSerialPort(sim.DeviceName());
    m.SetProtocolType(GetParam());
    m.SetScanDelay(10);
    m.SetRxTimeOut(1000);
    m.SetFastFrame(fast);
    m.AddItems(1, 3, 0, 30, true, false, "", true);
    m.AddItems(1, 4, 15, 10, true, false, "", true);
    m.AddItems(1, 1, 0, 19, true, false, "", true);
    m.AddItems(1, 3, 100, 2, true, false, "", true);  // beyond the slave's memory
    m.SetPoll(true);
    std::vector<Row> rows;
    auto snapshot = [&] {
      rows.clear();
      for (const TPollGroup& g : m.PollTable())
        for (const TPollItem& it : g.Items) rows.emplace_back(g.FC, it.Addr, it.Value, it.Status);
    };
    EXPECT_TRUE(WaitFor([&] {
      snapshot();
      for (const Row& r : rows)
        if (std::get<3>(r) == stInit) return false;
      return true;
    }, 15000));
    m.SetPoll(false);
    return rows;
  };
  const std::vector<Row> tick = run(false);
  const std::vector<Row> fast = run(true);
  EXPECT_EQ(fast, tick);
  // Sanity: the table really holds values, exceptions and refusals.
  std::map<uint32_t, int> statuses;
  for (const Row& r : tick) ++statuses[std::get<3>(r)];
  EXPECT_EQ(statuses, (std::map<uint32_t, int>{{stOk, 30 + 19}, {stOk + 2, 2}, {stOk + 3, 10}}));
}

INSTANTIATE_TEST_SUITE_P(Framing, FastFrameSameResults, ::testing::Values(mtRTU, mtASCII),
                         [](const auto& info) { return info.param == mtRTU ? "RTU" : "ASCII"; });

}  // namespace
}  // namespace vx
