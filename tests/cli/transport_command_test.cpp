// "veltrapax-cli write" and "poll" against the simulated slave over each of the four transports: RTU
// and ASCII on a pseudo terminal, Modbus TCP and RTU over TCP on a loopback server. The value the
// slave ends up holding for each type and order, the function on the line, the exit statuses for
// an acknowledgement, an exception and a silent slave, the traffic printed under the port's name,
// and the list a poll prints.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTemporaryDir>
#include <utility>

#include "cli_run.h"
#include "config/qcf_file.h"
#include "sim_qcf.h"
#include "sim_slave.h"

namespace vx {
namespace {

using test::CliRun;

// One transport of the table, how the command line names it, and how its line carries a read of
// holding register 7 of slave 1 and the reply 4321 (regular expressions of the traffic's hex).
struct Transport {
  const char* name;
  TMbType type;
  const char* flag;  // the protocol option of write; RTU needs none
  const char* readHex;
  const char* replyHex;
};

void PrintTo(const Transport& t, std::ostream* os) { *os << t.name; }

const Transport kTransports[] = {
    {"RTU", mtRTU, nullptr, "010300070001[0-9A-F]{4}", "01030210E1[0-9A-F]{4}"},
    {"ASCII", mtASCII, "--ascii", ":010300070001F4", ":01030210E109"},
    // The transaction ID is the engine's own to choose.
    {"TCP", mtTCP, "--tcp", "[0-9A-F]{4}00000006010300070001", "[0-9A-F]{4}0000000501030210E1"},
    {"RTUoverTCP", mtRTUoverTCP, "--rtu-over-tcp", "010300070001[0-9A-F]{4}",
     "01030210E1[0-9A-F]{4}"},
};

class TransportCommandTest : public ::testing::TestWithParam<Transport> {
 protected:
  void SetUp() override { ASSERT_FALSE(sim.Start()) << sim.ErrorString().toStdString(); }

  CliRun Write(const QStringList& args) {
    QStringList all{"write"};
    if (GetParam().flag) all << GetParam().flag;
    return test::RunCli(all + QStringList{sim.Device(), "--id", "1", "--timeout", "300"} + args);
  }
  // Function codes of the requests the slave received since `from`.
  std::vector<int> FunctionsSince(int from) {
    std::vector<int> fcs;
    for (size_t i = size_t(from); i < sim.Requests().size(); ++i) fcs.push_back(uint8_t(sim.Requests()[i][1]));
    return fcs;
  }

  test::SimSlave sim{GetParam().type};
};

// Each type and order ends up as the words the slave holds, written with the function the write
// dialog of that type would use, in either end of frame.
TEST_P(TransportCommandTest, ValuesReachTheSlaveAsMeant) {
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
      {{"--addr", "14", "--type", "Dec32", "65538"}, 16, 14, {0x0002, 0x0001}},
      {{"--fast", "--addr", "21", "78"}, 6, 21, {78}},
      {{"--fast", "--addr", "22", "--fc", "16", "--type", "Dec32", "70000"}, 16, 22, {70000 & 0xFFFF, 1}},
  };
  const QString port = "[" + sim.Device() + "]";
  for (const Case& c : cases) {
    const std::string what = c.args.join(' ').toStdString();
    const int before = sim.RequestCount();
    const CliRun r = Write(c.args);
    EXPECT_EQ(r.exitCode, 0) << what << "\n" << r.out.toStdString() << r.err.toStdString();
    EXPECT_EQ(FunctionsSince(before), std::vector<int>{c.fc}) << what;
    for (size_t k = 0; k < c.words.size(); ++k)
      EXPECT_EQ(sim.Data(1).Holding(c.addr + uint32_t(k)), c.words[k]) << what;
    // The traffic, under the port's name as it was typed.
    EXPECT_TRUE(r.out.contains(port + "[T] ") && r.out.contains(port + "[R] ")) << r.out.toStdString();
  }

  // Coils, with function 5 and with 15; a file record with function 21.
  const int before = sim.RequestCount();
  EXPECT_EQ(Write({"--addr", "3", "--type", "Coil", "1"}).exitCode, 0);
  EXPECT_EQ(Write({"--addr", "4", "--fc", "15", "on"}).exitCode, 0);
  EXPECT_EQ(Write({"--addr", "2:7", "--fc", "21", "--type", "Dec32", "70000"}).exitCode, 0);
  EXPECT_EQ(FunctionsSince(before), (std::vector<int>{5, 15, 21}));
  EXPECT_TRUE(sim.Data(1).Coil(3));
  EXPECT_TRUE(sim.Data(1).Coil(4));
  EXPECT_EQ(sim.Data(1).FileRecord(2, 7), 70000 & 0xFFFF);
  EXPECT_EQ(sim.Data(1).FileRecord(2, 8), 1);
}

// An exception reply and a slave that stays silent: exit status 1 and the status text the list
// would show, as the last line.
TEST_P(TransportCommandTest, ExceptionAndSilence) {
  sim.Faults().exceptions.push_back({6, 100, 110, 2});
  sim.Faults().exceptions.push_back({16, 100, 110, 2});
  CliRun r = Write({"--addr", "100", "5"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(r.out.trimmed().endsWith("非法地址")) << r.out.toStdString();
  EXPECT_EQ(sim.Data(1).Holding(100), 0);

  sim.Faults().no_reply = true;
  r = Write({"--addr", "0", "5"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(r.out.trimmed().endsWith("响应超时")) << r.out.toStdString();
}

// A file with the slave's port lists the port by its name and the register's value; "--traffic"
// adds the frames on standard error and changes nothing on standard output.
TEST_P(TransportCommandTest, PollListsThePortAndPrintsTheTrafficToStandardError) {
  sim.Data(1).SetHolding(7, 4321);  // 0x10E1
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  TQcfPort port = test::SimPortSection(sim.Device());
  port.ProtocolType = GetParam().type;
  TQcfReg reg;
  reg.ID = 1;
  reg.FC = 3;
  reg.Addr = 7;
  reg.NickName = "r";
  reg.PortName = sim.Device();
  reg.RegType = 3;  // rtDec16
  reg.MultiRd = reg.MultiWr = 1;
  const QString file = dir.filePath("t.qcf");
  ASSERT_TRUE(test::WriteQcf(file, {port}, {reg}));

  const CliRun plain = test::RunCli({"poll", file});
  EXPECT_EQ(plain.exitCode, 0) << plain.err.toStdString() << plain.out.toStdString();
  const QStringList lines = plain.out.split('\n');
  ASSERT_GE(lines.size(), 3);
  EXPECT_EQ(lines[0].trimmed(), sim.Device());
  EXPECT_TRUE(lines[2].contains("4321")) << plain.out.toStdString();
  EXPECT_FALSE(plain.err.contains("[T] ")) << plain.err.toStdString();

  const CliRun traced = test::RunCli({"poll", file, "--traffic"});
  EXPECT_EQ(traced.exitCode, 0);
  EXPECT_EQ(traced.out, plain.out);
  // The request and its reply as this line carries them, under the port's name.
  const QString name = QRegularExpression::escape("[" + sim.Device() + "]");
  const QStringList err = traced.err.split('\n');
  for (const auto& [dir, hex] : {std::pair{"T", GetParam().readHex}, {"R", GetParam().replyHex}}) {
    const QRegularExpression frame(
        QStringLiteral(R"(%1\[%2\] %3$)").arg(name, QString::fromLatin1(dir), QString::fromLatin1(hex)));
    EXPECT_FALSE(err.filter(frame).isEmpty()) << dir << "\n" << traced.err.toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(Line, TransportCommandTest, ::testing::ValuesIn(kTransports),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vx
