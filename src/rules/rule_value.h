// The one value shape the rule VM moves around: every slot, stack entry and array element is a
// Value. It is deliberately "fat" (integer, real, string, array and reference side by side) so that
// any instruction applied to any value stays memory-safe even if a program was crafted by hand.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

namespace vx::rules {

struct Value;

// Array storage that keeps a per-thread count of live elements, so that a run can be stopped
// before a rule (or a crafted program) exhausts memory.
class ArrayStore {
 public:
  ArrayStore() = default;
  explicit ArrayStore(size_t n);
  ArrayStore(const ArrayStore& o);
  ArrayStore(ArrayStore&& o) noexcept;
  ArrayStore& operator=(const ArrayStore& o);
  ArrayStore& operator=(ArrayStore&& o) noexcept;
  ~ArrayStore();

  size_t size() const;
  bool empty() const;
  Value& operator[](size_t i);
  const Value& operator[](size_t i) const;

  static int64_t LiveElements();

 private:
  std::vector<Value> items_;
};

struct Value {
  int64_t i = 0;         // integers (two's complement bits), Boolean (0/1), Char (UTF-16 unit)
  double r = 0.0;        // reals
  QString s;             // strings
  ArrayStore a;          // static and open arrays (elements are scalars)
  Value* ref = nullptr;  // target of a var parameter or an lvalue under construction

  static Value Int(int64_t v) { Value x; x.i = v; return x; }
  static Value Real(double v) { Value x; x.r = v; return x; }
  static Value Str(const QString& v) { Value x; x.s = v; return x; }
};

inline size_t ArrayStore::size() const { return items_.size(); }
inline bool ArrayStore::empty() const { return items_.empty(); }
inline Value& ArrayStore::operator[](size_t i) { return items_[i]; }
inline const Value& ArrayStore::operator[](size_t i) const { return items_[i]; }

// Copies the contents of src into dst the way a Pascal assignment does. An array keeps its length
// (only common elements are copied) so element references taken earlier stay valid.
void Assign(Value& dst, const Value& src);

}  // namespace vx::rules
