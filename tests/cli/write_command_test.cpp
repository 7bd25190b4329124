// "veltrapax-cli write" in what no line changes: bad values and options refused before anything is
// sent, a device that does not open, and the types its help and --type name. What it does on each
// transport: transport_command_test.cpp.
#include <gtest/gtest.h>

#include "cli_run.h"
#include "model/reg_types.h"
#include "sim/pty_slave.h"

namespace vx {
namespace {

using test::CliRun;

class WriteCommandTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(sim.Open()) << sim.ErrorString().toStdString(); }

  CliRun Run(const QString& command, QStringList args) {
    args.prepend(command);
    return test::RunCli(args);
  }
  CliRun Write(const QStringList& args) {
    return Run("write", QStringList{sim.DeviceName(), "--id", "1", "--timeout", "300"} + args);
  }

  sim::PtySlave sim{mtRTU};
};

// Bad values get the write dialog's own message and send nothing; a device that does not open is
// named.
TEST_F(WriteCommandTest, BadInputSendsNothing) {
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
      {{"--addr", "0", "--type", "Float32", "--reg-order", "cdab", "1"}, "apply to four-register types"},
      {{"--addr", "0", "--reg-order", "abcd", "1"}, "--reg-order takes hi, lo, badc or cdab"},
      {{"--addr", "0", "-5"}, "unknown option -5"},
      {{"--addr", "0"}, "no value given"},
  };
  const int before = sim.RequestCount();
  for (const Bad& b : bad) {
    const CliRun r = Write(b.args);
    EXPECT_EQ(r.exitCode, 2) << b.args.join(' ').toStdString();
    EXPECT_TRUE(r.err.contains(QString::fromUtf8(b.message))) << r.err.toStdString();
  }
  EXPECT_EQ(sim.RequestCount(), before);

  const CliRun r = Run("write", {"no-such-device9", "--id", "1", "--addr", "0", "1"});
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
                           "\n    Coil                  1 or 0 (also true/false, on/off)\n  --type TYPE ",
                           "\n    BCD16 BCD32           decimal digits, packed four bits each (at most 4 or 8)\n",
                           "\n    String4 String8 String16  text, as UTF-8 from the first register's high byte, NUL-padded\n"})
    EXPECT_TRUE(help.out.contains(QString::fromLatin1(line))) << line << help.out.toStdString();

  int named = 0;
  for (const TRegTypeRow& row : kRegTypes) {
    const QString name = RegTypeCliName(row.Type);
    if (name.isEmpty()) continue;
    ++named;
    EXPECT_TRUE(help.out.contains(" " + name + " ") || help.out.contains(" " + name + "\n"))
        << name.toStdString();
    // Text takes any character: a text longer than the registers is its refusal.
    const QString value = row.Family == TRegFamily::String ? QString(40, 'x') : QStringLiteral("x");
    const CliRun r = Write({"--addr", "0", "--type", name.toLower(), value});
    EXPECT_EQ(r.exitCode, 2) << name.toStdString();
    EXPECT_FALSE(r.err.contains("--type takes")) << name.toStdString() << r.err.toStdString();
    EXPECT_FALSE(r.err.isEmpty()) << name.toStdString();
  }
  EXPECT_EQ(named, 21);
  const CliRun unknown = Write({"--addr", "0", "--type", "UserBit16", "1"});
  EXPECT_EQ(unknown.exitCode, 2);
  EXPECT_TRUE(unknown.err.contains("--type takes a type such as")) << unknown.err.toStdString();
}

// The types devices use beside plain numbers, and the four orders of four registers, written through
// the real program to the simulator: the registers hold what the device expects, in the orders given.
TEST_F(WriteCommandTest, WritesBcdTimeAndText) {
  sim.SetIds({1});
  struct Case {
    QStringList args;
    uint16_t addr;
    std::vector<uint16_t> words;  // the registers from addr on
  };
  const Case cases[] = {
      {{"--addr", "5", "--type", "BCD16", "1234"}, 5, {0x1234}},
      {{"--addr", "6", "--type", "BCD32", "--reg-order", "hi", "87654321"}, 6, {0x8765, 0x4321}},
      {{"--addr", "8", "--type", "UnixTime32", "1700000000"}, 8, {0xF100, 0x6553}},
      {{"--addr", "10", "--type", "String4", "Pump"}, 10, {0x5075, 0x6D70, 0, 0}},
      {{"--addr", "20", "--type", "String8", "--byte-order", "hi", "AB"}, 20, {0x4241, 0, 0, 0, 0, 0, 0, 0}},
      // 0x0001000200030004: A = 1 the most significant register, D = 4 the least.
      {{"--addr", "30", "--type", "Hex64", "--reg-order", "badc", "0001000200030004"}, 30, {2, 1, 4, 3}},
      {{"--addr", "34", "--type", "Hex64", "--reg-order", "cdab", "0001000200030004"}, 34, {3, 4, 1, 2}},
      {{"--addr", "38", "--type", "Hex64", "--reg-order", "hi", "0001000200030004"}, 38, {1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    for (size_t k = 0; k < c.words.size(); ++k) sim.Data(1).SetHolding(uint16_t(c.addr + k), 0xEEEE);
    const CliRun r = Write(c.args);
    EXPECT_EQ(r.exitCode, 0) << c.args.join(' ').toStdString() << r.err.toStdString();
    for (size_t k = 0; k < c.words.size(); ++k)
      EXPECT_EQ(sim.Data(1).Holding(uint16_t(c.addr + k)), c.words[k]) << c.args.join(' ').toStdString() << k;
  }
  // Refused before anything is sent: a digit that is no digit, text longer than the registers.
  const int before = sim.RequestCount();
  const CliRun bad = Write({"--addr", "0", "--type", "BCD16", "12345"});
  EXPECT_EQ(bad.exitCode, 2);
  EXPECT_TRUE(bad.err.contains(QString::fromUtf8("值字符长度太长;"))) << bad.err.toStdString();
  const CliRun tooLong = Write({"--addr", "0", "--type", "String4", "ABCDEFGHI"});
  EXPECT_EQ(tooLong.exitCode, 2);
  EXPECT_EQ(sim.RequestCount(), before);
}

}  // namespace
}  // namespace vx
