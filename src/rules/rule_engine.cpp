// Compile, load and run entry points of the rule language.
#include "rules/rule_engine.h"

#include "model/view_reg.h"
#include "rules/rule_program.h"

namespace vx::rules {

// The stored form is written only when compiling succeeded. On failure compiled stays empty, while
// messages are passed on either way.
CompiledRule CompileRule(const QString& text, const RuleBindings& bindings) {
  CompileResult r = CompileProgram(text, bindings);
  CompiledRule out;
  out.failed = r.failed;
  out.messages = std::move(r.messages);
  if (!r.failed) out.compiled = SaveProgram(r.program);
  return out;
}

CompiledRule CompileRule(const QStringList& lines, const RuleBindings& bindings) {
  return CompileRule(lines.join('\n'), bindings);
}

// LoadProgram returns true on failure. Resetting program_ and loaded_ then drops any program
// loaded before, so Run reports "No rule loaded".
bool RuleProgram::Load(const QByteArray& compiled, QString* error) {
  Program p;
  if (LoadProgram(compiled, &p, error)) {
    loaded_ = false;
    program_ = Program();
    return true;
  }
  program_ = std::move(p);
  loaded_ = true;
  return false;
}

bool RuleProgram::Run(const RuleBindings& bindings, TViewReg& row, RunError* error, int64_t budget) const {
  // Uses the window's limits with only the instruction budget replaced.
  RunLimits limits = kWindowRunLimits;
  limits.budget = budget;
  return Run(bindings, row, error, limits);
}

bool RuleProgram::Run(const RuleBindings& bindings, TViewReg& row, RunError* error, const RunLimits& limits) const {
  if (!loaded_) {
    if (error) *error = RunError{QStringLiteral("No rule loaded"), 0, 0};
    return true;
  }
  return RunProgram(program_, bindings, &row, error, limits);
}

bool RunRegisterRule(TViewReg& row, const RuleBindings& bindings, RunError* error,
                     const RunLimits& limits) {
  // A fresh LoadedRule is made on each call, so the stored form is loaded and checked on every
  // run.
  LoadedRule once;
  return RunRegisterRule(row, bindings, once, error, limits);
}

const RuleProgram* LoadedRule::Get(const QByteArray& compiled, QString* error) {
  // A row keeps sharing the bytes it was given, so the comparison is mostly a pointer test.
  const bool held = !form_.isNull() && (form_.isSharedWith(compiled) || form_ == compiled);
  if (!held) {
    form_ = compiled;
    loadError_.clear();
    program_.Load(compiled, &loadError_);
  }
  if (program_.IsLoaded()) return &program_;
  if (error) *error = loadError_;
  return nullptr;
}

bool RunRegisterRule(TViewReg& row, const RuleBindings& bindings, LoadedRule& loaded,
                     RunError* error, const RunLimits& limits) {
  // A skipped row returns false, which is not a failure.
  if (!row.Rules.Enabled || row.Rules.Compiled.isEmpty()) return false;
  const RuleProgram* program = nullptr;
  QString loadError;
  if (!row.Rules.Started) {
    // Started is set before compiling, so a failing compile is not retried on later runs. A row
    // without Source compiles an empty text.
    row.Rules.Started = true;
    const CompiledRule c = CompileRule(row.Rules.Source ? *row.Rules.Source : QStringList(), bindings);
    if (c.failed) {
      if (error) {
        // Compile appends its Error after any hints and warnings, so the last message is the
        // error. With no messages, the text "Compile error" is reported at 0:0.
        const CompileMessage* m = c.messages.empty() ? nullptr : &c.messages.back();
        *error = RunError{m ? m->text : QStringLiteral("Compile error"), m ? m->line : 0, m ? m->col : 0};
      }
      return true;
    }
    // Loads the form just compiled rather than row.Rules.Compiled. Later runs compare
    // row.Rules.Compiled with this form and load again only if it differs.
    program = loaded.Get(c.compiled, &loadError);
  } else {
    program = loaded.Get(row.Rules.Compiled, &loadError);
  }
  if (!program) {
    // A load error carries no source position.
    if (error) *error = RunError{loadError, 0, 0};
    return true;
  }
  return program->Run(bindings, row, error, limits);
}

}  // namespace vx::rules
