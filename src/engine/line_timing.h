// Timing of a serial line at its bit rate: the time one character takes and the silence that ends
// an RTU frame. Shared by the engine's fast end of frame and the simulator's paced replies.
#pragma once

#include <algorithm>
#include <cstdint>

#include "engine/serial_line.h"

namespace vx {

// A character on the line is 11 bits: start, 8 data, parity or a second stop, stop.
constexpr int kBitsPerChar = 11;

// The rate the line really runs at: rates without a terminal constant of their own give 9600.
inline uint32_t EffectiveRate(uint32_t rate) {
  return (rate != 9600 && SpeedConstant(rate) == SpeedConstant(9600)) ? 9600 : rate;
}

// Microseconds one character takes on the line.
inline double CharTimeUs(uint32_t rate) { return kBitsPerChar * 1e6 / std::max<uint32_t>(rate, 1); }

// The silence that ends a frame: 3.5 character times, and at least 1.75 ms above 19200 baud,
// where the character time alone would ask more of the timers than a PC delivers.
inline double FrameSilenceUs(uint32_t rate) {
  const double t35 = 3.5 * CharTimeUs(rate);
  return rate > 19200 ? std::max(t35, 1750.0) : t35;
}

}  // namespace vx
