// Our engine and veltrapax-cli write against pymodbus serving RTU and then ASCII on a socat
// pseudo-terminal pair, and Modbus TCP and RTU over TCP on a loopback port: reads of all four
// tables, writes with functions 5, 6, 15 and 16, and what is read back matches.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>

#include "engine/mbm.h"
#include "wait.h"

namespace vx {
namespace {

using test::WaitFor;

// Debian's own interpreter, where python3-pymodbus installs (not the first python3 on PATH).
const char* const kPython = "/usr/bin/python3";

// The Debian packages of the programs and Python modules this suite needs that this machine lacks
// (scripts/install-deps.sh installs them all); empty when nothing is missing.
QStringList MissingPackages() {
  QStringList missing;
  if (QStandardPaths::findExecutable("socat").isEmpty()) missing << "socat";
  if (!QFileInfo(kPython).isExecutable()) {
    missing.append({"python3", "python3-pymodbus", "python3-serial-asyncio"});
    return missing;
  }
  // pymodbus serves serial lines through serial_asyncio, a package Debian only recommends.
  const std::pair<QString, QString> modules[] = {{"pymodbus", "python3-pymodbus"},
                                                 {"serial", "python3-serial"},
                                                 {"serial_asyncio", "python3-serial-asyncio"}};
  QStringList args{"-c",
                   "import importlib, sys\n"
                   "for m in sys.argv[1:]:\n"
                   "    try: importlib.import_module(m)\n"
                   "    except Exception: print(m)\n"};
  for (const auto& [module, package] : modules) args << module;
  QProcess check;
  check.start(kPython, args);
  if (!check.waitForFinished(30000) || check.exitCode() != 0) return missing << "python3";
  const QStringList failed =
      QString::fromUtf8(check.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
  for (const auto& [module, package] : modules)
    if (failed.contains(module)) missing << package;
  return missing;
}

class InteropTest : public ::testing::TestWithParam<TMbType> {
 protected:
  void SetUp() override {
    static const QStringList missing = MissingPackages();
    ASSERT_TRUE(missing.isEmpty())
        << "the pymodbus slave on a socat pty pair cannot run, missing: install Debian package"
        << (missing.size() > 1 ? "s " : " ") << missing.join(' ').toStdString();
    ASSERT_TRUE(dir_.isValid());
    const QString a = dir_.filePath("master"), b = dir_.filePath("slave");
    socat_.start("socat", {"pty,raw,echo=0,link=" + a, "pty,raw,echo=0,link=" + b});
    ASSERT_TRUE(socat_.waitForStarted()) << "socat did not start";
    ASSERT_TRUE(WaitFor([&] { return QFileInfo::exists(a) && QFileInfo::exists(b); }, 10000));
    slave_.setProcessChannelMode(QProcess::MergedChannels);
    slave_.start(kPython, {VELTRAPAX_PYMODBUS_SLAVE, b, GetParam() == mtRTU ? "rtu" : "ascii"});
    ASSERT_TRUE(slave_.waitForStarted());
    QByteArray said;
    ASSERT_TRUE(WaitFor([&] { return (said += slave_.readAll()).contains("serving"); }, 20000))
        << "pymodbus slave did not start: " << said.toStdString();
    // The engine opens the master side by its name under /dev, as a user would pick it.
    const QString target = QFileInfo(a).symLinkTarget();
    ASSERT_TRUE(target.startsWith("/dev/")) << target.toStdString();
    m_.SetSerialPort(target.mid(5));
    m_.SetProtocolType(GetParam());
    m_.SetRxTimeOut(1000);
    m_.SetScanDelay(10);
  }
  void TearDown() override {
    m_.SetPoll(false);
    for (QProcess* p : {&slave_, &socat_}) {
      p->terminate();
      if (!p->waitForFinished(3000)) p->kill();
      p->waitForFinished(3000);
    }
  }
  bool Read(uint8_t fc, uint32_t addr, uint16_t& value) {
    uint32_t status = 0;
    TDateTime t = 0;
    return !m_.GetItem(1, fc, addr, value, status, t) && status == stOk;
  }
  // Waits until every address of the run reads with status good and returns the values.
  std::vector<int> Values(uint8_t fc, uint32_t from, int count) {
    std::vector<int> out(count, -1);
    WaitFor([&] {
      for (int k = 0; k < count; ++k) {
        uint16_t v;
        if (!Read(fc, from + k, v)) return false;
        out[k] = v;
      }
      return true;
    }, 10000);
    return out;
  }
  QTemporaryDir dir_;
  QProcess socat_, slave_;
  TMBm m_;
};

TEST_P(InteropTest, ReadsAllTablesAndWritesWithEveryWriteFunction) {
  m_.AddItems(1, 1, 0, 10, true, false, "", true);
  m_.AddItems(1, 2, 0, 4, true, false, "", true);
  m_.AddItems(1, 3, 0, 5, true, false, "", true);
  m_.AddItems(1, 4, 0, 5, true, false, "", true);
  m_.SetPoll(true);
  ASSERT_TRUE(m_.GetPoll());
  EXPECT_EQ(Values(1, 0, 10), (std::vector<int>{1, 0, 0, 1, 0, 0, 1, 0, 0, 1}));
  EXPECT_EQ(Values(2, 0, 4), (std::vector<int>{0, 1, 0, 1}));
  EXPECT_EQ(Values(3, 0, 5), (std::vector<int>{1000, 1001, 1002, 1003, 1004}));
  EXPECT_EQ(Values(4, 0, 5), (std::vector<int>{2000, 2003, 2006, 2009, 2012}));

  const uint8_t on = 1;
  const uint16_t single = 4321;
  const uint8_t coils[10] = {1, 1, 0, 1, 0, 1, 1, 1, 0, 1};
  const uint16_t regs[4] = {0xAAAA, 0x5555, 0x0001, 0xFFFF};
  ASSERT_FALSE(m_.WriteCoil(1, 1, 1, &on));
  ASSERT_FALSE(m_.WriteRegister(1, 10, 1, &single));
  ASSERT_FALSE(m_.WriteCoils(1, 20, 10, coils, true));
  ASSERT_FALSE(m_.WriteRegisters(1, 20, 4, regs, true));
  m_.AddItems(1, 1, 1, 1, true, false, "", true);
  m_.AddItems(1, 1, 20, 10, true, false, "", true);
  m_.AddItems(1, 3, 10, 1, true, false, "", true);
  m_.AddItems(1, 3, 20, 4, true, false, "", true);
  EXPECT_EQ(Values(1, 1, 1), std::vector<int>{1});
  EXPECT_EQ(Values(3, 10, 1), std::vector<int>{4321});
  EXPECT_EQ(Values(1, 20, 10), (std::vector<int>{1, 1, 0, 1, 0, 1, 1, 1, 0, 1}));
  EXPECT_EQ(Values(3, 20, 4), (std::vector<int>{0xAAAA, 0x5555, 0x0001, 0xFFFF}));
}

// veltrapax-cli write against the same slave, one write per function; then read back. The engine
// opens the line only after the command has finished with it.
TEST_P(InteropTest, CommandLineWritesWithEveryWriteFunction) {
  const QString device = m_.SerialPort();
  struct Case {
    QStringList args;
  };
  const QStringList common{"write", device, "--id", "1", "--timeout", "1000"};
  const QStringList framing = GetParam() == mtASCII ? QStringList{"--ascii"} : QStringList{};
  const Case cases[] = {
      {{"--addr", "2", "--type", "Coil", "1"}},                            // 5
      {{"--addr", "5", "--fc", "15", "on"}},                               // 15
      {{"--addr", "30", "4321"}},                                          // 6
      {{"--addr", "31", "--type", "Int32", "--", "-2"}},                   // 16
  };
  for (const Case& c : cases) {
    QProcess cli;
    cli.start(VELTRAPAX_CLI_PROGRAM, common + framing + c.args);
    ASSERT_TRUE(cli.waitForFinished(20000));
    EXPECT_EQ(cli.exitCode(), 0) << c.args.join(' ').toStdString() << ": "
                                 << cli.readAllStandardOutput().toStdString()
                                 << cli.readAllStandardError().toStdString();
  }
  m_.AddItems(1, 1, 2, 4, true, false, "", true);
  m_.AddItems(1, 3, 30, 3, true, false, "", true);
  m_.SetPoll(true);
  ASSERT_TRUE(m_.GetPoll());
  EXPECT_EQ(Values(1, 2, 4), (std::vector<int>{1, 1, 0, 1}));  // coils 2 and 5 written on
  EXPECT_EQ(Values(3, 30, 3), (std::vector<int>{4321, 0xFFFE, 0xFFFF}));
}

INSTANTIATE_TEST_SUITE_P(Pymodbus, InteropTest, ::testing::Values(mtRTU, mtASCII),
                         [](const auto& info) { return info.param == mtRTU ? "RTU" : "ASCII"; });

// pymodbus's TCP server on 127.0.0.1, speaking Modbus TCP or RTU frames over TCP.
class NetInteropTest : public ::testing::TestWithParam<TMbType> {
 protected:
  void SetUp() override {
    static const QStringList missing = MissingPackages();
    // A TCP server needs neither socat nor the serial modules.
    QStringList needed = missing;
    needed.removeAll("socat");
    needed.removeAll("python3-serial");
    needed.removeAll("python3-serial-asyncio");
    ASSERT_TRUE(needed.isEmpty()) << "the pymodbus TCP server cannot run, missing: install "
                                  << needed.join(' ').toStdString();
    // A port free a moment ago; pymodbus binds it itself.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    port_ = probe.serverPort();
    probe.close();
    slave_.setProcessChannelMode(QProcess::MergedChannels);
    slave_.start(kPython, {VELTRAPAX_PYMODBUS_SLAVE, QString::number(port_),
                           GetParam() == mtTCP ? "tcp" : "rtu-over-tcp"});
    ASSERT_TRUE(slave_.waitForStarted());
    QByteArray said;
    ASSERT_TRUE(WaitFor([&] { return (said += slave_.readAll()).contains("serving"); }, 20000))
        << "pymodbus server did not start: " << said.toStdString();
    // The server may not listen yet: the port connects again until it does.
    m_.SetProtocolType(GetParam());
    m_.SetSerialPort(Device());
    m_.SetRxTimeOut(1000);
    m_.SetScanDelay(10);
  }
  void TearDown() override {
    m_.SetPoll(false);
    slave_.terminate();
    if (!slave_.waitForFinished(3000)) slave_.kill();
    slave_.waitForFinished(3000);
  }
  QString Device() const { return QStringLiteral("127.0.0.1:%1").arg(port_); }
  std::vector<int> Values(uint8_t fc, uint32_t from, int count) {
    std::vector<int> out(count, -1);
    WaitFor([&] {
      for (int k = 0; k < count; ++k) {
        uint16_t v = 0;
        uint32_t status = 0;
        TDateTime t = 0;
        if (m_.GetItem(1, fc, from + k, v, status, t) || status != stOk) return false;
        out[k] = v;
      }
      return true;
    }, 15000);
    return out;
  }
  uint16_t port_ = 0;
  QProcess slave_;
  TMBm m_;
};

TEST_P(NetInteropTest, ReadsAllTablesAndWritesWithEveryWriteFunction) {
  m_.AddItems(1, 1, 0, 10, true, false, "", true);
  m_.AddItems(1, 2, 0, 4, true, false, "", true);
  m_.AddItems(1, 3, 0, 5, true, false, "", true);
  m_.AddItems(1, 4, 0, 5, true, false, "", true);
  m_.SetPoll(true);
  ASSERT_TRUE(m_.GetPoll());
  EXPECT_EQ(Values(1, 0, 10), (std::vector<int>{1, 0, 0, 1, 0, 0, 1, 0, 0, 1}));
  EXPECT_EQ(Values(2, 0, 4), (std::vector<int>{0, 1, 0, 1}));
  EXPECT_EQ(Values(3, 0, 5), (std::vector<int>{1000, 1001, 1002, 1003, 1004}));
  EXPECT_EQ(Values(4, 0, 5), (std::vector<int>{2000, 2003, 2006, 2009, 2012}));

  const uint8_t on = 1;
  const uint16_t single = 4321;
  const uint8_t coils[10] = {1, 1, 0, 1, 0, 1, 1, 1, 0, 1};
  const uint16_t regs[4] = {0xAAAA, 0x5555, 0x0001, 0xFFFF};
  ASSERT_FALSE(m_.WriteCoil(1, 1, 1, &on));
  ASSERT_FALSE(m_.WriteRegister(1, 10, 1, &single));
  ASSERT_FALSE(m_.WriteCoils(1, 20, 10, coils, true));
  ASSERT_FALSE(m_.WriteRegisters(1, 20, 4, regs, true));
  m_.AddItems(1, 1, 1, 1, true, false, "", true);
  m_.AddItems(1, 1, 20, 10, true, false, "", true);
  m_.AddItems(1, 3, 10, 1, true, false, "", true);
  m_.AddItems(1, 3, 20, 4, true, false, "", true);
  EXPECT_EQ(Values(1, 1, 1), std::vector<int>{1});
  EXPECT_EQ(Values(3, 10, 1), std::vector<int>{4321});
  EXPECT_EQ(Values(1, 20, 10), (std::vector<int>{1, 1, 0, 1, 0, 1, 1, 1, 0, 1}));
  EXPECT_EQ(Values(3, 20, 4), (std::vector<int>{0xAAAA, 0x5555, 0x0001, 0xFFFF}));
}

// veltrapax-cli write --tcp / --rtu-over-tcp against the same server, one write per function.
TEST_P(NetInteropTest, CommandLineWritesWithEveryWriteFunction) {
  const QString flag = GetParam() == mtTCP ? "--tcp" : "--rtu-over-tcp";
  const QStringList common{"write", flag, Device(), "--id", "1", "--timeout", "1000"};
  const QStringList cases[] = {
      {"--addr", "2", "--type", "Coil", "1"},           // 5
      {"--addr", "5", "--fc", "15", "on"},              // 15
      {"--addr", "30", "4321"},                         // 6
      {"--addr", "31", "--type", "Int32", "--", "-2"},  // 16
  };
  // The first write may find the server not yet listening; it is repeated until it is answered.
  ASSERT_TRUE(WaitFor([&] {
    QProcess cli;
    cli.start(VELTRAPAX_CLI_PROGRAM, common + cases[0]);
    return cli.waitForFinished(20000) && cli.exitCode() == 0;
  }, 20000));
  for (const QStringList& args : cases) {
    QProcess cli;
    cli.start(VELTRAPAX_CLI_PROGRAM, common + args);
    ASSERT_TRUE(cli.waitForFinished(20000));
    EXPECT_EQ(cli.exitCode(), 0) << args.join(' ').toStdString() << ": "
                                 << cli.readAllStandardOutput().toStdString()
                                 << cli.readAllStandardError().toStdString();
  }
  m_.AddItems(1, 1, 2, 4, true, false, "", true);
  m_.AddItems(1, 3, 30, 3, true, false, "", true);
  m_.SetPoll(true);
  ASSERT_TRUE(m_.GetPoll());
  EXPECT_EQ(Values(1, 2, 4), (std::vector<int>{1, 1, 0, 1}));
  EXPECT_EQ(Values(3, 30, 3), (std::vector<int>{4321, 0xFFFE, 0xFFFF}));
}

INSTANTIATE_TEST_SUITE_P(Pymodbus, NetInteropTest, ::testing::Values(mtTCP, mtRTUoverTCP),
                         [](const auto& info) { return info.param == mtTCP ? "TCP" : "RTUoverTCP"; });

}  // namespace
}  // namespace vx
