// The settings a real RS-485 line asks of a port beyond its bit rate and framing: the adapter's
// echo of each request, the kernel's RS-485 direction control, retries of unanswered requests and
// the pauses slow devices and gateways need. One struct, so that every place that keeps or shows a
// port's settings (files, dialogs, the command line) takes them as one value, a row per field.
// The defaults are a plain line: nothing is eaten, sent again or waited for.
#pragma once

#include <cstdint>

#include "engine/port_limits.h"

namespace vx {

// "回显抑制": what the engine does with the request's own bytes coming back before the answer.
enum class EchoMode : uint8_t {
  Off,   // nothing is removed: an echo is a bad block, as on any line
  On,    // the exact request at the head of what arrives after a send is removed and counted
  Auto,  // On from the first send whose first bytes back are the request itself
};

// The kernel's RS-485 mode (TIOCSRS485): the driver drives RTS around each transmission.
struct Rs485Settings {
  bool enabled = false;
  bool rtsOnSend = true;      // RTS level while sending is the logical 1 (the usual wiring)
  bool rtsAfterSend = false;  // RTS level after sending is the logical 1 (inverted wiring)
  uint32_t delayBeforeMs = 0;
  uint32_t delayAfterMs = 0;
  bool operator==(const Rs485Settings&) const = default;
};

struct LineExtras {
  EchoMode echo = EchoMode::Off;
  Rs485Settings rs485;
  uint8_t retries = 0;       // "重试次数": sends again before a request counts as unanswered
  uint32_t openDelayMs = 0;  // after the device opens (or connects), before the first request
  uint32_t gapMs = 0;        // the least silence between an answer and the next request
  bool operator==(const LineExtras&) const = default;
};

constexpr PortRange kRetriesRange{0, 5};
constexpr PortRange kOpenDelayRangeMs{0, 10000};
constexpr PortRange kGapRangeMs{0, 1000};
// Drivers keep their RTS delays short (serial_core caps them at 100 ms).
constexpr PortRange kRs485DelayRangeMs{0, 100};

// The names of the echo modes where text shows or takes them: "off", "on", "auto".
const char* EchoModeName(EchoMode m);
// -1 for a name that is none of them.
int EchoModeFromName(const char* name);

}  // namespace vx
