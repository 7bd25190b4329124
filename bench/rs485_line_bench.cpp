// Polling through the RS-485 line settings against the simulator's matching faults, on a pseudo
// terminal paced like a 2400 baud line, through a port made by AddPort with the fast end of frame
// and no scan delay. One register of slave 1 a request: 8 request bytes, 3.5 characters of
// silence and 7 reply bytes make one transaction's line time, L = 18.5 x 11 / 2400 s = 84.8 ms.
// Each row's anchor is the bound the settings leave:
// - BM_Rs485Echo: every request echoed, echo removal on. Bound 1 / L answers per second (on a
//   real line the echo comes while the request goes out; the simulator writes it at once).
// - BM_Rs485Retries: every 4th request ignored, one retry. Of 4 requests 3 are answered; the
//   ignored one costs its timeout (100 ms) and the silence the engine then waits for before it
//   sends again (the guard: the timeout's worth of silent receive ticks, 4 x 29 ms, counted from
//   the first tick after the timeout, which comes half a tick later on average: 3.5 x 29 ms).
//   Bound 3 / (3 L + 100 + 101.5 ms) answers per second.
// - BM_Rs485Gap: a slave that ignores a request sooner than 50 ms after its answer, gap 50 ms.
//   Bound 1 / (L + 50 ms).
// - BM_Rs485OpenDelay: a slave deaf for 300 ms after the line opens, open delay 300 ms. The
//   figure is 1 / the time from opening to the first answer; bound 1 / (300 ms + L).
// Every row also samples the row's status all along: "good_share" is the share of samples that
// showed a value, anchored at 1 (the device never fails to answer a request it can hear).
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QTimer>
#include <functional>

#include "bench_goal.h"
#include "engine/line_timing.h"
#include "registry/port_registry.h"
#include "run_until.h"
#include "sim/pty_slave.h"

namespace {

using vx::bench::Goal;
using vx::bench::ReportGoals;

constexpr uint32_t kBaud = 2400;
constexpr int kRxTimeOutMs = 100;
const double kLineMs = (8 + 3.5 + 7) * vx::CharTimeUs(kBaud) / 1000;

struct Row {
  const char* what;
  std::function<void(vx::sim::FaultSettings&)> fault;
  vx::LineExtras extras;
  int answers;  // answers to wait for
};

// The port polling the simulator; samples of its row; the time of every answer.
struct Run {
  double seconds = 0;         // from the first answer to the last
  double firstAnswerMs = -1;  // from opening the port
  int answers = 0;
  int samples = 0, good = 0;
  bool ok = false;
};

Run Poll(const Row& row) {
  Run r;
  vx::sim::PtySlave sim(vx::mtRTU);
  if (sim.Open()) return r;
  sim.SetPace(kBaud);
  sim.Data(1).SetHolding(0, 1234);
  row.fault(sim.Faults());
  vx::SetPortsFastFrame(true);
  const int32_t i = vx::AddPort(sim.DeviceName(), kBaud, 8, 0, 1, "bench", vx::mtRTU, 0,
                                kRxTimeOutMs, 0, 10, row.extras);
  vx::TMBm* m = vx::Ports()[size_t(i)];
  m->AddItems(1, 3, 0, 1, true, false, "", true);
  QElapsedTimer sinceOpen, sinceFirst;
  QObject::connect(&sim, &vx::sim::PtySlave::replySent, [&] {
    if (r.answers++ == 0) {
      r.firstAnswerMs = double(sinceOpen.nsecsElapsed()) / 1e6;
      sinceFirst.start();
    }
    r.seconds = double(sinceFirst.nsecsElapsed()) / 1e9;
  });
  QTimer sample;
  bool stored = false;  // before the engine stored its first answer the row is only waiting
  QObject::connect(&sample, &QTimer::timeout, [&] {
    uint16_t v = 0;
    uint32_t s = 0;
    vx::TDateTime t = 0;
    m->GetItem(1, 3, 0, v, s, t);
    if (!(stored = stored || s != vx::stInit)) return;
    ++r.samples;
    if (s == vx::stOk && v == 1234) ++r.good;
  });
  sample.start(5);
  sinceOpen.start();
  m->SetPoll(true);
  r.ok = vx::bench::RunUntil([&] { return r.answers >= row.answers + 1; }, 60000);
  r.answers -= 1;  // the answers after the first, over r.seconds
  m->SetPoll(false);
  vx::ClearPorts();
  vx::SetPortsFastFrame(false);
  return r;
}

void Report(benchmark::State& state, const Row& row, const Run& r, Goal rate) {
  if (!r.ok || r.samples == 0) return ReportGoals(state, std::string(row.what) + ": no answers", {});
  state.counters["answers"] = r.answers;
  ReportGoals(state, row.what,
              {rate, Goal{"good_share", double(r.good) / r.samples, "every sample", 1, 1}});
}

void Rate(benchmark::State& state, const Row& row, double boundMsPerAnswer, const char* source) {
  Run r;
  for (auto _ : state) r = Poll(row);
  Report(state, row, r,
         Goal{"answers_per_s", r.seconds > 0 ? r.answers / r.seconds : 0, source,
              1000 / boundMsPerAnswer, 0.95});
}

vx::LineExtras With(const std::function<void(vx::LineExtras&)>& set) {
  vx::LineExtras e;
  set(e);
  return e;
}

void BM_Rs485Echo(benchmark::State& state) {
  const Row row{"echo on, every request echoed", [](auto& f) { f.echo = true; },
                With([](auto& e) { e.echo = vx::EchoMode::On; }), 30};
  Rate(state, row, kLineMs, "line time");
}

void BM_Rs485Retries(benchmark::State& state) {
  const Row row{"1 retry, every 4th request ignored", [](auto& f) { f.drop_every = 4; },
                With([](auto& e) { e.retries = 1; }), 30};
  const double guardMs = 3.5 * 29;
  Rate(state, row, (3 * kLineMs + kRxTimeOutMs + guardMs) / 3, "line time + timeout + guard");
}

void BM_Rs485Gap(benchmark::State& state) {
  const Row row{"gap 50 ms, slave deaf 50 ms after answering", [](auto& f) { f.min_gap_ms = 50; },
                With([](auto& e) { e.gapMs = 50; }), 30};
  Rate(state, row, kLineMs + 50, "line time + gap");
}

void BM_Rs485OpenDelay(benchmark::State& state) {
  const Row row{"open delay 300 ms, slave deaf 300 ms after opening",
                [](auto& f) { f.wake_delay_ms = 300; },
                With([](auto& e) { e.openDelayMs = 300; }), 3};
  Run r;
  for (auto _ : state) r = Poll(row);
  Report(state, row, r,
         Goal{"first_answers_per_s", r.firstAnswerMs > 0 ? 1000 / r.firstAnswerMs : 0,
              "open delay + line time", 1000 / (300 + kLineMs), 0.95});
}

BENCHMARK(BM_Rs485Echo)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Rs485Retries)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Rs485Gap)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Rs485OpenDelay)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// main(): bench_qt_main.cpp, Qt's event loop for the engines and the simulator.
