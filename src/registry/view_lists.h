// The open workspace windows as the core sees them: one register list per window, in opening
// order. A window adds its Regs when it opens and takes them out when it closes; counting which
// windows still show an address (register removal) and port renames walk this list.
#pragma once

#include <vector>

#include "model/view_reg.h"

namespace vx {

std::vector<TRegList*>& ViewRegLists();

// Adds a window's list (once) / takes it out; the window keeps owning the list.
void AddViewRegList(TRegList* Regs);
void RemoveViewRegList(TRegList* Regs);

}  // namespace vx
