// "veltrapax-cli poll" against the simulator on a pseudo terminal: the printed list matches what
// the slave serves, in every type and order, with exception and timeout texts and exit statuses.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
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
  // Sends `sig`, waits for the end and adds what was still unread to `out`; the exit status, or
  // -1 when the program did not end by returning.
  static int Stop(QProcess& proc, int sig, QByteArray& out) {
    ::kill(pid_t(proc.processId()), sig);
    EXPECT_TRUE(test::WaitFor([&] { return proc.state() == QProcess::NotRunning; }, 30000));
    out += proc.readAllStandardOutput();
    return proc.exitStatus() == QProcess::NormalExit ? proc.exitCode() : -1;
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

// "--addr ref" prints the reference a device manual gives each register (a file record keeps its
// decimal file and record), and the new types print as the list shows them.
TEST_F(PollCommandTest, ReferenceAddressesAndDeviceTypes) {
  sim.Data(1).SetHolding(40, 0x1234);  // BCD
  sim.Data(1).SetHolding(41, 0x4F4B);  // "OK"
  sim.Data(1).SetHolding(42, 0x2100);  // "!", then NULs
  const QString file = WriteFile({
      R(1, 3, 0, 3),               // holding register 0
      R(1, 3, 40, 21),             // rtBcd16
      R(1, 3, 41, 24),             // rtString4
      R(1, 4, 5, 3),               // input register 5
      R(1, 1, 3, 12),              // coil 3
      R(1, 2, 4, 12),              // discrete input 4
      R(1, 20, 2 * 65536 + 3, 3),  // file 2, record 3
  });
  const CliRun r = Poll({"poll", file, "--addr", "ref", "--timeout", "15000"});
  const QString port = (" " + sim.DeviceName()).leftJustified(11) + "   ";
  const QStringList expected = {
      port,
      " ID:1   FC:3  ",
      "[40001]~  1234   ",
      "[40041]~  1234   ",
      "[40042]~  OK!  ",
      " ID:1   FC:4  ",
      "[30006]~  0      ",
      " ID:1   FC:1  ",
      "[00004]~  1  ",
      " ID:1   FC:2  ",
      "[10005]~  0  ",
      " ID:1   FC:20 ",
      "[F00002D  00003D]~  777    ",
  };
  EXPECT_EQ(Unmark(r.out).join('\n').toStdString(), expected.join('\n').toStdString());
  EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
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

// --traffic=decoded prints the frames in words on standard error (an exception and a timeout
// among them); plain --traffic keeps printing the raw lines.
TEST_F(PollCommandTest, DecodedTrafficPrintsTheFramesInWords) {
  const QString file = WriteFile({R(1, 3, 0, 3), R(1, 3, 200, 3), R(9, 3, 0, 3)});
  const CliRun r = Poll({"poll", file, "--timeout", "15000", "--traffic=decoded"});
  EXPECT_EQ(r.exitCode, 1);
  const QString port = "[" + sim.DeviceName() + "]";
  EXPECT_TRUE(r.err.contains(port + "[T] 从站1 功能03 Read Holding Registers 地址0 数量1 CRC正确"))
      << r.err.toStdString();
  EXPECT_TRUE(r.err.contains(QRegularExpression(
      "\\[R\\] 从站1 功能03 Read Holding Registers 地址0 数量1 值 1234 CRC正确 响应\\d+ms\n")))
      << r.err.toStdString();
  EXPECT_TRUE(r.err.contains(
      "[R] 从站1 功能83 Read Holding Registers 地址200 数量1 异常02 Illegal Data Address CRC正确"))
      << r.err.toStdString();
  EXPECT_TRUE(r.err.contains(port + "[超时] 从站9 功能03 Read Holding Registers 地址0 数量1 无应答"))
      << r.err.toStdString();
  // No raw lines: every line is one of the decoded view's.
  for (const QString& line : r.err.split('\n', Qt::SkipEmptyParts))
    EXPECT_FALSE(QRegularExpression("\\[[TR]\\] [0-9A-F]+$").match(line).hasMatch())
        << line.toStdString();

  const CliRun plain = Poll({"poll", file, "--timeout", "15000", "--traffic"});
  EXPECT_TRUE(plain.err.contains(port + "[T] 010300000001840A")) << plain.err.toStdString();
  EXPECT_FALSE(plain.err.contains("从站1 功能03"));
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

// An RS-485 adapter that echoes every request, on a slave that misses every third one and needs a
// pause after each answer: the line options, laid over the file's port, give every row its value;
// without them the rows time out.
TEST_F(PollCommandTest, LineOptionsOverTheFilesPortsMeetTheLinesFaults) {
  sim.Faults().echo = true;
  sim.Faults().drop_every = 3;
  sim.Faults().min_gap_ms = 30;
  const QString file = WriteFile({R(1, 3, 0, 3), R(1, 3, 10, 13)});
  const CliRun plain = Poll({"poll", file, "--timeout", "3000"});
  EXPECT_EQ(plain.exitCode, 1);
  EXPECT_TRUE(plain.out.join('\n').contains(QStringLiteral("响应超时")));

  const CliRun tuned = Poll({"poll", file, "--timeout", "15000", "--traffic", "--echo", "auto",
                             "--retries", "2", "--gap", "30", "--open-delay", "50", "--rs485",
                             "rts-on-send,before=1"});
  EXPECT_EQ(tuned.exitCode, 0) << tuned.err.toStdString();
  EXPECT_EQ(Unmark(tuned.out).mid(2), (QStringList{"[00000D]~  1234   ", "[00010D]~  1.5"}));
  // The pty refuses RS-485 mode: said once, and the port polled on.
  EXPECT_EQ(tuned.err.count(QStringLiteral("不支持 RS-485 模式")), 2) << tuned.err.toStdString();
  EXPECT_TRUE(tuned.err.contains(QStringLiteral("检测到本地回显")));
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
      {{"poll", "a.qcf", "--addr", "oct"}, 2, "--addr takes dec, hex, nick or ref"},
      {{"poll", "a.qcf", "--timeout"}, 2, "--timeout needs a value"},
      {{"poll", "a.qcf", "--timeout", "-1"}, 2, "--timeout takes milliseconds"},
      {{"poll", "a.qcf", "--watch", "0"}, 2, "--watch takes milliseconds"},
      {{"poll", "a.qcf", "--scan-delay", "-1"}, 2, "--scan-delay takes milliseconds"},
      {{"poll", "a.qcf", "--fast", "--scan-delay"}, 2, "--scan-delay needs a value"},
      {{"poll", "a.qcf", "b.qcf"}, 2, "only one file"},
      {{"poll", "a.qcf", "--verbose"}, 2, "unknown option --verbose"},
      {{"poll", "a.qcf", "--format", "xml"}, 2, "--format takes table, csv, jsonl or influx"},
      {{"poll", "a.qcf", "--echo", "yes"}, 2, "--echo takes on, off or auto"},
      {{"poll", "a.qcf", "--retries", "6"}, 2, "--retries takes 0 to 5"},
      {{"poll", "a.qcf", "--gap", "1001"}, 2, "--gap takes milliseconds from 0 to 1000"},
      {{"poll", "a.qcf", "--open-delay", "-1"}, 2, "--open-delay takes milliseconds from 0 to 10000"},
      {{"poll", "a.qcf", "--rs485", "rts-on-send,before=101"}, 2, "--rs485 takes off, or rts-on-send"},
      {{"poll", "a.qcf", "--rs485", "sideways"}, 2, "--rs485 takes off, or rts-on-send"},
      {{"poll", "a.qcf", "--changes-only"}, 2, "--changes-only needs --format csv, jsonl or influx"},
      {{"poll", "a.qcf", "--format", "csv", "--heartbeat", "5"}, 2, "--heartbeat needs --changes-only"},
      {{"poll", "a.qcf", "--format", "csv", "--changes-only", "--heartbeat", "0"}, 2,
       "--heartbeat takes seconds"},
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
  EXPECT_TRUE(help.out.join('\n').contains("--format F"));
}

// The records of the data formats read back as other programs read them: each field by name.
using Record = QMap<QString, QString>;
const QStringList kRecordFields = {"time", "port", "id", "fc", "address", "nickname", "value", "raw",
                                   "status"};

// CSV as a spreadsheet reads it: quoted fields may hold commas, doubled quotes and line feeds.
std::vector<Record> ParseCsv(const QString& text) {
  std::vector<QStringList> lines(1);
  QString field;
  bool quoted = false;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (quoted) {
      if (c != '"') field += c;
      else if (i + 1 < text.size() && text[i + 1] == '"') field += text[++i];
      else quoted = false;
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',' || c == '\n') {
      lines.back() << field;
      field.clear();
      if (c == '\n') lines.emplace_back();
    } else {
      field += c;
    }
  }
  lines.pop_back();  // after the last line feed
  std::vector<Record> out;
  EXPECT_EQ(lines.front(), kRecordFields);
  for (size_t l = 1; l < lines.size(); ++l) {
    Record r;
    for (qsizetype f = 0; f < lines[l].size(); ++f) r[kRecordFields.value(f, "extra")] = lines[l][f];
    out.push_back(r);
  }
  return out;
}

std::vector<Record> ParseJsonl(const QString& text) {
  std::vector<Record> out;
  for (const QString& line : text.split('\n', Qt::SkipEmptyParts)) {
    QJsonParseError error;
    const QJsonObject o = QJsonDocument::fromJson(line.toUtf8(), &error).object();
    EXPECT_EQ(error.error, QJsonParseError::NoError) << line.toStdString();
    Record r;
    for (auto it = o.begin(); it != o.end(); ++it)
      r[it.key()] = it->isDouble() ? QString::number(it->toDouble()) : it->toString();
    out.push_back(r);
  }
  return out;
}

// Splits at `sep` outside double quotes and not after a backslash; keeps the escapes.
QStringList SplitInflux(const QString& text, QChar sep) {
  QStringList parts(1);
  bool quoted = false;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c == '\\' && i + 1 < text.size()) {
      parts.back() += c;
      parts.back() += text[++i];
    } else if (c == '"') {
      quoted = !quoted;
      parts.back() += c;
    } else if (c == sep && !quoted) {
      parts << QString();
    } else {
      parts.back() += c;
    }
  }
  return parts;
}
QString Unescape(QString s) {
  static const QRegularExpression escaped(R"(\\(.))");
  return s.replace(escaped, "\\1");
}

// The line protocol: series (measurement and tags), fields, time in nanoseconds.
std::vector<Record> ParseInflux(const QString& text) {
  std::vector<Record> out;
  for (const QString& line : text.split('\n', Qt::SkipEmptyParts)) {
    const QStringList parts = SplitInflux(line, ' ');
    EXPECT_EQ(parts.size(), 3) << line.toStdString();
    if (parts.size() != 3) continue;
    Record r;
    const QStringList series = SplitInflux(parts[0], ',');
    EXPECT_EQ(series.front(), "modbus");
    for (const QString& tag : series.mid(1)) {
      const QStringList kv = SplitInflux(tag, '=');
      r[kv.value(0)] = Unescape(kv.value(1));
    }
    r["value"] = "";
    for (const QString& field : SplitInflux(parts[1], ',')) {
      const qsizetype eq = field.indexOf('=');
      QString v = field.mid(eq + 1);
      if (v.startsWith('"')) v = Unescape(v.mid(1, v.size() - 2));
      r[field.left(eq)] = v;
    }
    const qint64 ms = parts[2].toLongLong() / 1000000;
    EXPECT_EQ(parts[2].toLongLong(), ms * 1000000) << "whole milliseconds";
    r["time"] = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs);
    if (!r.contains("nickname")) r["nickname"] = "";
    out.push_back(r);
  }
  return out;
}

// Every data format carries the same records: a value, a real, a status, and a nickname that
// needs quoting and escaping in each format; each record's time falls within the run.
TEST_F(PollCommandTest, DataFormatsReadBackAsTheSameRecords) {
  TQcfReg named = R(1, 3, 0, 3);
  named.NickName = "温度, \"a\" b";
  const QString file = WriteFile({named, R(1, 3, 10, 13), R(1, 3, 200, 3)});
  const QString dev = sim.DeviceName();
  const std::vector<Record> expected = {
      {{"port", dev}, {"id", "1"}, {"fc", "3"}, {"address", "0"}, {"nickname", "温度, \"a\" b"},
       {"value", "1234"}, {"raw", "04D2"}, {"status", "ok"}},
      {{"port", dev}, {"id", "1"}, {"fc", "3"}, {"address", "10"}, {"nickname", "r"},
       {"value", "1.5"}, {"raw", "0000 3FC0"}, {"status", "ok"}},
      {{"port", dev}, {"id", "1"}, {"fc", "3"}, {"address", "200"}, {"nickname", "r"},
       {"value", ""}, {"raw", ""}, {"status", "非法地址"}},
  };
  struct Case {
    const char* format;
    std::vector<Record> (*parse)(const QString&);
  };
  const Case cases[] = {{"csv", ParseCsv}, {"jsonl", ParseJsonl}, {"influx", ParseInflux}};
  for (const Case& c : cases) {
    const QDateTime before = QDateTime::currentDateTime().addMSecs(-1);
    QProcess proc;
    Start(proc, {"poll", file, "--format", c.format, "--timeout", "15000"});
    const CliRun r = Finish(proc);
    const QDateTime after = QDateTime::currentDateTime().addMSecs(1);
    EXPECT_EQ(r.exitCode, 1) << c.format;
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    std::vector<Record> got = c.parse(r.out.join('\n') + '\n');
    ASSERT_EQ(got.size(), expected.size()) << c.format;
    for (size_t i = 0; i < got.size(); ++i) {
      const QDateTime time = QDateTime::fromString(got[i].take("time"), Qt::ISODateWithMs);
      EXPECT_TRUE(time >= before && time <= after) << c.format << " " << time.toString().toStdString();
      EXPECT_EQ(got[i], expected[i]) << c.format << " row " << i;
    }
  }
}

// --changes-only prints each register once, then a register again only when its value changed:
// two changes made while the watch samples many times give exactly two more records.
TEST_F(PollCommandTest, ChangesOnlyPrintsEachChangeOnce) {
  const QString file = WriteFile({R(1, 3, 0, 3), R(1, 3, 10, 13)});
  QProcess proc;
  Start(proc, {"poll", file, "--format", "jsonl", "--watch", "20", "--changes-only"});
  QByteArray out;
  const auto seen = [&](const char* text) {
    return test::WaitFor([&] {
      out += proc.readAllStandardOutput();
      return out.contains(text);
    }, 15000);
  };
  ASSERT_TRUE(seen("\"value\":1.5,"));
  sim.Data(1).SetHolding(0, 4321);
  ASSERT_TRUE(seen("\"value\":4321,"));
  sim.Data(1).SetHolding(11, 0x4020);  // 2.5
  ASSERT_TRUE(seen("\"value\":2.5,"));
  EXPECT_EQ(Stop(proc, SIGTERM, out), 0);
  QStringList values;
  for (const Record& rec : ParseJsonl(QString::fromUtf8(out))) values << rec["address"] + "=" + rec["value"];
  EXPECT_EQ(values, QStringList({"0=1234", "10=1.5", "0=4321", "10=2.5"}));

  // With a heartbeat an unchanged register comes again without any change.
  QProcess beat;
  Start(beat, {"poll", file, "--format", "csv", "--watch", "20", "--changes-only", "--heartbeat", "1"});
  QString csv;
  ASSERT_TRUE(test::WaitFor([&] {
    csv += QString::fromUtf8(beat.readAllStandardOutput());
    return csv.count(",4321,") >= 2;  // the value the slave holds since the first part
  }, 15000)) << csv.toStdString();
  QByteArray rest;
  EXPECT_EQ(Stop(beat, SIGINT, rest), 0);
}

// A signal in the middle of a watch ends it with status 0 (a row under a status included) and
// with whole samples: every line complete, every sample all its rows.
TEST_F(PollCommandTest, SignalEndsRecordsAfterTheLastWholeSample) {
  const QString file = WriteFile({R(1, 3, 0, 3), R(1, 3, 10, 13), R(1, 3, 200, 3)});
  for (int sig : {SIGTERM, SIGINT}) {
    QProcess proc;
    Start(proc, {"poll", file, "--format", "influx", "--watch", "1"});
    QByteArray out;
    ASSERT_TRUE(test::WaitFor([&] {
      out += proc.readAllStandardOutput();
      return out.count('\n') > 30;
    }, 15000));
    EXPECT_EQ(Stop(proc, sig, out), 0) << sig;
    EXPECT_TRUE(proc.readAllStandardError().isEmpty());
    ASSERT_TRUE(out.endsWith('\n'));
    const std::vector<Record> records = ParseInflux(QString::fromUtf8(out));
    ASSERT_EQ(records.size() % 3, 0u) << sig;
    for (size_t i = 0; i < records.size(); ++i)
      EXPECT_EQ(records[i]["address"], QStringList({"0", "10", "200"})[int(i % 3)]) << i;
  }
}

}  // namespace
}  // namespace vx
