// The one value shape the rule VM moves around: every slot, stack entry and array element is a
// Value. It is deliberately "fat" (integer, real, string, array and reference side by side) so that
// any instruction applied to any value stays memory-safe even if a program was crafted by hand.
#pragma once

#include <QString>
#include <algorithm>
#include <bit>
#include <cstdint>
#include <memory>
#include <vector>

namespace vx::rules {

struct Value;

// Array storage that keeps a per-thread count of live elements, so that a run can be stopped
// before a rule (or a crafted program) exhausts memory.
//
// Elements never move and are never freed while the store lives: storage grows in chunks of
// doubling size and shrinking only lowers the length. A reference the VM holds to an element (a
// var argument, the target of an assignment under way) therefore stays valid whatever SetLength
// or an assignment does to the array meanwhile.
class ArrayStore {
 public:
  ArrayStore() = default;
  explicit ArrayStore(size_t n);
  ArrayStore(const ArrayStore& o);
  ArrayStore(ArrayStore&& o) noexcept;
  ArrayStore& operator=(const ArrayStore& o);
  ArrayStore& operator=(ArrayStore&& o) noexcept;
  ~ArrayStore();

  size_t size() const { return size_; }
  // The store of an array element, which stays empty: elements are scalars, and nothing may grow
  // an array inside one (a crafted program could otherwise nest arrays without bound). A
  // property of the place, not of the value: copies and moves leave it alone.
  bool InElement() const { return inElement_; }
  bool empty() const { return size_ == 0; }
  Value& operator[](size_t i);
  const Value& operator[](size_t i) const;
  // Sets the length; elements that come (back) into range are cleared. Never frees storage.
  void Resize(size_t n);

  static int64_t LiveElements();

 private:
  static constexpr int kFirstChunkBits = 3;  // the first chunk holds 8 elements
  size_t Capacity() const;
  void Release();

  std::vector<std::unique_ptr<Value[]>> chunks_;  // chunk k > 0 holds 8 << (k - 1) elements
  uint32_t size_ = 0;
  bool inElement_ = false;
};

struct Value {
  int64_t i = 0;         // integers (two's complement bits), Boolean (0/1), Char (UTF-16 unit)
  double r = 0.0;        // reals
  QString s;             // strings
  ArrayStore a;          // static, dynamic and open arrays (elements are scalars)
  Value* ref = nullptr;  // target of a var parameter or an lvalue under construction

  Value() = default;
  // Copies leave the element mark of the place alone (see ArrayStore::InElement).
  Value(const Value& o) : i(o.i), r(o.r), s(o.s), a(o.a), ref(o.ref) {}
  Value(Value&& o) noexcept : i(o.i), r(o.r), s(std::move(o.s)), a(std::move(o.a)), ref(o.ref) {}
  Value& operator=(const Value& o) {
    if (this != &o) {
      i = o.i;
      r = o.r;
      s = o.s;
      if (!a.InElement()) a = o.a;
      ref = o.ref;
    }
    return *this;
  }
  Value& operator=(Value&& o) noexcept {
    i = o.i;
    r = o.r;
    s = std::move(o.s);
    if (!a.InElement()) a = std::move(o.a);
    ref = o.ref;
    return *this;
  }

  static Value Int(int64_t v) { Value x; x.i = v; return x; }
  static Value Real(double v) { Value x; x.r = v; return x; }
  static Value Str(const QString& v) { Value x; x.s = v; return x; }
};

// Chunk k covers [8 << (k - 1), 8 << k) for k > 0, chunk 0 covers [0, 8).
inline Value& ArrayStore::operator[](size_t i) {
  const int k = std::max(0, static_cast<int>(std::bit_width(i)) - kFirstChunkBits);
  return chunks_[static_cast<size_t>(k)][k == 0 ? i : i - (size_t{1} << (k + kFirstChunkBits - 1))];
}
inline const Value& ArrayStore::operator[](size_t i) const { return const_cast<ArrayStore&>(*this)[i]; }

// Copies the contents of src into dst the way a Pascal assignment does. An array takes the
// length of src (a static array's never changes, as both sides have the same type); its elements
// stay where they are, so element references taken earlier stay valid.
void Assign(Value& dst, const Value& src);

}  // namespace vx::rules
