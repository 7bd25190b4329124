// How long a rule may hold the thread: the budget stops slow loops (their library calls are
// charged by what they cost), the clock stops what the budget misjudges, time in a message box
// does not count, and a run shows only a few message boxes. The stop times themselves are
// measured in the rule benchmark, not here.
#include <gtest/gtest.h>

#include <QThread>

#include "base/clock.h"
#include "rule_test_support.h"
#include "rules/rule_check.h"

namespace vx::rules::testing {
namespace {

struct SlowLoop {
  const char* name;
  const char* source;
  const char* error;  // the end of the run-time error
  int shown;          // SHOWMESSAGE calls that got through
};
void PrintTo(const SlowLoop& c, std::ostream* os) { *os << c.name; }

class SlowLoopTest : public ::testing::TestWithParam<SlowLoop> {};

// The window's budget and message cap; the clock is left out so that the budget, which must bound
// these loops on its own, is what stops them on any machine.
TEST_P(SlowLoopTest, StopsWithTheLimitError) {
  const SlowLoop& c = GetParam();
  RunLimits limits = kWindowRunLimits;
  limits.wallClockMs = 0;
  const Outcome o = RunText(QString::fromUtf8(c.source), nullptr, limits);
  ASSERT_FALSE(o.compileFailed) << qPrintable(o.compileError);
  ASSERT_TRUE(o.runFailed);
  EXPECT_TRUE(o.runError.text.endsWith(QString::fromUtf8(c.error))) << qPrintable(o.runError.ToString());
  EXPECT_EQ(o.shown.size(), c.shown);
}

const SlowLoop kSlowLoops[] = {
    {"plain_endless_loop", "var i: Integer; begin while true do i := i + 1; end.", "it exceeded 1000000 instructions", 0},
    {"float_to_str", "var s: string; r: Double; begin r := 1.1; while true do s := FloatToStr(r); end.",
     "it exceeded 1000000 instructions", 0},
    {"float_to_str_denormal", "var s: string; r: Double; begin r := 5e-324; while true do s := FloatToStr(r); end.",
     "it exceeded 1000000 instructions", 0},
    {"format_real", "var s: string; r: Double; begin r := 1.1e300; while true do s := Format('%.2f', [r]); end.",
     "it exceeded 1000000 instructions", 0},
    {"now", "var d: TDateTime; begin while true do d := Now; end.", "it exceeded 1000000 instructions", 0},
    {"format_date_time", "var s: string; begin while true do s := FormatDateTime('dddd d mmmm yyyy hh:nn:ss.zzz am/pm', Now); end.",
     "it exceeded 1000000 instructions", 0},
    {"set_value_f64", "begin while true do SET_VALUE_F64(1 / 3); end.", "it exceeded 1000000 instructions", 0},
    {"show_message", "begin while true do SHOWMESSAGE('x'); end.", "it tried to show more than 16 messages", 16},
};
INSTANTIATE_TEST_SUITE_P(Window, SlowLoopTest, ::testing::ValuesIn(kSlowLoops),
                         [](const auto& i) { return std::string(i.param.name); });

// Bindings with a host call that takes time without waiting for the user, and a SHOWMESSAGE whose
// box stays open for a while.
RuleBindings SlowBindings(int showMessageMs, QStringList* shown) {
  RuleBindings b;
  b.Add("procedure SLOW;", [](HostCall&) { QThread::msleep(5); });
  b.Add("procedure SHOWMESSAGE(s: string);", [=](HostCall& c) {
    *shown << c.Str(0);
    QThread::msleep(static_cast<unsigned long>(showMessageMs));
  }, nullptr, true);
  return b;
}

RunError RunWith(const RuleBindings& b, const QString& text, const RunLimits& limits, bool* failed) {
  const CompiledRule c = CompileRule(text, b);
  EXPECT_FALSE(c.failed);
  RuleProgram p;
  EXPECT_FALSE(p.Load(c.compiled));
  TViewReg row;
  RunError err;
  *failed = p.Run(b, row, &err, limits);
  return err;
}

TEST(RunClock, StopsWorkTheBudgetDoesNotSee) {
  QStringList shown;
  const RuleBindings b = SlowBindings(0, &shown);
  bool failed = false;
  const RunError err = RunWith(b, "begin\n  while true do\n    SLOW;\nend.", RunLimits{int64_t{1} << 50, 30, 3}, &failed);
  EXPECT_TRUE(failed);
  EXPECT_EQ(err.ToString().toStdString(), "[Runtime Error] (3:5): Rule stopped: it ran longer than 30 ms");
}

TEST(RunClock, TimeInAMessageBoxDoesNotCount) {
  QStringList shown;
  const RuleBindings b = SlowBindings(40, &shown);
  bool failed = false;
  const RunError err = RunWith(b, "begin SHOWMESSAGE('a'); SHOWMESSAGE('b'); end.", RunLimits{1000, 30, 3}, &failed);
  EXPECT_FALSE(failed) << qPrintable(err.ToString());
  EXPECT_EQ(shown, (QStringList{"a", "b"}));
}

TEST(RunLimitsByDefault, WindowScanUsesTheWindowLimits) {
  TViewReg row;
  row.RegType = rtDec16;
  row.Rules.Enabled = true;
  row.Rules.Started = true;
  row.Rules.Compiled = CompileRule(QString("begin while true do ; end."), TestBindings()).compiled;
  RunError err;
  EXPECT_TRUE(RunRegisterRule(row, LiveBindings(), &err));
  // Whichever of the window's two limits comes first: a sanitizer build reaches the 50 ms before
  // the budget. Both are far below the check's 2 s.
  const QString budget = QStringLiteral("it exceeded %1 instructions").arg(kWindowRunLimits.budget);
  const QString clock = QStringLiteral("it ran longer than %1 ms").arg(kWindowRunLimits.wallClockMs);
  EXPECT_TRUE(err.text.endsWith(budget) || err.text.endsWith(clock)) << qPrintable(err.text);
}

TEST(RunLimitsByDefault, CheckStopsAMessageLoopAndFails) {
  QStringList sunk;
  RuleCheckSink sink;
  sink.appendLine = [&](const QString& s) { sunk << s; };
  sink.showMessage = [&](const QString& s) { sunk << "MSG " + s; };
  const RuleCheckResult r = CheckRule(QString("begin\n  while true do\n    SHOWMESSAGE('x');\nend."), sink);
  EXPECT_FALSE(r.passed);
  QStringList expected;
  for (int k = 0; k < 16; ++k) expected << "MSG x";
  EXPECT_EQ(sunk, expected << kCheckFailed);
  EXPECT_EQ(r.runError.toStdString(), "[Runtime Error] (3:5): Rule stopped: it tried to show more than 16 messages");
}

// A rule that shows a few values, one a box, passes the check and runs in a window alike: the
// check and the window's scan share one cap, so a rule saved after a passed check is not stopped
// later. One box past the cap fails in both.
struct MessageCount {
  const char* name;
  const char* source;
  int shown;   // boxes that got through
  bool passes;
};
void PrintTo(const MessageCount& c, std::ostream* os) { *os << c.name; }

class MessageCountTest : public ::testing::TestWithParam<MessageCount> {};

TEST_P(MessageCountTest, CheckAndWindowAgree) {
  const MessageCount& c = GetParam();
  const QString text = QString::fromUtf8(c.source);

  QStringList checked;
  RuleCheckSink sink;
  sink.appendLine = [](const QString&) {};
  sink.showMessage = [&](const QString& s) { checked << s; };
  const RuleCheckResult r = CheckRule(text, sink);
  ASSERT_TRUE(r.compiled) << qPrintable(r.lines.join('\n'));
  EXPECT_EQ(r.passed, c.passes) << qPrintable(r.runError);
  EXPECT_EQ(checked.size(), c.shown);
  EXPECT_EQ(r.lines.last(), c.passes ? kCheckPassed : kCheckFailed);

  QStringList boxed;
  const RuleBindings live = MakeLiveBindings([&](const QString& s) { boxed << s; });
  TViewReg row;
  row.RegType = rtDec16;
  row.Rules.Enabled = true;
  row.Rules.Started = true;
  row.Rules.Compiled = r.compiledForm;
  RunError err;
  EXPECT_EQ(RunRegisterRule(row, live, &err), !c.passes) << qPrintable(err.ToString());
  EXPECT_EQ(boxed, checked);
}

const MessageCount kMessageCounts[] = {
    {"one", "begin SHOWMESSAGE('x'); end.", 1, true},
    {"four_values",
     "var w: Word; a: array[0..3] of Byte;\n"
     "begin\n"
     "  if GET_VALUE_U16(w) then w := 0;\n"
     "  if GET_VALUE_Byte(a, 1) then a[0] := 0;\n"
     "  SHOWMESSAGE('value ' + IntToStr(w));\n"
     "  SHOWMESSAGE('plus 100 ' + IntToStr(w + 100));\n"
     "  SHOWMESSAGE('low byte ' + IntToStr(a[0]));\n"
     "  SHOWMESSAGE('done');\n"
     "end.",
     4, true},
    {"eight_bytes", "var k: Integer; begin for k := 0 to 7 do SHOWMESSAGE('byte ' + IntToStr(k)); end.", 8, true},
    {"sixteen", "var k: Integer; begin for k := 1 to 16 do SHOWMESSAGE(IntToStr(k)); end.", 16, true},
    {"seventeen", "var k: Integer; begin for k := 1 to 17 do SHOWMESSAGE(IntToStr(k)); end.", 16, false},
    {"endless", "begin while true do SHOWMESSAGE('again'); end.", 16, false},
};
INSTANTIATE_TEST_SUITE_P(Boxes, MessageCountTest, ::testing::ValuesIn(kMessageCounts),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace vx::rules::testing
