// Byte and register order of a multi-register value: the one transformation that reading (list,
// chart, rules) and writing (write dialogs) both apply to the raw words of a register definition.
#pragma once

#include <array>
#include <cstdint>

#include "model/view_reg.h"

namespace vx {

// w[0] is the register at Addr. The result, read as w0 | w1 << 16 | w2 << 32 | w3 << 48, is the
// value with w0 least significant. Applying it twice gives back the words it started from. The
// register order moves the words of two- and four-register numbers only: a string's registers are
// its characters in address order.
TWords ApplyOrders(const TWords& w, TByteOrder ByteOrder, TRegOrder RegOrder, TRegType RegType);

// The register orders that mean something for a type: {otLoRegFirst} for one register and for text,
// the two of the check box for two registers, all four for four.
int RegOrderCount(TRegType RegType);
// Whether the register-order check box applies to the type.
inline bool HasRegOrder(TRegType RegType) { return RegOrderCount(RegType) > 1; }

// The value the ordered words stand for, w0 least significant.
constexpr uint64_t WordsToU64(const TWords& w) {
  return uint64_t(w[0]) | uint64_t(w[1]) << 16 | uint64_t(w[2]) << 32 | uint64_t(w[3]) << 48;
}
constexpr TWords U64ToWords(uint64_t v) {
  TWords w{};
  for (size_t k = 0; k < 4; ++k) w[k] = uint16_t(v >> (16 * k));
  return w;
}

}  // namespace vx
