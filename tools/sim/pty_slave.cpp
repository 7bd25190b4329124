// The simulated slave device on a pseudo terminal: reads requests as they arrive, answers them
// through the request handler and applies the configured faults on the way out.
#include "sim/pty_slave.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/frame_codec.h"
#include "engine/line_timing.h"
#include "sim/demo_map.h"

namespace vx::sim {
namespace {

constexpr size_t kRequestLogSize = 1000;

QByteArray Bytes(const std::vector<uint8_t>& v) {
  return QByteArray(reinterpret_cast<const char*>(v.data()), qsizetype(v.size()));
}

}  // namespace

PtySlave::PtySlave(TMbType type, QObject* parent) : QObject(parent), type_(type), framer_(type) {}

PtySlave::~PtySlave() {
  CloseFds();
  RemoveLink();
}

bool PtySlave::Open() {
  if (IsOpen()) return false;
  int m = posix_openpt(O_RDWR | O_NOCTTY);
  if (m < 0) {
    error_ = QStringLiteral("posix_openpt: %1").arg(strerror(errno));
    return true;
  }
  char name[128];
  if (grantpt(m) != 0 || unlockpt(m) != 0 || ptsname_r(m, name, sizeof name) != 0) {
    error_ = QStringLiteral("pseudo terminal setup: %1").arg(strerror(errno));
    ::close(m);
    return true;
  }
  fcntl(m, F_SETFD, FD_CLOEXEC);
  fcntl(m, F_SETFL, fcntl(m, F_GETFL) | O_NONBLOCK);
  // Raw at once: a fresh pty echoes and maps CR to LF, which would mangle frames before the
  // master has configured its side.
  int s = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  termios t{};
  if (s < 0 || tcgetattr(s, &t) != 0) {
    error_ = QStringLiteral("open %1: %2").arg(name, strerror(errno));
    if (s >= 0) ::close(s);
    ::close(m);
    return true;
  }
  cfmakeraw(&t);
  tcsetattr(s, TCSANOW, &t);
  master_fd_ = m;
  slave_fd_ = s;
  path_ = QString::fromLocal8Bit(name);
  error_.clear();
  framer_.Clear();
  notifier_ = new QSocketNotifier(m, QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &PtySlave::OnReadable);
  WatchOpens();
  // A device whose stable name cannot be made is no use to whoever waits on that name.
  if (MakeLink()) {
    CloseFds();
    return true;
  }
  return false;
}

bool PtySlave::SetLink(const QString& path) {
  RemoveLink();
  link_ = path;
  return IsOpen() && MakeLink();
}

bool PtySlave::MakeLink() {
  if (link_.isEmpty()) return false;
  RemoveLink();
  const QByteArray link = link_.toLocal8Bit();
  if (symlink(path_.toLocal8Bit().constData(), link.constData()) != 0) {
    error_ = QStringLiteral("cannot create %1: %2").arg(link_, strerror(errno));
    return true;
  }
  return false;
}

void PtySlave::RemoveLink() {
  if (link_.isEmpty()) return;
  const QByteArray link = link_.toLocal8Bit();
  struct stat st;
  // Only a link is ours to remove, never a file that happens to have the name.
  if (lstat(link.constData(), &st) == 0 && S_ISLNK(st.st_mode)) unlink(link.constData());
}

QString PtySlave::DeviceName() const {
  return path_.startsWith(QLatin1String("/dev/")) ? path_.mid(5) : path_;
}

// Watched from after our own open of the slave side: only a master's open counts.
void PtySlave::WatchOpens() {
  opened_.invalidate();
  open_watch_fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (open_watch_fd_ < 0) return;
  if (inotify_add_watch(open_watch_fd_, path_.toLocal8Bit().constData(), IN_OPEN) < 0) {
    ::close(open_watch_fd_);
    open_watch_fd_ = -1;
    return;
  }
  open_notifier_ = new QSocketNotifier(open_watch_fd_, QSocketNotifier::Read, this);
  connect(open_notifier_, &QSocketNotifier::activated, this, &PtySlave::OnOpened);
}

void PtySlave::OnOpened() {
  char events[4096];
  while (::read(open_watch_fd_, events, sizeof events) > 0) {
  }
  opened_.start();
}

void PtySlave::CloseFds() {
  ++generation_;
  delete notifier_;
  notifier_ = nullptr;
  delete open_notifier_;
  open_notifier_ = nullptr;
  if (open_watch_fd_ >= 0) ::close(open_watch_fd_);
  open_watch_fd_ = -1;
  if (master_fd_ >= 0) ::close(master_fd_);
  if (slave_fd_ >= 0) ::close(slave_fd_);
  master_fd_ = slave_fd_ = -1;
}

void PtySlave::CloseMaster() {
  CloseFds();
  RemoveLink();
  framer_.Clear();
}

void PtySlave::UnplugFor(int ms) {
  CloseMaster();
  const unsigned gen = generation_;
  QTimer::singleShot(ms, this, [this, gen] {
    if (gen != generation_ || IsOpen()) return;  // closed or opened again meanwhile
    emit replugged(!Open());
  });
}

void PtySlave::SetType(TMbType type) {
  type_ = type;
  framer_.SetType(type);
}

void PtySlave::SetIds(std::vector<uint8_t> ids) { ids_ = std::move(ids); }

bool PtySlave::Serves(uint8_t id) const {
  for (uint8_t i : ids_)
    if (i == id) return true;
  return false;
}

SlaveData& PtySlave::Data(uint8_t id) {
  auto& slot = data_[id];
  if (!slot) slot = std::make_unique<SlaveData>();
  return *slot;
}

void PtySlave::SetDemo(bool on, int interval_ms) {
  if (!on) {
    delete demo_timer_;
    demo_timer_ = nullptr;
    return;
  }
  demo_tick_ = 0;
  for (uint8_t id : ids_) LoadDemoValues(Data(id));
  if (!demo_timer_) {
    demo_timer_ = new QTimer(this);
    connect(demo_timer_, &QTimer::timeout, this, &PtySlave::DemoTick);
  }
  demo_timer_->start(interval_ms);
}

void PtySlave::DemoTick() {
  ++demo_tick_;
  for (uint8_t id : ids_) StepDemo(Data(id), demo_tick_);
}

QByteArray PtySlave::LastRequest() const {
  return requests_.empty() ? QByteArray() : Bytes(requests_.back().binary);
}

void PtySlave::ClearLog() {
  requests_.clear();
  request_count_ = bad_frame_count_ = reply_count_ = wrong_line_count_ = 0;
  ignored_count_ = echoed_bytes_ = drop_counter_ = 0;
  last_reply_.clear();
}

void PtySlave::OnReadable() {
  uint8_t buf[512];
  for (;;) {
    const ssize_t n = ::read(master_fd_, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return;
    if (n <= 0) {
      // EIO while no one holds the other side; we hold it, but never let the notifier spin.
      notifier_->setEnabled(false);
      const unsigned gen = generation_;
      QTimer::singleShot(50, this, [this, gen] {
        if (gen == generation_ && notifier_) notifier_->setEnabled(true);
      });
      return;
    }
    // RTU has no frame start marker: a silence inside a frame means the rest will never come.
    if (type_ == mtRTU && framer_.Pending() && last_rx_.isValid() && last_rx_.elapsed() > gap_ms_)
      framer_.Clear();
    last_rx_.start();
    if (faults_.echo) {
      WriteAll(QByteArray(reinterpret_cast<const char*>(buf), qsizetype(n)));
      echoed_bytes_ += int(n);
    }
    framer_.Push({buf, size_t(n)});
    RequestFrame frame;
    while (framer_.Next(frame)) {
      HandleFrame(frame);
      if (!IsOpen()) return;  // a slot closed the device
    }
  }
}

// On Linux a pty master reports its slave's attributes. The pty keeps the rate, CSTOPB, PARODD
// and INPCK of what the master set but drops PARENB, so parity is read from INPCK (which the
// master sets with parity) and PARODD.
bool PtySlave::LineMatches() const {
  if (!filter_.speed && !filter_.parity && !filter_.stops) return true;
  termios t{};
  if (master_fd_ < 0 || tcgetattr(master_fd_, &t) != 0) return false;
  if (filter_.speed && cfgetospeed(&t) != SpeedConstant(filter_.speed)) return false;
  const uint8_t parity = !(t.c_iflag & INPCK) ? 'N' : (t.c_cflag & PARODD) ? 'O' : 'E';
  if (filter_.parity && parity != filter_.parity) return false;
  const uint8_t stops = (t.c_cflag & CSTOPB) ? 2 : 1;
  return !filter_.stops || stops == filter_.stops;
}

void PtySlave::HandleFrame(const RequestFrame& frame) {
  if (!LineMatches()) {
    ++wrong_line_count_;
    return;
  }
  if (!frame.checksum_ok) {
    ++bad_frame_count_;
    emit badFrameReceived(Bytes(frame.wire));
    return;
  }
  ++request_count_;
  request_wire_len_ = int(frame.wire.size());
  if (requests_.size() >= kRequestLogSize) requests_.erase(requests_.begin());
  requests_.push_back(frame);
  emit requestReceived(Bytes(frame.binary));
  // Slots may have changed the faults (they apply to this request) or closed the device.
  if (!IsOpen() || frame.binary.size() < 2 || faults_.no_reply) return;

  const uint8_t id = frame.binary[0];
  if (id == 0) {
    if (IsWriteFunction(frame.binary[1]))
      for (uint8_t served : ids_) HandleRequest(Data(served), frame.binary, faults_.exceptions);
    return;
  }
  if (!Serves(id) || LineFaultIgnores()) return;
  SendReply(HandleRequest(Data(id), frame.binary, faults_.exceptions));
}

bool PtySlave::LineFaultIgnores() {
  const auto within = [](const QElapsedTimer& since, int ms) {
    return ms > 0 && since.isValid() && since.nsecsElapsed() < qint64(ms) * 1000000;
  };
  bool ignore = within(opened_, faults_.wake_delay_ms) || within(last_answer_, faults_.min_gap_ms);
  if (faults_.drop_every > 0 && ++drop_counter_ % faults_.drop_every == 0) ignore = true;
  if (ignore) ++ignored_count_;
  return ignore;
}

void PtySlave::SendReply(std::vector<uint8_t> binary) {
  if (binary.empty()) return;
  if (wrong_id_ >= 0) {
    binary[0] = uint8_t(wrong_id_);
    wrong_id_ = -1;
  }
  // Drop the last register of a register read's answer, byte count kept consistent.
  if (faults_.short_reply && binary.size() >= 5 && (binary[1] == 3 || binary[1] == 4) &&
      binary[2] >= 4) {
    binary[2] = uint8_t(binary[2] - 2);
    binary.resize(binary.size() - 2);
  }
  uint8_t out[600];
  const int n = EncodeFrame(type_, binary.data(), int(binary.size()), out, sizeof out);
  if (n <= 0) return;
  if (faults_.bad_checksum) {
    if (type_ == mtRTU) {
      out[n - 1] ^= 0x01;
    } else {  // change the LRC's low digit to another hex digit, so only the check fails
      out[n - 3] = uint8_t(kHexDigits[HexNibble(out[n - 3]) ^ 0x01]);
    }
  }
  QByteArray wire(faults_.stray_bytes > 0 ? faults_.stray_bytes : 0, char(faults_.stray_value));
  wire.append(reinterpret_cast<const char*>(out), n);

  const unsigned gen = generation_;
  const int split = faults_.split_at, pause = faults_.split_pause_ms;
  auto finish = [this, wire] {
    last_answer_.start();
    ++reply_count_;
    last_reply_ = wire;
    emit replySent(wire);
  };
  if (pace_baud_ > 0) {
    // The request took its own time on the line; the reply starts a frame silence after its end.
    if (!pace_clock_.isValid()) pace_clock_.start();
    const double char_us = CharTimeUs(pace_baud_);
    const qint64 start = pace_clock_.nsecsElapsed() + qint64(faults_.delay_ms) * 1000000 +
                         qint64((request_wire_len_ * char_us + FrameSilenceUs(pace_baud_)) * 1000);
    SendPaced(wire, start, finish);
    return;
  }
  auto send = [this, gen, wire, split, pause, finish] {
    if (gen != generation_ || !IsOpen()) return;
    if (split > 0 && split < wire.size()) {
      WriteAll(wire.left(split));
      QTimer::singleShot(pause, this, [this, gen, wire, split, finish] {
        if (gen != generation_) return;
        WriteAll(wire.mid(split));
        finish();
      });
      return;
    }
    WriteAll(wire);
    finish();
  };
  if (faults_.delay_ms > 0)
    QTimer::singleShot(faults_.delay_ms, this, send);
  else
    send();
}

// One paced reply at a time: a master waits for each answer before it asks again. A reply still going
// out when the next is due is finished at once first.
void PtySlave::SendPaced(const QByteArray& wire, qint64 start_ns, std::function<void()> finish) {
  if (paced_written_ < paced_.size()) {
    WriteAll(paced_.mid(paced_written_));
    if (paced_finish_) paced_finish_();
  }
  paced_ = wire;
  paced_start_ns_ = start_ns;
  paced_written_ = 0;
  paced_finish_ = std::move(finish);
  if (!pace_timer_) {
    pace_timer_ = new QTimer(this);
    pace_timer_->setTimerType(Qt::PreciseTimer);
    pace_timer_->setInterval(1);  // the finest a timer goes; each tick writes every byte now due
    connect(pace_timer_, &QTimer::timeout, this, &PtySlave::PaceTick);
  }
  pace_timer_->start();
}

void PtySlave::PaceTick() {
  if (!IsOpen()) {
    paced_.clear();
    paced_written_ = 0;
    pace_timer_->stop();
    return;
  }
  // A byte is on the other side once its last bit is.
  const double char_ns = CharTimeUs(pace_baud_) * 1000;
  const qint64 since = pace_clock_.nsecsElapsed() - paced_start_ns_;
  const int due = since <= 0 ? 0 : int(std::min<double>(paced_.size(), std::floor(since / char_ns)));
  if (due > paced_written_) {
    WriteAll(paced_.mid(paced_written_, due - paced_written_));
    paced_written_ = due;
  }
  if (paced_written_ < paced_.size()) return;
  pace_timer_->stop();
  std::function<void()> finish = std::move(paced_finish_);
  paced_finish_ = nullptr;
  if (finish) finish();
}

void PtySlave::WriteAll(const QByteArray& bytes) {
  // Replies are small and the pty buffer holds kilobytes; if it is full (nobody reads the other
  // side) the rest is dropped, as a line would drop it, rather than blocking the event loop.
  qsizetype done = 0;
  while (master_fd_ >= 0 && done < bytes.size()) {
    const ssize_t w = ::write(master_fd_, bytes.constData() + done, size_t(bytes.size() - done));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    done += w;
  }
}

}  // namespace vx::sim
