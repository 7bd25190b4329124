// What a user runs, run as a user runs it: veltrapax-cli against the simulator and scripted hostile
// slaves. Fast end of frame keeps polling on every transport, a value goes to "no answer" when the
// line chatters or the server goes away, and a write is acknowledged only by its own answer.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <csignal>
#include <random>

#include "config/qcf_file.h"
#include "scripted_peer.h"
#include "sim/pty_slave.h"
#include "sim/tcp_slave.h"
#include "sim_qcf.h"
#include "wait.h"

namespace vx {
namespace {

using test::WaitFor;

const QString kTimeOutText = QStringLiteral("响应超时");

TQcfReg Holding(const QString& port, uint32_t addr) {
  TQcfReg r;
  r.ID = 1;
  r.FC = 3;
  r.Addr = addr;
  r.NickName = "r";
  r.PortName = port;
  r.RegType = 3;  // rtDec16
  r.MultiRd = r.MultiWr = 1;
  return r;
}

// A running veltrapax-cli whose output the test reads while this thread serves the peers.
class Cli {
 public:
  explicit Cli(const QStringList& args) {
    proc_.start(VELTRAPAX_CLI_PROGRAM, args);
    EXPECT_TRUE(proc_.waitForStarted());
  }
  ~Cli() {
    if (proc_.state() != QProcess::NotRunning) {
      proc_.kill();
      proc_.waitForFinished();
    }
  }
  QString Out() {
    out_ += QString::fromUtf8(proc_.readAllStandardOutput());
    return out_;
  }
  // The text printed after `from` characters of the output.
  QString OutSince(qsizetype from) { return Out().mid(from); }
  int Interrupt() {
    ::kill(pid_t(proc_.processId()), SIGINT);
    return Wait();
  }
  int Wait() {
    EXPECT_TRUE(WaitFor([&] { return proc_.state() == QProcess::NotRunning; }, 30000));
    Out();
    return proc_.exitCode();
  }
  QString Err() { return QString::fromUtf8(proc_.readAllStandardError()); }

 private:
  QProcess proc_;
  QString out_;
};

class UserPathTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
  QString File(TQcfPort port, const std::vector<TQcfReg>& regs) {
    const QString path = dir_.filePath("u.qcf");
    EXPECT_TRUE(test::WriteQcf(path, {port}, regs));
    return path;
  }
  QTemporaryDir dir_;
};

// Fast end of frame over the network: polling goes on reply after reply (it used to stop after the
// first reply on Modbus TCP, and RTU over TCP waited for a receive tick per reply).
class FastOverNetwork : public UserPathTest, public ::testing::WithParamInterface<TMbType> {};

TEST_P(FastOverNetwork, KeepsPollingAndShowsTheValues) {
  sim::TcpSlave sim(GetParam());
  ASSERT_FALSE(sim.Listen()) << sim.ErrorString().toStdString();
  const QString device = QStringLiteral("127.0.0.1:%1").arg(sim.Port());
  sim.Data(1).SetHolding(4, 4321);
  TQcfPort port = test::SimPortSection(device);
  port.ProtocolType = GetParam();
  Cli cli({"poll", File(port, {Holding(device, 4)}), "--fast", "--scan-delay", "0", "--watch",
           "100"});
  ASSERT_TRUE(WaitFor([&] { return sim.RequestCount() >= 200; }, 20000))
      << "requests: " << sim.RequestCount();
  EXPECT_EQ(cli.Interrupt(), 0);
  EXPECT_TRUE(cli.Out().contains("4321")) << cli.Out().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Net, FastOverNetwork, ::testing::Values(mtTCP, mtRTUoverTCP),
                         [](const auto& info) {
                           return std::string(info.param == mtTCP ? "TCP" : "RTUoverTCP");
                         });

// After a few good answers the slave's side chatters without end: the rows turn to "no answer"
// instead of keeping their last values as good, in both ends of frame.
class ChatteringLine : public UserPathTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ChatteringLine, RowsShowTimeoutsNotTheLastValues) {
  sim::PtySlave sim(mtRTU);
  ASSERT_FALSE(sim.Open()) << sim.ErrorString().toStdString();
  sim.Data(1).SetHolding(0, 1234);
  std::mt19937 rnd(3);
  QTimer noise;
  noise.setSingleShot(true);
  QObject::connect(&noise, &QTimer::timeout, [&] {
    QByteArray burst(int(1 + rnd() % 20), '\0');
    for (char& c : burst) c = char(rnd());
    sim.WriteRaw(burst);
    noise.start(int(rnd() % 50));
  });
  // From the third answer on, the slave's side only chatters.
  QObject::connect(&sim, &sim::PtySlave::replySent, [&] {
    if (sim.ReplyCount() != 3) return;
    sim.Faults().no_reply = true;
    noise.start(0);
  });
  QStringList args{"poll", File(test::SimPortSection(sim.DeviceName()), {Holding(sim.DeviceName(), 0)}),
                   "--watch", "200"};
  if (GetParam()) args << "--fast";
  Cli cli(args);
  ASSERT_TRUE(WaitFor([&] { return cli.Out().contains("1234"); }, 10000)) << cli.Out().toStdString();
  ASSERT_TRUE(WaitFor([&] { return noise.isActive(); }, 10000));
  const qsizetype noiseFrom = cli.Out().size();
  ASSERT_TRUE(WaitFor([&] { return cli.OutSince(noiseFrom).contains(kTimeOutText); }, 20000))
      << cli.OutSince(noiseFrom).toStdString();
  noise.stop();
  EXPECT_EQ(cli.Interrupt(), 1);
}

INSTANTIATE_TEST_SUITE_P(EndOfFrame, ChatteringLine, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "Fast" : "Tick"); });

// A Modbus TCP server that goes away: the rows say so at once, long before any request of the
// port (timeout 10 s) could have timed out.
TEST_F(UserPathTest, AServerThatGoesAwayShowsNoAnswerAtOnce) {
  auto sim = std::make_unique<sim::TcpSlave>(mtTCP);
  ASSERT_FALSE(sim->Listen()) << sim->ErrorString().toStdString();
  const QString device = QStringLiteral("127.0.0.1:%1").arg(sim->Port());
  sim->Data(1).SetHolding(2, 777);
  TQcfPort port = test::SimPortSection(device);
  port.ProtocolType = mtTCP;
  port.RxTimeOut = 10000;
  Cli cli({"poll", File(port, {Holding(device, 2)}), "--watch", "100"});
  ASSERT_TRUE(WaitFor([&] { return cli.Out().contains("777"); }, 10000));
  const qsizetype goneFrom = cli.Out().size();
  sim.reset();
  EXPECT_TRUE(WaitFor([&] { return cli.OutSince(goneFrom).contains(kTimeOutText); }, 5000))
      << cli.OutSince(goneFrom).toStdString();
  EXPECT_EQ(cli.Interrupt(), 1);
}

// A write is acknowledged only by its own answer: the right slave or unit and transaction, the
// function, and the echo of what was written. Every other answer leaves it to its timeout.
struct HostileAnswer {
  const char* what;
  bool tcp;
  // The answer to the request (binary form: ID/unit, function, data) sent as transaction tid.
  std::function<QByteArray(const QByteArray& bin, uint16_t tid)> answer;
  int exitCode;
  const char* printed;
};

void PrintTo(const HostileAnswer& c, std::ostream* os) { *os << c.what; }

class WriteAnswers : public ::testing::TestWithParam<HostileAnswer> {};

TEST_P(WriteAnswers, OnlyTheMatchingAnswerCounts) {
  const HostileAnswer& c = GetParam();
  const test::PeerScript script = [&c](const QByteArray& wire) {
    if (c.tcp) {
      const uint16_t tid = uint16_t(uint8_t(wire[0]) << 8 | uint8_t(wire[1]));
      return c.answer(wire.mid(6), tid);
    }
    return c.answer(wire.left(wire.size() - 2), 0);
  };
  std::unique_ptr<test::ScriptedTcpPeer> tcp;
  std::unique_ptr<test::ScriptedPtyPeer> pty;
  QString device;
  if (c.tcp) {
    tcp = std::make_unique<test::ScriptedTcpPeer>(true, script);
    device = tcp->Address();
  } else {
    pty = std::make_unique<test::ScriptedPtyPeer>(script);
    ASSERT_TRUE(pty->Ok());
    device = pty->DeviceName();
  }
  QStringList args{"write", device, "--id", "1", "--addr", "10", "--timeout", "300", "--", "4660"};
  if (c.tcp) args.insert(1, "--tcp");
  Cli cli(args);
  EXPECT_EQ(cli.Wait(), c.exitCode) << cli.Out().toStdString() << cli.Err().toStdString();
  EXPECT_TRUE(cli.Out().contains(QString::fromUtf8(c.printed))) << cli.Out().toStdString();
}

QByteArray Reply(bool tcp, uint16_t tid, const QByteArray& bin) {
  return tcp ? test::MbapFrame(tid, bin) : test::RtuFrame(bin);
}

std::vector<HostileAnswer> HostileAnswers() {
  std::vector<HostileAnswer> cases;
  for (bool tcp : {false, true}) {
    const auto echo = [tcp](const QByteArray& bin, uint16_t tid) { return Reply(tcp, tid, bin); };
    cases.push_back({"the echo", tcp, echo, 0, ""});
    cases.push_back({"an echo of another address and value", tcp,
                     [tcp](const QByteArray&, uint16_t tid) {
                       return Reply(tcp, tid, QByteArray::fromHex("01060011BEEF"));
                     },
                     1, "响应超时"});
    cases.push_back({"another slave's echo", tcp,
                     [tcp](const QByteArray& bin, uint16_t tid) {
                       QByteArray b = bin;
                       b[0] = 2;
                       return Reply(tcp, tid, b);
                     },
                     1, "响应超时"});
    cases.push_back({"the exception", tcp,
                     [tcp](const QByteArray&, uint16_t tid) {
                       return Reply(tcp, tid, QByteArray::fromHex("018602"));
                     },
                     1, "非法地址"});
    if (tcp) {
      cases.push_back({"the echo with another transaction ID", tcp,
                       [](const QByteArray& bin, uint16_t tid) {
                         return test::MbapFrame(uint16_t(tid + 1), bin);
                       },
                       1, "响应超时"});
      cases.push_back({"an exception with another transaction ID", tcp,
                       [](const QByteArray&, uint16_t tid) {
                         return test::MbapFrame(uint16_t(tid + 7), QByteArray::fromHex("018602"));
                       },
                       1, "响应超时"});
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Cli, WriteAnswers, ::testing::ValuesIn(HostileAnswers()),
                         [](const ::testing::TestParamInfo<HostileAnswer>& info) {
                           std::string name = std::string(info.param.tcp ? "TCP_" : "RTU_") +
                                              info.param.what;
                           for (char& ch : name)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

}  // namespace
}  // namespace vx
