// "veltrapax-cli write --tcp / --rtu-over-tcp" in what only a network port does: a device that is
// no HOST:PORT is refused, and a server that is not there is reported as refusing. What it does on
// every transport alike: transport_command_test.cpp.
#include <gtest/gtest.h>

#include "cli_run.h"
#include "sim/tcp_slave.h"

namespace vx {
namespace {

using test::CliRun;

class NetCommandTest : public ::testing::TestWithParam<TMbType> {
 protected:
  void SetUp() override { ASSERT_FALSE(sim.Listen()) << sim.ErrorString().toStdString(); }
  QString Device() const { return QStringLiteral("127.0.0.1:%1").arg(sim.Port()); }
  QString Flag() const { return GetParam() == mtTCP ? "--tcp" : "--rtu-over-tcp"; }
  CliRun Run(const QStringList& args) { return test::RunCli(args); }
  CliRun Write(const QString& device, const QStringList& args) {
    return Run(QStringList{"write", Flag(), device, "--id", "1", "--timeout", "300"} + args);
  }

  sim::TcpSlave sim{GetParam()};
};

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

INSTANTIATE_TEST_SUITE_P(Net, NetCommandTest, ::testing::Values(mtTCP, mtRTUoverTCP),
                         [](const ::testing::TestParamInfo<TMbType>& info) {
                           return std::string(info.param == mtTCP ? "TCP" : "RTUoverTCP");
                         });

}  // namespace
}  // namespace vx
