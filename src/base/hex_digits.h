// Hexadecimal digits both ways, for every text of bytes this program writes or reads: ASCII frames,
// the traffic log, addresses in the register list. Upper case, as frames and the log show them.
#pragma once

#include <cstdint>

namespace vx {

inline constexpr char kHexDigits[] = "0123456789ABCDEF";

// '0'-'9' -> 0-9, 'A'-'F' and 'a'-'f' -> 10-15, anything else -> -1.
constexpr int HexNibble(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace vx
