// The rule editor's check.
#include "rules/rule_check.h"

#include "base/user_message.h"
#include "model/view_reg.h"
#include "rules/rule_engine.h"
#include "rules/rule_host_functions.h"

namespace vx::rules {

// Built once on the first call and returned by reference, so every caller shares the same list.
const QStringList& DefaultRuleLines() {
  static const QStringList lines = {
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
  return lines;
}

namespace {

// The messages of a compile for the message area: each in full, then, when compiling failed, each
// in its short form.
void CompileInto(const QString& text, const RuleBindings& bindings,
                 const std::function<void(const QString&)>& line, RuleCheckResult& r) {
  // Each message is emitted in full first; on failure each is emitted again in its short form, so
  // n messages give 2n lines.
  const CompiledRule c = CompileRule(text, bindings);
  for (const CompileMessage& m : c.messages) line(m.ToString());
  if (c.failed) {
    for (const CompileMessage& m : c.messages) line(m.ShortText());
    return;
  }
  // Only a successful compile sets these, so CheckRule stops before loading anything when
  // r.compiled stays false.
  r.compiled = true;
  r.compiledForm = c.compiled;
}

}  // namespace

RuleCheckResult CompileRuleText(const QStringList& lines, const RuleCheckSink& sink) {
  RuleCheckResult r;
  // Nothing runs, so SHOWMESSAGE is never called: the bindings only declare the host functions.
  CompileInto(lines.join('\n'), MakeTestBindings([](const QString&) {}),
              [&](const QString& s) {
                r.lines << s;
                if (sink.appendLine) sink.appendLine(s);
              },
              r);
  return r;
}

RuleCheckResult CheckRule(const QString& text, const RuleCheckSink& sink, const RunLimits& limits) {
  RuleCheckResult r;
  auto line = [&](const QString& s) {
    r.lines << s;
    if (sink.appendLine) sink.appendLine(s);
  };
  // The same bindings serve both the compile and the run; SHOWMESSAGE texts are recorded and go to
  // the sink's showMessage, or to vx::ShowInfo when that is empty.
  const RuleBindings bindings = MakeTestBindings([&](const QString& s) {
    r.shownMessages << s;
    if (sink.showMessage) sink.showMessage(s);
    else vx::ShowInfo(s);
  });

  CompileInto(text, bindings, line, r);
  if (!r.compiled) return r;

  // Run what would be stored, exactly as a window will load it.
  RuleProgram program;
  QString loadError;
  RunError runError;
  // The run works on a fresh TViewReg that is discarded when the check returns.
  TViewReg scratch;
  // Load returns true on failure; its error is wrapped in a RunError at position 0,0 so both
  // failures go through the same reporting below.
  bool failed = program.Load(r.compiledForm, &loadError);
  if (failed) runError = RunError{loadError, 0, 0};
  else failed = program.Run(bindings, scratch, &runError, limits);
  // The last line is always kCheckFailed or kCheckPassed, and passed is set only when both loading
  // and running succeed.
  if (failed) {
    r.runError = runError.ToString();
    line(kCheckFailed);
  } else {
    r.passed = true;
    line(kCheckPassed);
  }
  return r;
}

// The entries are joined with newlines, so each entry is one line of the checked text.
RuleCheckResult CheckRule(const QStringList& lines, const RuleCheckSink& sink, const RunLimits& limits) {
  return CheckRule(lines.join('\n'), sink, limits);
}

}  // namespace vx::rules
