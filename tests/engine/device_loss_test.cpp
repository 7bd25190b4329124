// A device that goes away under an open port, driven tick by tick on a scripted device: the port
// closes, its rows show no answer, it waits for the same name and resumes polling when the device
// is back; a port that was switched off waits for nothing.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <functional>

#include "engine/frame_codec.h"
#include "engine/mbm.h"
#include "fake_device.h"

namespace vx {
namespace {

using test::Hex;

// One port polling registers 0-1 of slave 1, both answered, with a write waiting in its queue.
struct Port {
  Port() {
    m.SetSerialPort("ttyUSB0");
    m.SetLogLines(&log);
    m.AddItems(1, 3, 0, 2, true, false, "", true);
    m.SetPoll(true);
    const uint16_t good[2] = {5, 6};
    m.StoreRange(1, 3, 0, 2, good, stOk);
    const uint16_t v = 9;
    EXPECT_FALSE(m.WriteRegister(1, 7, 1, &v));
  }
  uint32_t Status(uint32_t a, uint16_t* value = nullptr) {
    uint16_t v = 0xFFFF;
    uint32_t s = 99;
    TDateTime t = 0;
    EXPECT_FALSE(m.GetItem(1, 3, a, v, s, t));
    if (value) *value = v;
    return s;
  }
  // The texts of the lines about the line itself (not frames), in order.
  QStringList Notes() const {
    static const QRegularExpression note(R"(^\[\d\d:\d\d:\d\d\.\d\d\d\]\[ttyUSB0\] (.+)$)");
    QStringList out;
    for (const QString& l : log.Lines())
      if (const auto match = note.match(l); match.hasMatch()) out << match.captured(1);
    return out;
  }
  test::FakeLine line;
  TMBm m{std::make_unique<test::FakeDevice>(&line)};
  LineList log;
};

struct Loss {
  const char* what;
  std::function<void(Port&)> notice;  // the tick that finds the device gone
};

const Loss kLosses[] = {
    {"a silent receive tick", [](Port& p) { p.m.RxTick(); }},
    {"the write of a request", [](Port& p) { p.m.ScanTick(); }},
};

TEST(DeviceLoss, PortWaitsForTheSameNameAndResumes) {
  for (const Loss& loss : kLosses) {
    SCOPED_TRACE(loss.what);
    Port p;
    p.line.gone = true;
    p.line.refuseOpen = true;  // the node is gone with the device
    loss.notice(p);
    EXPECT_FALSE(p.m.IsOpen());
    EXPECT_FALSE(p.m.RxEn());
    EXPECT_FALSE(p.m.ScanDelayEn());
    EXPECT_FALSE(p.m.RxTimeOutEn());
    EXPECT_FALSE(p.m.Busy());
    EXPECT_TRUE(p.m.GetPoll()) << "polling stays switched on: the user did not stop it";
    EXPECT_TRUE(p.m.Reconnecting());
    EXPECT_EQ(p.m.ReconnectInterval(), 2000u);
    uint16_t v = 1;
    EXPECT_EQ(p.Status(0, &v), stTimeOut);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(p.Status(1), stTimeOut);
    for (const TWriteSlot& slot : p.m.WriteQueue()) EXPECT_FALSE(slot.Pending);
    const uint16_t w = 3;
    EXPECT_TRUE(p.m.WriteRegister(1, 7, 1, &w)) << "a port without its device accepted a write";
    EXPECT_EQ(p.Notes(), QStringList{"设备已断开，每 2 秒尝试重新打开"});

    // Attempts while the device stays away change nothing and say nothing more.
    const int opens = p.line.opens;
    const size_t written = p.line.written.size();
    for (int i = 0; i < 3; ++i) p.m.ReconnectTick();
    p.m.ScanTick();
    EXPECT_FALSE(p.m.IsOpen());
    EXPECT_TRUE(p.m.Reconnecting());
    EXPECT_EQ(p.line.written.size(), written);
    EXPECT_EQ(p.Notes().size(), 1);
    // A setting changed meanwhile is kept for the reopen and does not end the wait.
    p.m.SetSerialSpeed(19200);
    EXPECT_EQ(p.line.opens, opens);
    EXPECT_TRUE(p.m.Reconnecting());
    EXPECT_TRUE(p.m.GetPoll());

    p.line.refuseOpen = false;
    p.m.ReconnectTick();
    EXPECT_TRUE(p.m.IsOpen());
    EXPECT_TRUE(p.m.RxEn());
    EXPECT_TRUE(p.m.ScanDelayEn());
    EXPECT_FALSE(p.m.Reconnecting());
    EXPECT_EQ(p.line.settings.speed, 19200u);
    EXPECT_EQ(p.Notes(), (QStringList{"设备已断开，每 2 秒尝试重新打开", "设备已重新打开，继续轮询"}));
    p.m.ScanTick();
    ASSERT_EQ(p.line.written.size(), written + 1);
    EXPECT_EQ(p.line.written.back(), Hex("010300000002C40B"));
    uint8_t reply[9] = {0x01, 0x03, 0x04, 0x00, 0x2A, 0x00, 0x2B};
    const uint16_t crc = CheckSum_mb_rtu(reply, 7);
    reply[7] = uint8_t(crc & 0xFF);
    reply[8] = uint8_t(crc >> 8);
    p.line.reads.push_back(QByteArray(reinterpret_cast<const char*>(reply), 9));
    p.m.RxTick();
    p.m.RxTick();
    EXPECT_EQ(p.Status(1, &v), stOk);
    EXPECT_EQ(v, 0x2B);
  }
}

// Switching a port off, or closing it, is the user's word: a vanished device is then not waited
// for, and a port that was not polling when its device went is not started by its return.
TEST(DeviceLoss, StoppedPortIsNotReopened) {
  struct Case {
    const char* what;
    std::function<void(Port&)> before;  // before the device goes
    std::function<void(Port&)> after;   // once the port waits for it
    const char* note;
  };
  const auto lose = [](Port& p) {
    p.line.gone = true;
    p.line.refuseOpen = true;
    p.m.RxTick();
  };
  const auto nothing = [](Port&) {};
  const Case cases[] = {
      {"switched off while waiting", nothing, [](Port& p) { p.m.SetPoll(false); },
       "设备已断开，每 2 秒尝试重新打开"},
      {"closed while waiting", nothing, [](Port& p) { p.m.ClosePort(); },
       "设备已断开，每 2 秒尝试重新打开"},
      {"switched off before", [](Port& p) { p.m.SetPoll(false); }, nothing, "设备已断开"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Port p;
    c.before(p);
    lose(p);
    c.after(p);
    EXPECT_FALSE(p.m.Reconnecting());
    EXPECT_FALSE(p.m.GetPoll());
    EXPECT_FALSE(p.m.IsOpen());
    EXPECT_FALSE(p.m.ScanDelayEn());
    EXPECT_EQ(p.Notes(), QStringList{c.note});
    EXPECT_EQ(p.Status(0), stTimeOut);
  }
}

}  // namespace
}  // namespace vx
