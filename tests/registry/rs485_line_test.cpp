// The RS-485 line settings of ports made by AddPort, against the simulator's matching faults over a
// pseudo terminal (and a serial gateway's over TCP): each fault with its setting gives only
// answers, each fault without it gives today's timeouts. Every register holds a value that names
// its address, so an echo or a late answer stored for the wrong request shows at once.
#include <gtest/gtest.h>

#include <QTimer>

#include <functional>
#include <string>

#include "base/user_message.h"
#include "registry/port_registry.h"
#include "scripted_peer.h"
#include "sim/pty_slave.h"
#include "sim/tcp_slave.h"
#include "wait.h"

namespace vx {
namespace {

using test::WaitFor;

constexpr uint16_t ValueOf(uint32_t addr) { return uint16_t(2000 + addr); }
constexpr uint32_t kRows[] = {0, 10};  // two requests per round

// What every row showed while the port polled: checked every few ms, so a timeout status, which
// stays until the row's next answer (a timeout and a guard later), is never missed.
struct RowWatch {
  int timeouts = 0;  // samples of a row showing "no answer"
  int wrong = 0;     // samples of a row showing another address's value as good
  QTimer timer;
  void Start(TMBm* m) {
    QObject::connect(&timer, &QTimer::timeout, [this, m] {
      for (uint32_t a : kRows) {
        uint16_t v = 0;
        uint32_t s = 0;
        TDateTime t = 0;
        m->GetItem(1, 3, a, v, s, t);
        if (s == stTimeOut) ++timeouts;
        if (s == stOk && v != ValueOf(a)) ++wrong;
      }
    });
    timer.start(3);
  }
};

struct FaultCase {
  const char* name;
  TMbType type;
  std::function<void(sim::FaultSettings&)> fault;
  LineExtras extras;
  bool timeouts;  // the rows show "no answer" at times (the setting is off)
  // The counters and the simulator's view after the run.
  std::function<void(const TMBm&, const sim::PtySlave&)> check;
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

LineExtras Echo(EchoMode m) {
  LineExtras e;
  e.echo = m;
  return e;
}
LineExtras Retries(int n) {
  LineExtras e;
  e.retries = uint8_t(n);
  return e;
}
LineExtras Gap(uint32_t ms) {
  LineExtras e;
  e.gapMs = ms;
  return e;
}
LineExtras OpenDelay(uint32_t ms) {
  LineExtras e;
  e.openDelayMs = ms;
  return e;
}

const auto kEcho = [](sim::FaultSettings& f) { f.echo = true; };
const auto kDrop = [](sim::FaultSettings& f) { f.drop_every = 3; };
const auto kMinGap = [](sim::FaultSettings& f) { f.min_gap_ms = 80; };
// The simulator sees the open a turn of the event loop after the port made it: the port waits
// longer than the device needs, as a user sets it.
const auto kWake = [](sim::FaultSettings& f) { f.wake_delay_ms = 300; };

const auto kEchoesEaten = [](const TMBm& m, const sim::PtySlave& s) {
  EXPECT_GT(s.EchoedBytes(), 0);
  // The last answer may still be on its way when the run stops.
  EXPECT_GE(m.CntEchoes() + 1, uint32_t(s.ReplyCount()));
  EXPECT_EQ(m.CntRetries(), 0u);
};
const auto kNothingEaten = [](const TMBm& m, const sim::PtySlave& s) {
  EXPECT_GT(s.EchoedBytes(), 0);
  EXPECT_EQ(m.CntEchoes(), 0u);
};
const auto kRetried = [](const TMBm& m, const sim::PtySlave& s) {
  EXPECT_GT(s.IgnoredCount(), 0);
  // Every ignored request but perhaps the one still outstanding was sent again.
  EXPECT_GE(m.CntRetries() + 1, uint32_t(s.IgnoredCount()));
};
const auto kNoRetries = [](const TMBm& m, const sim::PtySlave& s) {
  EXPECT_GT(s.IgnoredCount(), 0);
  EXPECT_EQ(m.CntRetries(), 0u);
};
const auto kNoneIgnored = [](const TMBm& m, const sim::PtySlave& s) {
  EXPECT_EQ(s.IgnoredCount(), 0);
  EXPECT_EQ(m.CntRetries(), 0u);
};
const auto kSomeIgnored = [](const TMBm&, const sim::PtySlave& s) {
  EXPECT_GT(s.IgnoredCount(), 0);
};

const FaultCase kCases[] = {
    {"EchoOn", mtRTU, kEcho, Echo(EchoMode::On), false, kEchoesEaten},
    {"EchoAuto", mtRTU, kEcho, Echo(EchoMode::Auto), false, kEchoesEaten},
    {"EchoOnAscii", mtASCII, kEcho, Echo(EchoMode::On), false, kEchoesEaten},
    {"EchoAutoAscii", mtASCII, kEcho, Echo(EchoMode::Auto), false, kEchoesEaten},
    {"EchoOff", mtRTU, kEcho, {}, true, kNothingEaten},
    {"DropWithRetries", mtRTU, kDrop, Retries(1), false, kRetried},
    {"DropWithoutRetries", mtRTU, kDrop, {}, true, kNoRetries},
    {"MinGapWithGap", mtRTU, kMinGap, Gap(80), false, kNoneIgnored},
    {"MinGapWithoutGap", mtRTU, kMinGap, {}, true, kSomeIgnored},
    {"WakeWithOpenDelay", mtRTU, kWake, OpenDelay(400), false, kNoneIgnored},
    {"WakeWithoutOpenDelay", mtRTU, kWake, {}, true, kSomeIgnored},
};

class LineFaults : public ::testing::TestWithParam<std::tuple<FaultCase, bool>> {
 protected:
  void TearDown() override { ClearPorts(); }
};

TEST_P(LineFaults, TheMatchingSettingGivesOnlyAnswers) {
  // Named, not a structured binding: clang lets no lambda below capture a binding.
  const FaultCase& c = std::get<0>(GetParam());
  const bool fast = std::get<1>(GetParam());
  SetPortsFastFrame(fast);
  sim::PtySlave sim(c.type);
  ASSERT_FALSE(sim.Open()) << sim.ErrorString().toStdString();
  for (uint32_t a : kRows) sim.Data(1).SetHolding(uint16_t(a), ValueOf(a));
  c.fault(sim.Faults());

  const int32_t i = AddPort(sim.DeviceName(), 9600, 8, 0, 1, "p", c.type, 0, 150, 10, 10, c.extras);
  ASSERT_GE(i, 0);
  TMBm* m = Ports()[size_t(i)];
  EXPECT_EQ(m->Extras(), c.extras);
  for (uint32_t a : kRows) m->AddItems(1, 3, a, 1, true, false, "", true);
  RowWatch watch;
  watch.Start(m);
  m->SetPoll(true);
  ASSERT_TRUE(WaitFor(
      [&] { return sim.ReplyCount() >= 12 && (!c.timeouts || watch.timeouts > 0); }, 60000))
      << "replies " << sim.ReplyCount();
  m->SetPoll(false);

  EXPECT_EQ(watch.timeouts > 0, c.timeouts) << watch.timeouts << " samples showed no answer";
  EXPECT_EQ(watch.wrong, 0);
  c.check(*m, sim);
  if (c.extras.echo == EchoMode::Auto) {
    EXPECT_TRUE(m->EchoDetected());
    EXPECT_EQ(ProgramLog().Lines().filter(QStringLiteral("检测到本地回显")).size(), 1);
  }
  if (c.extras.retries > 0) {
    EXPECT_GE(ProgramLog().Lines().filter(QStringLiteral("重发请求")).size(),
              qsizetype(m->CntRetries()));
  }
}

INSTANTIATE_TEST_SUITE_P(
    FaultBySetting, LineFaults, ::testing::Combine(::testing::ValuesIn(kCases), ::testing::Bool()),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "Fast" : "Tick");
    });

// A line that gives back less than the request, or something else, has not echoed it: those bytes
// stay in front of the answer and the block fails as on any line, rather than being eaten with
// the start of the answer.
class NotAnEcho : public ::testing::TestWithParam<bool> {
 protected:
  void TearDown() override { ClearPorts(); }
};

TEST_P(NotAnEcho, ShorterOrDifferentEchoStaysAndTheRequestTimesOut) {
  SetPortsFastFrame(GetParam());
  const QByteArray answer = test::RtuFrame(QByteArray::fromHex("01030207D0"));  // 2000
  struct Variant {
    const char* name;
    std::function<QByteArray(const QByteArray&)> echo;
    bool answered;
  };
  const Variant variants[] = {
      {"whole", [](const QByteArray& r) { return r; }, true},
      {"shorter", [](const QByteArray& r) { return r.left(r.size() - 1); }, false},
      {"different", [](const QByteArray& r) { return QByteArray(r).replace(3, 1, "\x7F"); }, false},
  };
  for (const Variant& v : variants) {
    SCOPED_TRACE(v.name);
    test::ScriptedPtyPeer peer([&](const QByteArray& req) { return v.echo(req) + answer; });
    ASSERT_TRUE(peer.Ok());
    const int32_t i =
        AddPort(peer.DeviceName(), 9600, 8, 0, 1, "p", mtRTU, 0, 150, 10, 10, Echo(EchoMode::On));
    TMBm* m = Ports()[size_t(i)];
    m->AddItems(1, 3, 0, 1, true, false, "", true);
    m->SetPoll(true);
    uint16_t value = 0;
    uint32_t status = stInit;
    TDateTime t = 0;
    ASSERT_TRUE(WaitFor([&] {
      m->GetItem(1, 3, 0, value, status, t);
      return status != stInit;
    }));
    m->SetPoll(false);
    EXPECT_EQ(status, v.answered ? uint32_t(stOk) : uint32_t(stTimeOut));
    EXPECT_EQ(value, v.answered ? 2000 : 0);
    EXPECT_EQ(m->CntEchoes(), v.answered ? 1u : 0u);
    ClearPorts();
  }
}

INSTANTIATE_TEST_SUITE_P(EndOfFrame, NotAnEcho, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "Fast" : "Tick"); });

// A serial gateway on a two-wire line passes each request back before the answer: over RTU over
// TCP the setting removes it as on a serial port; without it the echo is never taken for an answer
// and the log's hint names the setting.
TEST(GatewayEcho, RtuOverTcpRemovesTheRequestPassedBack) {
  for (EchoMode mode : {EchoMode::On, EchoMode::Auto, EchoMode::Off}) {
    SCOPED_TRACE(int(mode));
    ProgramLog().Clear();
    sim::TcpSlave sim(mtRTUoverTCP);
    ASSERT_FALSE(sim.Listen()) << sim.ErrorString().toStdString();
    for (uint32_t a : kRows) sim.Data(1).SetHolding(uint16_t(a), ValueOf(a));
    sim.Faults().echo = true;
    const QString device = QStringLiteral("127.0.0.1:%1").arg(sim.Port());
    const int32_t i = AddPort(device, 9600, 8, 0, 1, "p", mtRTUoverTCP, 0, 400, 10, 10, Echo(mode));
    ASSERT_GE(i, 0);
    TMBm* m = Ports()[size_t(i)];
    for (uint32_t a : kRows) m->AddItems(1, 3, a, 1, true, false, "", true);
    RowWatch watch;
    watch.Start(m);
    m->SetPoll(true);
    // Without the setting every request waits out its timeout: a few of them show it.
    const int replies = mode == EchoMode::Off ? 4 : 12;
    ASSERT_TRUE(WaitFor([&] { return sim.ReplyCount() >= replies; }, 60000))
        << "replies " << sim.ReplyCount();
    m->SetPoll(false);

    EXPECT_GT(sim.EchoedBytes(), 0);
    EXPECT_EQ(watch.wrong, 0);
    // The log names the setting once when it is off, and never when the echo is removed.
    EXPECT_EQ(ProgramLog().Lines().filter(QStringLiteral("检测到回显：")).size(),
              mode == EchoMode::Off ? 1 : 0);
    if (mode == EchoMode::Off) {
      EXPECT_EQ(m->CntEchoes(), 0u);
      EXPECT_GT(watch.timeouts, 0);
    } else {
      EXPECT_EQ(watch.timeouts, 0);
      EXPECT_GE(m->CntEchoes() + 1, uint32_t(sim.ReplyCount()));
      for (uint32_t a : kRows) {
        uint16_t v = 0;
        uint32_t s = 0;
        TDateTime t = 0;
        m->GetItem(1, 3, a, v, s, t);
        EXPECT_EQ(s, uint32_t(stOk));
        EXPECT_EQ(v, ValueOf(a));
      }
    }
    ClearPorts();
  }
}

// A gateway that passes nothing on for a while after each connection: the open delay counts from
// every connection, the first one and the one after the gateway dropped the line; without it the
// first requests of each connection go unanswered.
TEST(GatewayWake, OpenDelayCountsFromEveryConnection) {
  for (TMbType type : {mtTCP, mtRTUoverTCP}) {
    for (bool delay : {true, false}) {
      SCOPED_TRACE(std::string(type == mtTCP ? "TCP" : "RTU over TCP") + (delay ? " delay" : ""));
      sim::TcpSlave sim(type);
      ASSERT_FALSE(sim.Listen()) << sim.ErrorString().toStdString();
      sim.Data(1).SetHolding(0, ValueOf(0));
      sim.Faults().wake_delay_ms = 300;
      const QString device = QStringLiteral("127.0.0.1:%1").arg(sim.Port());
      const int32_t i = AddPort(device, 9600, 8, 0, 1, "p", type, 0, 150, 10, 10,
                                delay ? OpenDelay(400) : LineExtras{});
      ASSERT_GE(i, 0);
      TMBm* m = Ports()[size_t(i)];
      m->AddItems(1, 3, 0, 1, true, false, "", true);
      m->SetPoll(true);
      ASSERT_TRUE(WaitFor([&] { return sim.ReplyCount() >= 3; }, 60000));
      const int ignoredFirst = sim.IgnoredCount();
      sim.CloseConnections();
      const int before = sim.ReplyCount();
      ASSERT_TRUE(WaitFor([&] { return sim.ReplyCount() >= before + 3; }, 60000));
      m->SetPoll(false);
      EXPECT_EQ(ignoredFirst > 0, !delay) << ignoredFirst;
      EXPECT_EQ(sim.IgnoredCount() > ignoredFirst, !delay) << sim.IgnoredCount();
      ClearPorts();
    }
  }
}

// A request the slave misses is sent again only when repeating it cannot do harm: a write of a
// value is, a diagnostics request (which may restart the device) is not.
TEST(Retries, WritesThatMayBeRepeatedAndNeverDiagnostics) {
  struct Case {
    const char* name;
    std::function<bool(TMBm&)> queue;
    bool retried;
  };
  const uint16_t values[] = {7, 8};
  const uint8_t loopback[] = {0x00, 0x00, 0x12, 0x34};  // sub-function 0, data 0x1234
  const Case cases[] = {
      {"single register (6)", [&](TMBm& m) { return m.WriteRegister(1, 5, 1, values); }, true},
      {"registers (16)", [&](TMBm& m) { return m.WriteRegisters(1, 5, 2, values, true); }, true},
      {"diagnostics (8)", [&](TMBm& m) { return m.Transact(1, 8, loopback); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim::PtySlave sim(mtRTU);
    ASSERT_FALSE(sim.Open());
    // The first request is missed, every later one heard.
    sim.Faults().drop_every = 1;
    QObject::connect(&sim, &sim::PtySlave::requestReceived, [&] {
      if (sim.RequestCount() >= 2) sim.Faults().drop_every = 0;
    });
    TMBm* m = Ports()[size_t(
        AddPort(sim.DeviceName(), 9600, 8, 0, 1, "p", mtRTU, 0, 100, 10, 10, Retries(2)))];
    int answers = 0;
    QObject::connect(m, &TMBm::requestAnswered, [&] { ++answers; });
    m->SetPoll(true);
    ASSERT_FALSE(c.queue(*m));
    ASSERT_TRUE(WaitFor([&] { return m->CntSendFrames() >= 1 && !m->Busy() && !m->RetryDue(); }));
    EXPECT_EQ(m->CntRetries(), c.retried ? 1u : 0u);
    EXPECT_EQ(answers, c.retried ? 1 : 0);
    EXPECT_EQ(sim.Data(1).Holding(5), c.retried ? 7 : 0);
    EXPECT_EQ(sim.RequestCount(), c.retried ? 2 : 1);
    ClearPorts();
  }
}

// A pseudo terminal has no RS-485 mode: the user is told once, the traffic log says it too, and
// the port polls on without it, after a reopen as well.
TEST(Rs485Mode, RefusedByThePtyIsSaidOnceAndThePortStillPolls) {
  QStringList messages;
  SetMessageHandler([&](const UserMessage& msg) {
    messages << msg.text;
    return MsgAnswer::Ok;
  });
  sim::PtySlave sim(mtRTU);
  ASSERT_FALSE(sim.Open());
  sim.Data(1).SetHolding(0, 77);
  LineExtras extras;
  extras.rs485 = {.enabled = true, .rtsOnSend = true, .delayBeforeMs = 1, .delayAfterMs = 1};
  TMBm* m = Ports()[size_t(AddPort(sim.DeviceName(), 9600, 8, 0, 1, "p", mtRTU, 0, 150, 10, 10,
                                   extras))];
  m->AddItems(1, 3, 0, 1, true, false, "", true);
  m->SetPoll(true);
  const auto answers = [&] { return sim.ReplyCount(); };
  ASSERT_TRUE(WaitFor([&] { return answers() >= 3; }));
  m->SetSerialSpeed(19200);  // closes and opens the device again, polling off
  m->SetPoll(true);
  const int before = answers();
  ASSERT_TRUE(WaitFor([&] { return answers() >= before + 3; }));
  ClearPorts();
  ASSERT_EQ(messages.size(), 1) << messages.join('\n').toStdString();
  EXPECT_TRUE(messages[0].contains(QStringLiteral("不支持 RS-485 模式"))) << messages[0].toStdString();
  EXPECT_TRUE(messages[0].contains(sim.DeviceName()));
  EXPECT_EQ(ProgramLog().Lines().filter(QStringLiteral("不支持 RS-485 模式")).size(), 1);
}

}  // namespace
}  // namespace vx
