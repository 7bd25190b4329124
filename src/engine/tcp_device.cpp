// TCP connection of a network port, reopened with a growing pause whenever it is down.
#include "engine/tcp_device.h"

#include <QTcpSocket>
#include <algorithm>

#include "engine/net_address.h"

namespace vx {

TcpDevice::TcpDevice() : socket_(std::make_unique<QTcpSocket>()) {
  socket_->setReadBufferSize(kReadBufferSize);
  retry_.setSingleShot(true);
  QObject::connect(&retry_, &QTimer::timeout, socket_.get(), [this] { Connect(); });
  QObject::connect(socket_.get(), &QTcpSocket::connected, socket_.get(), [this] {
    pause_ = kFirstPause;
    ++connects_;
    // Requests are small and answered one at a time: Nagle's delay would only add latency.
    socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    error_.clear();
    up_ = true;
    if (link_) link_(true);
  });
  QObject::connect(socket_.get(), &QTcpSocket::readyRead, socket_.get(), [this] {
    if (ready_) ready_();
  });
  // A refused or failed connect reports an error; a lost or closed connection reports an error and
  // disconnected(). Either way one new attempt is scheduled.
  QObject::connect(socket_.get(), &QTcpSocket::errorOccurred, socket_.get(), [this] {
    error_ = socket_->errorString();
    Down();
    Retry();
  });
  QObject::connect(socket_.get(), &QTcpSocket::disconnected, socket_.get(), [this] {
    Down();
    Retry();
  });
}

// Told once per lost connection, whichever of the socket's two reports comes first.
void TcpDevice::Down() {
  if (!up_) return;
  up_ = false;
  if (link_) link_(false);
}

TcpDevice::~TcpDevice() {
  Close();
  socket_->disconnect();  // the socket outlives the retry timer; nothing may reach this any more
}

bool TcpDevice::Open(const QString& name, const LineSettings&) {
  const std::optional<HostPort> hp = ParseHostPort(name);
  if (!hp) return true;
  host_ = hp->host;
  port_ = hp->port;
  engaged_ = true;
  pause_ = kFirstPause;
  Connect();
  return false;
}

void TcpDevice::Close() {
  engaged_ = false;  // first: the disconnect that abort() reports schedules nothing
  retry_.stop();
  up_ = false;  // the engine closing the port needs no word that the link went with it
  socket_->abort();
  error_.clear();
}

void TcpDevice::Connect() {
  if (!engaged_) return;
  socket_->abort();
  socket_->connectToHost(host_, port_);
}

void TcpDevice::Retry() {
  if (!engaged_ || retry_.isActive()) return;
  retry_.start(pause_);
  pause_ = std::min(pause_ * 2, kMaxPause);
}

bool TcpDevice::Connected() const {
  return socket_->state() == QAbstractSocket::ConnectedState;
}

int TcpDevice::Read(uint8_t* buf, int n) {
  if (!Connected()) return 0;
  const qint64 got = socket_->read(reinterpret_cast<char*>(buf), n);
  return got < 0 ? -1 : static_cast<int>(got);
}

void TcpDevice::Write(const uint8_t* buf, int n) {
  if (!Connected()) return;  // see the header: nothing is kept to go out later
  socket_->write(reinterpret_cast<const char*>(buf), n);
  socket_->flush();
}

void TcpDevice::DiscardInput() {
  if (Connected()) socket_->readAll();
}

}  // namespace vx
