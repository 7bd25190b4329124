// The rule VM: runs a checked Program against a binding set, for one register row, within a
// budget of executed instructions so that a rule that never finishes cannot freeze the program.
#pragma once

#include <QString>
#include <cstdint>

#include "rules/rule_bytecode.h"

namespace vx {
struct TViewReg;
}

namespace vx::rules {

class RuleBindings;

// Large enough for any sensible rule, small enough to stop an endless loop within a second.
constexpr int64_t kDefaultInstructionBudget = 10'000'000;
constexpr int kMaxCallDepth = 2000;
constexpr int64_t kMaxLiveArrayElements = 1 << 22;

struct RunError {
  QString text;  // "Division by zero"
  int line = 0;  // 0 when the position is not known
  int col = 0;
  // "[Runtime Error] (12:7): Division by zero"
  QString ToString() const;
};

// Runs p's main block. True on failure (a host function is missing or a run-time error), with
// the error in *error.
bool RunProgram(const Program& p, const RuleBindings& bindings, TViewReg* row, RunError* error,
                int64_t budget = kDefaultInstructionBudget);

}  // namespace vx::rules
