// "veltrapax-cli scan" through the program against the simulator: the slaves and the setting it
// prints, and the exit statuses for found, nothing found and a bad argument or device.
#include <gtest/gtest.h>

#include <QProcess>

#include "sim/pty_slave.h"
#include "sim/tcp_slave.h"
#include "cli_run.h"
#include "wait.h"

namespace vx {
namespace {

using test::CliRun;

CliRun Scan(const QStringList& args) { return test::RunCli(QStringList{"scan"} + args, 60000); }

// Slaves 3 and 6 listen at 19200 baud, even parity: the sweep prints them with that setting and
// their answers (one has no holding register 0 and shows its input register), and nothing else.
TEST(ScanCommand, PrintsEachSlaveWithItsSettingAndAnswer) {
  sim::PtySlave sim(mtRTU);
  ASSERT_FALSE(sim.Open()) << sim.ErrorString().toStdString();
  sim.SetIds({3, 6});
  sim.SetLineFilter({19200, 'E', 0});
  sim.Data(3).SetHolding(0, 0x1234);
  sim.Data(6).SetInput(0, 0x00ff);
  // Slave 6 has no holding registers: its reads of holding register 0 draw exception 02.
  QObject::connect(&sim, &sim::PtySlave::requestReceived, [&](const QByteArray& request) {
    sim.Faults().exceptions.clear();
    if (request[0] == 6) sim.Faults().exceptions.push_back({3, 0, 0, 2});
  });

  const CliRun r = Scan({sim.DeviceName(), "--ids", "1-7", "--bauds", "9600,19200", "--parity",
                         "N,E", "--timeout", "100"});
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 2) << r.out.toStdString();
  EXPECT_TRUE(lines[0].startsWith("ID 3  19200 8E1 RTU  03: 0x1234 (4660)  ")) << lines[0].toStdString();
  EXPECT_TRUE(lines[1].startsWith("ID 6  19200 8E1 RTU  04: 0x00ff (255)  ")) << lines[1].toStdString();
  EXPECT_TRUE(lines[1].endsWith(" ms"));
  EXPECT_TRUE(r.err.isEmpty()) << "progress only on a terminal: " << r.err.toStdString();
}

// With --identity each slave found says who it is: slave 2 by device identification, slave 4,
// which has none, by its server ID.
TEST(ScanCommand, IdentityNamesEachSlaveFound) {
  sim::PtySlave sim(mtRTU);
  ASSERT_FALSE(sim.Open()) << sim.ErrorString().toStdString();
  sim.SetIds({2, 4});
  QObject::connect(&sim, &sim::PtySlave::requestReceived, [&](const QByteArray& request) {
    sim.Faults().exceptions.clear();
    if (request[0] == 4) sim.Faults().exceptions.push_back({0x2B, 0, 0xFFFF, 1});
  });
  const CliRun r = Scan({sim.DeviceName(), "--ids", "1-5", "--bauds", "9600", "--identity"});
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 2) << r.out.toStdString();
  EXPECT_TRUE(lines[0].startsWith("ID 2  9600 8N1 RTU  03: ")) << lines[0].toStdString();
  EXPECT_TRUE(lines[0].endsWith(" ms  Veltrapax VX-SIM")) << lines[0].toStdString();
  EXPECT_TRUE(lines[1].endsWith(" ms  Veltrapax simulator")) << lines[1].toStdString();
}

TEST(ScanCommand, ExitStatuses) {
  sim::PtySlave sim(mtRTU);
  ASSERT_FALSE(sim.Open()) << sim.ErrorString().toStdString();
  sim::TcpSlave tcp(mtTCP);
  ASSERT_FALSE(tcp.Listen(0)) << tcp.ErrorString().toStdString();
  const QString tcpAddress = QStringLiteral("127.0.0.1:%1").arg(tcp.Port());
  struct Case {
    QStringList args;
    int exit;
    const char* says;  // on stdout (0, 1) or stderr (2)
  };
  const Case cases[] = {
      {{sim.DeviceName(), "--ids", "1", "--bauds", "9600"}, 0, "ID 1  9600 8N1 RTU  03: "},
      // An RTU slave does not answer ASCII frames.
      {{sim.DeviceName(), "--ids", "1", "--bauds", "9600", "--ascii"}, 1, "no slave answered"},
      {{tcpAddress, "--tcp", "--ids", "1-2"}, 0, "ID 1  Modbus TCP  03: "},
      {{sim.DeviceName(), "--ids", "2-3", "--bauds", "9600", "--timeout", "50"}, 1, "no slave answered"},
      {{"pts/no-such-device", "--ids", "1"}, 2, "端口打开异常!Port:pts/no-such-device"},
      {{sim.DeviceName(), "--ids", "0-3"}, 2, "--ids takes slave IDs FROM-TO within 1-247"},
      {{sim.DeviceName(), "--parity", "X"}, 2, "--parity takes N, E or O"},
      {{sim.DeviceName(), "--tcp"}, 2, "a network device is HOST:PORT"},
      {{sim.DeviceName(), "--ascii", "--tcp"}, 2, "exclude each other"},
  };
  for (const Case& c : cases) {
    const CliRun r = Scan(c.args);
    const QString where = c.args.join(' ') + "\n" + r.out + r.err;
    EXPECT_EQ(r.exitCode, c.exit) << where.toStdString();
    EXPECT_TRUE((c.exit == 2 ? r.err : r.out).contains(QString::fromUtf8(c.says))) << where.toStdString();
  }
}

}  // namespace
}  // namespace vx
