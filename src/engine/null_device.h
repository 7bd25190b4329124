// A device that is always open, swallows writes and never receives: for driving an engine's cycle
// by hand in benchmarks and fuzzers, where replies are injected directly.
#pragma once

#include "engine/serial_line.h"

namespace vx {

class NullSerialDevice : public SerialDevice {
 public:
  bool Open(const QString&, const LineSettings&) override { return false; }
  void Close() override {}
  int Handle() const override { return 1; }
  int Read(uint8_t*, int) override { return 0; }
  void Write(const uint8_t*, int) override {}
};

}  // namespace vx
