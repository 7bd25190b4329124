// The window list as register lists.
#include "registry/view_lists.h"

#include <algorithm>

#include "base/test_seams.h"

namespace vx {

// Global because the core counts register use over every open window, and windows come and go
// above it: each puts its list here while it is open.
std::vector<TRegList*>& ViewRegLists() {
  static std::vector<TRegList*> lists;
  return lists;
}

namespace {
[[maybe_unused]] const bool kViewListsSeam = RegisterSeam("window register lists", &ViewRegLists);
}

void AddViewRegList(TRegList* Regs) {
  auto& v = ViewRegLists();
  if (Regs && std::find(v.begin(), v.end(), Regs) == v.end()) v.push_back(Regs);
}

void RemoveViewRegList(TRegList* Regs) {
  auto& v = ViewRegLists();
  v.erase(std::remove(v.begin(), v.end(), Regs), v.end());
}

}  // namespace vx
