// Array storage with live-element accounting, and Pascal assignment between values.
#include "rules/rule_value.h"

namespace vx::rules {

namespace {
thread_local int64_t g_liveElements = 0;
}

ArrayStore::ArrayStore(size_t n) : items_(n) { g_liveElements += static_cast<int64_t>(n); }

ArrayStore::ArrayStore(const ArrayStore& o) : items_(o.items_) {
  g_liveElements += static_cast<int64_t>(items_.size());
}

ArrayStore::ArrayStore(ArrayStore&& o) noexcept : items_(std::move(o.items_)) { o.items_.clear(); }

ArrayStore& ArrayStore::operator=(const ArrayStore& o) {
  if (this != &o) {
    g_liveElements -= static_cast<int64_t>(items_.size());
    items_ = o.items_;
    g_liveElements += static_cast<int64_t>(items_.size());
  }
  return *this;
}

ArrayStore& ArrayStore::operator=(ArrayStore&& o) noexcept {
  if (this != &o) {
    g_liveElements -= static_cast<int64_t>(items_.size());
    items_ = std::move(o.items_);
    o.items_.clear();
  }
  return *this;
}

ArrayStore::~ArrayStore() { g_liveElements -= static_cast<int64_t>(items_.size()); }

int64_t ArrayStore::LiveElements() { return g_liveElements; }

void Assign(Value& dst, const Value& src) {
  if (&dst == &src) return;
  dst.i = src.i;
  dst.r = src.r;
  dst.s = src.s;
  const size_t n = std::min(dst.a.size(), src.a.size());
  for (size_t k = 0; k < n; ++k) Assign(dst.a[k], src.a[k]);
}

}  // namespace vx::rules
