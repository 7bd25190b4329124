// The device an engine talks through: a serial line, or a TCP connection when the port's protocol
// runs over the network. The choice is made at every open from the settings, so a port whose
// protocol changes keeps one engine and one device seam. Each kind of device is made on first use
// by the engine's maker (the registry's factory, or a test's fake); a maker that gives nothing
// means the program's own (the termios line, the TCP connection). Every call of the device
// interface is forwarded to the active device: one that is left out here silently switches a
// feature off for every port the program makes.
#pragma once

#include <array>
#include <functional>
#include <memory>

#include "engine/serial_line.h"
#include "engine/tcp_device.h"

namespace vx {

enum class DeviceKind { Serial, Network };

// Makes the device of one kind for a port; null for the program's own device of that kind.
using DeviceMaker = std::function<std::unique_ptr<SerialDevice>(DeviceKind)>;

class PortDevice : public SerialDevice {
 public:
  // A serial device given here is used as is; the maker makes every other device.
  explicit PortDevice(DeviceMaker make, std::unique_ptr<SerialDevice> serial = nullptr)
      : make_(std::move(make)) {
    devices_[Index(DeviceKind::Serial)] = std::move(serial);
  }

  bool Open(const QString& name, const LineSettings& s) override {
    SerialDevice* next = Device(s.network ? DeviceKind::Network : DeviceKind::Serial);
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
    ready_ = std::move(handler);
    for (const auto& d : devices_)
      if (d) d->SetReadyHandler(ready_);
  }
  void SetLinkHandler(std::function<void(bool)> handler) override {
    link_ = std::move(handler);
    for (const auto& d : devices_)
      if (d) d->SetLinkHandler(link_);
  }
  // The program's TCP connection, when the port has used one (tests, statistics).
  const TcpDevice* Tcp() const {
    return dynamic_cast<const TcpDevice*>(devices_[Index(DeviceKind::Network)].get());
  }

 private:
  // Stands for the device until the first open: closed, reads nothing, drops writes.
  class Unopened : public SerialDevice {
   public:
    bool Open(const QString&, const LineSettings&) override { return true; }
    void Close() override {}
    int Handle() const override { return 0; }
    int Read(uint8_t*, int) override { return 0; }
    void Write(const uint8_t*, int) override {}
  };

  static size_t Index(DeviceKind k) { return k == DeviceKind::Network ? 1 : 0; }

  SerialDevice* Device(DeviceKind kind) {
    std::unique_ptr<SerialDevice>& d = devices_[Index(kind)];
    if (!d) {
      if (make_) d = make_(kind);
      if (!d && kind == DeviceKind::Network) d = std::make_unique<TcpDevice>();
      if (!d) d = std::make_unique<PosixSerialDevice>();
      d->SetReadyHandler(ready_);
      d->SetLinkHandler(link_);
    }
    return d.get();
  }

  DeviceMaker make_;
  std::array<std::unique_ptr<SerialDevice>, 2> devices_;
  Unopened unopened_;
  SerialDevice* active_ = &unopened_;
  std::function<void()> ready_;
  std::function<void(bool)> link_;
};

}  // namespace vx
