// The window list as register lists.
#include "registry/view_lists.h"

#include <algorithm>

namespace vx {

std::vector<TRegList*>& ViewRegLists() {
  static std::vector<TRegList*> lists;
  return lists;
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
