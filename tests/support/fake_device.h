// A scripted serial device: records what the engine writes and hands out queued reads, so the
// request cycle can be driven tick by tick without timers or a real line.
#pragma once

#include <QByteArray>
#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "engine/frame_codec.h"
#include "engine/serial_line.h"

namespace vx::test {

struct FakeLine {
  bool open = false;
  bool refuseOpen = false;
  bool gone = false;  // the open device went away (unplugged); a successful open clears it
  bool ready = true;  // what is written reaches the device (a network port: connected)
  int notifyFd = -1;  // a descriptor the engine may watch for arriving bytes (fast end of frame)
  std::function<void(bool)> link;  // the engine's link handler: a test calls it to drop or raise
                                   // a connection
  int opens = 0;
  int discards = 0;  // DiscardInput calls
  LineSettings settings;
  std::vector<QByteArray> written;
  std::deque<QByteArray> reads;  // one entry per read call; an empty entry reads nothing
};

class FakeDevice : public SerialDevice {
 public:
  explicit FakeDevice(FakeLine* line) : line_(line) {}
  // Shares the line with the test that scripts it: an engine the registry owns may outlive the
  // test's own handle on the line.
  explicit FakeDevice(std::shared_ptr<FakeLine> line) : keep_(std::move(line)), line_(keep_.get()) {}
  bool Open(const QString& name, const LineSettings& s) override {
    if (line_->refuseOpen || !IsSafeDeviceName(name)) return true;
    line_->open = true;
    line_->gone = false;
    line_->settings = s;
    ++line_->opens;
    return false;
  }
  void Close() override { line_->open = false; }
  int Handle() const override { return line_->open ? 7 : 0; }
  int Read(uint8_t* buf, int n) override {
    if (line_->reads.empty()) return 0;
    QByteArray& front = line_->reads.front();
    const int take = std::min<int>(n, front.size());
    std::copy(front.begin(), front.begin() + take, buf);
    front.remove(0, take);
    if (front.isEmpty()) line_->reads.pop_front();
    return take;
  }
  void Write(const uint8_t* buf, int n) override {
    line_->written.emplace_back(reinterpret_cast<const char*>(buf), n);
  }
  // Scripted reads stand for bytes still to come, so there is nothing waiting to drop.
  void DiscardInput() override { ++line_->discards; }
  bool Gone() const override { return line_->open && line_->gone; }
  bool Ready() const override { return line_->open && line_->ready; }
  int NotifyHandle() const override { return line_->open ? line_->notifyFd : -1; }
  void SetLinkHandler(std::function<void(bool)> handler) override { line_->link = std::move(handler); }

 private:
  std::shared_ptr<FakeLine> keep_;
  FakeLine* line_;
};

inline QByteArray Hex(const char* hex) { return QByteArray::fromHex(hex); }

// An RTU frame: the binary bytes and their CRC, low byte first.
inline QByteArray WithCrc(const QByteArray& bin) {
  const uint16_t crc = CheckSum_mb_rtu(reinterpret_cast<const uint8_t*>(bin.data()), int(bin.size()));
  return bin + QByteArray(1, char(crc & 0xFF)) + QByteArray(1, char(crc >> 8));
}

}  // namespace vx::test
