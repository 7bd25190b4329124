// "veltrapax-cli poll" against the simulator on a pseudo terminal: the printed list matches what
// the slave serves, in every type and order, with exception and timeout texts and exit statuses.
#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QFile>
#include <csignal>
#include <cstring>
#include <unistd.h>

#include "config/qcf_file.h"
#include "sim_qcf.h"
#include "sim/pty_slave.h"
#include "wait.h"

namespace vx {
namespace {

TQcfReg R(uint8_t id, uint8_t fc, uint32_t addr, int type, int byteOrder = 0, int regOrder = 0,
          const char* port = nullptr) {
  TQcfReg r;
  r.ID = id;
  r.FC = fc;
  r.Addr = addr;
  r.NickName = "r";
  r.PortName = port ? port : "";
  r.RegType = type;
  r.ByteOrder = byteOrder;
  r.RegOrder = regOrder;
  r.MultiRd = r.MultiWr = 1;
  return r;
}

struct CliRun {
  int exitCode = -1;
  QStringList out;  // stdout lines
  QString err;
};

class PollCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    ASSERT_FALSE(sim.Open()) << sim.ErrorString().toStdString();
    sim.SetIds({1});
    sim::SlaveData& d = sim.Data(1);
    d.SetHolding(0, 1234);
    d.SetHolding(10, 0x0000);  // 1.5f = 0x3FC00000, low word first
    d.SetHolding(11, 0x3FC0);
    d.SetHolding(20, 0x1234);  // high register first: 0x12345678
    d.SetHolding(21, 0x5678);
    d.SetHolding(30, 0xFEFF);  // bytes exchanged: 0xFFFE = -2
    d.SetSize(sim::Table::HoldingRegisters, 150);
    // 1234567890123 = 0x0000011F71FB04CB, high register first and bytes exchanged.
    d.SetInput(5, 0x0000);
    d.SetInput(6, 0x1F01);
    d.SetInput(7, 0xFB71);
    d.SetInput(8, 0xCB04);
    d.SetCoil(3, true);
    d.SetDiscreteInput(4, false);
    d.SetFileRecord(2, 3, 777);
  }

  // The simulator's port, then a port section for each of otherPorts.
  QString WriteFile(const std::vector<TQcfReg>& regs, const char* name = "p.qcf",
                    const QStringList& otherPorts = {}) {
    std::vector<TQcfPort> ports{test::SimPortSection(sim.DeviceName())};
    for (const QString& other : otherPorts) {
      ports.push_back(ports.front());
      ports.back().SerialPort = other;
    }
    std::vector<TQcfReg> withPort;
    for (TQcfReg r : regs) {
      if (r.PortName.isEmpty()) r.PortName = sim.DeviceName();
      withPort.push_back(r);
    }
    const QString path = dir.filePath(name);
    EXPECT_TRUE(test::WriteQcf(path, ports, withPort));
    return path;
  }

  // Runs the program while this thread's event loop serves the simulator.
  void Start(QProcess& proc, const QStringList& args) {
    proc.start(VELTRAPAX_CLI_PROGRAM, args);
    EXPECT_TRUE(proc.waitForStarted());
  }
  CliRun Finish(QProcess& proc) {
    EXPECT_TRUE(test::WaitFor([&] { return proc.state() == QProcess::NotRunning; }, 30000));
    CliRun r;
    r.exitCode = proc.exitCode();
    r.out = QString::fromUtf8(proc.readAllStandardOutput()).split('\n');
    if (!r.out.isEmpty() && r.out.back().isEmpty()) r.out.removeLast();
    r.err = QString::fromUtf8(proc.readAllStandardError());
    return r;
  }
  CliRun Poll(const QStringList& args) {
    QProcess proc;
    Start(proc, args);
    return Finish(proc);
  }

  // A value row reads address, mark, value; the mark ("*" or " ") depends on timing.
  static QStringList Unmark(QStringList lines) {
    static const QRegularExpression valueRow(R"(^([\[<].*?[\]>])[* ](  |R ))");
    for (QString& l : lines) l.replace(valueRow, "\\1~\\2");
    return lines;
  }

  QTemporaryDir dir;
  sim::PtySlave sim{mtRTU};
};

TEST_F(PollCommandTest, PrintsTheListAsTheWindowShowsIt) {
  const QString file = WriteFile({
      R(1, 3, 0, 3),             // rtDec16
      R(1, 3, 10, 13),           // rtFloat32
      R(1, 3, 20, 10, 0, 1),     // rtHex32, high register first
      R(1, 3, 30, 6, 1, 0),      // rtInt16, bytes exchanged
      R(1, 3, 200, 3),           // beyond the slave's table
      R(1, 4, 5, 5, 1, 1),       // rtDec64, both orders
      R(1, 1, 3, 12),            // coil
      R(1, 2, 4, 12),            // discrete input
      R(1, 20, 2 * 65536 + 3, 3),  // file 2, record 3
      R(9, 3, 0, 3),             // a slave that does not answer
      R(1, 3, 0, 3, 0, 0, "ttyGone0"),
  });
  const CliRun r = Poll({"poll", file, "--timeout", "15000"});
  const QString port = (" " + sim.DeviceName()).leftJustified(11) + "   ";
  const QStringList expected = {
      port,
      " ID:1   FC:3  ",
      "[00000D]~  1234   ",
      "[00010D]~  1.5",
      "[00020D]~   12345678",
      "[00030D]~  -2      ",
      "[00200D]非法地址",
      " ID:1   FC:4  ",
      "[00005D]~  1234567890123        ",
      " ID:1   FC:1  ",
      "[00003D]~  1  ",
      " ID:1   FC:2  ",
      "[00004D]~  0  ",
      " ID:1   FC:20 ",
      "[F00002D  00003D]~  777    ",
      " ID:9   FC:3  ",
      "[00000D]响应超时",
      " ttyGone0     ",
      " ID:1   FC:3  ",
      "[00000D]ttyGone0不存在",
  };
  EXPECT_EQ(Unmark(r.out).join('\n').toStdString(), expected.join('\n').toStdString());
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
}

// The fast end of frame, with no pause between requests, prints what the tick mode prints.
TEST_F(PollCommandTest, FastModePrintsTheSameList) {
  const QString file = WriteFile({R(1, 3, 0, 3), R(1, 3, 10, 13), R(1, 3, 200, 3), R(1, 4, 5, 5, 1, 1),
                                  R(1, 1, 3, 12), R(1, 20, 2 * 65536 + 3, 3)});
  const CliRun tick = Poll({"poll", file, "--timeout", "15000"});
  const CliRun fast = Poll({"poll", file, "--timeout", "15000", "--fast", "--scan-delay", "0"});
  EXPECT_EQ(Unmark(fast.out).join('\n').toStdString(), Unmark(tick.out).join('\n').toStdString());
  EXPECT_TRUE(fast.out.join('\n').contains("非法地址"));
  EXPECT_EQ(fast.exitCode, tick.exitCode);
  EXPECT_TRUE(fast.err.isEmpty()) << fast.err.toStdString();
}

TEST_F(PollCommandTest, ExitsZeroWhenEveryRowShowsAValueAndWatchRepeats) {
  const QString file = WriteFile({R(1, 3, 0, 3), R(1, 3, 10, 13)});
  const CliRun once = Poll({"poll", file, "--addr", "hex"});
  EXPECT_EQ(once.exitCode, 0) << once.err.toStdString();
  const QStringList hex = {(" " + sim.DeviceName()).leftJustified(11) + "   ", " ID:1   FC:3  ",
                           "[0000H]~  1234   ", "[000AH]~  1.5"};
  EXPECT_EQ(Unmark(once.out), hex);

  // Watching prints the list again, after a blank line, with the slave's new value.
  QProcess proc;
  Start(proc, {"poll", file, "--addr", "nick", "--watch", "100"});
  ASSERT_TRUE(test::WaitFor([&] { return proc.bytesAvailable() > 0; }, 15000));
  sim.Data(1).SetHolding(0, 4321);
  QByteArray out;
  ASSERT_TRUE(test::WaitFor([&] {
    out += proc.readAllStandardOutput();
    return out.contains("4321   \n");
  }, 15000));
  ::kill(pid_t(proc.processId()), SIGINT);
  const CliRun watched = Finish(proc);
  EXPECT_EQ(watched.exitCode, 0);
  const QStringList lines = Unmark(QString::fromUtf8(out).split('\n'));
  EXPECT_TRUE(lines.contains("<r         >~  1234   "));
  EXPECT_TRUE(lines.contains("<r         >~  4321   "));
  EXPECT_TRUE(lines.contains(""));
}

// Names and remarks from the file reach the terminal with its control characters written out:
// a register's remark, a port that is not there, a port that does not open.
TEST_F(PollCommandTest, TextFromTheFileIsPrintedEscaped) {
  TQcfReg retitle = R(1, 3, 0, 3);
  retitle.NickName = "\x1b]0;owned\x07";
  const QString file =
      WriteFile({retitle, R(1, 3, 0, 3, 0, 0, "tty\x1b[2J1")}, "e.qcf", {"tty\x1b[2J0"});
  const CliRun r = Poll({"poll", file, "--addr", "nick"});
  const QStringList expected = {
      (" " + sim.DeviceName()).leftJustified(11) + "   ",
      " ID:1   FC:3  ",
      "<\\x1b]0;owned\\x07>~  1234   ",
      " tty\\x1b[2J1     ",
      " ID:1   FC:3  ",
      "<r         >tty\\x1b[2J1不存在",
  };
  EXPECT_EQ(Unmark(r.out).join('\n').toStdString(), expected.join('\n').toStdString());
  EXPECT_EQ(r.err.toStdString(), "Error: 端口打开异常!Port:tty\\x1b[2J0\n");
  EXPECT_EQ(r.exitCode, 1);
}

// A file handed over on a pipe (/dev/stdin, a shell's <(...)) loads like any other.
TEST_F(PollCommandTest, ReadsTheFileFromAPipe) {
  QFile f(WriteFile({R(1, 3, 0, 3)}));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  QProcess proc;
  Start(proc, {"poll", "/dev/stdin"});
  proc.write(f.readAll());
  proc.closeWriteChannel();
  const CliRun r = Finish(proc);
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
  EXPECT_EQ(Unmark(r.out).value(2), "[00000D]~  1234   ");
}

// A network port whose device line is no HOST:PORT: the message names the line as the window's box
// does, and a line of English after it says what the line must hold and what it holds.
TEST_F(PollCommandTest, BadNetworkDeviceLinesSayWhy) {
  struct Case {
    const char* device;
    int protocol;
    const char* reason;
  };
  const Case cases[] = {
      {"ttyUSB0", mtTCP, "a network device is HOST:PORT, such as 192.168.1.20:502 or [::1]:1502, not \"ttyUSB0\""},
      {"192.168.1.20", mtRTUoverTCP,
       "a network device is HOST:PORT, such as 192.168.1.20:502 or [::1]:1502, not \"192.168.1.20\""},
      {":502", mtTCP, "a network device names its host before the port, such as 192.168.1.20:502, not \":502\""},
      {"plc.local:70000", mtTCP,
       "the port of a network device is a number from 1 to 65535, such as 192.168.1.20:502, not \"plc.local:70000\""},
      {"plc.local:0", mtRTUoverTCP,
       "the port of a network device is a number from 1 to 65535, such as 192.168.1.20:502, not \"plc.local:0\""},
      {"fe80::1:502", mtTCP,
       "an IPv6 address of a network device is written in brackets, such as [::1]:1502, not \"fe80::1:502\""},
      // The quoted line reaches the terminal with its controls written out.
      {"plc\t1:502", mtTCP, "the host of a network device holds no blank and no \"/\", not \"plc\\x091:502\""},
  };
  for (const Case& c : cases) {
    TQcfPort port = test::SimPortSection(QString::fromUtf8(c.device));
    port.ProtocolType = c.protocol;
    const QString path = dir.filePath("net.qcf");
    ASSERT_TRUE(test::WriteQcf(path, {port}, {R(1, 3, 0, 3, 0, 0, c.device)}));
    const CliRun r = Poll({"poll", path});
    EXPECT_EQ(r.exitCode, 2) << c.device;
    EXPECT_EQ(r.err.toStdString(), std::string("Error: 文件格式异常!LineIndex:6\nline 6: ") + c.reason + "\n");
    EXPECT_TRUE(r.out.isEmpty()) << c.device;
  }
}

TEST_F(PollCommandTest, RefusesBadFilesAndArguments) {
  QFile bad(dir.filePath("bad.qcf"));
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  bad.write(QByteArray("[qcf]\n").repeated(30));
  bad.close();
  struct Case { QStringList args; int exitCode; const char* err; };
  const Case cases[] = {
      {{"poll", bad.fileName()}, 2, "Error: 文件格式异常!LineIndex:0\nline 0: the first line is \"[veltrapax]\", not \"[qcf]\"\n"},
      {{"poll", dir.filePath("none.qcf")}, 2, "Error: 所选文件不存在!"},
      {{"poll"}, 2, "no configuration file given"},
      {{"poll", "a.qcf", "--addr", "oct"}, 2, "--addr takes dec, hex or nick"},
      {{"poll", "a.qcf", "--timeout"}, 2, "--timeout needs a value"},
      {{"poll", "a.qcf", "--timeout", "-1"}, 2, "--timeout takes milliseconds"},
      {{"poll", "a.qcf", "--watch", "0"}, 2, "--watch takes milliseconds"},
      {{"poll", "a.qcf", "--scan-delay", "-1"}, 2, "--scan-delay takes milliseconds"},
      {{"poll", "a.qcf", "--fast", "--scan-delay"}, 2, "--scan-delay needs a value"},
      {{"poll", "a.qcf", "b.qcf"}, 2, "only one file"},
      {{"poll", "a.qcf", "--verbose"}, 2, "unknown option --verbose"},
      {{"frobnicate"}, 2, "unknown command"},
      {{}, 2, "usage:"},
  };
  for (const Case& c : cases) {
    const CliRun r = Poll(c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.args.join(' ').toStdString();
    EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.err))) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty()) << c.args.join(' ').toStdString();
  }
  const CliRun help = Poll({"poll", "--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_TRUE(help.out.join('\n').contains("--watch MS"));
}

}  // namespace
}  // namespace vx
