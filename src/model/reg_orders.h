// Byte and register order of a multi-register value: the one transformation that reading (list,
// chart, rules) and writing (write dialogs) both apply to the raw words of a register definition.
#pragma once

#include <array>
#include <cstdint>

#include "model/view_reg.h"

namespace vx {

using TWords = std::array<uint16_t, 4>;

// w[0] is the register at Addr. The result, read as w0 | w1 << 16 | w2 << 32 | w3 << 48, is the
// value with w0 least significant. Applying it twice gives back the words it started from.
TWords ApplyOrders(const TWords& w, TByteOrder ByteOrder, TRegOrder RegOrder, TRegType RegType);

// The value the ordered words stand for, w0 least significant.
constexpr uint64_t WordsToU64(const TWords& w) {
  return uint64_t(w[0]) | uint64_t(w[1]) << 16 | uint64_t(w[2]) << 32 | uint64_t(w[3]) << 48;
}
constexpr TWords U64ToWords(uint64_t v) {
  return {uint16_t(v), uint16_t(v >> 16), uint16_t(v >> 32), uint16_t(v >> 48)};
}

}  // namespace vx
