// TCP connection of a network port, reopened with a growing pause whenever it is down.
#include "engine/tcp_device.h"

#include <QTcpSocket>
#include <algorithm>

#include "engine/net_address.h"

namespace vx {

TcpDevice::TcpDevice() : socket_(std::make_unique<QTcpSocket>()) {
  retry_.setSingleShot(true);
  QObject::connect(&retry_, &QTimer::timeout, socket_.get(), [this] { Connect(); });
  QObject::connect(socket_.get(), &QTcpSocket::connected, socket_.get(), [this] {
    pause_ = kFirstPause;
    ++connects_;
    // Requests are small and answered one at a time: Nagle's delay would only add latency.
    socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
  });
  QObject::connect(socket_.get(), &QTcpSocket::readyRead, socket_.get(), [this] {
    if (ready_) ready_();
  });
  // A refused or failed connect reports an error; a lost or closed connection reports an error and
  // disconnected(). Either way one new attempt is scheduled.
  QObject::connect(socket_.get(), &QTcpSocket::errorOccurred, socket_.get(), [this] { Retry(); });
  QObject::connect(socket_.get(), &QTcpSocket::disconnected, socket_.get(), [this] { Retry(); });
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
  socket_->abort();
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
  // While a connection is being made the socket keeps the bytes and sends them once it is up (the
  // first request of a port just opened); with no attempt under way they go nowhere and the
  // request times out.
  const QAbstractSocket::SocketState s = socket_->state();
  if (s != QAbstractSocket::ConnectedState && s != QAbstractSocket::ConnectingState &&
      s != QAbstractSocket::HostLookupState)
    return;
  socket_->write(reinterpret_cast<const char*>(buf), n);
  if (s == QAbstractSocket::ConnectedState) socket_->flush();
}

void TcpDevice::DiscardInput() {
  if (Connected()) socket_->readAll();
}

}  // namespace vx
