// Running a register's rule: the editor's default rule from its stored form, per run and as the
// number of rules one 100 ms scan could afford; also loading plus running, compiling, and one
// window's scan of 200 rows.
#include <benchmark/benchmark.h>

#include <QStringList>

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

void ReportScanCapacity(benchmark::State& state) {
  state.counters["rules_per_100ms_scan"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kScanSeconds, benchmark::Counter::kIsRate);
}

// The loaded program kept between runs.
void BM_DefaultRuleRun(benchmark::State& state) {
  vx::rules::RuleProgram p;
  p.Load(Compiled());
  vx::TViewReg row = Row();
  for (auto _ : state) {
    p.Run(vx::rules::LiveBindings(), row);
    benchmark::DoNotOptimize(row.Style.FontColor);
  }
  ReportScanCapacity(state);
}
BENCHMARK(BM_DefaultRuleRun);

// What a window's scan does each tick for a started rule: load the stored form, then run it.
void BM_DefaultRuleLoadAndRun(benchmark::State& state) {
  const QByteArray bytes = Compiled();
  vx::TViewReg row = Row();
  for (auto _ : state) {
    vx::rules::RuleProgram p;
    p.Load(bytes);
    p.Run(vx::rules::LiveBindings(), row);
    benchmark::DoNotOptimize(row.Style.FontColor);
  }
  ReportScanCapacity(state);
}
BENCHMARK(BM_DefaultRuleLoadAndRun);

// A row's first run compiles its source.
void BM_DefaultRuleCompile(benchmark::State& state) {
  const QString text = DefaultRule();
  for (auto _ : state) benchmark::DoNotOptimize(vx::rules::CompileRule(text, vx::rules::LiveBindings()));
}
BENCHMARK(BM_DefaultRuleCompile);

#ifdef VELTRAPAX_BENCH_RULE_SCAN
// One tick of a window's rule scan over 200 Dec16 rows, each with the default rule already
// started, i.e. run from its kept program.
void BM_RuleScan200Rows(benchmark::State& state) {
  constexpr int kRows = 200;
  vx::TViewReg row = Row();
  row.Rules.Enabled = true;
  row.Rules.Started = true;
  row.Rules.Source = std::make_shared<const QStringList>(vx::rules::DefaultRuleLines());
  row.Rules.Compiled = Compiled();
  vx::TRegList regs(kRows, row);
  for (int i = 0; i < kRows; ++i) regs[size_t(i)].Words[0] = static_cast<uint16_t>(i * 5);
  vx::RuleScan scan;
  int ruleRegIndex = 0;
  for (auto _ : state) {
    scan.Pass(regs, ruleRegIndex);
    benchmark::DoNotOptimize(regs.back().Style.FontColor);
  }
  // Rows of this kind one tick could afford, as rules_per_100ms_scan counts single runs.
  state.counters["rows_per_100ms_tick"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kRows * kScanSeconds, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RuleScan200Rows);
#endif

}  // namespace

BENCHMARK_MAIN();
