// How long the bus scan takes over a whole ID range at one line setting, beside its anchor with a
// verdict:
// - BM_ScanAllIds: IDs 1-247, RTU 8N1, on a pseudo terminal against the simulator (a process of
//   its own, paced like a line at the scanned rate) with one slave present, at 9600 and 115200
//   baud, the wait for each answer computed from the rate. scan_s is the time from the start to
//   the scan's end. Anchor: 15 s, in which a user who does not know a device's ID learns it
//   without giving up on the tool; 246 silent IDs at about 50 ms each fit in it at 9600 baud.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <string>

#include "bench_goal.h"
#include "bench_peers.h"
#include "engine/bus_scan.h"
#include "registry/port_registry.h"

namespace {

using vx::bench::Goal;
using vx::bench::ReportGoals;

constexpr double kAnchorS = 15;

void BM_ScanAllIds(benchmark::State& state) {
  const auto baud = uint32_t(state.range(0));
  const std::string what = "IDs 1-247 at " + std::to_string(baud) + " 8N1 RTU, one slave";
  vx::bench::Peer peer;
  if (peer.Start(vx::bench::PeerKind::SimPty, baud)) {
    for (auto _ : state) {
    }
    return ReportGoals(state, what + " (simulator did not start: " + peer.Error() + ")", {});
  }
  vx::ScanPlan plan;
  plan.device = peer.PortName();
  plan.bauds = {baud};
  plan.firstId = 1;
  plan.lastId = 247;
  int found = 0;
  double seconds = 0;
  for (auto _ : state) {
    vx::BusScan scan(vx::NewPortDevice(plan.device));
    bool finished = false;
    found = 0;
    QObject::connect(&scan, &vx::BusScan::found, [&](const vx::ScanSlave&) { ++found; });
    QObject::connect(&scan, &vx::BusScan::finished, [&] { finished = true; });
    QElapsedTimer clock;
    clock.start();
    scan.Start(plan);
    // A wake-up now and then so a scan that hangs is seen; the deadline is four anchors.
    QTimer wake;
    wake.start(100);
    while (!finished && clock.elapsed() < 4 * kAnchorS * 1000)
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    seconds = clock.nsecsElapsed() / 1e9;
    if (!finished) found = -1;
    state.counters["timeout_ms"] = scan.TimeoutMs();
  }
  if (found != 1)
    return ReportGoals(state, what + (found < 0 ? " (the scan did not end)" : " (found " +
                                                    std::to_string(found) + " slaves, not 1)"),
                       {});
  ReportGoals(state, what, {Goal{"scan_s", seconds, "goal", kAnchorS, 1, true}});
}
BENCHMARK(BM_ScanAllIds)
    ->ArgName("baud")->Arg(9600)->Arg(115200)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

// main(): bench_qt_main.cpp, Qt's event loop for the engines and the simulator.
