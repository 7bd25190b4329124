// Rows taken out of a window, kept so that the deletion can be undone: each with the place it had.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "model/view_reg.h"

namespace vx {

// One deletion: the rows removed, in ascending order of the places they had in the list.
using TDeletedRows = std::vector<std::pair<size_t, TViewReg>>;

// Puts the rows of one deletion back at their places (a place beyond the list's end, after rows
// were deleted since, goes to the end), selected and otherwise as a newly added row starts: no
// words, no failure, the rule to start again and default colours. The engines learn of them as of
// any new row: when the list shows them.
void RestoreRows(TRegList& Regs, const TDeletedRows& Rows);

// The deletions of one window that can still be undone, the last one on top; the oldest is
// forgotten beyond kDepth.
class TRowUndo {
 public:
  static constexpr size_t kDepth = 32;
  void Push(TDeletedRows rows);
  // Restores the last deletion into Regs; false when there is none.
  bool Undo(TRegList& Regs);
  bool Empty() const { return stack_.empty(); }

 private:
  std::vector<TDeletedRows> stack_;
};

}  // namespace vx
