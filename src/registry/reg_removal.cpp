// Removing register definitions together with their engine requests.
#include "registry/reg_removal.h"

#include <algorithm>

#include "registry/reg_access.h"
#include "registry/view_lists.h"

namespace vx {

TDeletedRows DeleteSelectedRegs(TRegList& Regs) {
  TDeletedRows removed;
  // Walking from the end means erasing index i leaves every index still to be visited where it
  // was.
  for (size_t i = Regs.size(); i-- > 0;) {
    if (!Regs[i].Selected) continue;
    // RemoveViewReg runs before the erase, while the row still counts for its window.
    RemoveViewReg(Regs[i]);
    removed.emplace_back(i, std::move(Regs[i]));
    Regs.erase(Regs.begin() + ptrdiff_t(i));
  }
  // The rows were collected last first; reversing puts them in ascending index order.
  std::reverse(removed.begin(), removed.end());
  return removed;
}

void ClearViewRegs(TRegList& Regs) {
  while (!Regs.empty()) {
    RemoveViewReg(Regs.back());
    Regs.pop_back();
  }
}

void ReleaseViewRegs(TRegList& Regs) {
  for (const TViewReg& r : Regs) RemoveViewReg(r);
  RemoveViewRegList(&Regs);
}

}  // namespace vx
