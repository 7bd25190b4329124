// veltrapax-cli's on-demand queries against pymodbus, an independent slave: device identification
// (43/14) and the server ID (17) it derives from it, mask write (22), read/write registers (23) and
// a diagnostics loopback (8), over RTU on a socat pseudo-terminal pair and over Modbus TCP.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>

#include "engine/mb_types.h"
#include "wait.h"

namespace vx {
namespace {

using test::WaitFor;

// Debian's own interpreter, where python3-pymodbus installs.
const char* const kPython = "/usr/bin/python3";

// What this machine lacks to run the slave over `type` (scripts/install-deps.sh installs it all).
QString Missing(TMbType type) {
  if (!QFileInfo(kPython).isExecutable()) return "python3 python3-pymodbus";
  if (!IsNetworkType(type) && QStandardPaths::findExecutable("socat").isEmpty()) return "socat";
  QProcess check;
  check.start(kPython, {"-c", IsNetworkType(type) ? "import pymodbus"
                                                  : "import pymodbus, serial, serial_asyncio"});
  if (!check.waitForFinished(30000) || check.exitCode() != 0)
    return "python3-pymodbus python3-serial python3-serial-asyncio";
  return {};
}

class FunctionCodesInteropTest : public ::testing::TestWithParam<TMbType> {
 protected:
  void SetUp() override {
    const QString missing = Missing(GetParam());
    ASSERT_TRUE(missing.isEmpty())
        << "the pymodbus slave cannot run; install " << missing.toStdString();
    QString where, mode;
    if (GetParam() == mtTCP) {
      // A port free a moment ago; pymodbus binds it itself.
      QTcpServer probe;
      ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
      where = QString::number(probe.serverPort());
      device_ = "127.0.0.1:" + where;
      mode = "tcp";
    } else {
      ASSERT_TRUE(dir_.isValid());
      const QString a = dir_.filePath("master"), b = dir_.filePath("slave");
      socat_.start("socat", {"pty,raw,echo=0,link=" + a, "pty,raw,echo=0,link=" + b});
      ASSERT_TRUE(socat_.waitForStarted()) << "socat did not start";
      ASSERT_TRUE(WaitFor([&] { return QFileInfo::exists(a) && QFileInfo::exists(b); }, 10000));
      const QString target = QFileInfo(a).symLinkTarget();
      ASSERT_TRUE(target.startsWith("/dev/")) << target.toStdString();
      device_ = target.mid(5);
      where = b;
      mode = "rtu";
    }
    slave_.setProcessChannelMode(QProcess::MergedChannels);
    slave_.start(kPython, {VELTRAPAX_PYMODBUS_SLAVE, where, mode});
    ASSERT_TRUE(slave_.waitForStarted());
    QByteArray said;
    ASSERT_TRUE(WaitFor([&] { return (said += slave_.readAll()).contains("serving"); }, 20000))
        << "pymodbus slave did not start: " << said.toStdString();
  }
  void TearDown() override {
    for (QProcess* p : {&slave_, &socat_}) {
      if (p->state() == QProcess::NotRunning) continue;
      p->terminate();
      if (!p->waitForFinished(3000)) p->kill();
      p->waitForFinished(3000);
    }
  }
  // The lines the command printed that are not traffic; its exit status in `status`.
  QStringList Said(const QString& command, const QStringList& args, int& status) {
    QStringList line{command, device_, "--id", "1", "--timeout", "1000"};
    if (GetParam() == mtTCP) line << "--tcp";
    QProcess cli;
    cli.start(VELTRAPAX_CLI_PROGRAM, line + args);
    EXPECT_TRUE(cli.waitForFinished(30000));
    status = cli.exitCode();
    QStringList lines;
    for (const QString& l :
         QString::fromUtf8(cli.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts))
      if (!l.startsWith('[')) lines << l;
    return lines;
  }

  QTemporaryDir dir_;
  QProcess socat_, slave_;
  QString device_;
};

TEST_P(FunctionCodesInteropTest, QueriesAnsweredAsPymodbusAnswersThem) {
  struct Case {
    QString command;
    QStringList args;
    QStringList said;
  };
  // Holding k starts as 1000 + k: 3 is 0x03EB, masked to 0x03F0.
  const Case cases[] = {
      {"ident",
       {},
       {"VendorName: Pymodbus", "ProductCode: PM", "MajorMinorRevision: 3.0",
        "ProductName: Interop slave"}},
      {"ident",
       {"--category", "basic"},
       {"VendorName: Pymodbus", "ProductCode: PM", "MajorMinorRevision: 3.0"}},
      {"raw", {"--fc", "17"}, {"11 10 50 79 6D 6F 64 62 75 73 2D 50 4D 2D 33 2E 30 FF"}},
      {"mask-write", {"--addr", "3", "--and", "0xFF00", "--or", "0x00F0"}, {}},
      {"rw", {"--read", "2:3", "--write", "4", "--", "77"}, {"2: 1002", "3: 1008", "4: 77"}},
      {"diag", {"--data", "A537"}, {"query data: A5 37"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE((c.command + " " + c.args.join(' ')).toStdString());
    int status = -1;
    EXPECT_EQ(Said(c.command, c.args, status), c.said);
    EXPECT_EQ(status, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Pymodbus, FunctionCodesInteropTest, ::testing::Values(mtRTU, mtTCP),
                         [](const auto& info) { return info.param == mtRTU ? "RTU" : "TCP"; });

}  // namespace
}  // namespace vx
