// The serial line behind an engine: a small device interface (open/read/write/close by device name)
// and its POSIX termios implementation. Tests substitute fakes; another transport fits the same seam.
#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <termios.h>

namespace vx {

struct LineSettings {
  uint32_t speed = 9600;
  uint8_t bits = 8;
  uint8_t parity = 0;  // 0 none, 1 odd, 2 even
  uint8_t stops = 1;
  bool network = false;  // the name is HOST:PORT of a TCP connection, not a terminal
};

class SerialDevice {
 public:
  virtual ~SerialDevice() = default;
  // Opens "/dev/" + name with the settings; true on failure. Only a terminal is a port: any other
  // node (a file, a disk, a pipe) is refused before a byte is written to it.
  virtual bool Open(const QString& name, const LineSettings& settings) = 0;
  virtual void Close() = 0;
  // Descriptor or handle; a value of 0 or less means not open.
  virtual int Handle() const = 0;
  // Reads what has arrived, up to n bytes, without waiting: 0 for nothing, negative on error.
  virtual int Read(uint8_t* buf, int n) = 0;
  virtual void Write(const uint8_t* buf, int n) = 0;
  // Drops whatever has arrived and not been read yet.
  virtual void DiscardInput() {}
  // True once the open device has said it is gone (unplugged, hung up, its node removed): it will
  // carry nothing more, and only opening the name again can bring a line back.
  virtual bool Gone() const { return false; }
  // A descriptor the event loop may watch for arriving bytes, or -1 when the device has none (the
  // engine then reads at its receive tick only).
  virtual int NotifyHandle() const { return -1; }
  // Called whenever bytes have arrived, for devices that can tell (a network connection): a reply
  // whose end the framing shows need not wait for the next receive tick.
  virtual void SetReadyHandler(std::function<void()>) {}
  // True while bytes written now reach the other side: an open serial line always; a network
  // connection only once it is up. Nothing is sent to a device that is not ready, so no request
  // waits in a buffer to go out late, ahead of answers that would then be taken for another's.
  virtual bool Ready() const { return Handle() > 0; }
  // Called when a connection comes up (true) or goes down (false), for devices that have one.
  virtual void SetLinkHandler(std::function<void(bool up)>) {}
  // Why the device is not ready, in the system's words ("Connection refused"); empty when it is
  // or when it cannot tell.
  virtual QString LastError() const { return {}; }
};

// True when a device name may be opened: not empty and no ".." path component, so that only
// entries under "/dev/" are ever reached.
bool IsSafeDeviceName(const QString& name);

// The terminal speed constant for a bit rate; rates without a constant of their own give B9600.
speed_t SpeedConstant(uint32_t rate);

// The complete terminal attributes for the settings: raw mode, VMIN = VTIME = 0, CREAD | CLOCAL,
// character size, parity (with INPCK) and stop bits; every other field zero.
termios BuildTermios(const LineSettings& s);

// The POSIX implementation used by the program.
class PosixSerialDevice : public SerialDevice {
 public:
  ~PosixSerialDevice() override;
  bool Open(const QString& name, const LineSettings& settings) override;
  void Close() override;
  int Handle() const override { return fd_; }
  int Read(uint8_t* buf, int n) override;
  void Write(const uint8_t* buf, int n) override;
  void DiscardInput() override;
  bool Gone() const override { return gone_; }
  int NotifyHandle() const override { return fd_ > 0 ? fd_ : -1; }

 private:
  void Probe();

  int fd_ = 0;
  bool gone_ = false;
  QByteArray path_;  // the name opened, watched for its removal
};

}  // namespace vx
