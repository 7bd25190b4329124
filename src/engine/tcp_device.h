// The device of a network port: a TCP connection to HOST:PORT behind the same interface as the
// serial line. Connecting never blocks the caller (name lookup and connect run in the event loop);
// the connection is kept up by itself: refused, lost or closed by the peer, it is tried again
// after a pause that doubles up to kMaxPause. Until it is up, frames written are dropped, never
// kept for later: requests held in a buffer while a connect hangs would all go out at once when it
// succeeds, and their answers be taken for the requests outstanding then.
#pragma once

#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

#include "engine/serial_line.h"

class QTcpSocket;

namespace vx {

class TcpDevice : public SerialDevice {
 public:
  static constexpr int kFirstPause = 250;   // ms before the first new attempt
  static constexpr int kMaxPause = 4000;    // the pause stops growing here
  // What Handle() returns while the port is open: a network port has no descriptor of its own
  // that stays the same across connections.
  static constexpr int kOpenHandle = 1;
  // What the socket may hold unread. A peer that floods the connection is then slowed by TCP's
  // own flow control instead of growing the program's memory.
  static constexpr qint64 kReadBufferSize = 64 * 1024;

  TcpDevice();
  ~TcpDevice() override;

  // Starts connecting to `name` (HOST:PORT); true only when the name is not of that form.
  bool Open(const QString& name, const LineSettings& settings) override;
  void Close() override;
  int Handle() const override { return engaged_ ? kOpenHandle : 0; }
  int Read(uint8_t* buf, int n) override;
  void Write(const uint8_t* buf, int n) override;
  void DiscardInput() override;
  void SetReadyHandler(std::function<void()> handler) override { ready_ = std::move(handler); }
  void SetLinkHandler(std::function<void(bool)> handler) override { link_ = std::move(handler); }
  bool Ready() const override { return Connected(); }
  QString LastError() const override { return Connected() ? QString() : error_; }

  bool Connected() const;
  int Connects() const { return connects_; }  // connections made since construction
  int NextPause() const { return pause_; }

 private:
  void Connect();
  void Retry();
  void Down();

  std::unique_ptr<QTcpSocket> socket_;
  QTimer retry_;
  QString host_;
  uint16_t port_ = 0;
  bool engaged_ = false;
  int pause_ = kFirstPause;
  int connects_ = 0;
  std::function<void()> ready_;
  std::function<void(bool)> link_;
  QString error_;
  bool up_ = false;  // the link handler was last told the connection is up
};

}  // namespace vx
