// The engine over loopback TCP connections against the simulator's server, in Modbus TCP and in
// RTU over TCP: the four tables, every write, a server that hangs up or is not there at all, and a
// late reply that must not be stored for the request after it.
#include <algorithm>
#include <gtest/gtest.h>

#include <QTcpServer>

#include "engine/frame_codec.h"
#include "engine/mbm.h"
#include "sim/tcp_slave.h"
#include "wait.h"

namespace vx {
namespace {

using test::WaitFor;

struct Item {
  uint16_t value = 0;
  uint32_t status = 99;
};

QString Address(uint16_t port) { return QStringLiteral("127.0.0.1:%1").arg(port); }

class TcpEngineTest : public ::testing::TestWithParam<TMbType> {
 protected:
  void SetUp() override {
    sim_ = std::make_unique<sim::TcpSlave>(GetParam());
    ASSERT_FALSE(sim_->Listen()) << sim_->ErrorString().toStdString();
    m_.SetProtocolType(GetParam());
    m_.SetSerialPort(Address(sim_->Port()));
    m_.SetRxTimeOut(400);
    m_.SetScanDelay(10);
    m_.SetLogLines(&log_);
  }
  void Start() {
    m_.SetPoll(true);
    ASSERT_TRUE(m_.GetPoll());
  }
  Item Get(uint8_t id, uint8_t fc, uint32_t addr) {
    Item it;
    TDateTime t = 0;
    m_.GetItem(id, fc, addr, it.value, it.status, t);
    return it;
  }
  bool Shows(uint8_t fc, uint32_t addr, uint16_t value) {
    const Item it = Get(1, fc, addr);
    return it.status == stOk && it.value == value;
  }
  std::unique_ptr<sim::TcpSlave> sim_;
  TMBm m_;
  LineList log_;
};

TEST_P(TcpEngineTest, ReadsAllFourTables) {
  sim::SlaveData& d = sim_->Data(1);
  d.SetCoil(3, true);
  d.SetDiscreteInput(4, true);
  for (int a = 0; a < 125; ++a) d.SetHolding(uint16_t(a), uint16_t(a * 7));
  d.SetInput(9, 0xBEEF);
  m_.AddItems(1, 1, 0, 8, true, false, "", true);
  m_.AddItems(1, 2, 4, 1, true, false, "", true);
  m_.AddItems(1, 3, 0, 125, true, false, "", true);
  m_.AddItems(1, 4, 9, 1, true, false, "", true);
  Start();
  EXPECT_TRUE(m_.IsOpen());
  ASSERT_TRUE(WaitFor([&] {
    return Shows(1, 3, 1) && Shows(2, 4, 1) && Shows(3, 124, 868) && Shows(4, 9, 0xBEEF);
  }));
  EXPECT_TRUE(Shows(1, 2, 0));
  EXPECT_EQ(m_.CntRecvFrames(), m_.CntSendFrames() - (m_.Busy() ? 1 : 0));
  // The traffic log shows the frames as hex under the HOST:PORT name.
  const QString sent = QStringLiteral("[%1][T] ").arg(Address(sim_->Port()));
  EXPECT_TRUE(std::any_of(log_.Lines().begin(), log_.Lines().end(),
                          [&](const QString& line) { return line.contains(sent); }));
}

TEST_P(TcpEngineTest, WritesWithEveryFunction) {
  m_.AddItems(1, 3, 0, 1, true, false, "", true);
  Start();
  ASSERT_TRUE(WaitFor([&] { return sim_->RequestCount() >= 2; }));
  const uint16_t regs[3] = {0x1234, 0x5678, 0x9ABC};
  const uint8_t coils[3] = {1, 0, 1};
  ASSERT_FALSE(m_.WriteCoil(1, 20, 1, coils));
  ASSERT_FALSE(m_.WriteRegister(1, 30, 1, regs));
  ASSERT_FALSE(m_.WriteCoils(1, 10, 3, coils, true));
  ASSERT_FALSE(m_.WriteRegisters(1, 100, 2, regs, true));
  ASSERT_FALSE(m_.WriteFileRecord(1, (4u << 16) | 7, 3, regs, true));
  sim::SlaveData& d = sim_->Data(1);
  ASSERT_TRUE(WaitFor([&] { return d.FileRecord(4, 9) == 0x9ABC; }));
  EXPECT_TRUE(d.Coil(20));
  EXPECT_EQ(d.Holding(30), 0x1234);
  EXPECT_TRUE(d.Coil(10));
  EXPECT_FALSE(d.Coil(11));
  EXPECT_TRUE(d.Coil(12));
  EXPECT_EQ(d.Holding(101), 0x5678);
  EXPECT_EQ(d.FileRecord(4, 7), 0x1234);
  // Every write was acknowledged: polling goes on without a timeout in between.
  d.SetHolding(0, 77);
  ASSERT_TRUE(WaitFor([&] { return Shows(3, 0, 77); }));
}

// TCP keeps no message boundaries: a reply arriving in pieces is one reply.
TEST_P(TcpEngineTest, ReplyInPiecesIsJoined) {
  sim_->Data(1).SetHolding(5, 0x4242);
  sim_->Faults().split_at = 3;
  sim_->Faults().split_pause_ms = 60;
  m_.AddItems(1, 3, 5, 2, true, false, "", true);
  Start();
  ASSERT_TRUE(WaitFor([&] { return Shows(3, 5, 0x4242) && Shows(3, 6, 0); }));
}

TEST_P(TcpEngineTest, ServerHangingUpIsReconnected) {
  sim_->Data(1).SetHolding(5, 11);
  m_.AddItems(1, 3, 5, 1, true, false, "", true);
  Start();
  ASSERT_TRUE(WaitFor([&] { return Shows(3, 5, 11); }));
  ASSERT_NE(m_.Tcp(), nullptr);
  EXPECT_EQ(m_.Tcp()->Connects(), 1);
  sim_->CloseConnections();
  sim_->Data(1).SetHolding(5, 22);
  ASSERT_TRUE(WaitFor([&] { return Shows(3, 5, 22); }));
  EXPECT_EQ(m_.Tcp()->Connects(), 2);
  EXPECT_TRUE(m_.GetPoll());
}

TEST_P(TcpEngineTest, ServerNotThereTimesOutUntilItComes) {
  const uint16_t port = sim_->Port();
  sim_->Stop();
  m_.AddItems(1, 3, 5, 1, true, false, "", true);
  m_.SetRxTimeOut(100);
  Start();  // the port opens at once; the connection is attempted in the background
  EXPECT_TRUE(m_.IsOpen());
  ASSERT_TRUE(WaitFor([&] { return Get(1, 3, 5).status == stTimeOut; }));
  // Refused attempts make the pause grow, up to its limit.
  ASSERT_TRUE(WaitFor([&] { return m_.Tcp()->NextPause() >= 4 * TcpDevice::kFirstPause; }));
  EXPECT_LE(m_.Tcp()->NextPause(), TcpDevice::kMaxPause);
  EXPECT_EQ(m_.Tcp()->Connects(), 0);
  // The server appears: the next attempt connects and the row recovers.
  sim_ = std::make_unique<sim::TcpSlave>(GetParam());
  ASSERT_FALSE(sim_->Listen(port)) << sim_->ErrorString().toStdString();
  sim_->Data(1).SetHolding(5, 33);
  ASSERT_TRUE(WaitFor([&] { return Shows(3, 5, 33); }, 10000));
}

// The first request is answered after the engine gave up on it, while the second is outstanding,
// with a value the second must never show.
TEST_P(TcpEngineTest, LateReplyIsNeverStored) {
  sim_->Data(1).SetHolding(5, 1);
  m_.AddItems(1, 3, 5, 1, true, false, "", true);
  m_.SetRxTimeOut(300);
  int seen = 0;
  QObject::connect(sim_.get(), &sim::TcpSlave::requestReceived, sim_.get(), [&] {
    ++seen;
    sim_->Data(1).SetHolding(5, seen == 1 ? 111 : 222);
    sim_->Faults().delay_ms = seen == 1 ? 450 : seen == 2 ? 600 : 0;
  });
  bool lateStored = false;
  QObject::connect(&m_, &TMBm::blockProcessed, &m_, [&] {
    if (Get(1, 3, 5).value == 111) lateStored = true;
  });
  Start();
  ASSERT_TRUE(WaitFor([&] { return Shows(3, 5, 222); }, 10000));
  EXPECT_FALSE(lateStored);
  EXPECT_GE(seen, 3);
}

INSTANTIATE_TEST_SUITE_P(Net, TcpEngineTest, ::testing::Values(mtTCP, mtRTUoverTCP),
                         [](const ::testing::TestParamInfo<TMbType>& info) {
                           return std::string(info.param == mtTCP ? "TCP" : "RTUoverTCP");
                         });

}  // namespace
}  // namespace vx
