// The port list: lookups by name, adding on devices from the factory, removing (the registry owns
// its engines), renames in windows, and the program's traffic log under a flood.
#include <gtest/gtest.h>

#include <memory>
#include <unistd.h>

#include "fake_lines.h"
#include "model/reg_list.h"
#include "registry/port_registry.h"
#include "registry/view_lists.h"

namespace vx {
namespace {

class PortRegistryTest : public ::testing::Test {
 protected:
  void TearDown() override { ClearPorts(); }
  static int32_t Add(const QString& name, uint32_t speed = 9600, uint16_t history = 100) {
    return AddPort(name, speed, 8, 0, 1, "nick", mtRTU, 0, 1000, 50, history);
  }

  test::FakeLines lines_;
};

TEST_F(PortRegistryTest, AddStoresSettingsAndReturnsExistingPortUnchanged) {
  ASSERT_EQ(AddPort("ttyUSB0", 19200, 7, 2, 2, "PLC", mtASCII, 0, 3000, 40, 250), 0);
  EXPECT_EQ(AddPort("ttyUSB0", 9600, 8, 0, 1, "other", mtRTU, 0, 1000, 10, 100), 0);
  ASSERT_EQ(Ports().size(), 1u);
  const TMBm* m = Ports()[0];
  EXPECT_EQ(m->SerialPort(), "ttyUSB0");
  EXPECT_EQ(m->SerialSpeed(), 19200u);
  EXPECT_EQ(m->SerialBits(), 7);
  EXPECT_EQ(m->SerialParity(), 2);
  EXPECT_EQ(m->SerialStops(), 2);
  EXPECT_EQ(m->NickName(), "PLC");
  EXPECT_EQ(m->ProtocolType(), mtASCII);
  EXPECT_EQ(m->RxTimeOut(), 3000u);
  EXPECT_EQ(m->ScanDelay(), 40u);
  EXPECT_EQ(m->HistoryRecSize(), 250);
  EXPECT_EQ(m->LogLines(), &ProgramLog());
  EXPECT_FALSE(m->GetPoll());
  EXPECT_FALSE(m->IsOpen());
}

// One switch for the program: the ports there are, and every port made after it. A port that is
// open watches its line's descriptor, through whatever wraps the device the factory gave it.
TEST_F(PortRegistryTest, FastFrameReachesEveryPortNowAndLater) {
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  lines_["ttyUSB0"].notifyFd = lines_["ttyUSB1"].notifyFd = pipeFds[0];
  Add("ttyUSB0");
  Ports()[0]->SetPoll(true);
  EXPECT_FALSE(Ports()[0]->FastFrame());
  EXPECT_FALSE(Ports()[0]->FastReadWatching());
  SetPortsFastFrame(true);
  Add("ttyUSB1");
  Ports()[1]->SetPoll(true);
  for (TMBm* m : Ports()) {
    EXPECT_TRUE(m->FastFrame());
    EXPECT_TRUE(m->FastReadWatching()) << m->SerialPort().toStdString();
  }
  SetPortsFastFrame(false);
  EXPECT_FALSE(Ports()[0]->FastFrame() || Ports()[1]->FastFrame());
  EXPECT_FALSE(Ports()[0]->FastReadWatching() || Ports()[1]->FastReadWatching());
  EXPECT_FALSE(PortsFastFrame());
  ClearPorts();
  close(pipeFds[0]);
  close(pipeFds[1]);
}

TEST_F(PortRegistryTest, LookupsByExactName) {
  Add("ttyUSB0", 9600, 250);
  Add("pts/3");
  EXPECT_EQ(FindPort("ttyUSB0"), 0);
  EXPECT_EQ(FindPort("pts/3"), 1);
  EXPECT_EQ(FindPort("ttyusb0"), -1);
  EXPECT_EQ(FindPort("ttyUSB0 "), -1);
  EXPECT_EQ(FindPort(""), -1);
  EXPECT_EQ(GetPortHistorySize("ttyUSB0"), 250);
  EXPECT_EQ(GetPortHistorySize("ttyS9"), -1);
}

TEST_F(PortRegistryTest, RemovingShiftsLaterPortsDown) {
  Add("a");
  Add("b");
  Add("c");
  RemovePort(0);
  RemovePort(7);   // out of range: ignored
  RemovePort(-1);
  EXPECT_EQ(FindPort("a"), -1);
  EXPECT_EQ(FindPort("b"), 0);
  EXPECT_EQ(FindPort("c"), 1);
  RemovePort(1);
  ASSERT_EQ(Ports().size(), 1u);
  EXPECT_EQ(Ports()[0]->SerialPort(), "b");
}

TEST_F(PortRegistryTest, AtMost255Ports) {
  for (int i = 0; i < kMaxPorts; ++i) ASSERT_EQ(Add(QString("p%1").arg(i)), i);
  EXPECT_EQ(Add("one-too-many"), -1);
  EXPECT_EQ(Add("p254"), 254);  // an existing name is still found
  EXPECT_EQ(Ports().size(), size_t(kMaxPorts));
}

// Each engine talks through devices the factory made for its name, serial and network alike, and
// the registry alone ends them: removing a port stops polling, closes the line and destroys the
// engine.
TEST_F(PortRegistryTest, EnginesUseTheFactorysDevicesAndEndWithTheirPort) {
  QStringList made;
  SetDeviceFactory([&](const QString& name, DeviceKind kind) {
    made << name + (kind == DeviceKind::Network ? " net" : " serial");
    return std::make_unique<test::FakeDevice>(&lines_[name]);
  });
  Add("ttyS0");
  Add("ttyS1");
  Add("ttyS0");  // already registered: no second engine
  AddPort("127.0.0.1:502", 9600, 8, 0, 1, "plc", mtTCP, 0, 1000, 50, 100);

  for (TMBm* m : Ports()) m->SetPoll(true);
  EXPECT_EQ(made, (QStringList{"ttyS0 serial", "ttyS1 serial", "127.0.0.1:502 net"}));
  EXPECT_TRUE(lines_["ttyS0"].open);
  EXPECT_TRUE(lines_["ttyS1"].open);
  EXPECT_EQ(lines_["ttyS1"].settings.speed, 9600u);
  EXPECT_TRUE(lines_["127.0.0.1:502"].open);
  EXPECT_TRUE(lines_["127.0.0.1:502"].settings.network);
  EXPECT_EQ(Ports()[2]->Tcp(), nullptr);  // the program's own connection was never made

  // A port that changes to a network protocol asks for a network device by the name it was added
  // with, and leaves its serial line.
  Ports()[1]->SetProtocolType(mtRTUoverTCP);
  EXPECT_EQ(made.last(), "ttyS1 net");
  EXPECT_TRUE(lines_["ttyS1"].settings.network);

  int first = 0, second = 0;
  QObject::connect(Ports()[0], &QObject::destroyed, [&] { ++first; });
  QObject::connect(Ports()[1], &QObject::destroyed, [&] { ++second; });
  RemovePort(0);
  EXPECT_EQ(first, 1);
  EXPECT_FALSE(lines_["ttyS0"].open);
  EXPECT_TRUE(lines_["ttyS1"].open);
  ClearPorts();
  EXPECT_EQ(second, 1);
  EXPECT_FALSE(lines_["ttyS1"].open);
  EXPECT_FALSE(lines_["127.0.0.1:502"].open);
  EXPECT_TRUE(Ports().empty());
}

// A port's whole set-up changes in one step: an open port opens its device once for it, however
// many values changed, and not at all when none did; a closed port only takes the values.
TEST_F(PortRegistryTest, SetLineReopensAnOpenPortOnce) {
  LineSettings settled;  // as Add makes them
  LineSettings slower = settled;
  slower.speed = 4800;
  LineSettings all;
  all.speed = 115200;
  all.bits = 7;
  all.parity = 2;
  all.stops = 2;
  const struct {
    const char* what;
    bool open;
    const char* device;
    LineSettings line;
    TMbType type;
    int opens;  // device opens the change costs
  } cases[] = {
      {"nothing changed", true, "ttyS0", settled, mtRTU, 0},
      {"the speed", true, "ttyS0", slower, mtRTU, 1},
      {"the framing", true, "ttyS0", settled, mtASCII, 1},
      {"every value and the device", true, "ttyS9", all, mtASCII, 1},
      {"a closed port", false, "ttyS9", all, mtASCII, 0},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(Add("ttyS0"), 0);
    TMBm* m = Ports()[0];
    test::FakeLine& line = lines_["ttyS0"];  // the line of the name the port was added with
    line = test::FakeLine{};
    if (c.open) m->SetPoll(true);
    const int before = line.opens;
    EXPECT_FALSE(m->SetLine(c.device, c.line, c.type)) << c.what;
    EXPECT_EQ(line.opens - before, c.opens) << c.what;
    EXPECT_EQ(m->IsOpen(), c.open) << c.what;
    EXPECT_EQ(m->SerialPort(), c.device) << c.what;
    EXPECT_EQ(m->SerialSpeed(), c.line.speed) << c.what;
    EXPECT_EQ(m->SerialBits(), c.line.bits) << c.what;
    EXPECT_EQ(m->SerialParity(), c.line.parity) << c.what;
    EXPECT_EQ(m->SerialStops(), c.line.stops) << c.what;
    EXPECT_EQ(m->ProtocolType(), c.type) << c.what;
    if (c.opens > 0) {
      EXPECT_EQ(line.settings.speed, c.line.speed) << c.what;
      EXPECT_EQ(line.settings.bits, c.line.bits) << c.what;
      EXPECT_EQ(line.settings.parity, c.line.parity) << c.what;
      EXPECT_EQ(line.settings.stops, c.line.stops) << c.what;
    }
    ClearPorts();
  }

  // A device that will not open again leaves the port closed and says so.
  Add("ttyS0");
  Ports()[0]->SetPoll(true);
  lines_["ttyS0"].refuseOpen = true;
  EXPECT_TRUE(Ports()[0]->SetLine("ttyS0", slower, mtRTU));
  EXPECT_FALSE(Ports()[0]->IsOpen());
  EXPECT_FALSE(Ports()[0]->GetPoll());
}

TEST_F(PortRegistryTest, RenameReachesEveryWindowAndOnlyThatPort) {
  TRegList w1, w2, closed;
  for (TRegList* w : {&w1, &w2, &closed}) {
    AddRegisters(*w, "ttyS0", 1, 3, 0, "", rtDec16, {}, otLoByteFirst, otLoRegFirst, 0, 0, 2);
    AddRegisters(*w, "ttyS2", 1, 3, 0, "", rtDec16, {}, otLoByteFirst, otLoRegFirst, 0, 0, 1);
  }
  AddViewRegList(&w1);
  AddViewRegList(&w2);
  AddViewRegList(&w2);  // once only
  EXPECT_EQ(ViewRegLists().size(), 2u);
  RenamePortInViews("ttyS0", "ttyS1");
  for (TRegList* w : {&w1, &w2}) {
    EXPECT_EQ((*w)[0].PortName, "ttyS1");
    EXPECT_EQ((*w)[1].PortName, "ttyS1");
    EXPECT_EQ((*w)[2].PortName, "ttyS2");
  }
  EXPECT_EQ(closed[0].PortName, "ttyS0");
  RemoveViewRegList(&w1);
  EXPECT_EQ(ViewRegLists(), std::vector<TRegList*>{&w2});
}

// A device sending long frames without pause: the program's log keeps the newest lines within its
// byte bound, long before its line bound, and counts the lines it dropped.
TEST_F(PortRegistryTest, AFloodOfLongFramesKeepsTheProgramLogWithinItsByteBound) {
  ProgramLog().Clear();
  TMBm* m = Ports()[size_t(Add("ttyUSB0"))];
  const QByteArray block(250, '\x5A');
  // "[hh:nn:ss.zzz][ttyUSB0][R] " and two hex digits a byte: 527 characters, 1054 bytes a line.
  const qsizetype lineBytes = 2 * (27 + 2 * block.size());
  const int blocks = int(LineList::kMaxBytes / lineBytes) + 1000;
  for (int i = 0; i < blocks; ++i) {
    m->InjectReceived(reinterpret_cast<const uint8_t*>(block.data()), int(block.size()));
    m->DealFrame();
  }
  const LineList& log = ProgramLog();
  ASSERT_EQ(LineList::BytesOf(log.Lines().last()), lineBytes);
  EXPECT_EQ(log.Lines().size(), LineList::kMaxBytes / lineBytes);
  EXPECT_LT(log.Lines().size(), LineList::kMaxLines);
  EXPECT_EQ(log.Bytes(), log.Lines().size() * lineBytes);
  EXPECT_EQ(log.Dropped() + log.Lines().size(), blocks);
  EXPECT_TRUE(log.Lines().last().endsWith("][ttyUSB0][R] " + QString("5A").repeated(250)));
}

}  // namespace
}  // namespace vx
