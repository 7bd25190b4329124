// The termios settings an engine applies, read back from a real pseudo terminal; device names
// that would leave /dev, and nodes that are not terminals, refused; a device that goes away seen.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <fcntl.h>
#include <functional>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "engine/mbm.h"

namespace vx {
namespace {

// A pseudo-terminal pair; the engine opens the slave side by its name under /dev.
struct Pty {
  Pty() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    grantpt(master);
    unlockpt(master);
    name = QString::fromLocal8Bit(ptsname(master)).mid(5);  // strip "/dev/"
  }
  ~Pty() {
    if (master >= 0) close(master);
  }
  // The device goes away: the slave side is hung up and its node removed.
  void Unplug() {
    close(master);
    master = -1;
  }
  int master;
  QString name;
};

struct SettingsRow {
  LineSettings s;
  speed_t speed;
  tcflag_t size;
  bool parenb, parodd, cstopb;
};

TEST(SerialLine, AttributesReadBack) {
  const SettingsRow rows[] = {
      {{9600, 8, 0, 1}, B9600, CS8, false, false, false},
      {{115200, 8, 1, 1}, B115200, CS8, true, true, false},
      {{7, 7, 2, 2}, B9600, CS7, true, false, true},  // unknown rate -> 9600
      {{460800, 5, 3, 1}, B460800, CS5, false, false, false},
      {{14400, 9, 0, 2}, B9600, CS8, false, false, true},
  };
  for (const SettingsRow& r : rows) {
    Pty pty;
    TMBm m;
    m.SetSerialPort(pty.name);
    m.SetSerialSpeed(r.s.speed);
    m.SetSerialBits(r.s.bits);
    m.SetSerialParity(r.s.parity);
    m.SetSerialStops(r.s.stops);
    ASSERT_FALSE(m.OpenPort()) << pty.name.toStdString();
    EXPECT_TRUE(m.RxEn());
    termios t{};
    ASSERT_EQ(tcgetattr(m.Handle(), &t), 0);
    EXPECT_EQ(cfgetospeed(&t), r.speed) << r.s.speed;
    EXPECT_EQ(cfgetispeed(&t), r.speed);
    // A pseudo terminal forces CS8 and no parity whatever it is given; the attributes built for a
    // real line are checked before they are applied.
    const termios built = BuildTermios(r.s);
    EXPECT_EQ(built.c_cflag & CSIZE, r.size);
    EXPECT_EQ(bool(built.c_cflag & PARENB), r.parenb);
    EXPECT_EQ(bool(built.c_cflag & PARODD), r.parodd);
    EXPECT_EQ(bool(t.c_cflag & PARODD), r.parodd);
    // What the pty keeps of the parity: the simulator tells even from none by it.
    EXPECT_EQ(bool(t.c_iflag & INPCK), r.parenb);
    EXPECT_EQ(bool(t.c_cflag & CSTOPB), r.cstopb);
    EXPECT_TRUE(t.c_cflag & CREAD);
    EXPECT_TRUE(t.c_cflag & CLOCAL);
    EXPECT_FALSE(t.c_cflag & CRTSCTS);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(t.c_iflag & (IXON | ICRNL), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    EXPECT_EQ(t.c_cc[VMIN], 0);
    EXPECT_EQ(t.c_cc[VTIME], 0);
  }
}

TEST(SerialLine, ClimbingOutOfDevIsRefused) {
  for (const char* name : {"", "..", "../tmp/x", "pts/../../etc/passwd", "a/.."}) {
    TMBm m;
    m.SetSerialPort(name);
    EXPECT_TRUE(m.OpenPort()) << name;
    m.SetPoll(true);
    EXPECT_FALSE(m.GetPoll()) << name;
    EXPECT_FALSE(m.IsOpen());
  }
  EXPECT_TRUE(IsSafeDeviceName("pts/3"));
  EXPECT_TRUE(IsSafeDeviceName("tty..USB0"));  // dots inside a name are fine
}

// Only a terminal is a port. A regular file reached as one of our own descriptors stands for a
// disk: it is refused like a missing device, and not a byte of a request reaches it.
TEST(SerialLine, NodesThatAreNotTerminalsAreRefused) {
  char path[] = "/tmp/veltrapax-not-a-line-XXXXXX";
  const int file = mkstemp(path);
  ASSERT_GE(file, 0);
  char fifo[] = "/tmp/veltrapax-fifo-XXXXXX";
  ASSERT_NE(mkdtemp(fifo), nullptr);
  const std::string fifoPath = std::string(fifo) + "/p";
  ASSERT_EQ(mkfifo(fifoPath.c_str(), 0600), 0);
  const int pipeEnd = open(fifoPath.c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(pipeEnd, 0);
  for (const QString& name : {QStringLiteral("fd/%1").arg(file), QStringLiteral("fd/%1").arg(pipeEnd),
                              QStringLiteral("null")}) {
    TMBm m;
    m.SetSerialPort(name);
    m.AddItems(1, 3, 0, 1, true, false, "", true);
    EXPECT_TRUE(m.OpenPort()) << name.toStdString();
    m.SetPoll(true);
    EXPECT_FALSE(m.GetPoll()) << name.toStdString();
    m.ScanTick();
  }
  struct stat st;
  ASSERT_EQ(fstat(file, &st), 0);
  EXPECT_EQ(st.st_size, 0);
  char buf[16];
  EXPECT_LE(read(pipeEnd, buf, sizeof buf), 0);
  close(pipeEnd);
  close(file);
  unlink(fifoPath.c_str());
  rmdir(fifo);
  unlink(path);
}

TEST(SerialLine, DestroyingTheEngineClosesTheDevice) {
  Pty pty;
  int fd = -1;
  {
    TMBm m;
    m.SetSerialPort(pty.name);
    ASSERT_FALSE(m.OpenPort());
    fd = m.Handle();
    ASSERT_GT(fd, 0);
  }
  EXPECT_EQ(fcntl(fd, F_GETFD), -1);
}

// The ways a line tells that its device went away. A hung-up terminal reads nothing, as a quiet
// one does; the hang-up itself, a write's error or the vanished node must give it away.
TEST(SerialLine, DeviceGoneIsSeen) {
  if (!QFileInfo(QStringLiteral("/dev/shm")).isWritable()) GTEST_SKIP() << "/dev/shm is not writable";
  const QByteArray link = QStringLiteral("/dev/shm/veltrapax-line-%1").arg(getpid()).toLocal8Bit();
  struct Case {
    const char* what;
    std::function<void(Pty&)> vanish;
    std::function<void(PosixSerialDevice&)> notice;
  };
  uint8_t buf[16] = {1, 2};
  const auto read = [&](PosixSerialDevice& d) { EXPECT_LE(d.Read(buf, 16), 0); };
  const Case cases[] = {
      {"hang-up, seen by a read", [](Pty& p) { p.Unplug(); }, read},
      {"hang-up, seen by a write", [](Pty& p) { p.Unplug(); },
       [&](PosixSerialDevice& d) { d.Write(buf, 2); }},
      // The terminal itself lives on; only the name it was opened by is gone.
      {"node removed", [&](Pty&) { unlink(link.constData()); }, read},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Pty pty;
    unlink(link.constData());
    ASSERT_EQ(symlink(("/dev/" + pty.name).toLocal8Bit().constData(), link.constData()), 0);
    PosixSerialDevice d;
    ASSERT_FALSE(d.Open(QString::fromLocal8Bit(link.mid(5)), LineSettings{}));
    // A quiet line, read from and written to, is not mistaken for a gone one.
    read(d);
    d.Write(buf, 2);
    EXPECT_FALSE(d.Gone());
    c.vanish(pty);
    c.notice(d);
    EXPECT_TRUE(d.Gone());
    d.Close();
    EXPECT_FALSE(d.Gone());
    unlink(link.constData());
  }
}

}  // namespace
}  // namespace vx
