// Hostile slaves for tests: a peer on a pseudo terminal or a loopback TCP server that cuts each
// request out of the stream and answers whatever a script returns for it (nothing, a lie, noise,
// another request's answer). Header-only; needs a running Qt event loop.
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <vector>

#include "engine/frame_codec.h"
#include "engine/mbap_codec.h"
#include "fake_device.h"

namespace vx::test {

// The script: the whole request as it came on the wire (RTU: with its CRC; Modbus TCP: with its
// MBAP header) in, the bytes to send back out (empty: stay silent).
using PeerScript = std::function<QByteArray(const QByteArray& request)>;

inline QByteArray RtuFrame(const QByteArray& bin) { return WithCrc(bin); }

inline QByteArray MbapFrame(uint16_t tid, const QByteArray& bin) {
  QByteArray f(6, '\0');
  f[0] = char(tid >> 8);
  f[1] = char(tid);
  f[4] = char(bin.size() >> 8);
  f[5] = char(bin.size());
  return f + bin;
}

// RTU requests cut by their length.
inline int RtuRequestEnd(const QByteArray& buf) {
  return RtuRequestLength({reinterpret_cast<const uint8_t*>(buf.data()), size_t(buf.size())});
}

// The slave side of a pseudo terminal; DeviceName() is what a port opens ("pts/N").
class ScriptedPtyPeer {
 public:
  explicit ScriptedPtyPeer(PeerScript script) : script_(std::move(script)) {
    fd_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd_ < 0) return;
    grantpt(fd_);
    unlockpt(fd_);
    name_ = QString::fromLocal8Bit(ptsname(fd_)).mid(5);
    // Kept open so the master side sees no hangup between the program's opens.
    keep_ = ::open(ptsname(fd_), O_RDWR | O_NOCTTY | O_NONBLOCK);
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { OnReadable(); });
  }
  ~ScriptedPtyPeer() {
    notifier_.reset();
    if (keep_ >= 0) ::close(keep_);
    if (fd_ >= 0) ::close(fd_);
  }
  bool Ok() const { return fd_ >= 0 && keep_ >= 0; }
  QString DeviceName() const { return name_; }
  int Requests() const { return requests_; }
  void Write(const QByteArray& bytes) const {
    if (bytes.isEmpty()) return;
    const ssize_t n = ::write(fd_, bytes.data(), size_t(bytes.size()));
    (void)n;  // a full pty buffer loses the rest, as a line would
  }

 private:
  void OnReadable() {
    char buf[512];
    ssize_t n;
    while ((n = ::read(fd_, buf, sizeof buf)) > 0) pending_.append(buf, int(n));
    for (int end; !pending_.isEmpty() && (end = RtuRequestEnd(pending_)) != 0;) {
      if (end < 0 || end > pending_.size()) {
        if (end < 0) pending_.clear();
        break;
      }
      const QByteArray request = pending_.left(end);
      pending_.remove(0, end);
      ++requests_;
      Write(script_(request));
    }
  }

  PeerScript script_;
  int fd_ = -1;
  int keep_ = -1;
  QString name_;
  QByteArray pending_;
  int requests_ = 0;
  std::unique_ptr<QSocketNotifier> notifier_;
};

// A loopback TCP server speaking Modbus TCP (requests cut by their MBAP length) or RTU over TCP.
class ScriptedTcpPeer {
 public:
  ScriptedTcpPeer(bool mbap, PeerScript script) : mbap_(mbap), script_(std::move(script)) {
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* s = server_.nextPendingConnection()) {
        auto pending = std::make_shared<QByteArray>();
        QObject::connect(s, &QTcpSocket::readyRead, s, [this, s, pending] {
          pending->append(s->readAll());
          for (;;) {
            int end = 0;
            if (mbap_) {
              const MbapHead h = CutMbap(reinterpret_cast<const uint8_t*>(pending->data()),
                                         int(pending->size()));
              end = h.cut == MbapCut::kFrame ? h.size : 0;
            } else {
              end = RtuRequestEnd(*pending);
            }
            if (end <= 0 || end > pending->size()) break;
            const QByteArray request = pending->left(end);
            pending->remove(0, end);
            ++requests_;
            const QByteArray reply = script_(request);
            if (!reply.isEmpty()) s->write(reply);
          }
        });
      }
    });
  }
  QString Address() const { return QStringLiteral("127.0.0.1:%1").arg(server_.serverPort()); }
  int Requests() const { return requests_; }

 private:
  bool mbap_;
  PeerScript script_;
  QTcpServer server_;
  int requests_ = 0;
};

}  // namespace vx::test
