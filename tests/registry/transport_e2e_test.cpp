// Ports made by AddPort against the simulated slave over each of the four transports: RTU and ASCII
// on a pseudo terminal, Modbus TCP and RTU over TCP on a loopback server. What the request cycle
// does the same on every line: reads of the four tables, queued writes with every function,
// exception replies, late and foreign replies that are never stored, counters and log lines. What
// one kind of line alone does lives beside it (tests/engine/pty_e2e_test.cpp, tcp_e2e_test.cpp).
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "registry/port_registry.h"
#include "sim_slave.h"
#include "wait.h"

namespace vx {
namespace {

using test::WaitFor;

// One transport of the table and what a read of three input registers at 0 from slave 1 looks like
// on its line.
struct Transport {
  const char* name;
  TMbType type;
  uint32_t readBytes;   // the request, as sent
  uint32_t replyBytes;  // its reply, as received
  const char* readHex;  // the request as the traffic log shows it (a regular expression)
};

void PrintTo(const Transport& t, std::ostream* os) { *os << t.name; }

const Transport kTransports[] = {
    {"RTU", mtRTU, 8, 11, "010400000003B00B"},
    {"ASCII", mtASCII, 17, 23, ":010400000003F8"},
    // The transaction ID of the first request is the engine's own to choose.
    {"TCP", mtTCP, 12, 15, "[0-9A-F]{4}00000006010400000003"},
    {"RTUoverTCP", mtRTUoverTCP, 8, 11, "010400000003B00B"},
};

struct Item {
  uint16_t value = 0;
  uint32_t status = 99;
};

class TransportTest : public ::testing::TestWithParam<Transport> {
 protected:
  void SetUp() override {
    ASSERT_FALSE(sim_.Start()) << sim_.ErrorString().toStdString();
    ProgramLog().Clear();  // the guard around each test puts the lines back
    // The port is made as a window or a file makes it; it stays closed until a test polls it.
    ASSERT_EQ(AddPort(sim_.Device(), 9600, 8, 0, 1, "", GetParam().type, 0, 400, 10, 10), 0);
    m_ = Ports()[0];
  }
  void TearDown() override { ClearPorts(); }

  // Starts polling and waits until the line takes requests (a network port connects first).
  void Start() {
    m_->SetPoll(true);
    ASSERT_TRUE(m_->GetPoll());
    ASSERT_TRUE(WaitFor([&] { return m_->LinkReady(); }));
  }
  Item Get(uint8_t id, uint8_t fc, uint32_t addr) {
    Item it;
    TDateTime t = 0;
    m_->GetItem(id, fc, addr, it.value, it.status, t);
    return it;
  }
  bool Shows(uint8_t fc, uint32_t addr, uint16_t value) {
    const Item it = Get(1, fc, addr);
    return it.status == stOk && it.value == value;
  }

  test::SimSlave sim_{GetParam().type};
  TMBm* m_ = nullptr;
};

TEST_P(TransportTest, ReadsAllFourTables) {
  sim::SlaveData& d = sim_.Data(1);
  d.SetCoil(3, true);
  d.SetDiscreteInput(4, true);
  for (int a = 0; a < 125; ++a) d.SetHolding(uint16_t(a), uint16_t(a * 7));
  d.SetInput(9, 0xBEEF);
  m_->AddItems(1, 1, 0, 8, true, false, "", true);
  m_->AddItems(1, 2, 4, 1, true, false, "", true);
  m_->AddItems(1, 3, 0, 125, true, false, "", true);
  m_->AddItems(1, 4, 9, 1, true, false, "", true);
  Start();
  EXPECT_TRUE(m_->IsOpen());
  ASSERT_TRUE(WaitFor([&] {
    return Shows(1, 3, 1) && Shows(2, 4, 1) && Shows(3, 124, 868) && Shows(4, 9, 0xBEEF);
  }));
  EXPECT_TRUE(Shows(1, 2, 0));
  EXPECT_TRUE(Shows(3, 42, 294));
  EXPECT_EQ(m_->CntRecvFrames(), m_->CntSendFrames() - (m_->Busy() ? 1 : 0));
}

// Writes queued while a poll is outstanding go out in the order they were queued, each with its
// own function, before the next poll; every one is acknowledged, so polling goes on without a
// timeout in between.
TEST_P(TransportTest, QueuedWritesGoOutWithEveryFunctionBeforeTheNextPoll) {
  m_->AddItems(1, 3, 0, 1, true, false, "", true);
  Start();
  ASSERT_TRUE(WaitFor([&] { return sim_.RequestCount() >= 2; }));
  const uint16_t regs[3] = {0x1234, 0x5678, 0x9ABC};
  const uint8_t coils[3] = {1, 0, 1};
  ASSERT_FALSE(m_->WriteRegisters(1, 100, 2, regs, true));
  ASSERT_FALSE(m_->WriteCoils(1, 10, 3, coils, true));
  ASSERT_FALSE(m_->WriteCoil(1, 20, 1, coils));
  ASSERT_FALSE(m_->WriteRegister(1, 30, 1, regs));
  ASSERT_FALSE(m_->WriteFileRecord(1, (4u << 16) | 7, 3, regs, true));
  const int before = sim_.RequestCount();
  ASSERT_TRUE(WaitFor([&] { return sim_.RequestCount() >= before + 6; }));
  std::vector<int> fcs;
  for (size_t i = size_t(before); i < sim_.Requests().size(); ++i)
    fcs.push_back(uint8_t(sim_.Requests()[i][1]));
  // The poll outstanding when the writes were queued may come first; then the writes, in order.
  if (fcs.front() == 3) fcs.erase(fcs.begin());
  fcs.resize(5);
  EXPECT_EQ(fcs, (std::vector<int>{16, 15, 5, 6, 21}));
  sim::SlaveData& d = sim_.Data(1);
  ASSERT_TRUE(WaitFor([&] { return d.FileRecord(4, 9) == 0x9ABC; }));
  EXPECT_EQ(d.Holding(100), 0x1234);
  EXPECT_EQ(d.Holding(101), 0x5678);
  EXPECT_TRUE(d.Coil(10));
  EXPECT_FALSE(d.Coil(11));
  EXPECT_TRUE(d.Coil(12));
  EXPECT_TRUE(d.Coil(20));
  EXPECT_EQ(d.Holding(30), 0x1234);
  EXPECT_EQ(d.FileRecord(4, 7), 0x1234);
  EXPECT_EQ(d.FileRecord(4, 8), 0x5678);
  d.SetHolding(0, 77);
  ASSERT_TRUE(WaitFor([&] { return Shows(3, 0, 77); }));
}

TEST_P(TransportTest, ExceptionReplies) {
  sim_.Faults().exceptions.push_back({3, 100, 104, 2});
  m_->AddItems(1, 3, 100, 5, true, false, "", true);
  m_->AddItems(1, 3, 110, 1, true, false, "", true);
  Start();
  ASSERT_TRUE(WaitFor([&] { return Get(1, 3, 104).status == 4 && Get(1, 3, 110).status == stOk; }));
  EXPECT_EQ(Get(1, 3, 100).status, 4u);
  EXPECT_EQ(Get(1, 3, 100).value, 0);
}

// A reply after the timeout answers nothing outstanding: the row keeps showing the timeout.
TEST_P(TransportTest, LateReplyAfterTimeoutIsNotStored) {
  m_->SetRxTimeOut(100);
  m_->SetScanDelay(100000);  // one request, sent by hand
  sim_.Data(1).SetHolding(0, 77);
  sim_.Faults().delay_ms = 300;
  m_->AddItems(1, 3, 0, 1, true, false, "", true);
  Start();
  m_->ScanTick();
  ASSERT_TRUE(WaitFor([&] { return Get(1, 3, 0).status == stTimeOut; }));
  ASSERT_TRUE(WaitFor([&] { return m_->CntRecvFrames() == 1; }));  // the late reply, dealt with
  EXPECT_EQ(Get(1, 3, 0).status, stTimeOut);
  EXPECT_EQ(Get(1, 3, 0).value, 0);
}

// The first request is answered after the engine gave up on it, while the second is outstanding,
// with a value the second must never show.
TEST_P(TransportTest, LateReplyIsNeverStoredForTheNextRequest) {
  sim_.Data(1).SetHolding(5, 1);
  m_->AddItems(1, 3, 5, 1, true, false, "", true);
  m_->SetRxTimeOut(300);
  int seen = 0;
  sim_.OnRequest([&] {
    ++seen;
    sim_.Data(1).SetHolding(5, seen == 1 ? 111 : 222);
    sim_.Faults().delay_ms = seen == 1 ? 450 : seen == 2 ? 600 : 0;
  });
  bool lateStored = false;
  QObject::connect(m_, &TMBm::blockProcessed, m_, [&] {
    if (Get(1, 3, 5).value == 111) lateStored = true;
  });
  Start();
  ASSERT_TRUE(WaitFor([&] { return Shows(3, 5, 222); }, 10000));
  EXPECT_FALSE(lateStored);
  EXPECT_GE(seen, 3);
}

TEST_P(TransportTest, ForeignSlaveReplyIsNotStored) {
  m_->SetScanDelay(100000);  // one request, sent by hand
  sim_.SetIds({1, 3});
  sim_.Data(3).SetHolding(0, 99);
  m_->AddItems(1, 3, 0, 1, true, false, "", true);
  m_->AddItems(3, 3, 0, 1, true, false, "", true);
  sim_.ReplyFromIdOnce(3);
  Start();
  m_->ScanTick();
  ASSERT_TRUE(WaitFor([&] { return sim_.ReplyCount() == 1 && m_->CntRecvBytes() > 0 && !m_->Busy(); }));
  EXPECT_EQ(Get(1, 3, 0).status, stTimeOut);  // its request waited for its own reply, in vain
  EXPECT_EQ(Get(3, 3, 0).status, stInit);
  EXPECT_EQ(m_->CntRecvFrames(), 1u);  // a good frame on the line, all the same
}

TEST_P(TransportTest, CountersAndLogLines) {
  m_->AddItems(1, 4, 0, 3, true, false, "", true);
  Start();
  ASSERT_TRUE(WaitFor([&] { return m_->CntRecvFrames() >= 5; }));
  m_->SetPoll(false);
  ASSERT_TRUE(WaitFor([&] { return !m_->Busy(); }));
  const QStringList& lines = ProgramLog().Lines();
  EXPECT_EQ(uint32_t(lines.filter("[T] ").size()), m_->CntSendFrames());
  EXPECT_EQ(uint32_t(lines.filter("[R] ").size()), m_->CntRecvFrames());
  EXPECT_EQ(m_->CntSendBytes(), m_->CntSendFrames() * GetParam().readBytes);
  EXPECT_EQ(m_->CntRecvBytes(), m_->CntRecvFrames() * GetParam().replyBytes);
  // The frames as hex under the port's device name, as the user typed it (a network port has
  // logged its connection before).
  const QString pattern = QStringLiteral(R"(^\[\d\d:\d\d:\d\d\.\d\d\d\]\[%1\]\[T\] %2$)")
                              .arg(QRegularExpression::escape(sim_.Device()), GetParam().readHex);
  const QStringList sent = lines.filter("[T] ");
  ASSERT_FALSE(sent.isEmpty());
  EXPECT_TRUE(QRegularExpression(pattern).match(sent.first()).hasMatch()) << sent.first().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Line, TransportTest, ::testing::ValuesIn(kTransports),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vx
