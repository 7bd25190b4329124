// The rule editor's check: the lines it produces for the message area and its verdict.
#include <gtest/gtest.h>

#include "rule_test_support.h"
#include "rules/rule_check.h"

namespace vx::rules::testing {
namespace {

// Runs the editor check with a sink that records both kinds of output in one list, plain lines as
// they are and shown messages prefixed 'MSG ', so tests see how the two interleave; with no list
// the output is dropped.
RuleCheckResult Check(const QString& text, QStringList* sunk = nullptr) {
  RuleCheckSink sink;
  sink.appendLine = [sunk](const QString& s) { if (sunk) *sunk << s; };
  sink.showMessage = [sunk](const QString& s) { if (sunk) *sunk << "MSG " + s; };
  return CheckRule(text, sink);
}

TEST(RuleCheck, DefaultTextPasses) {
  // With empty callbacks the result still carries its lines; compiledForm is filled on success and
  // empty when compiling fails.
  const RuleCheckResult r = CheckRule(DefaultRuleText(), RuleCheckSink{[](const QString&) {}, [](const QString&) {}});
  EXPECT_TRUE(r.compiled);
  EXPECT_TRUE(r.passed);
  EXPECT_EQ(r.lines, QStringList{"检查通过"});
  EXPECT_FALSE(r.compiledForm.isEmpty());
}

TEST(RuleCheck, EditorStartsWithTheDefaultText) {
  EXPECT_EQ(DefaultRuleLines(), DefaultRuleText());
  EXPECT_TRUE(CheckRule(DefaultRuleLines(), RuleCheckSink{[](const QString&) {}, [](const QString&) {}}).passed);
}

TEST(RuleCheck, UndeclaredFunctionListsMessagesTwiceWithoutVerdict) {
  const RuleCheckResult r = Check("var i: Word;\nbegin\n  i := 1;\n  FOO(i);\nend.");
  EXPECT_FALSE(r.compiled);
  EXPECT_FALSE(r.passed);
  // A failed compile lists every message twice, first with kind and position, then the bare text,
  // and adds no verdict.
  EXPECT_EQ(r.lines, (QStringList{"[Error] (4:3): Unknown identifier 'FOO'", "Unknown identifier 'FOO'"}));
  EXPECT_TRUE(r.compiledForm.isEmpty());
}

TEST(RuleCheck, TypeMismatchFailsToCompile) {
  const RuleCheckResult r = Check("var w: Word;\nbegin\n  w := 'x' + 'y';\nend.");
  EXPECT_FALSE(r.compiled);
  EXPECT_EQ(r.lines, (QStringList{"[Error] (3:12): Type mismatch: got \"String\", expected \"Word\"",
                                  "Type mismatch: got \"String\", expected \"Word\""}));
}

TEST(RuleCheck, EveryMessageIsListedTwiceWhenCompilingFails) {
  const RuleCheckResult ok = Check("var n: Integer;\nbegin\nend.");
  EXPECT_EQ(ok.lines, (QStringList{"[Hint] (1:5): Variable 'n' never used", "检查通过"}));
  // A hint alone still passes. With an error, all full messages come first, the warning included,
  // then all bare texts in the same order.
  const RuleCheckResult bad = Check("var b: Byte;\nbegin\n  b := 300;\n  x;\nend.");
  const QString warning = "Range check error while evaluating constants (300 is not a Byte)";
  EXPECT_EQ(bad.lines, (QStringList{"[Warning] (3:8): " + warning, "[Error] (4:3): Unknown identifier 'x'", warning,
                                    "Unknown identifier 'x'"}));
}

TEST(RuleCheck, DivisionByZeroAtRunTimeFailsTheCheck) {
  // b is a variable, so 10 div b compiles and fails only when run; the position goes to runError,
  // and lines hold just the failure verdict.
  const RuleCheckResult r = Check("var a, b: Integer;\nbegin\n  b := 0;\n  a := 10 div b;\nend.");
  EXPECT_TRUE(r.compiled);
  EXPECT_FALSE(r.passed);
  EXPECT_EQ(r.lines, QStringList{"检查失败"});
  EXPECT_EQ(r.runError.toStdString(), "[Runtime Error] (4:3): Division by zero");
}

TEST(RuleCheck, EndlessLoopIsStoppedAndFailsTheCheck) {
  // Nothing shows a message, so only the instruction budget kCheckRunLimits.budget stops the loop,
  // and the error text ends with that number.
  const RuleCheckResult r = Check("var i: Word;\nbegin\n  while true do\n    i := i + 1;\nend.");
  EXPECT_FALSE(r.passed);
  EXPECT_EQ(r.lines, QStringList{"检查失败"});
  EXPECT_TRUE(r.runError.endsWith(QStringLiteral("Rule stopped: it exceeded %1 instructions").arg(kCheckRunLimits.budget)))
      << qPrintable(r.runError);
}

TEST(RuleCheck, TestFunctionsDeliverZeroAndSucceed) {
  QStringList sunk;
  // In the check each GET function here sets its argument to zero and each GET and SET returns
  // false, so 'failed' never shows: w, f and c drop to 0 while a[0] keeps the 9 set before, giving
  // '0009'.
  const RuleCheckResult r = Check(
      "var w: Word; f: single; c: boolean; a: array[0..1] of Byte;\n"
      "begin\n"
      "  w := 5; f := 2; c := true; a[0] := 9;\n"
      "  if GET_VALUE_U16(w) or GET_VALUE_F32(f) or GET_VALUE_Coil(c) or GET_VALUE_Byte(a, 3) then SHOWMESSAGE('failed');\n"
      "  if SET_VALUE_S64(1) or SET_VALUE_Byte(a, 7) then SHOWMESSAGE('failed');\n"
      "  SHOWMESSAGE(IntToStr(w) + FloatToStr(f) + IntToStr(Ord(c)) + IntToStr(a[0]));\n"
      "end.",
      &sunk);
  EXPECT_TRUE(r.passed);
  EXPECT_EQ(r.shownMessages, QStringList{"0009"});
  EXPECT_EQ(sunk, (QStringList{"MSG 0009", "检查通过"}));
}

TEST(RuleCheck, MessagesReachTheSinkInOrder) {
  QStringList sunk;
  Check("var n: Integer;\nbegin\n  SHOWMESSAGE('one');\n  SHOWMESSAGE('two');\nend.", &sunk);
  // Order: the compile hint, then the messages in program order, then the verdict.
  EXPECT_EQ(sunk, (QStringList{"[Hint] (1:5): Variable 'n' never used", "MSG one", "MSG two", "检查通过"}));
}

}  // namespace
}  // namespace vx::rules::testing
