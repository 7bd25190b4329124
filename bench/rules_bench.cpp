// Running a register's rule: the editor's default rule from its stored form, per run and as the
// number of rules one 100 ms scan could afford; also loading plus running, compiling, and one
// window's scan of 200 rows. And how long a rule that never ends holds the thread before its
// limits stop it, in a window and in the editor's check (the worst run of each is printed as
// worst_ms, beside the error that stopped it).
//
// Anchors: a window runs its rules on the GUI thread every 100 ms, and paints on the same thread
// every 50 ms, so its rules may take a tenth of the tick: a window of 200 rule rows in 10 ms, and
// one row's run a tenth of its 200th part of the tick. Compiling happens once, on a row's first
// run: a window whose 200 rows all start at once may then spend the whole tick. A rule that never
// ends must be stopped within a window's run clock (50 ms) and a margin of a fifth for the last
// slice of work and the scheduler: in a window, as its limit; in the check too, although its own
// clock allows 2 s, because the check spends the window's instruction budget, and a budget spent
// within the window's clock is what lets every rule the check passes run in a window.
#include <benchmark/benchmark.h>

#include <QStringList>
#include <algorithm>
#include <chrono>

#include "bench_goal.h"
#include "model/view_reg.h"
#include "rules/rule_engine.h"
#include "rules/rule_check.h"
#include "rules/rule_host_functions.h"
#ifdef VELTRAPAX_BENCH_RULE_SCAN
#include "ui/workspace/rule_scan.h"
#endif

namespace {

QString DefaultRule() {
  return QStringList{
      "var", "  i:Word;", "begin", "  SET_BRUSH_COLOR(clDefault);", "  SET_FONT_COLOR(clDefault);",
      "  if GET_VALUE_U16(i) then", "    begin", "      SET_BRUSH_COLOR(clYellow);", "      SET_FONT_COLOR(clRed);",
      "    end", "  else", "    begin", "      if i>700 then", "        begin", "          SET_BRUSH_COLOR(clDefault);",
      "          SET_FONT_COLOR(clRed);", "        end;", "      if i<300 then", "        begin",
      "          SET_BRUSH_COLOR(clDefault);", "          SET_FONT_COLOR(clBlue);", "        end;",
      "      if (i>=300) and (i<=700) then", "        begin", "          SET_BRUSH_COLOR(clDefault);",
      "          SET_FONT_COLOR(clGreen);", "        end;", "    end;", "  SET_VALUE_U16(i+100);", "end."}
      .join('\n');
}

QByteArray Compiled() {
  static const QByteArray bytes = vx::rules::CompileRule(DefaultRule(), vx::rules::TestBindings()).compiled;
  return bytes;
}

vx::TViewReg Row() {
  vx::TViewReg row;
  row.RegType = vx::rtDec16;
  row.Words = {600, 0, 0, 0};
  return row;
}

constexpr double kScanSeconds = 0.1;
constexpr double kTickUs = kScanSeconds * 1e6;
constexpr int kWindowRows = 200;              // the rows of a well-filled window, all with rules
constexpr double kRowUs = kTickUs / kWindowRows;  // one row's part of the tick
constexpr double kRuleShare = 0.1;            // of the tick, the rest being the window's paints
constexpr double kStopMargin = 1.2;           // of a window's run clock

// Every branch of the default rule gives the row a font colour of its own; a run that left the
// default measured something else.
void ReportRun(benchmark::State& state, double us, const vx::TViewReg& row) {
  state.counters["rules_per_100ms_scan"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kScanSeconds, benchmark::Counter::kIsRate);
  if (row.Style.FontColor == vx::clDefault)
    return vx::bench::ReportGoals(state, "default rule on 600 (its colour was not set)", {});
  vx::bench::ReportGoals(state, "default rule on 600",
                         {{"us_per_run", us, "a row's part of the 100 ms tick, 200 rows", kRowUs,
                           kRuleShare, true}});
}

// The loaded program kept between runs.
void BM_DefaultRuleRun(benchmark::State& state) {
  vx::rules::RuleProgram p;
  p.Load(Compiled());
  vx::TViewReg row = Row();
  const vx::bench::LoopCpuClock clock;
  for (auto _ : state) {
    p.Run(vx::rules::LiveBindings(), row);
    benchmark::DoNotOptimize(row.Style.FontColor);
  }
  ReportRun(state, clock.UsPerIteration(state), row);
}
BENCHMARK(BM_DefaultRuleRun);

// What a window's scan does each tick for a started rule: load the stored form, then run it.
void BM_DefaultRuleLoadAndRun(benchmark::State& state) {
  const QByteArray bytes = Compiled();
  vx::TViewReg row = Row();
  const vx::bench::LoopCpuClock clock;
  for (auto _ : state) {
    vx::rules::RuleProgram p;
    p.Load(bytes);
    p.Run(vx::rules::LiveBindings(), row);
    benchmark::DoNotOptimize(row.Style.FontColor);
  }
  ReportRun(state, clock.UsPerIteration(state), row);
}
BENCHMARK(BM_DefaultRuleLoadAndRun);

// A row's first run compiles its source.
void BM_DefaultRuleCompile(benchmark::State& state) {
  const QString text = DefaultRule();
  const vx::bench::LoopCpuClock clock;
  for (auto _ : state) benchmark::DoNotOptimize(vx::rules::CompileRule(text, vx::rules::LiveBindings()));
  const double us = clock.UsPerIteration(state);
  const vx::rules::CompiledRule c = vx::rules::CompileRule(text, vx::rules::LiveBindings());
  if (c.failed || c.compiled.isEmpty())
    return vx::bench::ReportGoals(state, "default rule (it did not compile)", {});
  vx::bench::ReportGoals(state, "default rule",
                         {{"us_per_compile", us, "a row's part of the 100 ms tick, 200 rows",
                           kRowUs, 1, true}});
}
BENCHMARK(BM_DefaultRuleCompile);

#ifdef VELTRAPAX_BENCH_RULE_SCAN
// One tick of a window's rule scan over 200 Dec16 rows, each with the default rule already
// started, i.e. run from its kept program.
void BM_RuleScan200Rows(benchmark::State& state) {
  constexpr int kRows = kWindowRows;
  vx::TViewReg row = Row();
  row.Rules.Enabled = true;
  row.Rules.Started = true;
  row.Rules.Source = std::make_shared<const QStringList>(vx::rules::DefaultRuleLines());
  row.Rules.Compiled = Compiled();
  vx::TRegList regs(kRows, row);
  for (int i = 0; i < kRows; ++i) regs[size_t(i)].Words[0] = static_cast<uint16_t>(i * 5);
  vx::RuleScan scan;
  int ruleRegIndex = 0;
  const vx::bench::LoopCpuClock clock;
  for (auto _ : state) {
    scan.Pass(regs, ruleRegIndex);
    benchmark::DoNotOptimize(regs.back().Style.FontColor);
  }
  const double us = clock.UsPerIteration(state);
  // Rows of this kind one tick could afford, as rules_per_100ms_scan counts single runs.
  state.counters["rows_per_100ms_tick"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kRows * kScanSeconds, benchmark::Counter::kIsRate);
  if (regs.back().Style.FontColor == vx::clDefault)
    return vx::bench::ReportGoals(state, "200 rows (the rules set no colour)", {});
  vx::bench::ReportGoals(state, "200 rows",
                         {{"us_per_tick", us, "100 ms rule tick", kTickUs, kRuleShare, true}});
}
BENCHMARK(BM_RuleScan200Rows);
#endif

// Endless loops of the work rules do: plain instructions, reals turned into text, the clock,
// dates, strings, arrays, message boxes (answered at once here).
const char* const kSlowLoops[][2] = {
    {"plain", "var i: Integer; begin while true do i := i + 1; end."},
    {"float_to_str", "var s: string; r: Double; begin r := 1.1; while true do s := FloatToStr(r); end."},
    {"float_to_str_5e-324", "var s: string; r: Double; begin r := 5e-324; while true do s := FloatToStr(r); end."},
    {"format_real_tie", "var s: string; r: Double; begin r := 0.125; while true do s := Format('%.2f', [r]); end."},
    {"format_real", "var s: string; r: Double; begin r := 1.1; while true do s := Format('%.2f', [r]); end."},
    {"format_real_1e300", "var s: string; r: Double; begin r := 1.1e300; while true do s := Format('%.2f', [r]); end."},
    {"format_ints", "var s: string; i: Integer; begin while true do s := Format('%d %d %d %d %d', [i, i, i, i, i]); end."},
    {"format_float", "var s: string; r: Double; begin r := 1234567.891; while true do s := FormatFloat('#,##0.00', r); end."},
    {"now", "var d: TDateTime; begin while true do d := Now; end."},
    {"format_date_time", "var s: string; begin while true do s := FormatDateTime('dddd d mmmm yyyy hh:nn:ss am/pm', Now); end."},
    {"str_to_float", "var s: string; d: Double; begin s := '1.25'; while true do d := StrToFloat(s); end."},
    {"set_value_f64", "begin while true do SET_VALUE_F64(1 / 3); end."},
    {"concat", "var s, t: string; begin s := 'hello'; while true do t := s + 'x'; end."},
    {"string_replace", "var s: string; begin s := 'a-b-c-d-e-f'; while true do s := StringReplace(s, '-', '-', [rfReplaceAll]); end."},
    {"long_strings", "var s, t: string; i: Integer; begin s := 'x'; for i := 1 to 19 do s := s + s; while true do t := s + 'y'; end."},
    {"array_copy", "var a, b: array[0..32767] of Integer; begin while true do b := a; end."},
    {"local_arrays", "procedure P; var a: array[0..65535] of Byte; begin a[0] := 1; end; begin while true do P; end."},
    {"set_length", "var a: array of Integer; begin while true do begin SetLength(a, 65536); SetLength(a, 0); end; end."},
    {"show_message", "begin while true do SHOWMESSAGE('x'); end."},
};

void BM_SlowLoopStop(benchmark::State& state, const char* source, vx::rules::RunLimits limits) {
  const vx::rules::RuleBindings bindings = vx::rules::MakeLiveBindings([](const QString&) {});
  vx::rules::RuleProgram p;
  p.Load(vx::rules::CompileRule(QString(source), bindings).compiled);
  vx::TViewReg row = Row();
  double worst = 0;
  vx::rules::RunError err;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    p.Run(bindings, row, &err, limits);
    worst = std::max(worst, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  // An endless loop that returned without an error was not stopped by its limits: no verdict.
  if (err.text.isEmpty()) return vx::bench::ReportGoals(state, "(returned without an error)", {});
  vx::bench::ReportGoals(state, err.text.toStdString(),
                         {{"worst_ms", worst, "a window's run clock",
                           double(vx::rules::kWindowRunLimits.wallClockMs), kStopMargin, true}});
}

// A tenth of a second of runs a row: the worst of tens of runs, and a short benchmark.
const bool kSlowLoopsRegistered = [] {
  for (const auto& loop : kSlowLoops) {
    benchmark::RegisterBenchmark((std::string("BM_SlowLoopStop/window/") + loop[0]).c_str(), BM_SlowLoopStop, loop[1],
                                 vx::rules::kWindowRunLimits)
        ->MinTime(0.1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("BM_SlowLoopStop/check/") + loop[0]).c_str(), BM_SlowLoopStop, loop[1],
                                 vx::rules::kCheckRunLimits)
        ->MinTime(0.1)
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
