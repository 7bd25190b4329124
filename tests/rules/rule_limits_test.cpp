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
    {"show_message", "begin while true do SHOWMESSAGE('x'); end.", "it tried to show more than 3 messages", 3},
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
  EXPECT_EQ(sunk, (QStringList{"MSG x", "MSG x", "MSG x", kCheckFailed}));
  EXPECT_EQ(r.runError.toStdString(), "[Runtime Error] (3:5): Rule stopped: it tried to show more than 3 messages");
}

}  // namespace
}  // namespace vx::rules::testing
