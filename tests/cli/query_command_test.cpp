// "veltrapax-cli ident, diag, mask-write, rw and raw" against the simulator on a pseudo terminal
// (RTU, ASCII) and on its loopback server (Modbus TCP, RTU over TCP): what each prints and leaves
// in the slave, the identity that takes more than one answer, the fallback to the server ID, the
// exit statuses for an exception, a silent slave and a bad argument, and escaped text.
#include <gtest/gtest.h>

#include <QProcess>
#include <memory>

#include "engine/reply_decoders.h"
#include "model/row_text.h"
#include "sim/pty_slave.h"
#include "sim/tcp_slave.h"
#include "cli_run.h"
#include "wait.h"

namespace vx {
namespace {

using test::CliRun;

class QueryCommandTest : public ::testing::TestWithParam<TMbType> {
 protected:
  void SetUp() override {
    if (IsNetworkType(GetParam())) {
      tcp = std::make_unique<sim::TcpSlave>(GetParam());
      ASSERT_FALSE(tcp->Listen()) << tcp->ErrorString().toStdString();
    } else {
      pty = std::make_unique<sim::PtySlave>(GetParam());
      ASSERT_FALSE(pty->Open()) << pty->ErrorString().toStdString();
    }
  }
  sim::SlaveData& Data() { return pty ? pty->Data(1) : tcp->Data(1); }
  // The device and framing of the slave, slave ID `id`.
  QStringList Line(int id = 1) {
    const QString device =
        pty ? pty->DeviceName() : QStringLiteral("127.0.0.1:%1").arg(tcp->Port());
    QStringList args{device, "--id", QString::number(id), "--timeout", "500"};
    if (GetParam() == mtASCII) args << "--ascii";
    if (GetParam() == mtTCP) args << "--tcp";
    if (GetParam() == mtRTUoverTCP) args << "--rtu-over-tcp";
    return args;
  }
  CliRun Run(const QString& command, const QStringList& args) {
    return test::RunCli(QStringList{command} + args);
  }
  // The lines of the output that are not traffic.
  static QStringList Said(const CliRun& r) {
    QStringList lines;
    for (const QString& l : r.out.split('\n', Qt::SkipEmptyParts))
      if (!l.startsWith('[')) lines << l;
    return lines;
  }

  std::unique_ptr<sim::PtySlave> pty;
  std::unique_ptr<sim::TcpSlave> tcp;
};

// The whole identity does not fit one answer: the command asks on from where the slave says and
// prints every object once, in order.
TEST_P(QueryCommandTest, IdentityContinuesWhereMoreFollows) {
  QStringList want;
  for (const auto& [id, value] : Data().IdentityObjects())
    want << QString::fromStdString(DeviceIdObjectName(id)) + ": " + QString::fromStdString(value);
  CliRun r = Run("ident", Line());
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_EQ(Said(r), want);
  EXPECT_GE(r.out.count("[T] "), 2) << r.out.toStdString();

  r = Run("ident", Line() << "--category"
                          << "basic");
  EXPECT_EQ(Said(r), want.mid(0, 3));
  r = Run("ident", Line() << "--object"
                          << "4");
  EXPECT_EQ(Said(r), QStringList{want[4]});
}

// A continuation the slave refuses: what came is printed, and the refusal fails the command.
TEST_P(QueryCommandTest, IdentityCutShortFails) {
  const sim::ExceptionRule rule{0x2B, 0x81, 0xFF, sim::kDeviceFailure};
  (pty ? pty->Faults() : tcp->Faults()).exceptions.push_back(rule);
  const CliRun r = Run("ident", Line());
  EXPECT_EQ(r.exitCode, 1);
  const QStringList said = Said(r);
  ASSERT_GE(said.size(), 2);
  EXPECT_EQ(said.first(), "VendorName: Veltrapax");
  EXPECT_EQ(said.last(), StatusText(stOk + sim::kDeviceFailure)) << r.out.toStdString();
}

// A slave without device identification is asked for its server ID.
TEST_P(QueryCommandTest, IdentityFallsBackToTheServerId) {
  Data().ClearIdentity();
  Data().SetServerIdReport({0x56, 0xFF, 'V', 'x', 0x1B});
  const CliRun r = Run("ident", Line());
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_EQ(Said(r), (QStringList{"server ID: 56 FF 56 78 1B", "server ID text: V.Vx."}));
}

TEST_P(QueryCommandTest, CommandsAndWhatTheyLeave) {
  Data().SetHolding(5, 0x1234);
  Data().SetHolding(10, 99);
  struct Case {
    QString command;
    QStringList args;
    int exitCode;
    QStringList said;
  };
  const QString illegalFunction = StatusText(stOk + 1), illegalAddress = StatusText(stOk + 2);
  const Case cases[] = {
      {"diag", {"--data", "A537"}, 0, {"query data: A5 37"}},
      {"diag", {"--sub", "2"}, 0, {"diagnostic register: 00 00"}},
      {"diag", {"--sub", "20"}, 1, {illegalFunction}},
      {"mask-write", {"--addr", "5", "--and", "0xFF00", "--or", "0x00F0"}, 0, {}},
      {"rw", {"--read", "10:2", "--write", "11", "--", "7"}, 0, {"10: 99", "11: 7"}},
      {"rw", {"--read", "65535:2", "--write", "0", "--", "7"}, 1, {illegalAddress}},
      {"raw", {"--fc", "24", "--data", "03E8"}, 0, {"18 00 08 00 03 00 64 00 C8 01 2C"}},
      {"raw", {"--fc", "7"}, 0, {"07 00"}},
      {"raw", {"--fc", "24", "--data", "0001"}, 1, {"98 02", illegalAddress}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE((c.command + " " + c.args.join(' ')).toStdString());
    const CliRun r = Run(c.command, Line() + c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
    EXPECT_EQ(Said(r), c.said) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("[T] ") && r.out.contains("[R] ")) << r.out.toStdString();
  }
  EXPECT_EQ(Data().Holding(5), 0x12F0);
  EXPECT_EQ(Data().Holding(11), 7);
  // Every request above reached the slave and was counted; clearing zeroes the counts.
  CliRun r = Run("diag", Line() << "--sub"
                                << "11");
  EXPECT_EQ(Said(r),
            QStringList{QStringLiteral("bus message count: %1").arg(Data().Comm().busMessages)});
  EXPECT_EQ(Run("diag", Line() << "--sub"
                               << "10")
                .exitCode,
            0);
  EXPECT_EQ(Data().Comm().busMessages, 0);
}

TEST_P(QueryCommandTest, SilenceBadArgumentsAndEscapedText) {
  CliRun r = Run("ident", Line(5));  // no slave 5: neither 43 nor 17 is answered
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(Said(r), QStringList{StatusText(stTimeOut)});
  r = Run("raw", Line(5) << "--fc"
                         << "7");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(Said(r), QStringList{StatusText(stTimeOut)});
  const QStringList bad[] = {
      {"raw", "--fc", "3", "--data", "0000"},  // shorter than a read takes
      {"raw", "--fc", "99"},
      {"raw", "--fc", "7", "--data", "0G"},
      {"diag", "--data", "000000"},
      {"mask-write", "--addr", "1", "--and", "0"},
      {"rw", "--read", "0:126", "--write", "0", "--", "1"},
      {"rw", "--read", "0:1", "--write", "0"},
  };
  for (QStringList args : bad) {
    const QString command = args.takeFirst();
    r = Run(command, Line() + args);
    EXPECT_EQ(r.exitCode, 2) << args.join(' ').toStdString();
    EXPECT_TRUE(r.err.contains("veltrapax-cli " + command)) << r.err.toStdString();
  }
  Data().SetIdentityObject(0, "Vel\x1b]0;owned\x07trapax");
  r = Run("ident", Line() << "--object"
                          << "0");
  EXPECT_EQ(Said(r), QStringList{"VendorName: Vel\\x1b]0;owned\\x07trapax"});
}

std::string TransportName(const ::testing::TestParamInfo<TMbType>& info) {
  static const char* const kNames[] = {"RTU", "ASCII", "TCP", "RTUoverTCP"};
  return kNames[info.param];
}
INSTANTIATE_TEST_SUITE_P(Transports, QueryCommandTest,
                         ::testing::Values(mtRTU, mtASCII, mtTCP, mtRTUoverTCP), TransportName);

}  // namespace
}  // namespace vx
