// The .qcf text layout: writing, reading back, line endings and every load error in the order
// the loader meets them.
#include <gtest/gtest.h>

#include "config/qcf_file.h"
#include "qcf_example.h"

namespace vx {
namespace {

using test::ExampleLines;
using test::JoinLines;

// ParseQcf returns true when it refuses a file, so ASSERT_FALSE here means the example loaded. The
// final check proves that formatting the parsed file gives back the input byte for byte, with
// nothing normalised.
TEST(QcfFileTest, WorkedExampleWritesAndReadsBackByteForByte) {
  const QByteArray text = JoinLines(ExampleLines());
  // Fifty lines: five header lines, one 12-line port section, "[View]" and its count, two 13-line
  // register sections, then "[Form]" and four geometry lines.
  ASSERT_EQ(ExampleLines().size(), 50);

  TQcfFile f;
  QString error;
  ASSERT_FALSE(ParseQcf(text, f, error)) << error.toStdString();
  ASSERT_EQ(f.Ports.size(), 1u);
  EXPECT_EQ(f.Ports[0].SerialPort, "ttyUSB0");
  EXPECT_EQ(f.Ports[0].NickName, "PLC");
  EXPECT_EQ(f.Ports[0].SerialSpeed, 9600);
  EXPECT_EQ(f.Ports[0].RxTimeOut, 3000);
  EXPECT_EQ(f.Ports[0].ScanDelay, 50);
  EXPECT_EQ(f.Ports[0].HistoryRecSize, 100);
  ASSERT_EQ(f.Regs.size(), 2u);
  EXPECT_EQ(f.Regs[1].Addr, 10u);
  EXPECT_EQ(f.Regs[1].NickName, "Temp");
  EXPECT_EQ(f.Regs[1].RegType, 13);
  EXPECT_EQ(f.Form.Top, 198);
  EXPECT_EQ(f.Form.Width, 507);
  EXPECT_EQ(FormatQcf(f), text);
}

// Network ports keep their HOST:PORT device lines as typed, IPv6 brackets included.
TEST(QcfFileTest, NetworkPortsWriteAndReadBackByteForByte) {
  QStringList l = ExampleLines();
  l[4] = "3";
  const QStringList port0 = l.mid(5, 12);
  QStringList tcp1 = port0, rtu2 = port0;
  tcp1[0] = "[Port1]";
  tcp1[1] = "plc.local:502";
  tcp1[10] = "3";
  rtu2[0] = "[Port2]";
  rtu2[1] = "[::1]:1502";
  rtu2[10] = "2";
  l[6] = "192.168.1.20:502";
  l[15] = "2";
  for (int i = 11; i >= 0; --i) l.insert(17, rtu2[i]);
  for (int i = 11; i >= 0; --i) l.insert(17, tcp1[i]);
  const QByteArray text = JoinLines(l);
  TQcfFile f;
  QString error;
  ASSERT_FALSE(ParseQcf(text, f, error)) << error.toStdString();
  ASSERT_EQ(f.Ports.size(), 3u);
  // Device lines are stored as typed, host names and IPv6 brackets included, and written back
  // unchanged.
  EXPECT_EQ(f.Ports[0].SerialPort, "192.168.1.20:502");
  EXPECT_EQ(f.Ports[1].SerialPort, "plc.local:502");
  EXPECT_EQ(f.Ports[1].ProtocolType, 3);
  EXPECT_EQ(f.Ports[2].SerialPort, "[::1]:1502");
  EXPECT_EQ(FormatQcf(f), text);
}

TEST(QcfFileTest, LineEndings) {
  // A CR LF pair ends one line, and a lone CR or a lone LF each ends one. A line end after the
  // last line adds no empty line, so "a\n\n" gives one empty line and empty input gives none.
  EXPECT_EQ(SplitQcfLines("a\r\nb\rc\nd"), (QStringList{"a", "b", "c", "d"}));
  EXPECT_EQ(SplitQcfLines("a\n\n"), (QStringList{"a", ""}));
  EXPECT_EQ(SplitQcfLines("\r\r\n"), (QStringList{"", ""}));
  EXPECT_TRUE(SplitQcfLines("").isEmpty());
  TQcfFile f;
  QString error;
  EXPECT_FALSE(ParseQcf(JoinLines(ExampleLines(), "\r\n"), f, error));
  EXPECT_FALSE(ParseQcf(JoinLines(ExampleLines(), "\r"), f, error));
  // f holds what the last parse, the CR-only one, read.
  EXPECT_EQ(f.Regs.size(), 2u);
}

TEST(QcfFileTest, WindowWithoutRegistersWritesTwelveLinesThatDoNotLoad) {
  TQcfFile empty;
  empty.Version = "1.0.0.1";
  empty.SavedAt = "20260101000000";
  // With no ports and no registers the writer emits 12 lines: five header lines, "[View]" and its
  // count, "[Form]" and the geometry. That is fewer than the 24 the reader asks for, so the file
  // is refused for its size.
  const QByteArray text = FormatQcf(empty);
  EXPECT_EQ(SplitQcfLines(text).size(), 12);
  TQcfFile f;
  QString error;
  EXPECT_TRUE(ParseQcf(text, f, error));
  EXPECT_EQ(error, "文件大小异常!");

  // One port and no registers: 24 lines, loads.
  QStringList l = ExampleLines();
  l.erase(l.begin() + 18, l.begin() + 45);
  l.insert(18, "0");
  ASSERT_EQ(l.size(), 24);
  // Zero registers is allowed: the file loads with an empty register list.
  EXPECT_FALSE(ParseQcf(JoinLines(l), f, error)) << error.toStdString();
  EXPECT_EQ(f.Ports.size(), 1u);
  EXPECT_TRUE(f.Regs.empty());
}

// An empty error: the edited file loads.
TEST(QcfFileTest, EachFaultReportsItsMessageAndLine) {
  // Each case edits a fresh copy of the example; an empty error means the edited file must still
  // load.
  struct Case {
    const char* name;
    std::function<void(QStringList&)> edit;
    QString error;
  };
  // set(line, v) yields an edit that replaces that whole line with v.
  const auto set = [](int line, const char* v) { return [=](QStringList& l) { l[line] = v; }; };
  const Case cases[] = {
      {"23 lines", [](QStringList& l) { l = l.mid(0, 23); }, "文件大小异常!"},
      {"header", set(0, "[Veltrapax]"), "文件格式异常!LineIndex:0"},
      {"header with a blank", set(0, "[veltrapax] "), "文件格式异常!LineIndex:0"},
      {"speed", set(8, "96OO"), "文件格式异常!LineIndex:8"},
      {"empty speed", set(8, ""), "文件格式异常!LineIndex:8"},
      {"speed beyond 32 bits", set(8, "2147483648"), "文件格式异常!LineIndex:8"},
      {"bits before parity", [](QStringList& l) { l[11] = "x"; l[9] = "x"; }, "文件格式异常!LineIndex:9"},
      {"parity before stops", [](QStringList& l) { l[10] = "x"; l[11] = "x"; }, "文件格式异常!LineIndex:11"},
      {"history size", set(12, "1e2"), "文件格式异常!LineIndex:12"},
      // Timeout, scan delay and history size within the port dialog's limits, checked as read.
      {"scan delay 9", set(13, "9"), "文件格式异常!LineIndex:13"},
      {"scan delay 10", set(13, "10"), ""},
      {"scan delay 10000", set(13, "10000"), ""},
      {"scan delay 10001", set(13, "10001"), "文件格式异常!LineIndex:13"},
      {"timeout 0", set(14, "0"), "文件格式异常!LineIndex:14"},
      {"timeout beyond 16 bits", set(14, "70000"), "文件格式异常!LineIndex:14"},
      {"timeout read before scan delay", [](QStringList& l) { l[13] = "0"; l[14] = "0"; }, "文件格式异常!LineIndex:14"},
      {"speed read before timeout", [](QStringList& l) { l[14] = "0"; l[8] = "x"; }, "文件格式异常!LineIndex:8"},
      {"history 0", set(12, "0"), "文件格式异常!LineIndex:12"},
      {"history 10000", set(12, "10000"), ""},
      {"history 65535", set(12, "65535"), "文件格式异常!LineIndex:12"},
      {"port count not a number", set(4, "one"), "文件格式异常!LineIndex:4"},
      {"negative port count", set(4, "-1"), "文件格式异常!LineIndex:4"},
      {"port count past the end", set(4, "4"), "文件格式异常!LineIndex:4"},
      // A count that fits the file but is wrong shows up where its sections stop converting.
      {"port count too high", set(4, "3"), "文件格式异常!LineIndex:23"},
      {"huge port count", set(4, "2147483647"), "文件格式异常!LineIndex:4"},
      {"negative register count", set(18, "-2"), "文件格式异常!LineIndex:18"},
      {"register count past the end", set(18, "3"), "文件格式异常!LineIndex:18"},
      {"slave address", set(20, "1.0"), "文件格式异常!LineIndex:20"},
      {"address beyond 32 bits", set(35, "4294967296"), "文件格式异常!LineIndex:35"},
      // Functions 1-4 address 16 bits; file records keep the file number above them.
      {"address 65535 with FC 3", set(22, "65535"), ""},
      {"address 65536 with FC 3", set(22, "65536"), "文件格式异常!LineIndex:22"},
      {"negative address with FC 3", set(35, "-1"), "文件格式异常!LineIndex:35"},
      {"FC 259 is kept as 3", [](QStringList& l) { l[21] = "259"; l[22] = "65536"; }, "文件格式异常!LineIndex:22"},
      {"FC read before address", [](QStringList& l) { l[21] = "x"; l[22] = "65536"; }, "文件格式异常!LineIndex:21"},
      {"file 1 record 65535 with FC 20", [](QStringList& l) { l[21] = "20"; l[22] = "131071"; }, ""},
      {"multi-write flag", set(42, " 1"), "文件格式异常!LineIndex:42"},
      {"window width", set(49, "507px"), "文件格式异常!LineIndex:49"},
      {"window top", set(46, "-"), "文件格式异常!LineIndex:46"},
      {"unknown protocol", set(15, "4"), "文件格式异常!LineIndex:15"},
      {"unknown protocol before timeout", [](QStringList& l) { l[15] = "255"; l[14] = "0"; }, "文件格式异常!LineIndex:15"},
      {"protocol 258 is Modbus TCP", [](QStringList& l) { l[15] = "258"; l[6] = "10.0.0.2:502"; }, ""},
      {"Modbus TCP on a serial name", set(15, "2"), "文件格式异常!LineIndex:6"},
      {"RTU over TCP without a port", [](QStringList& l) { l[15] = "3"; l[6] = "plc.local"; }, "文件格式异常!LineIndex:6"},
  };
  // The returned flag must agree with whether an error text is expected, and the text must match
  // exactly.
  for (const Case& c : cases) {
    QStringList l = ExampleLines();
    c.edit(l);
    TQcfFile f;
    QString error;
    EXPECT_EQ(ParseQcf(JoinLines(l), f, error), !c.error.isEmpty()) << c.name;
    EXPECT_EQ(error, c.error) << c.name;
  }
}

// The message stays the box's text; the reason says, for a terminal, what the named line must hold
// and what it holds. Network device lines first: every way a HOST:PORT can be wrong.
TEST(QcfFileTest, EachFaultSaysWhyBesideTheMessage) {
  struct Case {
    const char* name;
    std::function<void(QStringList&)> edit;
    QString error;
    QString reason;
  };
  const auto set = [](int line, const char* v) { return [=](QStringList& l) { l[line] = v; }; };
  // Port 0 as a Modbus TCP port (protocol 2) on the given device line.
  const auto tcp = [](const char* device) {
    return [=](QStringList& l) {
      l[15] = "2";
      l[6] = QString::fromUtf8(device);
    };
  };
  // The three reason prefixes sort HOST:PORT faults by part: the overall shape, a missing host,
  // and a port outside 1 to 65535. Each prefix is followed by the quoted line.
  const QString form = "line 6: a network device is HOST:PORT, such as 192.168.1.20:502 or [::1]:1502, not ";
  const QString portRule = "line 6: the port of a network device is a number from 1 to 65535, such as 192.168.1.20:502, not ";
  const QString noHost = "line 6: a network device names its host before the port, such as 192.168.1.20:502, not ";
  // The long device case shows that the quote is cut to its first 60 characters followed by "...".
  // The counts in the two count cases follow from the layout: 4 port sections need 5 + 48 + 2 + 5
  // = 60 lines, and 3 register sections after one port need 19 + 39 + 5 = 63.
  const Case cases[] = {
      {"serial name on Modbus TCP", tcp("ttyUSB0"), "文件格式异常!LineIndex:6", form + "\"ttyUSB0\""},
      {"no port", tcp("plc.local"), "文件格式异常!LineIndex:6", form + "\"plc.local\""},
      {"empty device", tcp(""), "文件格式异常!LineIndex:6", form + "\"\""},
      {"empty host", tcp(":502"), "文件格式异常!LineIndex:6", noHost + "\":502\""},
      {"empty brackets", tcp("[]:502"), "文件格式异常!LineIndex:6", noHost + "\"[]:502\""},
      {"port 0", tcp("10.0.0.2:0"), "文件格式异常!LineIndex:6", portRule + "\"10.0.0.2:0\""},
      {"port 65536", tcp("10.0.0.2:65536"), "文件格式异常!LineIndex:6", portRule + "\"10.0.0.2:65536\""},
      {"port empty", tcp("10.0.0.2:"), "文件格式异常!LineIndex:6", portRule + "\"10.0.0.2:\""},
      {"port not a number", tcp("10.0.0.2:mb"), "文件格式异常!LineIndex:6", portRule + "\"10.0.0.2:mb\""},
      {"IPv6 without brackets", tcp("::1:502"), "文件格式异常!LineIndex:6",
       "line 6: an IPv6 address of a network device is written in brackets, such as [::1]:1502, not \"::1:502\""},
      {"blank in the host", tcp("plc 1:502"), "文件格式异常!LineIndex:6",
       "line 6: the host of a network device holds no blank and no \"/\", not \"plc 1:502\""},
      {"RTU over TCP too", [](QStringList& l) { l[15] = "3"; l[6] = "10.0.0.2:99999"; }, "文件格式异常!LineIndex:6",
       portRule + "\"10.0.0.2:99999\""},
      // A device line of a megabyte is quoted by its start only.
      {"long device", [](QStringList& l) { l[15] = "2"; l[6] = QString(1 << 20, 'a'); }, "文件格式异常!LineIndex:6",
       form + "\"" + QString(60, 'a') + "...\""},
      // Every other kind of fault, each with what the line must hold.
      {"23 lines", [](QStringList& l) { l = l.mid(0, 23); }, "文件大小异常!",
       "the file has 23 lines; a configuration file has at least 24"},
      {"header", set(0, "[Veltrapax]"), "文件格式异常!LineIndex:0",
       "line 0: the first line is \"[veltrapax]\", not \"[Veltrapax]\""},
      {"speed", set(8, "96OO"), "文件格式异常!LineIndex:8",
       "line 8: the speed is a decimal whole number within 32 bits, not \"96OO\""},
      {"multi-write flag", set(42, " 1"), "文件格式异常!LineIndex:42",
       "line 42: the multi-write flag is a decimal whole number within 32 bits, not \" 1\""},
      {"timeout", set(14, "0"), "文件格式异常!LineIndex:14", "line 14: the response timeout is 10 to 10000 ms, not 0"},
      {"scan delay", set(13, "10001"), "文件格式异常!LineIndex:13", "line 13: the scan delay is 10 to 10000 ms, not 10001"},
      {"history", set(12, "0"), "文件格式异常!LineIndex:12", "line 12: the history size is 1 to 10000 samples, not 0"},
      {"protocol", set(15, "4"), "文件格式异常!LineIndex:15",
       "line 15: the protocol is 0 (RTU), 1 (ASCII), 2 (Modbus TCP) or 3 (RTU over TCP), not 4"},
      {"negative port count", set(4, "-1"), "文件格式异常!LineIndex:4",
       "line 4: the number of port sections is 0 or more, not -1"},
      {"port count past the end", set(4, "4"), "文件格式异常!LineIndex:4",
       "line 4: 4 port sections need a file of at least 60 lines; the file has 50"},
      {"register count past the end", set(18, "3"), "文件格式异常!LineIndex:18",
       "line 18: 3 register sections need a file of 63 lines; the file has 50"},
      {"address with FC 3", set(35, "-1"), "文件格式异常!LineIndex:35",
       "line 35: the address with function code 3 is 0 to 65535, not \"-1\""},
      {"window width", set(49, "507px"), "文件格式异常!LineIndex:49",
       "line 49: the window's width is a decimal whole number within 32 bits, not \"507px\""},
  };
  for (const Case& c : cases) {
    QStringList l = ExampleLines();
    c.edit(l);
    TQcfFile f;
    QString error, reason;
    // The optional fourth argument receives the reason meant for a terminal, while error keeps the
    // message box's text; every case here is a refusal.
    EXPECT_TRUE(ParseQcf(JoinLines(l), f, error, &reason)) << c.name;
    EXPECT_EQ(error, c.error) << c.name;
    EXPECT_EQ(reason, c.reason) << c.name;
  }
}

TEST(QcfFileTest, NumbersAsStored) {
  QStringList l = ExampleLines();
  l[21] = l[34] = "20";   // file records: addresses are 32-bit unsigned (file numbers from 32768 on)
  l[22] = "4294967295";
  l[35] = "-1";
  l[25] = "99";           // ordinals outside the enumeration are kept as read
  l[41] = "+1";
  TQcfFile f;
  QString error;
  ASSERT_FALSE(ParseQcf(JoinLines(l), f, error)) << error.toStdString();
  EXPECT_EQ(f.Regs[0].Addr, 4294967295u);
  EXPECT_EQ(f.Regs[1].Addr, 4294967295u);
  EXPECT_EQ(f.Regs[0].RegType, 99);
  EXPECT_EQ(f.Regs[1].MultiRd, 1);
  EXPECT_EQ(f.Regs[1].MultiWr, 1);
}

}  // namespace
}  // namespace vx
