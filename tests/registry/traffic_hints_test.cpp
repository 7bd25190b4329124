// What a port's traffic tells, on ports made by AddPort over real pseudo terminals: every
// diagnosis hint raised by a scripted slave that shows its fault (once per port, as a line of its
// own, changing no setting), and the per-slave counters against the simulator.
#include <gtest/gtest.h>

#include <QTimer>
#include <memory>

#include "engine/traffic_text.h"
#include "registry/port_registry.h"
#include "scripted_peer.h"
#include "sim/pty_slave.h"
#include "wait.h"

namespace vx {
namespace {

using test::WaitFor;

// The answer to an RTU read of holding registers (the request with its CRC), from slave `id`,
// every register 0x1234.
QByteArray Answer(const QByteArray& request, uint8_t id) {
  const int quantity = uint8_t(request[4]) << 8 | uint8_t(request[5]);
  QByteArray bin;
  bin.append(char(id)).append(char(3)).append(char(2 * quantity));
  for (int k = 0; k < quantity; ++k) bin.append(char(0x12)).append(char(0x34));
  return test::RtuFrame(bin);
}

int LinesWith(const QString& text) {
  int n = 0;
  for (const QString& line : ProgramLog().Lines()) n += line.contains(text);
  return n;
}

struct HintCase {
  const char* name;
  TrafficHint kind;
  const char* opening;  // how the hint's text begins
  const char* setting;  // the setting it names
  std::vector<uint8_t> ids;
  bool fast = false;  // fast end of frame
  // The slave's script; `peer` holds the peer itself, for answers written later (null once the
  // test is over).
  using Peer = std::shared_ptr<test::ScriptedPtyPeer*>;
  std::function<QByteArray(const QByteArray&, const Peer& peer)> script;
};

void PrintTo(const HintCase& c, std::ostream* os) { *os << c.name; }

std::vector<HintCase> HintCases() {
  return {
      {"Echo", TrafficHint::kEcho, "检测到回显", "“回显抑制”", {1}, false,
       [](const QByteArray& req, const HintCase::Peer&) { return req + Answer(req, 1); }},
      // The echoed read request is sized as a reply and cut apart.
      {"EchoFastFrame", TrafficHint::kEcho, "检测到回显", "“回显抑制”", {1}, true,
       [](const QByteArray& req, const HintCase::Peer&) { return req + Answer(req, 1); }},
      {"NoFrame", TrafficHint::kNoFrame, "可能波特率、校验位或协议不匹配", "端口设置中的波特率", {1}, false,
       [](const QByteArray&, const HintCase::Peer&) {
         return QByteArray::fromHex("55AA13374299F0");
       }},
      {"OtherSlave", TrafficHint::kOtherSlave, "应答来自从站 7，而请求发往从站 1", "寄存器设置中的从站地址", {1},
       false,
       [](const QByteArray& req, const HintCase::Peer&) { return Answer(req, 7); }},
      {"Late", TrafficHint::kLate, "应答在超时之后才到达", "“超时”加大到", {1}, false,
       // Inside the silence the engine waits for after a timeout (200 ms and some 7 ticks).
       [](const QByteArray& req, const HintCase::Peer& peer) {
         const QByteArray answer = Answer(req, 1);
         QTimer::singleShot(300, [peer, answer] {
           if (*peer) (*peer)->Write(answer);
         });
         return QByteArray();
       }},
      {"Gateway", TrafficHint::kGateway, "4 个不同的从站地址对同一请求给出了完全相同的应答",
       "网关的从站地址映射", {1, 2, 3, 4}, false,
       [](const QByteArray& req, const HintCase::Peer&) { return Answer(req, uint8_t(req[0])); }},
  };
}

class Hints : public ::testing::TestWithParam<HintCase> {
 protected:
  void TearDown() override { ClearPorts(); }
};

TEST_P(Hints, TheEvidenceGivesItsHintOncePerPortAndChangesNoSetting) {
  const HintCase& c = GetParam();
  auto peerOf = std::make_shared<test::ScriptedPtyPeer*>(nullptr);
  test::ScriptedPtyPeer peer([&c, peerOf](const QByteArray& req) { return c.script(req, peerOf); });
  *peerOf = &peer;
  // Answers still due when the test ends go nowhere.
  const std::shared_ptr<void> forget(nullptr, [peerOf](void*) { *peerOf = nullptr; });
  ASSERT_TRUE(peer.Ok());
  SetPortsFastFrame(c.fast);
  const int32_t i = AddPort(peer.DeviceName(), 9600, 8, 0, 1, "p", mtRTU, 0, 200, 10, 10);
  ASSERT_GE(i, 0);
  TMBm* m = Ports()[size_t(i)];
  for (uint8_t id : c.ids) m->AddItems(id, 3, 0, 2, true, false, "", true);
  m->SetPoll(true);

  const QString opening = QString::fromUtf8(c.opening);
  ASSERT_TRUE(WaitFor([&] { return LinesWith(opening) > 0; }, 20000))
      << ProgramLog().Lines().join('\n').toStdString();
  // The evidence goes on; the hint does not come again.
  const int requests = peer.Requests();
  ASSERT_TRUE(WaitFor([&] { return peer.Requests() >= requests + 3; }, 30000));
  m->SetPoll(false);
  EXPECT_EQ(LinesWith(opening), 1);
  int hintLines = 0;
  for (const QString& line : ProgramLog().Lines()) {
    if (!line.contains(opening)) continue;
    ++hintLines;
    // A line of its own, never taken for a frame.
    EXPECT_TRUE(line.startsWith('[') && line.contains("][" + m->SerialPort() + "][提示] " + opening))
        << line.toStdString();
    EXPECT_FALSE(line.contains("[T] ") || line.contains("[R] "));
  }
  ASSERT_EQ(m->Watch().Hints().size(), 1u) << ProgramLog().Lines().join('\n').toStdString();
  EXPECT_EQ(m->Watch().Hints()[0].kind, c.kind);
  EXPECT_TRUE(m->Watch().Hints()[0].text.startsWith(opening));
  // The decoded log has it as a row of its own.
  int hintRows = 0;
  for (const TrafficRow& row : ProgramTraffic().Rows())
    if (row.event.kind == TrafficKind::kHint) {
      ++hintRows;
      EXPECT_TRUE(row.event.text.startsWith(opening));
      EXPECT_TRUE(TrafficRowText(row).contains("[提示] " + opening));
    }
  EXPECT_EQ(hintRows, 1);
  // It says what to check and leaves it as it was.
  EXPECT_TRUE(m->Watch().Hints()[0].text.contains(QString::fromUtf8(c.setting)))
      << m->Watch().Hints()[0].text.toStdString();
  EXPECT_EQ(m->RxTimeOut(), 200u);
  EXPECT_EQ(m->SerialSpeed(), 9600u);
  EXPECT_EQ(m->ProtocolType(), mtRTU);
  // A reset of the statistics lets the hint come again.
  m->ClearCounters();
  EXPECT_TRUE(m->Watch().Hints().empty());
}

INSTANTIATE_TEST_SUITE_P(Scripted, Hints, ::testing::ValuesIn(HintCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// A slave that answers in time and a second one that only times out each have no hint.
TEST(HintsQuiet, AHealthyLineAndASilentSlaveGiveNone) {
  sim::PtySlave sim(mtRTU);
  ASSERT_FALSE(sim.Open()) << sim.ErrorString().toStdString();
  const int32_t i = AddPort(sim.DeviceName(), 9600, 8, 0, 1, "p", mtRTU, 0, 150, 10, 10);
  TMBm* m = Ports()[size_t(i)];
  m->AddItems(1, 3, 0, 4, true, false, "", true);
  m->AddItems(2, 3, 0, 1, true, false, "", true);
  m->SetPoll(true);
  ASSERT_TRUE(WaitFor([&] { return sim.RequestCount() >= 10; }, 20000));
  m->SetPoll(false);
  EXPECT_TRUE(m->Watch().Hints().empty()) << m->Watch().Hints()[0].text.toStdString();
  ClearPorts();
}

// Per-slave counters of a port made by AddPort against the simulator: slave 1 answers (with an
// exception for register 100), slave 2 is not on the line.
TEST(SlaveCountersLine, EachSlaveCountsItsOwnTraffic) {
  sim::PtySlave sim(mtRTU);
  ASSERT_FALSE(sim.Open()) << sim.ErrorString().toStdString();
  sim.Faults().exceptions.push_back({3, 100, 100, 2});
  const int32_t i = AddPort(sim.DeviceName(), 9600, 8, 0, 1, "p", mtRTU, 0, 150, 10, 10);
  TMBm* m = Ports()[size_t(i)];
  m->AddItems(1, 3, 0, 4, true, false, "", true);
  m->AddItems(1, 3, 100, 1, true, false, "", true);
  m->AddItems(2, 3, 0, 1, true, false, "", true);
  m->SetPoll(true);
  const auto& slaves = m->Watch().Slaves();
  ASSERT_TRUE(WaitFor(
      [&] {
        return slaves.count(1) && slaves.at(1).exceptions >= 2 && slaves.count(2) &&
               slaves.at(2).timeouts >= 2;
      },
      20000));
  m->SetPoll(false);
  ASSERT_TRUE(WaitFor([&] { return !m->Busy(); }, 5000));
  const SlaveCounters one = slaves.at(1), two = slaves.at(2);
  EXPECT_GE(one.answers, 4u);
  EXPECT_EQ(one.requests, one.answers);  // every request of slave 1 was answered
  EXPECT_EQ(one.timeouts, 0u);
  EXPECT_EQ(one.checksumErrors, 0u);
  // Half of slave 1's requests are of register 100; the exceptions are counted among the answers.
  EXPECT_GE(one.exceptions, one.answers / 2 - 1);
  EXPECT_LE(one.exceptions, one.answers / 2 + 1);
  EXPECT_GT(one.responseMinMs, 0);
  EXPECT_LE(one.responseMinMs, one.ResponseAvgMs());
  EXPECT_LE(one.ResponseAvgMs(), one.responseMaxMs);
  EXPECT_EQ(two.answers, 0u);
  EXPECT_EQ(two.requests, two.timeouts);
  EXPECT_EQ(two.responseMaxMs, 0);
  // The port's own counters are the sum of what went out.
  EXPECT_EQ(m->CntSendFrames(), one.requests + two.requests);
  m->ClearCounters();
  EXPECT_TRUE(m->Watch().Slaves().empty());
  ClearPorts();
}

// Checksum errors count against the slave that was asked.
TEST(SlaveCountersLine, ABadChecksumCountsForTheSlaveAsked) {
  sim::PtySlave sim(mtRTU);
  ASSERT_FALSE(sim.Open()) << sim.ErrorString().toStdString();
  sim.SetIds({3});
  sim.Faults().bad_checksum = true;
  const int32_t i = AddPort(sim.DeviceName(), 9600, 8, 0, 1, "p", mtRTU, 0, 150, 10, 10);
  TMBm* m = Ports()[size_t(i)];
  m->AddItems(3, 3, 0, 2, true, false, "", true);
  m->SetPoll(true);
  const auto& slaves = m->Watch().Slaves();
  ASSERT_TRUE(WaitFor([&] { return slaves.count(3) && slaves.at(3).checksumErrors >= 2; }, 20000));
  m->SetPoll(false);
  EXPECT_EQ(slaves.at(3).answers, 0u);
  EXPECT_EQ(slaves.size(), 1u);
  ClearPorts();
}

}  // namespace
}  // namespace vx
