// A port made by AddPort and veltrapax-cli write against pymodbus, over each of the four
// transports: RTU and ASCII on a socat pseudo-terminal pair, Modbus TCP and RTU over TCP on a
// loopback port. Reads of all four tables, writes with functions 5, 6, 15 and 16, and what is read
// back matches.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>

#include "engine/mbm.h"
#include "registry/port_registry.h"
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

// One transport of the table: how pymodbus serves it and how the command line names it.
struct Transport {
  const char* name;
  TMbType type;
  const char* slaveMode;  // the mode argument of pymodbus_slave.py
  const char* cliFlag;    // the protocol option of veltrapax-cli write; RTU needs none
};

const Transport kTransports[] = {
    {"RTU", mtRTU, "rtu", nullptr},
    {"ASCII", mtASCII, "ascii", "--ascii"},
    {"TCP", mtTCP, "tcp", "--tcp"},
    {"RTUoverTCP", mtRTUoverTCP, "rtu-over-tcp", "--rtu-over-tcp"},
};

class InteropTest : public ::testing::TestWithParam<Transport> {
 protected:
  void SetUp() override {
    static const QStringList missing = MissingPackages();
    QStringList needed = missing;
    if (IsNetworkType(GetParam().type)) {  // a TCP server needs neither socat nor serial modules
      needed.removeAll("socat");
      needed.removeAll("python3-serial");
      needed.removeAll("python3-serial-asyncio");
    }
    ASSERT_TRUE(needed.isEmpty()) << "the pymodbus slave cannot run, missing: install Debian package"
                                  << (needed.size() > 1 ? "s " : " ")
                                  << needed.join(' ').toStdString();
    if (IsNetworkType(GetParam().type))
      StartTcpSlave();
    else
      StartSerialSlave();
    if (HasFatalFailure()) return;
    // The port is made as a window or a file makes it; it stays closed until a test polls it.
    ASSERT_EQ(AddPort(device_, 9600, 8, 0, 1, "", GetParam().type, 0, 1000, 10, 4), 0);
    m_ = Ports()[0];
  }
  void TearDown() override {
    ClearPorts();
    for (QProcess* p : {&slave_, &socat_}) {
      if (p->state() == QProcess::NotRunning) continue;
      p->terminate();
      if (!p->waitForFinished(3000)) p->kill();
      p->waitForFinished(3000);
    }
  }

  void StartSerialSlave() {
    ASSERT_TRUE(dir_.isValid());
    const QString a = dir_.filePath("master"), b = dir_.filePath("slave");
    socat_.start("socat", {"pty,raw,echo=0,link=" + a, "pty,raw,echo=0,link=" + b});
    ASSERT_TRUE(socat_.waitForStarted()) << "socat did not start";
    ASSERT_TRUE(WaitFor([&] { return QFileInfo::exists(a) && QFileInfo::exists(b); }, 10000));
    StartSlave(b);
    // The port opens the master side by its name under /dev, as a user would pick it.
    const QString target = QFileInfo(a).symLinkTarget();
    ASSERT_TRUE(target.startsWith("/dev/")) << target.toStdString();
    device_ = target.mid(5);
  }
  void StartTcpSlave() {
    // A port free a moment ago; pymodbus binds it itself. It may not listen yet when the port
    // first connects: the port connects again until it does.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const uint16_t port = probe.serverPort();
    probe.close();
    StartSlave(QString::number(port));
    device_ = QStringLiteral("127.0.0.1:%1").arg(port);
  }
  void StartSlave(const QString& where) {
    slave_.setProcessChannelMode(QProcess::MergedChannels);
    slave_.start(kPython, {VELTRAPAX_PYMODBUS_SLAVE, where, GetParam().slaveMode});
    ASSERT_TRUE(slave_.waitForStarted());
    QByteArray said;
    ASSERT_TRUE(WaitFor([&] { return (said += slave_.readAll()).contains("serving"); }, 20000))
        << "pymodbus slave did not start: " << said.toStdString();
  }

  // Waits until every address of the run reads with status good and returns the values.
  std::vector<int> Values(uint8_t fc, uint32_t from, int count) {
    std::vector<int> out(count, -1);
    WaitFor([&] {
      for (int k = 0; k < count; ++k) {
        uint16_t v = 0;
        uint32_t status = 0;
        TDateTime t = 0;
        if (m_->GetItem(1, fc, from + k, v, status, t) || status != stOk) return false;
        out[k] = v;
      }
      return true;
    }, 15000);
    return out;
  }
  // veltrapax-cli write with the transport's option and these arguments; its exit status, or -1
  // when it did not finish.
  int CliWrite(const QStringList& args, QString* said = nullptr) {
    QStringList all{"write"};
    if (GetParam().cliFlag) all << GetParam().cliFlag;
    all << device_ << "--id" << "1" << "--timeout" << "1000" << args;
    QProcess cli;
    cli.start(VELTRAPAX_CLI_PROGRAM, all);
    if (!cli.waitForFinished(20000)) return -1;
    if (said)
      *said = QString::fromUtf8(cli.readAllStandardOutput() + cli.readAllStandardError());
    return cli.exitCode();
  }

  QTemporaryDir dir_;
  QProcess socat_, slave_;
  QString device_;
  TMBm* m_ = nullptr;
};

TEST_P(InteropTest, ReadsAllTablesAndWritesWithEveryWriteFunction) {
  m_->AddItems(1, 1, 0, 10, true, false, "", true);
  m_->AddItems(1, 2, 0, 4, true, false, "", true);
  m_->AddItems(1, 3, 0, 5, true, false, "", true);
  m_->AddItems(1, 4, 0, 5, true, false, "", true);
  m_->SetPoll(true);
  ASSERT_TRUE(m_->GetPoll());
  EXPECT_EQ(Values(1, 0, 10), (std::vector<int>{1, 0, 0, 1, 0, 0, 1, 0, 0, 1}));
  EXPECT_EQ(Values(2, 0, 4), (std::vector<int>{0, 1, 0, 1}));
  EXPECT_EQ(Values(3, 0, 5), (std::vector<int>{1000, 1001, 1002, 1003, 1004}));
  EXPECT_EQ(Values(4, 0, 5), (std::vector<int>{2000, 2003, 2006, 2009, 2012}));

  const uint8_t on = 1;
  const uint16_t single = 4321;
  const uint8_t coils[10] = {1, 1, 0, 1, 0, 1, 1, 1, 0, 1};
  const uint16_t regs[4] = {0xAAAA, 0x5555, 0x0001, 0xFFFF};
  ASSERT_FALSE(m_->WriteCoil(1, 1, 1, &on));
  ASSERT_FALSE(m_->WriteRegister(1, 10, 1, &single));
  ASSERT_FALSE(m_->WriteCoils(1, 20, 10, coils, true));
  ASSERT_FALSE(m_->WriteRegisters(1, 20, 4, regs, true));
  m_->AddItems(1, 1, 1, 1, true, false, "", true);
  m_->AddItems(1, 1, 20, 10, true, false, "", true);
  m_->AddItems(1, 3, 10, 1, true, false, "", true);
  m_->AddItems(1, 3, 20, 4, true, false, "", true);
  EXPECT_EQ(Values(1, 1, 1), std::vector<int>{1});
  EXPECT_EQ(Values(3, 10, 1), std::vector<int>{4321});
  EXPECT_EQ(Values(1, 20, 10), (std::vector<int>{1, 1, 0, 1, 0, 1, 1, 1, 0, 1}));
  EXPECT_EQ(Values(3, 20, 4), (std::vector<int>{0xAAAA, 0x5555, 0x0001, 0xFFFF}));
}

// veltrapax-cli write against the same slave, one write per function; then the port reads back. The
// port opens the line only after the command has finished with it.
TEST_P(InteropTest, CommandLineWritesWithEveryWriteFunction) {
  const QStringList cases[] = {
      {"--addr", "2", "--type", "Coil", "1"},           // 5
      {"--addr", "5", "--fc", "15", "on"},              // 15
      {"--addr", "30", "4321"},                         // 6
      {"--addr", "31", "--type", "Int32", "--", "-2"},  // 16
  };
  // The first write may find a TCP server not yet listening; it is repeated until it is answered.
  ASSERT_TRUE(WaitFor([&] { return CliWrite(cases[0]) == 0; }, 20000));
  for (const QStringList& args : cases) {
    QString said;
    EXPECT_EQ(CliWrite(args, &said), 0) << args.join(' ').toStdString() << ": "
                                         << said.toStdString();
  }
  m_->AddItems(1, 1, 2, 4, true, false, "", true);
  m_->AddItems(1, 3, 30, 3, true, false, "", true);
  m_->SetPoll(true);
  ASSERT_TRUE(m_->GetPoll());
  EXPECT_EQ(Values(1, 2, 4), (std::vector<int>{1, 1, 0, 1}));  // coils 2 and 5 written on
  EXPECT_EQ(Values(3, 30, 3), (std::vector<int>{4321, 0xFFFE, 0xFFFF}));
}

INSTANTIATE_TEST_SUITE_P(Pymodbus, InteropTest, ::testing::ValuesIn(kTransports),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vx
