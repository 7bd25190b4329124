// The device an engine talks through: the serial device it was given, or a TCP connection when
// the port's protocol runs over the network. The choice is made at every open from the settings,
// so a port whose protocol changes keeps one engine and one device seam. Every call of the device
// interface is forwarded to the active device: one that is left out here silently switches a
// feature off for every port the program makes.
#pragma once

#include <memory>

#include "engine/serial_line.h"
#include "engine/tcp_device.h"

namespace vx {

class PortDevice : public SerialDevice {
 public:
  explicit PortDevice(std::unique_ptr<SerialDevice> serial)
      : serial_(std::move(serial)), active_(serial_.get()) {}

  bool Open(const QString& name, const LineSettings& s) override {
    SerialDevice* next = s.network ? Network() : serial_.get();
    if (next != active_) active_->Close();
    active_ = next;
    return active_->Open(name, s);
  }
  void Close() override { active_->Close(); }
  int Handle() const override { return active_->Handle(); }
  int Read(uint8_t* buf, int n) override { return active_->Read(buf, n); }
  void Write(const uint8_t* buf, int n) override { active_->Write(buf, n); }
  void DiscardInput() override { active_->DiscardInput(); }
  bool Gone() const override { return active_->Gone(); }
  int NotifyHandle() const override { return active_->NotifyHandle(); }
  bool Ready() const override { return active_->Ready(); }
  QString LastError() const override { return active_->LastError(); }
  void SetReadyHandler(std::function<void()> handler) override {
    ready_ = handler;
    serial_->SetReadyHandler(ready_);
    if (tcp_) tcp_->SetReadyHandler(std::move(handler));
  }
  void SetLinkHandler(std::function<void(bool)> handler) override {
    link_ = handler;
    serial_->SetLinkHandler(link_);
    if (tcp_) tcp_->SetLinkHandler(std::move(handler));
  }
  // The TCP connection, when the port has used one (tests, statistics).
  const TcpDevice* Tcp() const { return tcp_.get(); }

 private:
  SerialDevice* Network() {
    if (!tcp_) {
      tcp_ = std::make_unique<TcpDevice>();
      tcp_->SetReadyHandler(ready_);
      tcp_->SetLinkHandler(link_);
    }
    return tcp_.get();
  }

  std::unique_ptr<SerialDevice> serial_;
  std::unique_ptr<TcpDevice> tcp_;
  SerialDevice* active_;
  std::function<void()> ready_;
  std::function<void(bool)> link_;
};

}  // namespace vx
