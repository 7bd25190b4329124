// POSIX termios serial line: raw mode, VMIN = VTIME = 0, so reads never wait.
#include "engine/serial_line.h"

#include <QStringList>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vx {

bool IsSafeDeviceName(const QString& name) {
  if (name.isEmpty()) return false;
  for (const QString& part : name.split(QLatin1Char('/')))
    if (part == QLatin1String("..")) return false;
  return true;
}

speed_t SpeedConstant(uint32_t rate) {
  switch (rate) {
    case 50: return B50;
    case 75: return B75;
    case 110: return B110;
    case 134: return B134;
    case 150: return B150;
    case 200: return B200;
    case 300: return B300;
    case 600: return B600;
    case 1200: return B1200;
    case 1800: return B1800;
    case 2400: return B2400;
    case 4800: return B4800;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    case 460800: return B460800;
    default: return B9600;
  }
}

namespace {

// A Modbus line is a terminal device, and not the one this program itself runs in: a name such as
// "fd/3", "stdout", "tty" or a disk must never receive request frames or terminal modes.
bool IsSerialLine(int fd) {
  struct stat st;
  termios probe;
  if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode) || tcgetattr(fd, &probe) != 0) return false;
  const pid_t session = tcgetsid(fd);  // fails for a terminal that controls no session
  return session < 0 || session != getsid(0);
}

// Errors that mean the device itself went away (an unplugged adapter, a pseudo terminal whose
// other side closed), not a passing hitch of the line.
bool IsDeviceLoss(int err) { return err == EIO || err == ENXIO || err == ENODEV; }

}  // namespace

termios BuildTermios(const LineSettings& s) {
  termios t;
  std::memset(&t, 0, sizeof t);  // raw: no input, output or local processing; VMIN = VTIME = 0
  const speed_t speed = SpeedConstant(s.speed);
  tcflag_t size = CS8;
  switch (s.bits) {
    case 5: size = CS5; break;
    case 6: size = CS6; break;
    case 7: size = CS7; break;
    default: break;
  }
  t.c_cflag = speed | CREAD | CLOCAL | size;
  if (s.parity == 1) t.c_cflag |= PARENB | PARODD;
  if (s.parity == 2) t.c_cflag |= PARENB;
  if (s.stops == 2) t.c_cflag |= CSTOPB;
  // Parity checked on input: a character whose parity fails reads as 0 and spoils its frame's
  // check. A pseudo terminal drops PARENB from what it is given but keeps this flag, so a slave
  // played on one can tell even parity from none.
  if (s.parity == 1 || s.parity == 2) t.c_iflag |= INPCK;
  cfsetispeed(&t, speed);
  cfsetospeed(&t, speed);
  return t;
}

PosixSerialDevice::~PosixSerialDevice() { Close(); }

bool PosixSerialDevice::Open(const QString& name, const LineSettings& settings) {
  if (!IsSafeDeviceName(name)) return true;
  Close();
  const QByteArray path = QByteArrayLiteral("/dev/") + name.toLocal8Bit();
  path_ = path;
  // Non-blocking open as well: a modem line without carrier must not hang the GUI thread.
  fd_ = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ == 0) {
    // Descriptor 0 reads as "not open" to the engine: move the device to a higher descriptor
    // rather than hold it open unseen (a program started with stdin closed gets 0 here).
    const int moved = fcntl(0, F_DUPFD_CLOEXEC, 3);
    ::close(0);
    fd_ = moved;
  }
  if (fd_ <= 0) {
    fd_ = 0;
    return true;
  }
  if (!IsSerialLine(fd_)) {
    Close();
    return true;
  }
  termios t = BuildTermios(settings);
  tcflush(fd_, TCIOFLUSH);
  tcsetattr(fd_, TCSANOW, &t);
  tcflush(fd_, TCIFLUSH);
  tcflush(fd_, TCOFLUSH);
  // A reply that arrived after the previous program stopped listening is not ours to read.
  DiscardInput();
  return false;
}

void PosixSerialDevice::DiscardInput() {
  if (fd_ <= 0) return;
  tcflush(fd_, TCIFLUSH);
  // The flush leaves bytes that were still on their way into the queue; read those away too,
  // boundedly, so a device that never stops talking cannot hold the GUI thread here.
  uint8_t sink[256];
  for (int i = 0; i < 64 && ::read(fd_, sink, sizeof sink) > 0; ++i) {
  }
}

void PosixSerialDevice::Close() {
  if (fd_ > 0) ::close(fd_);
  fd_ = 0;
  gone_ = false;
}

int PosixSerialDevice::Read(uint8_t* buf, int n) {
  if (fd_ <= 0) return -1;
  const ssize_t r = ::read(fd_, buf, static_cast<size_t>(n));
  if (r < 0 && IsDeviceLoss(errno))
    gone_ = true;
  else if (r <= 0)
    Probe();
  return static_cast<int>(r);
}

// A terminal that was hung up reads as an empty line does, 0 bytes; only poll() and the device
// node tell the two apart. Asked only when a read found nothing, so a talking line pays nothing.
void PosixSerialDevice::Probe() {
  pollfd p{fd_, POLLIN, 0};
  if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) {
    gone_ = true;
    return;
  }
  struct stat st;
  if (::stat(path_.constData(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR)) gone_ = true;
}

void PosixSerialDevice::Write(const uint8_t* buf, int n) {
  if (fd_ <= 0) return;
  // A short or failed write is not retried: the request then goes unanswered and times out. Only
  // the device's own disappearance is remembered.
  const ssize_t w = ::write(fd_, buf, static_cast<size_t>(n));
  if (w < 0 && IsDeviceLoss(errno)) gone_ = true;
}

}  // namespace vx
