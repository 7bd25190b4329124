// The rule VM: runs a checked Program against a binding set, for one register row, within the
// limits of rule_limits.h so that a rule that never finishes cannot freeze the program.
#pragma once

#include <QString>
#include <cstdint>

#include "rules/rule_bytecode.h"
#include "rules/rule_limits.h"

namespace vx {
struct TViewReg;
}

namespace vx::rules {

class RuleBindings;

// The budget of a window's run (see rule_limits.h), for callers that pass only a budget.
constexpr int64_t kDefaultInstructionBudget = kWindowRunLimits.budget;
constexpr int kMaxCallDepth = 2000;
constexpr int64_t kMaxLiveArrayElements = 1 << 22;

struct RunError {
  QString text;  // "Division by zero"
  int line = 0;  // 0 when the position is not known
  int col = 0;
  // "[Runtime Error] (12:7): Division by zero"
  QString ToString() const;
};

// Runs p's main block within limits. True on failure (a host function is missing, a run-time
// error, or a limit reached), with the error in *error.
bool RunProgram(const Program& p, const RuleBindings& bindings, TViewReg* row, RunError* error,
                const RunLimits& limits);
// The same with a window's limits but the given instruction budget.
bool RunProgram(const Program& p, const RuleBindings& bindings, TViewReg* row, RunError* error,
                int64_t budget = kDefaultInstructionBudget);

}  // namespace vx::rules
