// Byte and register order transformation.
#include "model/reg_orders.h"

#include <utility>

namespace vx {

int RegOrderCount(TRegType RegType) {
  if (const TRegTypeRow* r = FindRegType(RegType); r && r->Family == TRegFamily::String) return 1;
  const int n = RegWidth(RegType);
  return n == 4 ? 4 : (n == 2 ? 2 : 1);
}

TWords ApplyOrders(const TWords& w, TByteOrder ByteOrder, TRegOrder RegOrder, TRegType RegType) {
  TWords r = w;
  if (ByteOrder == otHiByteFirst)
    for (auto& x : r) x = uint16_t((x << 8) | (x >> 8));
  // Each order is made of two exchanges that are their own inverses: the words inside each
  // 32-bit half, and the halves. ABCD does both, BADC the halves, CDAB the words.
  const int orders = RegOrderCount(RegType);
  if (orders == 1) return r;
  const bool words = RegOrder == otHiRegFirst || RegOrder == otWordsSwapped;
  const bool halves = RegOrder == otHiRegFirst || RegOrder == otPairsSwapped;
  if (orders == 2) {
    if (words) std::swap(r[0], r[1]);
    return r;
  }
  if (words) {
    std::swap(r[0], r[1]);
    std::swap(r[2], r[3]);
  }
  if (halves) {
    std::swap(r[0], r[2]);
    std::swap(r[1], r[3]);
  }
  return r;
}

}  // namespace vx
