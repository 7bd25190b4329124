// Byte and register order transformation.
#include "model/reg_orders.h"

#include <utility>

namespace vx {

TWords ApplyOrders(const TWords& w, TByteOrder ByteOrder, TRegOrder RegOrder, TRegType RegType) {
  TWords r = w;
  if (ByteOrder == otHiByteFirst)
    for (auto& x : r) x = uint16_t((x << 8) | (x >> 8));
  if (RegOrder == otHiRegFirst) {
    const int n = RegWidth(RegType);
    if (n == 2) {
      std::swap(r[0], r[1]);
    } else if (n == 4) {
      std::swap(r[0], r[3]);
      std::swap(r[1], r[2]);
    }
  }
  return r;
}

}  // namespace vx
