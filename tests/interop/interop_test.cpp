// Our engine against pymodbus serving RTU and then ASCII on a socat pseudo-terminal pair: it reads
// all four tables and writes with functions 5, 6, 15 and 16, and what it reads back matches.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "engine/mbm.h"
#include "wait.h"

namespace vx {
namespace {

using test::WaitFor;

class InteropTest : public ::testing::TestWithParam<TMbType> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    const QString a = dir_.filePath("master"), b = dir_.filePath("slave");
    socat_.start("socat", {"pty,raw,echo=0,link=" + a, "pty,raw,echo=0,link=" + b});
    ASSERT_TRUE(socat_.waitForStarted()) << "socat is missing";
    ASSERT_TRUE(WaitFor([&] { return QFileInfo::exists(a) && QFileInfo::exists(b); }, 10000));
    slave_.setProcessChannelMode(QProcess::MergedChannels);
    slave_.start("/usr/bin/python3", {VELTRAPAX_PYMODBUS_SLAVE, b, GetParam() == mtRTU ? "rtu" : "ascii"});
    ASSERT_TRUE(slave_.waitForStarted());
    ASSERT_TRUE(WaitFor([&] { return slave_.readAll().contains("serving"); }, 20000))
        << "pymodbus slave did not start";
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

INSTANTIATE_TEST_SUITE_P(Pymodbus, InteropTest, ::testing::Values(mtRTU, mtASCII),
                         [](const auto& info) { return info.param == mtRTU ? "RTU" : "ASCII"; });

}  // namespace
}  // namespace vx
