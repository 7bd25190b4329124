// Arithmetic, comparison and narrowing of rule values, shared by the VM and the compiler's
// constant folding so that a folded constant and a computed value always agree.
#pragma once

#include <QString>
#include <cmath>
#include <cstdint>

#include "rules/rule_bytecode.h"

namespace vx::rules {

// Keeps the low bits of v for the TruncKind width and widens them back to 64 bits, with sign for
// the S kinds and zeros for the U kinds. For example, TrS8 of 200 gives -56 and TrU8 of -1 gives
// 255; any other kind returns v unchanged.
inline int64_t Narrow(uint8_t kind, int64_t v) {
  switch (kind) {
    case TrU8: return static_cast<uint8_t>(v);
    case TrS8: return static_cast<int8_t>(v);
    case TrU16: return static_cast<uint16_t>(v);
    case TrS16: return static_cast<int16_t>(v);
    case TrU32: return static_cast<uint32_t>(v);
    case TrS32: return static_cast<int32_t>(v);
    default: return v;
  }
}

// Binary operation on two values; true on failure with the run-time error in *error.
inline bool EvalBinary(uint8_t op, const Value& a, const Value& b, Value* r, QString* error) {
  // Integer ops read .i, real ops .r and string ops .s. The unsigned copies make add, subtract and
  // multiply wrap modulo 2^64 instead of overflowing signed arithmetic, so Int64's maximum plus 1
  // gives its minimum.
  const int64_t x = a.i, y = b.i;
  const uint64_t ux = static_cast<uint64_t>(x), uy = static_cast<uint64_t>(y);
  switch (op) {
    case OpAddI: r->i = static_cast<int64_t>(ux + uy); return false;
    case OpSubI: r->i = static_cast<int64_t>(ux - uy); return false;
    case OpMulI: r->i = static_cast<int64_t>(ux * uy); return false;
    case OpDivI: case OpModI:
      if (y == 0) { *error = QStringLiteral("Division by zero"); return true; }
      // A divisor of -1 is taken apart because the minimum Int64 divided by -1 overflows. Negating
      // through the unsigned copy gives that minimum back and -x otherwise, and the remainder is
      // always 0.
      if (y == -1) { r->i = op == OpDivI ? static_cast<int64_t>(0 - ux) : 0; return false; }
      // Division truncates toward zero and the remainder takes the dividend's sign: -7 div 2 is -3
      // and -7 mod 2 is -1.
      r->i = op == OpDivI ? x / y : x % y;
      return false;
    case OpDivU: case OpModU:
      if (uy == 0) { *error = QStringLiteral("Division by zero"); return true; }
      r->i = static_cast<int64_t>(op == OpDivU ? ux / uy : ux % uy);
      return false;
    case OpAndI: r->i = x & y; return false;
    case OpOrI: r->i = x | y; return false;
    case OpXorI: r->i = x ^ y; return false;
    // Only the count's low 6 bits are used, so a count of 64 shifts by 0 and 65 by 1. ShrI shifts
    // the unsigned copy, so it fills with zeros: -1 shr 60 gives 15.
    case OpShlI: r->i = static_cast<int64_t>(ux << (uy & 63)); return false;
    case OpShrI: r->i = static_cast<int64_t>(ux >> (uy & 63)); return false;
    // Comparisons leave 1 or 0 in .i, the same form NotB reads.
    case OpEqI: r->i = x == y; return false;
    case OpNeI: r->i = x != y; return false;
    case OpLtI: r->i = x < y; return false;
    case OpLeI: r->i = x <= y; return false;
    case OpGtI: r->i = x > y; return false;
    case OpGeI: r->i = x >= y; return false;
    case OpLtU: r->i = ux < uy; return false;
    case OpLeU: r->i = ux <= uy; return false;
    case OpGtU: r->i = ux > uy; return false;
    case OpGeU: r->i = ux >= uy; return false;
    case OpAddR: r->r = a.r + b.r; return false;
    case OpSubR: r->r = a.r - b.r; return false;
    case OpMulR: r->r = a.r * b.r; return false;
    case OpDivR:
      // A zero divisor fails instead of giving infinity or NaN. 0/0 or NaN/0 reports an invalid
      // operation, and any other dividend reports division by zero; -0.0 counts as zero here.
      if (b.r == 0) {
        *error = a.r == 0 || std::isnan(a.r) ? QStringLiteral("Invalid floating point operation")
                                             : QStringLiteral("Division by zero");
        return true;
      }
      r->r = a.r / b.r;
      return false;
    case OpEqR: r->i = a.r == b.r; return false;
    case OpNeR: r->i = a.r != b.r; return false;
    case OpLtR: r->i = a.r < b.r; return false;
    case OpLeR: r->i = a.r <= b.r; return false;
    case OpGtR: r->i = a.r > b.r; return false;
    case OpGeR: r->i = a.r >= b.r; return false;
    case OpConcat:
      // The sizes are summed in 64 bits and checked before joining, so a string over the limit is
      // never built.
      if (static_cast<uint64_t>(a.s.size()) + static_cast<uint64_t>(b.s.size()) > kMaxStringLength) {
        *error = QStringLiteral("String too long");
        return true;
      }
      r->s = a.s + b.s;
      return false;
    case OpEqS: r->i = a.s == b.s; return false;
    case OpNeS: r->i = a.s != b.s; return false;
    // QString ordering compares UTF-16 code units case-sensitively, so "B" sorts before "a".
    case OpLtS: r->i = a.s < b.s; return false;
    case OpLeS: r->i = a.s <= b.s; return false;
    case OpGtS: r->i = a.s > b.s; return false;
    case OpGeS: r->i = a.s >= b.s; return false;
    default:
      *error = QStringLiteral("Invalid instruction");
      return true;
  }
}

// Unary operation (negation, not, conversions) on v in place.
inline void EvalUnary(uint8_t op, Value* v) {
  switch (op) {
    // Negating through unsigned wraps, so the minimum Int64 stays itself.
    case OpNegI: v->i = static_cast<int64_t>(0 - static_cast<uint64_t>(v->i)); break;
    case OpNotI: v->i = ~v->i; break;
    // 0 becomes 1 and any non-zero value becomes 0.
    case OpNotB: v->i = v->i == 0; break;
    case OpNegR: v->r = -v->r; break;
    case OpI2R: v->r = static_cast<double>(v->i); break;
    case OpU2R: v->r = static_cast<double>(static_cast<uint64_t>(v->i)); break;
    case OpSingle:
      // Beyond the single range the value becomes infinite, as the FPU would make it.
      if (std::isfinite(v->r) && std::fabs(v->r) > 3.4028234663852886e38)
        v->r = v->r > 0 ? HUGE_VAL : -HUGE_VAL;
      else
        v->r = static_cast<double>(static_cast<float>(v->r));
      break;
    // Takes the low 16 bits of .i as one UTF-16 unit, so 65 gives "A".
    case OpC2S: v->s = QString(QChar(static_cast<char16_t>(v->i))); break;
    default: break;
  }
}

}  // namespace vx::rules
