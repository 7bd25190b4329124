// Array storage with live-element accounting, and Pascal assignment between values.
#include "rules/rule_value.h"

namespace vx::rules {

namespace {
// Global (per thread) because every array of every run counts into it, however deep in values it
// sits; it only counts, so there is nothing for a test to replace.
thread_local int64_t g_liveElements = 0;
}

ArrayStore::ArrayStore(size_t n) { Resize(n); }

ArrayStore::ArrayStore(const ArrayStore& o) {
  Resize(o.size_);
  for (size_t k = 0; k < size_; ++k) (*this)[k] = o[k];
}

ArrayStore::ArrayStore(ArrayStore&& o) noexcept : chunks_(std::move(o.chunks_)), size_(o.size_) {
  o.chunks_.clear();
  o.size_ = 0;
}

ArrayStore& ArrayStore::operator=(const ArrayStore& o) {
  if (this != &o) {
    ArrayStore copy(o);
    *this = std::move(copy);
  }
  return *this;
}

ArrayStore& ArrayStore::operator=(ArrayStore&& o) noexcept {
  if (this != &o) {
    Release();
    chunks_ = std::move(o.chunks_);
    size_ = o.size_;
    o.chunks_.clear();
    o.size_ = 0;
  }
  return *this;
}

ArrayStore::~ArrayStore() { Release(); }

size_t ArrayStore::Capacity() const {
  return chunks_.empty() ? 0 : size_t{1} << (chunks_.size() - 1 + kFirstChunkBits);
}

void ArrayStore::Release() {
  if (chunks_.empty()) return;  // most values hold no array: no need to touch the count
  g_liveElements -= static_cast<int64_t>(Capacity());
  chunks_.clear();
  size_ = 0;
}

void ArrayStore::Resize(size_t n) {
  const size_t before = Capacity();
  if (n <= size_ && n <= before) {
    size_ = static_cast<uint32_t>(n);
    return;
  }
  while (Capacity() < n) {
    const size_t len = chunks_.empty() ? size_t{1} << kFirstChunkBits : Capacity();
    chunks_.push_back(std::make_unique<Value[]>(len));
    for (size_t k = 0; k < len; ++k) chunks_.back()[k].a.inElement_ = true;
  }
  if (Capacity() != before) g_liveElements += static_cast<int64_t>(Capacity() - before);
  // Elements past the old length may still hold what they had before a shrink.
  for (size_t k = size_; k < n && k < before; ++k) {
    Value& v = (*this)[k];
    v.i = 0;
    v.r = 0.0;
    v.s = QString();
    v.a.Resize(0);
    v.ref = nullptr;
  }
  size_ = static_cast<uint32_t>(n);
}

int64_t ArrayStore::LiveElements() { return g_liveElements; }

void Assign(Value& dst, const Value& src) {
  if (&dst == &src) return;
  dst.i = src.i;
  dst.r = src.r;
  dst.s = src.s;
  if (dst.a.InElement()) return;
  if (dst.a.size() != src.a.size()) dst.a.Resize(src.a.size());
  for (size_t k = 0; k < src.a.size(); ++k) Assign(dst.a[k], src.a[k]);
}

}  // namespace vx::rules
