// Starting and stopping the benchmarks' slave processes.
#include "bench_peers.h"

#include <signal.h>

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QThread>

namespace vx::bench {
namespace {

// Waits for a whole line on the process's standard output; empty when none came in time.
QString ReadLine(QProcess& p, int ms) {
  // The wait is at least 1 ms, so a deadline with under a millisecond left does not become an
  // unbounded wait. The process exiting also ends the wait, with an empty result.
  QDeadlineTimer deadline(ms);
  while (!p.canReadLine()) {
    if (deadline.hasExpired() || p.state() == QProcess::NotRunning) return {};
    p.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
  }
  return QString::fromUtf8(p.readLine()).trimmed();
}

// The second wait reaps a killed process before the QProcess is destroyed. Resetting the pointer
// makes a second call do nothing.
void Stop(std::unique_ptr<QProcess>& p) {
  if (!p) return;
  p->terminate();
  if (!p->waitForFinished(3000)) p->kill();
  p->waitForFinished(3000);
  p.reset();
}

}  // namespace

// The sim and libmodbus kinds of each transport speak the same protocol. Both pty kinds fall to
// the default, mtRTU.
TMbType PeerProtocol(PeerKind kind) {
  switch (kind) {
    case PeerKind::SimTcp:
    case PeerKind::LibmodbusTcp:
      return mtTCP;
    case PeerKind::SimRtuOverTcp:
    case PeerKind::LibmodbusRtuOverTcp:
      return mtRTUoverTCP;
    default:
      return mtRTU;
  }
}

std::string PeerText(PeerKind kind) {
  switch (kind) {
    case PeerKind::SimPty: return "sim pty";
    case PeerKind::LibmodbusPty: return "libmodbus slave socat pty";
    case PeerKind::SimTcp: return "sim tcp";
    case PeerKind::SimRtuOverTcp: return "sim rtu-over-tcp";
    case PeerKind::LibmodbusTcp: return "libmodbus slave tcp";
    case PeerKind::LibmodbusRtuOverTcp: return "libmodbus slave rtu-over-tcp";
  }
  return "?";
}

// The slave is stopped first, then the socat that carries its pty.
Peer::~Peer() {
  Stop(slave_);
  Stop(socat_);
}

// Returns true so callers can `return Fail(...)` under Start's true-on-failure rule.
bool Peer::Fail(const std::string& why) {
  error_ = PeerText(kind_) + ": " + why;
  return true;
}

// Every kind except LibmodbusPty returns from the switch. `pace` only reaches SimPty.
bool Peer::Start(PeerKind kind, uint32_t pace) {
  kind_ = kind;
  switch (kind) {
    case PeerKind::SimPty: {
      QStringList args;
      if (pace > 0) args << "--pace" << QString::number(pace);
      return StartSim(args);
    }
    case PeerKind::SimTcp: return StartSim({"--tcp", "0"});
    case PeerKind::SimRtuOverTcp: return StartSim({"--rtu-over-tcp", "0"});
    case PeerKind::LibmodbusTcp: return StartLibmodbus({"tcp"});
    case PeerKind::LibmodbusRtuOverTcp: return StartLibmodbus({"rtu-over-tcp"});
    case PeerKind::LibmodbusPty: break;
  }
  // A pty pair joined by socat: the libmodbus slave on one end, the master on the other, as the
  // interop tests run pymodbus.
  dir_ = std::make_unique<QTemporaryDir>();
  if (!dir_->isValid()) return Fail("no temporary folder");
  const QString a = dir_->filePath("master"), b = dir_->filePath("slave");
  socat_ = std::make_unique<QProcess>();
  socat_->start("socat", {"pty,raw,echo=0,link=" + a, "pty,raw,echo=0,link=" + b});
  if (!socat_->waitForStarted(5000)) return Fail("socat did not start (Debian package socat)");
  QDeadlineTimer deadline(5000);
  // The links appear a little after socat starts, so both are polled every 5 ms for up to 5 s.
  while (!(QFileInfo::exists(a) && QFileInfo::exists(b))) {
    if (deadline.hasExpired()) return Fail("socat made no pty pair");
    QThread::msleep(5);
  }
  // The master opens its end by its name under /dev, as a user picks it.
  const QString target = QFileInfo(a).symLinkTarget();
  if (!target.startsWith("/dev/")) return Fail("socat's pty is not under /dev");
  // The slave gets the "slave" link. portName_ is only set once it is up, so after a failure it
  // stays empty.
  if (StartLibmodbus({"rtu", b})) return true;
  // This strips "/dev/" (5 characters): "/dev/pts/7" becomes "pts/7", and DevicePath adds the
  // prefix back because tcpPort_ stays 0.
  portName_ = target.mid(5);
  return false;
}

bool Peer::StartSim(const QStringList& args) {
  slave_ = std::make_unique<QProcess>();
  slave_->start(QStringLiteral(VELTRAPAX_SIM_EXE), args);
  if (!slave_->waitForStarted(5000)) return Fail("the simulator did not start");
  portName_ = ReadLine(*slave_, 10000);
  if (portName_.isEmpty()) return Fail("the simulator printed no device");
  const qsizetype colon = portName_.lastIndexOf(':');
  if (colon >= 0) tcpPort_ = uint16_t(portName_.mid(colon + 1).toUInt());
  return false;
}

bool Peer::StartLibmodbus(const QStringList& args) {
  slave_ = std::make_unique<QProcess>();
  slave_->start(QStringLiteral(VELTRAPAX_LIBMODBUS_SLAVE_EXE), args);
  if (!slave_->waitForStarted(5000)) return Fail("libmodbus_slave did not start");
  const QString first = ReadLine(*slave_, 10000);
  if (first.isEmpty())
    return Fail("libmodbus_slave did not come up: " +
                slave_->readAllStandardError().trimmed().toStdString());
  // "ready" keeps the pty name Start will set. Any other line is a "host:port" address.
  if (first != "ready") {
    portName_ = first;
    tcpPort_ = uint16_t(first.mid(first.lastIndexOf(':') + 1).toUInt());
  }
  return false;
}

QString Peer::DevicePath() const {
  return tcpPort_ ? QString() : "/dev/" + portName_;
}

long Peer::Replies() {
  if (kind_ != PeerKind::LibmodbusPty && kind_ != PeerKind::LibmodbusTcp &&
      kind_ != PeerKind::LibmodbusRtuOverTcp)
    return -1;
  if (!slave_ || slave_->state() != QProcess::Running) return -1;
  // Stale output is drained first, so the line read after the signal answers this request.
  slave_->readAllStandardOutput();  // an answer to an earlier question that came too late
  ::kill(pid_t(slave_->processId()), SIGUSR1);
  const QString line = ReadLine(*slave_, 1000);
  if (!line.startsWith("replies ")) return -1;
  // This skips "replies " (8 characters) to reach the count.
  return line.mid(8).toLong();
}

}  // namespace vx::bench
