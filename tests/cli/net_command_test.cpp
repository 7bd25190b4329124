// "veltrapax-cli write --tcp / --rtu-over-tcp" and "poll" of a file with network ports, against the
// simulator's loopback server: values reach the slave with each function, a bad HOST:PORT is
// refused, a server that is not there times out, and the list shows the HOST:PORT port.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include "config/qcf_file.h"
#include "sim/tcp_slave.h"
#include "sim_qcf.h"
#include "wait.h"

namespace vx {
namespace {

struct CliRun {
  int exitCode = -1;
  QString out;
  QString err;
};

class NetCommandTest : public ::testing::TestWithParam<TMbType> {
 protected:
  void SetUp() override {
    ASSERT_FALSE(sim.Listen()) << sim.ErrorString().toStdString();
    ASSERT_TRUE(dir.isValid());
  }
  QString Device() const { return QStringLiteral("127.0.0.1:%1").arg(sim.Port()); }
  QString Flag() const { return GetParam() == mtTCP ? "--tcp" : "--rtu-over-tcp"; }
  // Runs the program while this thread's event loop serves the simulator.
  CliRun Run(const QStringList& args) {
    QProcess proc;
    proc.start(VELTRAPAX_CLI_PROGRAM, args);
    EXPECT_TRUE(proc.waitForStarted());
    EXPECT_TRUE(test::WaitFor([&] { return proc.state() == QProcess::NotRunning; }, 30000));
    return {proc.exitCode(), QString::fromUtf8(proc.readAllStandardOutput()),
            QString::fromUtf8(proc.readAllStandardError())};
  }
  CliRun Write(const QString& device, const QStringList& args) {
    return Run(QStringList{"write", Flag(), device, "--id", "1", "--timeout", "300"} + args);
  }

  sim::TcpSlave sim{GetParam()};
  QTemporaryDir dir;
};

TEST_P(NetCommandTest, WritesReachTheSlaveWithEachFunction) {
  EXPECT_EQ(Write(Device(), {"--addr", "0", "1234"}).exitCode, 0);
  EXPECT_EQ(Write(Device(), {"--addr", "2", "--type", "Dec32", "65538"}).exitCode, 0);
  EXPECT_EQ(Write(Device(), {"--addr", "3", "--type", "Coil", "1"}).exitCode, 0);
  const CliRun r = Write(Device(), {"--addr", "4", "--fc", "15", "on"});
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_TRUE(r.out.contains("[" + Device() + "][T] ") && r.out.contains("[R] ")) << r.out.toStdString();
  const sim::SlaveData& d = sim.Data(1);
  EXPECT_EQ(d.Holding(0), 1234);
  EXPECT_EQ(d.Holding(2), 2);
  EXPECT_EQ(d.Holding(3), 1);
  EXPECT_TRUE(d.Coil(3));
  EXPECT_TRUE(d.Coil(4));
}

TEST_P(NetCommandTest, BadDevicesAndAbsentServers) {
  CliRun r = Write("pts/3", {"--addr", "0", "1"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_TRUE(r.err.contains("HOST:PORT")) << r.err.toStdString();
  r = Run({"write", Flag(), "--ascii", Device(), "--id", "1", "--addr", "0", "1"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_TRUE(r.err.contains("exclude each other")) << r.err.toStdString();
  const QString absent = Device();
  sim.Stop();
  r = Write(absent, {"--addr", "0", "1"});
  EXPECT_EQ(r.exitCode, 1);
  // Not "no answer": the connection itself was refused, and the user is told so.
  EXPECT_TRUE(r.out.contains("cannot connect to " + absent) && r.out.contains("refused"))
      << r.out.toStdString();
}

TEST_P(NetCommandTest, PollListsANetworkPort) {
  sim.Data(1).SetHolding(7, 4321);
  TQcfPort port = test::SimPortSection(Device());
  port.ProtocolType = GetParam();
  TQcfReg reg;
  reg.ID = 1;
  reg.FC = 3;
  reg.Addr = 7;
  reg.NickName = "r";
  reg.PortName = Device();
  reg.RegType = 3;  // rtDec16
  reg.MultiRd = reg.MultiWr = 1;
  const QString file = dir.filePath("net.qcf");
  ASSERT_TRUE(test::WriteQcf(file, {port}, {reg}));
  const CliRun r = Run({"poll", file});
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString() << r.out.toStdString();
  const QStringList lines = r.out.split('\n');
  ASSERT_GE(lines.size(), 3);
  EXPECT_EQ(lines[0].trimmed(), Device());
  EXPECT_TRUE(lines[2].contains("4321")) << r.out.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Net, NetCommandTest, ::testing::Values(mtTCP, mtRTUoverTCP),
                         [](const ::testing::TestParamInfo<TMbType>& info) {
                           return std::string(info.param == mtTCP ? "TCP" : "RTUoverTCP");
                         });

}  // namespace
}  // namespace vx
