// Ports made by AddPort, as the dialogs and files make them, on real lines: a slave that answers
// later than its timeout, and a gateway whose connection comes up seconds late. Every register
// holds a value that names its address, so a reply stored for the wrong request shows at once.
#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>

#include "registry/port_registry.h"
#include "scripted_peer.h"
#include "base/clock.h"
#include "sim/pty_slave.h"
#include "wait.h"

namespace vx {
namespace {

using test::WaitFor;

constexpr uint16_t ValueOf(uint32_t addr) { return uint16_t(1000 + addr); }

struct Reading {
  uint16_t value = 0;
  uint32_t status = 0;
};

Reading Read(TMBm* m, uint32_t addr) {
  Reading r;
  TDateTime t = 0;
  m->GetItem(1, 3, addr, r.value, r.status, t);
  return r;
}

class RegistryLineTest : public ::testing::Test {
 protected:
  void TearDown() override { ClearPorts(); }
  // Rows of one register each: every request has the same shape.
  TMBm* Port(const QString& device, TMbType type, uint16_t rxTimeOut) {
    const int32_t i = AddPort(device, 9600, 8, 0, 1, "p", type, 0, rxTimeOut, 10, 10);
    EXPECT_GE(i, 0);
    TMBm* m = Ports()[size_t(i)];
    for (uint32_t a : rows_) m->AddItems(1, 3, a, 1, true, false, "", true);
    return m;
  }
  // Counts the stores of another register's value into a row, checked after every block the port
  // deals, apart before and after the port learned that its slave answers late.
  void Watch(TMBm* m) {
    QObject::connect(m, &TMBm::blockProcessed, [this, m] {
      for (uint32_t a : rows_) {
        uint16_t v = 0;
        uint32_t s = 0;
        TDateTime t = 0;
        m->GetItem(1, 3, a, v, s, t);
        if (s != stOk || t == lastStore_[a]) continue;
        lastStore_[a] = t;
        if (v != ValueOf(a)) (m->LateGuardMs() > 0 ? wrongAfterLearning_ : wrongBefore_)++;
      }
    });
  }

  std::vector<uint32_t> rows_{0, 10, 20, 30};
  std::map<uint32_t, TDateTime> lastStore_;
  int wrongBefore_ = 0, wrongAfterLearning_ = 0;
};

// A slave that answers 2.4 timeouts after each request: once the engine has seen one such answer,
// no later one is stored for the request outstanding when it arrives, in either end of frame.
class LateSlave : public RegistryLineTest, public ::testing::WithParamInterface<bool> {};

TEST_P(LateSlave, NoAnswerLandsOnAnotherRowAfterTheFirstLateOne) {
  SetPortsFastFrame(GetParam());
  sim::PtySlave sim(mtRTU);
  ASSERT_FALSE(sim.Open()) << sim.ErrorString().toStdString();
  for (uint32_t a : rows_) sim.Data(1).SetHolding(uint16_t(a), ValueOf(a));
  sim.Faults().delay_ms = 240;
  TMBm* m = Port(sim.DeviceName(), mtRTU, 100);
  Watch(m);
  m->SetPoll(true);
  ASSERT_TRUE(WaitFor([&] { return m->LateGuardMs() > 0; }, 20000));
  const int requests = sim.RequestCount();
  ASSERT_TRUE(WaitFor([&] { return sim.RequestCount() >= requests + 12; }, 60000));
  EXPECT_EQ(wrongAfterLearning_, 0) << "wrong before learning: " << wrongBefore_;
  EXPECT_GE(m->LateGuardMs(), 240u);
  m->SetPoll(false);
}

INSTANTIATE_TEST_SUITE_P(EndOfFrame, LateSlave, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "Fast" : "Tick"); });

// A gateway whose TCP connect hangs (its accept queue is full, so the SYN goes unanswered) and
// then answers normally: nothing the engine wrote meanwhile may reach it later, or its answers
// would be stored for the requests outstanding then.
TEST_F(RegistryLineTest, RtuOverTcpGatewayThatConnectsLateShiftsNothing) {
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(listen(listener, 0), 0);
  socklen_t len = sizeof addr;
  getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
  const uint16_t port = ntohs(addr.sin_port);
  // Two connections nobody accepts fill the queue; a third connect then hangs.
  std::vector<int> fillers;
  for (int i = 0; i < 2; ++i) {
    const int f = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    ::connect(f, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    fillers.push_back(f);
  }

  TMBm* m = Port(QStringLiteral("127.0.0.1:%1").arg(port), mtRTUoverTCP, 200);
  Watch(m);
  m->SetPoll(true);
  // The engine tries for a while: its rows say nothing answers, and it sends nothing.
  ASSERT_TRUE(WaitFor([&] { return Read(m, 0).status == stTimeOut; }, 10000));
  EXPECT_EQ(m->CntSendFrames(), 0u);

  // The gateway starts answering: every request gets the registers it asked for.
  QTcpServer server;
  ASSERT_TRUE(server.setSocketDescriptor(listener));
  int requests = 0;
  QObject::connect(&server, &QTcpServer::newConnection, [&] {
    while (QTcpSocket* s = server.nextPendingConnection()) {
      auto pending = std::make_shared<QByteArray>();
      QObject::connect(s, &QTcpSocket::readyRead, s, [s, pending, &requests] {
        pending->append(s->readAll());
        while (pending->size() >= 8) {
          const QByteArray req = pending->left(8);
          pending->remove(0, 8);
          ++requests;
          const uint16_t a = uint16_t(uint8_t(req[2]) << 8 | uint8_t(req[3]));
          const uint16_t v = ValueOf(a);
          s->write(test::RtuFrame(QByteArray::fromHex("010302") + char(v >> 8) + char(v & 0xFF)));
        }
      });
    }
  });
  for (int f : fillers) ::close(f);  // the queue has room: the next SYN the engine sends is answered
  ASSERT_TRUE(WaitFor([&] { return requests >= 40; }, 30000)) << "requests: " << requests;
  EXPECT_EQ(wrongBefore_ + wrongAfterLearning_, 0);
  for (uint32_t a : rows_) EXPECT_EQ(Read(m, a).value, ValueOf(a)) << a;
  m->SetPoll(false);
}

}  // namespace
}  // namespace vx
