// Helpers of the rule tests: run a rule text against the live bindings for one row and collect
// what its SHOWMESSAGE calls said.
#pragma once

#include <QString>
#include <QStringList>

#include "model/view_reg.h"
#include "rules/rule_engine.h"
#include "rules/rule_host_functions.h"

namespace vx::rules::testing {

struct Outcome {
  bool compileFailed = false;
  QString compileError;  // the error message line, when compiling failed
  QStringList messages;  // every compile message line (hints and warnings too)
  bool runFailed = false;
  RunError runError;
  QStringList shown;     // SHOWMESSAGE texts, in order
};

// The limits the semantic tests run under: a window's budget, but no clock (a loaded machine must
// not turn a result into a time-out) and SHOWMESSAGE as the output channel it is here.
inline RunLimits TestLimits(int64_t budget = kDefaultInstructionBudget) { return RunLimits{budget, 0, 1000}; }

inline Outcome RunText(const QString& text, TViewReg* row, const RunLimits& limits) {
  Outcome o;
  const RuleBindings b = MakeLiveBindings([&o](const QString& s) { o.shown << s; });
  const CompiledRule c = CompileRule(text, b);
  for (const CompileMessage& m : c.messages) {
    o.messages << m.ToString();
    if (m.kind == CompileMessage::Error) o.compileError = m.ToString();
  }
  if (c.failed) {
    o.compileFailed = true;
    return o;
  }
  RuleProgram p;
  QString err;
  if (p.Load(c.compiled, &err)) {
    o.runFailed = true;
    o.runError.text = "load: " + err;
    return o;
  }
  TViewReg scratch;
  o.runFailed = p.Run(b, row ? *row : scratch, &o.runError, limits);
  return o;
}

inline Outcome RunText(const QString& text, TViewReg* row = nullptr, int64_t budget = kDefaultInstructionBudget) {
  return RunText(text, row, TestLimits(budget));
}

// The rule editor's default text.
inline QStringList DefaultRuleText() {
  return {
      "var",
      "  i:Word;",
      "begin",
      "  SET_BRUSH_COLOR(clDefault);",
      "  SET_FONT_COLOR(clDefault);",
      "  if GET_VALUE_U16(i) then",
      "    begin",
      "      SET_BRUSH_COLOR(clYellow);",
      "      SET_FONT_COLOR(clRed);",
      "    end",
      "  else",
      "    begin",
      "      if i>700 then",
      "        begin",
      "          SET_BRUSH_COLOR(clDefault);",
      "          SET_FONT_COLOR(clRed);",
      "        end;",
      "      if i<300 then",
      "        begin",
      "          SET_BRUSH_COLOR(clDefault);",
      "          SET_FONT_COLOR(clBlue);",
      "        end;",
      "      if (i>=300) and (i<=700) then",
      "        begin",
      "          SET_BRUSH_COLOR(clDefault);",
      "          SET_FONT_COLOR(clGreen);",
      "        end;",
      "    end;",
      "  SET_VALUE_U16(i+100);",
      "end.",
  };
}

}  // namespace vx::rules::testing
