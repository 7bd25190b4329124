// What a port costs while it waits for an unplugged device to come back: the share of one core
// the whole process uses (cpu_share_pct), for 1 and 16 waiting ports, beside the same ports
// polling live devices for comparison. Each iteration runs the event loop for two reconnect
// intervals of the program (2 s each), so every waiting port makes two open attempts in it.
#include <benchmark/benchmark.h>
#include <time.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <memory>
#include <vector>

#include "engine/mbm.h"
#include "sim/pty_slave.h"

namespace {

double ProcessCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Spins the event loop until cond() holds or ms pass; false on timeout.
template <typename Cond>
bool RunUntil(Cond cond, int ms) {
  QElapsedTimer t;
  t.start();
  while (!cond()) {
    if (t.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
  }
  return true;
}

struct Ports {
  std::vector<std::unique_ptr<vx::sim::PtySlave>> sims;
  std::vector<std::unique_ptr<vx::TMBm>> engines;

  // Ports polling one register each of their own simulated slave, every one answered once.
  bool Start(int n) {
    for (int i = 0; i < n; ++i) {
      sims.push_back(std::make_unique<vx::sim::PtySlave>(vx::mtRTU));
      if (sims.back()->Open()) return false;
      auto m = std::make_unique<vx::TMBm>();
      m->SetSerialPort(sims.back()->DeviceName());
      m->SetScanDelay(50);  // the port dialog's default
      m->SetRxTimeOut(1000);
      m->AddItems(1, 3, 0, 1, true, false, "", true);
      m->SetPoll(true);
      engines.push_back(std::move(m));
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

void MeasureShare(benchmark::State& state) {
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
  state.counters["cpu_share_pct"] = wall > 0 ? 100.0 * cpu / wall : 0;
}

void BM_WaitingForDevice(benchmark::State& state) {
  Ports ports;
  if (!ports.Start(int(state.range(0))) || !ports.Unplug()) {
    state.SkipWithError("pseudo terminals did not come up or go away as expected");
    return;
  }
  MeasureShare(state);
}
BENCHMARK(BM_WaitingForDevice)->Arg(1)->Arg(16)->Iterations(2)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_PollingLiveDevice(benchmark::State& state) {
  Ports ports;
  if (!ports.Start(int(state.range(0)))) {
    state.SkipWithError("pseudo terminals did not come up");
    return;
  }
  MeasureShare(state);
}
BENCHMARK(BM_PollingLiveDevice)->Arg(1)->Arg(16)->Iterations(2)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
