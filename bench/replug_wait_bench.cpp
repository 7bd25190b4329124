// What a port costs while it waits for an unplugged device to come back, and how soon it polls
// again once the device is back, each row beside its anchor with a verdict:
// - BM_WaitingForDevice: the share of one core the whole process uses (cpu_share_pct) over two
//   reconnect intervals of the program, for 1 and 16 waiting ports (each makes two open attempts
//   in it). Anchor: a hundredth of a core. A port whose adapter is gone only tries to open it once
//   an interval; a program left running with its adapters pulled out must not load the machine.
// - BM_PollingLiveDevice: the same ports polling live devices (simulators in this process) at the
//   port dialog's default scan delay. Anchor: a tenth of a core, so that a desktop polling 16
//   ports keeps most of it for its windows.
// - BM_BackAfterReplug: 16 ports whose devices come back under the same name at moments spread
//   over one reconnect interval; worst_ms is the longest time from a device's return to its port's
//   first answered request. Anchor: the reconnect interval, within which the next attempt comes,
//   and a margin of 15 % for the coarse timer (up to 5 % late) and the first transaction.
#include <benchmark/benchmark.h>
#include <time.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <vector>

#include "bench_goal.h"
#include "run_until.h"
#include "engine/mbm.h"
#include "sim/pty_slave.h"

namespace {

using vx::bench::Goal;
using vx::bench::ReportGoals;

constexpr double kCorePct = 100;        // one core, in cpu_share_pct
constexpr double kWaitingShare = 0.01;  // of a core, for ports waiting for their devices
constexpr double kLiveShare = 0.1;      // of a core, for ports polling live devices
constexpr double kBackMargin = 1.15;    // of the reconnect interval

double ProcessCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

using vx::bench::RunUntil;

// An engine set up as the port dialog leaves it, polling one register of slave 1 on `port`.
std::unique_ptr<vx::TMBm> PollingEngine(const QString& port) {
  auto m = std::make_unique<vx::TMBm>();
  m->SetSerialPort(port);
  m->SetScanDelay(50);  // the port dialog's default
  m->SetRxTimeOut(1000);
  m->AddItems(1, 3, 0, 1, true, false, "", true);
  m->SetPoll(true);
  return m;
}

struct Ports {
  std::vector<std::unique_ptr<vx::sim::PtySlave>> sims;
  std::vector<std::unique_ptr<vx::TMBm>> engines;

  // Ports polling one register each of their own simulated slave, every one answered once. With
  // `links`, each device is opened through a name that follows it when it is plugged back, as
  // /dev/serial/by-id/ names do.
  bool Start(int n, bool links = false) {
    for (int i = 0; i < n; ++i) {
      sims.push_back(std::make_unique<vx::sim::PtySlave>(vx::mtRTU));
      vx::sim::PtySlave& sim = *sims.back();
      const QString link = QStringLiteral("/dev/shm/veltrapax-replug-bench-%1-%2").arg(getpid()).arg(i);
      if ((links && sim.SetLink(link)) || sim.Open()) return false;
      engines.push_back(PollingEngine(links ? link.mid(5) : sim.DeviceName()));  // names under /dev
    }
    return RunUntil([&] {
      for (const auto& m : engines)
        if (m->CntRecvFrames() == 0) return false;
      return true;
    }, 10000);
  }
  // Every device pulled out; true once every port has noticed and waits for its device.
  bool Unplug() {
    for (const auto& s : sims) s->CloseMaster();
    return RunUntil([&] {
      for (const auto& m : engines)
        if (m->IsOpen() || !m->Reconnecting()) return false;
      return true;
    }, 10000);
  }
};

// The share of one core the process used while the event loop ran for two reconnect intervals.
double MeasureShare(benchmark::State& state) {
  const int ms = 2 * vx::TMBm::kReconnectInterval;
  double cpu = 0, wall = 0;
  for (auto _ : state) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    QElapsedTimer t;
    const double c0 = ProcessCpuSeconds();
    t.start();
    loop.exec();
    wall += double(t.nsecsElapsed()) / 1e9;
    cpu += ProcessCpuSeconds() - c0;
  }
  return wall > 0 ? 100.0 * cpu / wall : 0;
}

void BM_WaitingForDevice(benchmark::State& state) {
  const std::string what = std::to_string(state.range(0)) + " ports waiting";
  Ports ports;
  if (!ports.Start(int(state.range(0))) || !ports.Unplug()) {
    for (auto _ : state) {
    }
    return ReportGoals(state, what + " (pseudo terminals did not come up or go away)", {});
  }
  ReportGoals(state, what,
              {Goal{"cpu_share_pct", MeasureShare(state), "one core", kCorePct, kWaitingShare, true}});
}
BENCHMARK(BM_WaitingForDevice)
    ->ArgName("ports")->Arg(1)->Arg(16)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_PollingLiveDevice(benchmark::State& state) {
  const std::string what = std::to_string(state.range(0)) + " ports polling";
  Ports ports;
  if (!ports.Start(int(state.range(0)))) {
    for (auto _ : state) {
    }
    return ReportGoals(state, what + " (pseudo terminals did not come up)", {});
  }
  ReportGoals(state, what,
              {Goal{"cpu_share_pct", MeasureShare(state), "one core", kCorePct, kLiveShare, true}});
}
BENCHMARK(BM_PollingLiveDevice)
    ->ArgName("ports")->Arg(1)->Arg(16)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_BackAfterReplug(benchmark::State& state) {
  const int n = int(state.range(0));
  const int interval = vx::TMBm::kReconnectInterval;
  const std::string what = std::to_string(n) + " ports, devices back over one interval";
  // Milliseconds since the devices were pulled out: when each came back, and when its port first
  // got an answer after that (-1: not yet). They outlive the ports that report into them.
  std::vector<double> backAt(size_t(n), -1), answeredAt(size_t(n), -1);
  bool failed = false;
  QElapsedTimer clock;
  Ports ports;
  if (!QFileInfo(QStringLiteral("/dev/shm")).isWritable() || !ports.Start(n, true)) {
    for (auto _ : state) {
    }
    return ReportGoals(state, what + " (no pseudo terminals under names in /dev/shm)", {});
  }
  for (int i = 0; i < n; ++i) {
    QObject::connect(ports.sims[size_t(i)].get(), &vx::sim::PtySlave::replugged,
                     ports.sims[size_t(i)].get(), [&, i](bool ok) {
                       failed = failed || !ok;
                       backAt[size_t(i)] = double(clock.nsecsElapsed()) / 1e6;
                     });
    QObject::connect(ports.engines[size_t(i)].get(), &vx::TMBm::requestAnswered,
                     ports.engines[size_t(i)].get(), [&, i] {
                       if (backAt[size_t(i)] >= 0 && answeredAt[size_t(i)] < 0)
                         answeredAt[size_t(i)] = double(clock.nsecsElapsed()) / 1e6;
                     });
  }
  // The first device is away 300 ms, the last almost an interval longer: the returns fall at
  // every phase of the ports' attempts.
  bool allBack = false;
  for (auto _ : state) {
    clock.start();
    for (int i = 0; i < n; ++i) ports.sims[size_t(i)]->UnplugFor(300 + i * interval / n);
    allBack = RunUntil([&] {
      return failed || std::all_of(answeredAt.begin(), answeredAt.end(), [](double t) { return t >= 0; });
    }, 300 + 3 * interval);
  }
  if (failed || !allBack)
    return ReportGoals(state, what + (failed ? " (a device did not come back)" : " (a port stayed away)"), {});
  double worst = 0;
  for (int i = 0; i < n; ++i) worst = std::max(worst, answeredAt[size_t(i)] - backAt[size_t(i)]);
  ReportGoals(state, what,
              {Goal{"worst_ms", worst, "reconnect interval", double(interval), kBackMargin, true}});
}
BENCHMARK(BM_BackAfterReplug)
    ->ArgName("ports")->Arg(16)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

// main(): bench_qt_main.cpp, Qt's event loop for the engines and the simulator.
