// What the rest of the program uses of the rule language: compile a rule text to its stored
// form, load a stored form (checked), run a loaded rule for one register row, and the window's
// per-row step of the rule scan.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

#include "rules/rule_bytecode.h"
#include "rules/rule_compiler.h"
#include "rules/rule_host.h"
#include "rules/rule_vm.h"

namespace vx {
struct TViewReg;
}

namespace vx::rules {

struct CompiledRule {
  bool failed = true;
  QByteArray compiled;  // the stored form, when compiling succeeded
  std::vector<CompileMessage> messages;
};

// Compiles a rule text (lines are joined with line feeds) against a binding set.
CompiledRule CompileRule(const QString& text, const RuleBindings& bindings);
CompiledRule CompileRule(const QStringList& lines, const RuleBindings& bindings);

// A loaded rule. Loading checks the stored form completely.
class RuleProgram {
 public:
  // True on failure (truncated, corrupted or not a compiled rule), with the reason in *error.
  bool Load(const QByteArray& compiled, QString* error = nullptr);
  bool IsLoaded() const { return loaded_; }
  const Program& Code() const { return program_; }

  // Runs the rule for row (its host functions act on it) within a window's limits, or the given
  // ones. True on failure with the error.
  bool Run(const RuleBindings& bindings, TViewReg& row, RunError* error = nullptr,
           int64_t budget = kDefaultInstructionBudget) const;
  bool Run(const RuleBindings& bindings, TViewReg& row, RunError* error, const RunLimits& limits) const;

 private:
  Program program_;
  bool loaded_ = false;
};

// One row's step of a window's rule scan: on the first run the rule is compiled from its Source
// and run, and Started is set whatever happened; afterwards the stored Compiled form is loaded
// and run. Rows whose rule is not enabled or has no compiled form are skipped. Errors are not
// reported to the user; the return value (true on failure) and *error are for the caller.
bool RunRegisterRule(TViewReg& row, const RuleBindings& bindings, RunError* error = nullptr,
                     const RunLimits& limits = kWindowRunLimits);

// A row's rule kept loaded between runs: checking a stored form on loading costs many times a
// run, so the form is loaded again only when it differs from the one held (a failed load is
// remembered as well).
class LoadedRule {
 public:
  // The program of `compiled`; null on failure with the reason in *error.
  const RuleProgram* Get(const QByteArray& compiled, QString* error = nullptr);

 private:
  QByteArray form_;
  RuleProgram program_;
  QString loadError_;
};

// RunRegisterRule with the row's program taken from, and kept in, `loaded`.
bool RunRegisterRule(TViewReg& row, const RuleBindings& bindings, LoadedRule& loaded,
                     RunError* error = nullptr, const RunLimits& limits = kWindowRunLimits);

}  // namespace vx::rules
