// Taking register definitions out of a window so that the engines stop polling what no open
// window shows any more: deleting the selected rows, emptying a window before a load, closing it.
#pragma once

#include "model/row_undo.h"
#include "model/view_reg.h"

namespace vx {

// Removes every selected entry, last first, each after RemoveViewReg; returns them with their
// places, for undoing.
TDeletedRows DeleteSelectedRegs(TRegList& Regs);

// Removes every entry, last first, each after RemoveViewReg.
void ClearViewRegs(TRegList& Regs);

// A window closes: RemoveViewReg for every entry in list order, then the list leaves the window
// list. The entries stay in Regs.
void ReleaseViewRegs(TRegList& Regs);

}  // namespace vx
