// Undoing the deletion of rows.
#include "model/row_undo.h"

#include <algorithm>

namespace vx {

void RestoreRows(TRegList& Regs, const TDeletedRows& Rows) {
  // Clears every selection so that afterwards only the restored rows are selected.
  for (TViewReg& r : Regs) r.Selected = false;
  for (const auto& [place, row] : Rows) {
    TViewReg r = row;
    r.Words = {};
    r.ValueInvalid = false;
    r.Style = TFontStyle{};
    r.Rules.Started = false;
    r.Rules.DispString.clear();
    r.Selected = true;
    // Places ascend, so earlier rows are back before later ones are inserted: places 1 and 3 into
    // three rows land at 1, then 3; a place past the end goes to the end.
    Regs.insert(Regs.begin() + ptrdiff_t(std::min(place, Regs.size())), std::move(r));
  }
}

void TRowUndo::Push(TDeletedRows rows) {
  if (rows.empty()) return;
  // At kDepth (32) deletions, the oldest at the front is dropped.
  if (stack_.size() == kDepth) stack_.erase(stack_.begin());
  stack_.push_back(std::move(rows));
}

bool TRowUndo::Undo(TRegList& Regs) {
  if (stack_.empty()) return false;
  // Restores before popping, since RestoreRows reads the entry by reference.
  RestoreRows(Regs, stack_.back());
  stack_.pop_back();
  return true;
}

}  // namespace vx
