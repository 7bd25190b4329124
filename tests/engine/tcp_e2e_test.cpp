// The engine over loopback TCP connections against the simulator's server, in Modbus TCP and in
// RTU over TCP, in what a network port alone does: a reply in pieces, a server that hangs up or is
// not there at all. What every transport does alike: tests/registry/transport_e2e_test.cpp.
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

INSTANTIATE_TEST_SUITE_P(Net, TcpEngineTest, ::testing::Values(mtTCP, mtRTUoverTCP),
                         [](const ::testing::TestParamInfo<TMbType>& info) {
                           return std::string(info.param == mtTCP ? "TCP" : "RTUoverTCP");
                         });

}  // namespace
}  // namespace vx
