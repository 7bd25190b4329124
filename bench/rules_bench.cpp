// Running a register's rule: the editor's default rule from its stored form, per run and as the
// number of rules one 100 ms scan could afford; also loading plus running, and compiling.
#include <benchmark/benchmark.h>

#include <QStringList>

#include "model/view_reg.h"
#include "rules/rule_engine.h"
#include "rules/rule_host_functions.h"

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

}  // namespace

BENCHMARK_MAIN();
