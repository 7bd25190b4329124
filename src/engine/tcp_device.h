// The device of a network port: a TCP connection to HOST:PORT behind the same interface as the
// serial line. Connecting never blocks the caller (name lookup and connect run in the event loop);
// the connection is kept up by itself: refused, lost or closed by the peer, it is tried again
// after a pause that doubles up to kMaxPause. While it is down (and not being connected), frames
// written are dropped, so the engine's requests time out as on a silent line.
#pragma once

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

  bool Connected() const;
  int Connects() const { return connects_; }  // connections made since construction
  int NextPause() const { return pause_; }

 private:
  void Connect();
  void Retry();

  std::unique_ptr<QTcpSocket> socket_;
  QTimer retry_;
  QString host_;
  uint16_t port_ = 0;
  bool engaged_ = false;
  int pause_ = kFirstPause;
  int connects_ = 0;
  std::function<void()> ready_;
};

}  // namespace vx
