// The values a port's settings may take, in one place: the port dialog refuses anything outside
// them, a .qcf file that holds such a value is refused, and the command line takes the same. A
// scan delay of 0 spins a core, a timeout of 0 times out every reply, and every polled address
// keeps a history ring of that many samples.
#pragma once

#include <array>
#include <cstdint>

namespace vx {

struct PortRange {
  int64_t lo, hi;
  constexpr bool Holds(int64_t v) const { return v >= lo && v <= hi; }
};

constexpr PortRange kRxTimeOutRangeMs{10, 10000};
constexpr PortRange kScanDelayRangeMs{10, 10000};
constexpr PortRange kHistoryRecSizeRange{1, 10000};

// What a new port starts with in the dialog; a write from the command line waits as long.
constexpr int kDefaultRxTimeOutMs = 1000;
constexpr int kDefaultScanDelayMs = 50;
constexpr int kDefaultHistoryRecSize = 100;

// The line settings the port dialog offers (the command line takes any bit rate).
constexpr std::array<uint32_t, 6> kOfferedSpeeds = {4800, 9600, 19200, 38400, 57600, 115200};
constexpr std::array<uint8_t, 2> kDataBits = {7, 8};
constexpr std::array<uint8_t, 2> kStopBits = {1, 2};

static_assert(kRxTimeOutRangeMs.Holds(kDefaultRxTimeOutMs) &&
              kScanDelayRangeMs.Holds(kDefaultScanDelayMs) &&
              kHistoryRecSizeRange.Holds(kDefaultHistoryRecSize));

}  // namespace vx
