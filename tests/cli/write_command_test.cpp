// "veltrapax-cli write" against the simulator on a pseudo terminal: the value the slave ends up
// holding for each type and order, the function on the line, and the exit statuses for an
// acknowledgement, an exception, a silent slave and a bad value; the types it names; and
// "poll --traffic".
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "config/qcf_file.h"
#include "model/reg_types.h"
#include "sim_qcf.h"
#include "sim/pty_slave.h"
#include "wait.h"

namespace vx {
namespace {

struct CliRun {
  int exitCode = -1;
  QString out;
  QString err;
};

class WriteCommandTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(sim.Open()) << sim.ErrorString().toStdString(); }

  // Runs the program while this thread's event loop serves the simulator.
  CliRun Run(const QString& command, QStringList args) {
    args.prepend(command);
    QProcess proc;
    proc.start(VELTRAPAX_CLI_PROGRAM, args);
    EXPECT_TRUE(proc.waitForStarted());
    EXPECT_TRUE(test::WaitFor([&] { return proc.state() == QProcess::NotRunning; }, 30000));
    return {proc.exitCode(), QString::fromUtf8(proc.readAllStandardOutput()),
            QString::fromUtf8(proc.readAllStandardError())};
  }
  CliRun Write(const QStringList& args) {
    return Run("write", QStringList{sim.DeviceName(), "--id", "1", "--timeout", "300"} + args);
  }
  // Function codes of the requests the slave received since `from`.
  std::vector<int> FunctionsSince(int from) {
    std::vector<int> fcs;
    for (size_t i = size_t(from); i < sim.Requests().size(); ++i) fcs.push_back(sim.Requests()[i].binary[1]);
    return fcs;
  }

  sim::PtySlave sim{mtRTU};
};

// Each type and order ends up as the words the slave holds, written with the function the
// write dialog of that type would use.
TEST_F(WriteCommandTest, ValuesReachTheSlaveAsMeant) {
  struct Case {
    QStringList args;
    int fc;
    uint32_t addr;
    std::vector<uint16_t> words;  // what the slave holds from addr on
  };
  const Case cases[] = {
      {{"--addr", "0", "1234"}, 6, 0, {1234}},
      {{"--addr", "1", "--byte-order", "hi", "4660"}, 6, 1, {0x3412}},
      {{"--addr", "2", "--type", "Dec32", "--reg-order", "hi", "65538"}, 16, 2, {0x0001, 0x0002}},
      {{"--addr", "4", "--type", "Int16", "--", "-2"}, 6, 4, {0xFFFE}},
      {{"--addr", "5", "--type", "Int16", "--fc", "16", "--", "-32768"}, 16, 5, {0x8000}},
      {{"--addr", "6", "--type", "Hex64", "0123456789abcdef"}, 16, 6, {0xCDEF, 0x89AB, 0x4567, 0x0123}},
      {{"--addr", "10", "--type", "Float32", "3.5"}, 16, 10, {0x0000, 0x4060}},
      {{"--addr", "12", "--type", "Bin16", "1000"}, 6, 12, {0x0008}},
  };
  for (const Case& c : cases) {
    const int before = sim.RequestCount();
    const CliRun r = Write(c.args);
    EXPECT_EQ(r.exitCode, 0) << c.args.join(' ').toStdString() << "\n" << r.err.toStdString();
    EXPECT_EQ(FunctionsSince(before), std::vector<int>{c.fc}) << c.args.join(' ').toStdString();
    for (size_t k = 0; k < c.words.size(); ++k)
      EXPECT_EQ(sim.Data(1).Holding(c.addr + uint32_t(k)), c.words[k]) << c.args.join(' ').toStdString();
    EXPECT_TRUE(r.out.contains("[T] ") && r.out.contains("[R] ")) << r.out.toStdString();
  }

  // Coils, with function 5 and with 15; a file record with function 21.
  int before = sim.RequestCount();
  EXPECT_EQ(Write({"--addr", "3", "--type", "Coil", "1"}).exitCode, 0);
  EXPECT_EQ(Write({"--addr", "4", "--fc", "15", "on"}).exitCode, 0);
  EXPECT_EQ(Write({"--addr", "2:7", "--fc", "21", "--type", "Dec32", "70000"}).exitCode, 0);
  EXPECT_EQ(FunctionsSince(before), (std::vector<int>{5, 15, 21}));
  EXPECT_TRUE(sim.Data(1).Coil(3));
  EXPECT_TRUE(sim.Data(1).Coil(4));
  EXPECT_EQ(sim.Data(1).FileRecord(2, 7), 70000 & 0xFFFF);
  EXPECT_EQ(sim.Data(1).FileRecord(2, 8), 1);

  // ASCII framing on an ASCII slave.
  sim.SetType(mtASCII);
  EXPECT_EQ(Write({"--ascii", "--addr", "20", "77"}).exitCode, 0);
  EXPECT_EQ(sim.Data(1).Holding(20), 77);

  // The fast end of frame takes the same answers, in either framing.
  EXPECT_EQ(Write({"--ascii", "--fast", "--addr", "21", "78"}).exitCode, 0);
  sim.SetType(mtRTU);
  EXPECT_EQ(Write({"--fast", "--addr", "22", "--fc", "16", "--type", "Dec32", "70000"}).exitCode, 0);
  EXPECT_EQ(sim.Data(1).Holding(21), 78);
  EXPECT_EQ(sim.Data(1).Holding(22), 70000 & 0xFFFF);
}

TEST_F(WriteCommandTest, ExceptionSilenceAndBadInput) {
  sim.Faults().exceptions.push_back({6, 100, 110, 2});
  sim.Faults().exceptions.push_back({16, 100, 110, 2});
  CliRun r = Write({"--addr", "100", "5"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(r.out.trimmed().endsWith("非法地址")) << r.out.toStdString();

  sim.Faults().no_reply = true;
  r = Write({"--addr", "0", "5"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(r.out.trimmed().endsWith("响应超时")) << r.out.toStdString();
  sim.Faults().no_reply = false;

  // Bad values get the write dialog's own message and send nothing.
  struct Bad {
    QStringList args;
    const char* message;
  };
  const Bad bad[] = {
      {{"--addr", "0", "65536"}, "值太大;"},
      {{"--addr", "0", "--type", "Hex32", "ABC"}, "字符必须成对出现;"},
      {{"--addr", "0", "--type", "Float32", "1e5"}, "仅允许输入0～9 - . "},
      {{"--addr", "0", "--type", "Int16", "--", "1-2"}, "仅允许输入0～9,-"},
      {{"--addr", "0", "--type", "Coil", "2"}, "a coil takes 1 or 0"},
      {{"--addr", "70000", "1"}, "--addr takes an address from 0 to 65535"},
      {{"--addr", "0", "--fc", "6", "--type", "Dec32", "1"}, "--fc 6 writes one register"},
      // The functions offered and the timeout's range, in the message and in the usage after it.
      {{"--addr", "0", "--fc", "3", "1"}, "--fc takes 5, 6, 15, 16 or 21, not \"3\""},
      {{"--addr", "0", "--fc", "3", "1"}, "[--fc 6|16|5|15|21]"},
      {{"--addr", "0", "--timeout", "5", "1"},
       "--timeout takes milliseconds from 10 to 10000, not \"5\""},
      {{"--addr", "0", "--timeout", "5", "1"}, "(10-10000, default 1000)"},
      {{"--addr", "0", "-5"}, "unknown option -5"},
      {{"--addr", "0"}, "no value given"},
  };
  const int before = sim.RequestCount();
  for (const Bad& b : bad) {
    r = Write(b.args);
    EXPECT_EQ(r.exitCode, 2) << b.args.join(' ').toStdString();
    EXPECT_TRUE(r.err.contains(QString::fromUtf8(b.message))) << r.err.toStdString();
  }
  EXPECT_EQ(sim.RequestCount(), before);

  r = Run("write", {"no-such-device9", "--id", "1", "--addr", "0", "1"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_TRUE(r.err.contains("端口打开异常!Port:no-such-device9")) << r.err.toStdString();
}

// The help lists the types by how their value is typed, and every name of the type table is taken
// by --type, in any case: a value that is no value of any type is then refused by the type's own
// check, not the name.
TEST_F(WriteCommandTest, HelpAndTypeOptionNameEveryWritableType) {
  const CliRun help = Run("write", {"--help"});
  EXPECT_EQ(help.exitCode, 0);
  for (const char* line : {"\n    Dec16 Dec32 Dec64     unsigned decimal\n",
                           "\n    Int16 Int32 Int64     signed decimal (put -- before a negative VALUE: -- -5)\n",
                           "\n    Hex16 Hex32 Hex64     hexadecimal digits, in pairs\n",
                           "\n    Float32 Float64       decimal real\n",
                           "\n    Bin16 Bin32 Bin64     binary digits, bit 0 last (at most 16, 32 or 64 of them)\n",
                           "\n    Coil                  1 or 0 (also true/false, on/off)\n  --type TYPE "})
    EXPECT_TRUE(help.out.contains(QString::fromLatin1(line))) << line << help.out.toStdString();

  int named = 0;
  for (const TRegTypeRow& row : kRegTypes) {
    const QString name = RegTypeCliName(row.Type);
    if (name.isEmpty()) continue;
    ++named;
    EXPECT_TRUE(help.out.contains(" " + name + " ") || help.out.contains(" " + name + "\n"))
        << name.toStdString();
    const CliRun r = Write({"--addr", "0", "--type", name.toLower(), "x"});
    EXPECT_EQ(r.exitCode, 2) << name.toStdString();
    EXPECT_FALSE(r.err.contains("--type takes")) << name.toStdString() << r.err.toStdString();
    EXPECT_FALSE(r.err.isEmpty()) << name.toStdString();
  }
  EXPECT_EQ(named, 15);
  const CliRun unknown = Write({"--addr", "0", "--type", "UserBit16", "1"});
  EXPECT_EQ(unknown.exitCode, 2);
  EXPECT_TRUE(unknown.err.contains("--type takes a type such as")) << unknown.err.toStdString();
}

TEST_F(WriteCommandTest, PollPrintsTheTrafficToStandardError) {
  sim.Data(1).SetHolding(0, 42);
  QTemporaryDir dir;
  TQcfReg reg;
  reg.ID = 1;
  reg.FC = 3;
  reg.PortName = sim.DeviceName();
  reg.RegType = 3;
  reg.MultiRd = reg.MultiWr = 1;
  const QString file = dir.filePath("t.qcf");
  ASSERT_TRUE(test::WriteQcf(file, {test::SimPortSection(sim.DeviceName())}, {reg}));
  const CliRun r = Run("poll", {file, "--traffic"});
  EXPECT_EQ(r.exitCode, 0);
  const QString port = "[" + sim.DeviceName() + "]";
  EXPECT_TRUE(r.err.contains(port + "[T] 010300000001")) << r.err.toStdString();
  EXPECT_TRUE(r.err.contains(port + "[R] 010302002A")) << r.err.toStdString();
  EXPECT_FALSE(r.out.contains("[T] "));
}

}  // namespace
}  // namespace vx
