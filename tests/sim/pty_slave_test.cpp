// The simulator as a master sees it: open the reported device like a serial port, write request
// frames, read the replies byte for byte, including the deliberately spoiled ones.
#include "sim/pty_slave.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

#include "hex.h"
#include "sim/demo_map.h"
#include "wait.h"

namespace vx::sim {
namespace {

using test::HexBytes;
using test::ToHex;
using test::WaitFor;

// The master's end of the line, opened and set raw as the engine does it.
class Master {
 public:
  explicit Master(const QString& name) { Open(name); }
  ~Master() { Close(); }

  bool Open(const QString& name) {
    fd_ = ::open(("/dev/" + name).toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    termios t{};
    if (fd_ < 0 || tcgetattr(fd_, &t) != 0) return false;
    cfmakeraw(&t);
    return tcsetattr(fd_, TCSANOW, &t) == 0;
  }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  int fd() const { return fd_; }

  void Write(const QByteArray& b) { ASSERT_EQ(::write(fd_, b.constData(), size_t(b.size())), b.size()); }

  // Reads until at least n bytes have arrived in all (or a generous limit) and returns them all.
  QByteArray ReadAtLeast(int n, int ms = 3000) {
    WaitFor([&] { Drain(); return got_.size() >= n; }, ms);
    return std::exchange(got_, {});
  }

 private:
  void Drain() {
    char buf[512];
    ssize_t r;
    while ((r = ::read(fd_, buf, sizeof buf)) > 0) got_.append(buf, r);
  }

  int fd_ = -1;
  QByteArray got_;
};

class PtySlaveTest : public testing::Test {
 protected:
  void Start(TMbType type) {
    sim = std::make_unique<PtySlave>(type);
    ASSERT_FALSE(sim->Open()) << sim->ErrorString().toStdString();
    ASSERT_TRUE(sim->DeviceName().startsWith("pts/")) << sim->DeviceName().toStdString();
    sim->Data(1).SetHolding(0, 0x0102);
    sim->Data(1).SetHolding(1, 0xABCD);
    master = std::make_unique<Master>(sim->DeviceName());
    ASSERT_GE(master->fd(), 0);
  }

  std::unique_ptr<PtySlave> sim;
  std::unique_ptr<Master> master;
};

// Read holding registers 0-1 of slave 1, in both framings, and its reply.
const char* const kRtuRequest = "01 03 00 00 00 02 C4 0B";
const char* const kRtuReply = "01 03 04 01 02 AB CD E4 AA";
const QByteArray kAsciiRequest = ":010300000002FA\r\n";
const QByteArray kAsciiReply = ":0103040102ABCD7D\r\n";

TEST_F(PtySlaveTest, AnswersRtuAndAsciiOnTheDevice) {
  for (TMbType type : {mtRTU, mtASCII}) {
    SCOPED_TRACE(type == mtRTU ? "RTU" : "ASCII");
    Start(type);
    const QByteArray request = type == mtRTU ? HexBytes(kRtuRequest) : kAsciiRequest;
    const QByteArray reply = type == mtRTU ? HexBytes(kRtuReply) : kAsciiReply;
    master->Write(request);
    EXPECT_EQ(ToHex(master->ReadAtLeast(int(reply.size()))), ToHex(reply));
    EXPECT_EQ(sim->RequestCount(), 1);
    EXPECT_EQ(ToHex(sim->LastRequest()), "01 03 00 00 00 02");
    EXPECT_EQ(ToHex(sim->LastReply()), ToHex(reply));
  }
}

TEST_F(PtySlaveTest, SpoiledRepliesOnTheWire) {
  struct Case {
    const char* name;
    TMbType type;
    std::function<void(PtySlave&)> spoil;
    QByteArray wire;
  } cases[] = {
      {"RTU bad checksum", mtRTU, [](PtySlave& s) { s.Faults().bad_checksum = true; },
       HexBytes("01 03 04 01 02 AB CD E4 AB")},
      {"ASCII bad checksum", mtASCII, [](PtySlave& s) { s.Faults().bad_checksum = true; },
       ":0103040102ABCD7C\r\n"},
      {"stray bytes", mtRTU, [](PtySlave& s) { s.Faults().stray_bytes = 3; },
       HexBytes("00 00 00 01 03 04 01 02 AB CD E4 AA")},
      {"reply from another ID", mtRTU, [](PtySlave& s) { s.ReplyFromIdOnce(2); },
       HexBytes("02 03 04 01 02 AB CD D7 AA")},
      {"exception rule", mtRTU, [](PtySlave& s) { s.Faults().exceptions.push_back({0, 1, 1, 4}); },
       HexBytes("01 83 04 40 F3")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start(c.type);
    c.spoil(*sim);
    const QByteArray request = c.type == mtRTU ? HexBytes(kRtuRequest) : kAsciiRequest;
    master->Write(request);
    EXPECT_EQ(ToHex(master->ReadAtLeast(int(c.wire.size()))), ToHex(c.wire));
  }
  // A wrong ID is played once only.
  Start(mtRTU);
  sim->ReplyFromIdOnce(2);
  master->Write(HexBytes(kRtuRequest));
  master->ReadAtLeast(9);
  master->Write(HexBytes(kRtuRequest));
  EXPECT_EQ(ToHex(master->ReadAtLeast(9)), kRtuReply);
}

TEST_F(PtySlaveTest, SplitReplyPausesAfterFirstBytes) {
  Start(mtRTU);
  sim->Faults().split_at = 3;
  sim->Faults().split_pause_ms = 300;
  master->Write(HexBytes(kRtuRequest));
  const QByteArray first = master->ReadAtLeast(3);
  EXPECT_EQ(ToHex(first), "01 03 04");
  const QByteArray rest = master->ReadAtLeast(6);
  EXPECT_EQ(ToHex(first + rest), kRtuReply);
  EXPECT_EQ(ToHex(sim->LastReply()), kRtuReply);
}

TEST_F(PtySlaveTest, DelayedReply) {
  Start(mtRTU);
  sim->Faults().delay_ms = 300;
  master->Write(HexBytes(kRtuRequest));
  // Held back, not dropped: the request is taken and its reply is still to come.
  ASSERT_TRUE(WaitFor([&] { return sim->RequestCount() == 1; }));
  EXPECT_EQ(ToHex(master->ReadAtLeast(9)), kRtuReply);
  EXPECT_EQ(sim->ReplyCount(), 1);
}

// At 1200 baud the reply comes a byte at a time (how long it takes: bench/sim_faults_bench).
TEST_F(PtySlaveTest, PacedReplyComesAByteAtATime) {
  Start(mtRTU);
  sim->SetPace(1200);
  master->Write(HexBytes(kRtuRequest));
  const QByteArray first = master->ReadAtLeast(1);
  EXPECT_LT(first.size(), 9);
  EXPECT_EQ(ToHex(first + master->ReadAtLeast(9 - int(first.size()))), kRtuReply);
  EXPECT_TRUE(WaitFor([&] { return sim->ReplyCount() == 1; }));
}

// Requests that must get no reply. The proof is the next good request: its reply is the first
// thing that comes back.
TEST_F(PtySlaveTest, SilentRequests) {
  struct Case {
    const char* name;
    std::vector<uint8_t> ids;
    std::function<void(PtySlave&)> setup;
    QByteArray request;
    std::function<void(PtySlave&)> after;  // checks, and undoing the setup
  } cases[] = {
      {"bad CRC", {1}, nullptr, HexBytes("01 03 00 00 00 02 C4 0C"),
       [](PtySlave& s) { EXPECT_EQ(s.BadFrameCount(), 1); }},
      {"ID not served", {1}, nullptr, HexBytes("05 03 00 00 00 01 85 8E"),
       [](PtySlave& s) { EXPECT_EQ(s.RequestCount(), 1); }},
      {"no-reply mode, not executed", {1}, [](PtySlave& s) { s.Faults().no_reply = true; },
       HexBytes("01 06 00 00 00 07 C8 08"),
       [](PtySlave& s) {
         EXPECT_EQ(s.Data(1).Holding(0), 0x0102);
         s.Faults().no_reply = false;
       }},
      {"broadcast write runs on every ID", {1, 2}, nullptr, HexBytes("00 06 00 05 00 07 D9 D8"),
       [](PtySlave& s) {
         EXPECT_EQ(s.Data(1).Holding(5), 7);
         EXPECT_EQ(s.Data(2).Holding(5), 7);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start(mtRTU);
    sim->SetIds(c.ids);
    if (c.setup) c.setup(*sim);
    master->Write(c.request);
    ASSERT_TRUE(WaitFor([&] { return sim->RequestCount() + sim->BadFrameCount() == 1; }));
    c.after(*sim);
    master->Write(HexBytes(kRtuRequest));
    EXPECT_EQ(ToHex(master->ReadAtLeast(9)), kRtuReply);
    EXPECT_EQ(sim->ReplyCount(), 1);
  }
}

// A partial frame whose declared length never arrives is discarded after a silence, so the next
// request is served instead of being swallowed as its tail.
TEST_F(PtySlaveTest, SilenceDiscardsPartialRtuFrame) {
  Start(mtRTU);
  master->Write(HexBytes("01 10 00 7B F6"));  // a write of 123 registers, cut short
  QElapsedTimer silence;
  silence.start();
  WaitFor([&] { return silence.elapsed() > 100; }, 1000);
  master->Write(HexBytes(kRtuRequest));
  EXPECT_EQ(ToHex(master->ReadAtLeast(9)), kRtuReply);
}

// A master that closes and reopens the device keeps being served.
TEST_F(PtySlaveTest, MasterReopensDevice) {
  Start(mtRTU);
  master->Close();
  ASSERT_TRUE(master->Open(sim->DeviceName()));
  master->Write(HexBytes(kRtuRequest));
  EXPECT_EQ(ToHex(master->ReadAtLeast(9)), kRtuReply);
}

// A vanishing device, closed while its reply waits out a delay or from a slot of the request
// itself: no reply is written, and the master's end sees the hangup.
TEST_F(PtySlaveTest, CloseMasterDropsPendingReply) {
  for (bool from_slot : {false, true}) {
    SCOPED_TRACE(from_slot ? "closed from requestReceived" : "closed during the delay");
    Start(mtRTU);
    if (from_slot)
      QObject::connect(sim.get(), &PtySlave::requestReceived, sim.get(), [&] { sim->CloseMaster(); });
    else
      sim->Faults().delay_ms = 50;
    master->Write(HexBytes(kRtuRequest));
    ASSERT_TRUE(WaitFor([&] { return sim->RequestCount() == 1; }));
    sim->CloseMaster();
    EXPECT_FALSE(sim->IsOpen());
    QElapsedTimer t;
    t.start();
    WaitFor([&] { return t.elapsed() > 150; }, 1000);
    EXPECT_EQ(sim->ReplyCount(), 0);
    char c;
    errno = 0;
    const ssize_t r = ::read(master->fd(), &c, 1);
    EXPECT_TRUE(r == 0 || (r < 0 && errno == EIO)) << r << " errno " << errno;
  }
}

// An adapter pulled out and plugged back: the stable name goes with the device and comes back
// pointing at the new one, which answers with the same memory.
TEST_F(PtySlaveTest, UnplugForComesBackUnderTheLink) {
  Start(mtRTU);
  const QString link = QDir::temp().filePath(QStringLiteral("veltrapax-sim-unplug-%1").arg(getpid()));
  ASSERT_FALSE(sim->SetLink(link)) << sim->ErrorString().toStdString();
  EXPECT_EQ(QFileInfo(link).symLinkTarget(), sim->DevicePath());
  bool back = false;
  QObject::connect(sim.get(), &PtySlave::replugged, sim.get(), [&](bool ok) { back = ok; });
  sim->UnplugFor(50);
  EXPECT_FALSE(sim->IsOpen());
  EXPECT_FALSE(QFileInfo(link).isSymLink());
  char c;
  errno = 0;
  const ssize_t r = ::read(master->fd(), &c, 1);
  EXPECT_TRUE(r == 0 || (r < 0 && errno == EIO)) << "the old device was not hung up";
  ASSERT_TRUE(WaitFor([&] { return back; }));
  EXPECT_TRUE(sim->IsOpen());
  EXPECT_EQ(QFileInfo(link).symLinkTarget(), sim->DevicePath());
  Master again(QFileInfo(link).symLinkTarget().mid(5));
  again.Write(HexBytes(kRtuRequest));
  EXPECT_EQ(ToHex(again.ReadAtLeast(9)), kRtuReply);
  sim.reset();
  EXPECT_FALSE(QFileInfo(link).isSymLink()) << "the link outlived the simulator";
}

TEST(DemoMap, FixedAndMovingValues) {
  SlaveData d;
  LoadDemoValues(d);
  EXPECT_EQ(d.Holding(0), 1234);
  EXPECT_FLOAT_EQ(FloatFromWords(d.Holding(2), d.Holding(3)), 3.14159f);
  EXPECT_EQ(uint32_t(d.Holding(5)) << 16 | d.Holding(4), 123456789u);
  EXPECT_EQ(d.Holding(10), uint16_t('V' << 8 | 'e'));
  EXPECT_EQ(d.FileRecord(1, 3), 1003);
  struct { uint32_t tick; uint16_t counter; int16_t sine; float temp; } steps[] = {
      {0, 0, 0, 22.5f}, {10, 10, 10000, 23.75f}, {30, 30, -10000, 25.0f}, {90, 90, 10000, 20.0f},
  };
  for (const auto& s : steps) {
    StepDemo(d, s.tick);
    EXPECT_EQ(d.Input(0), s.counter);
    EXPECT_EQ(int16_t(d.Input(1)), s.sine) << s.tick;
    EXPECT_NEAR(FloatFromWords(d.Input(2), d.Input(3)), s.temp, 0.001) << s.tick;
  }
}

// The program as a script uses it: the first line of its output names the device, --link points
// at it, the demo values are served, and SIGTERM ends it cleanly and removes the link.
TEST(SimProgram, FirstLineNamesTheDeviceAndDemoIsServed) {
  const QString link = QDir::temp().filePath(QStringLiteral("veltrapax-sim-test-%1").arg(getpid()));
  QProcess p;
  p.start(VELTRAPAX_SIM_PROGRAM, {"--demo", "--id", "3", "--link", link});
  ASSERT_TRUE(p.waitForStarted());
  ASSERT_TRUE(WaitFor([&] { return p.canReadLine(); }, 10000));
  const QString name = QString::fromLocal8Bit(p.readLine()).trimmed();
  ASSERT_TRUE(name.startsWith("pts/")) << name.toStdString();
  EXPECT_EQ(QFileInfo(link).symLinkTarget(), "/dev/" + name);
  Master m(name);
  m.Write(HexBytes("03 03 00 00 00 01 85 E8"));
  EXPECT_EQ(ToHex(m.ReadAtLeast(7)), ToHex(HexBytes("03 03 02 04 D2 43 19")));
  p.terminate();
  ASSERT_TRUE(p.waitForFinished(10000));
  EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p.exitCode(), 0);
  EXPECT_FALSE(QFileInfo::exists(link) || QFileInfo(link).isSymLink());
}

// --unplug: the device goes and comes back on schedule, the link following it.
TEST(SimProgram, UnplugComesBackUnderTheLink) {
  const QString link = QDir::temp().filePath(QStringLiteral("veltrapax-sim-test-u-%1").arg(getpid()));
  QProcess p;
  p.start(VELTRAPAX_SIM_PROGRAM, {"--demo", "--link", link, "--unplug", "100:100"});
  ASSERT_TRUE(p.waitForStarted());
  QByteArray err;
  const QByteArray back = "veltrapax-sim: plugged back in on ";
  ASSERT_TRUE(WaitFor([&] { err += p.readAllStandardError(); return err.count(back) >= 2; }, 10000))
      << err.toStdString();
  EXPECT_TRUE(err.contains("veltrapax-sim: unplugged for 100 ms"));
  p.terminate();
  ASSERT_TRUE(p.waitForFinished(10000));
  EXPECT_EQ(p.exitCode(), 0);
  EXPECT_FALSE(QFileInfo(link).isSymLink());
}

TEST(SimProgram, RejectsBadArguments) {
  for (QStringList args : {QStringList{"--id", "0"}, QStringList{"--split", "3"},
                           QStringList{"--exception", "9-2"}, QStringList{"--delay", "x"},
                           QStringList{"--unplug", "100"},
                           QStringList{"--frobnicate"}}) {
    QProcess p;
    p.start(VELTRAPAX_SIM_PROGRAM, args);
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitCode(), 2) << args.join(' ').toStdString();
    EXPECT_TRUE(p.readAllStandardOutput().isEmpty());
    EXPECT_TRUE(p.readAllStandardError().startsWith("veltrapax-sim: "));
  }
}

}  // namespace
}  // namespace vx::sim
