// Removing register definitions together with their engine requests.
#include "registry/reg_removal.h"

#include "registry/reg_access.h"
#include "registry/view_lists.h"

namespace vx {

void DeleteSelectedRegs(TRegList& Regs) {
  for (size_t i = Regs.size(); i-- > 0;) {
    if (!Regs[i].Selected) continue;
    RemoveViewReg(Regs[i]);
    Regs.erase(Regs.begin() + ptrdiff_t(i));
  }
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
