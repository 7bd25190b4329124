// Transactions per second over a pseudo terminal against the simulated slave, for 1, 10 and 125
// registers per request, printed beside the rate the cycle's timing allows: a reply is noticed
// only at the first silent receive tick (29 ms), and the next request waits for a scan tick.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>

#include "engine/mbm.h"
#include "sim/pty_slave.h"

namespace {

void BM_PtyTransactions(benchmark::State& state) {
  const int registers = static_cast<int>(state.range(0));
  vx::sim::PtySlave sim(vx::mtRTU);
  if (sim.Open()) {
    state.SkipWithError("no pseudo terminal");
    return;
  }
  vx::TMBm m;
  m.SetSerialPort(sim.DeviceName());
  m.SetScanDelay(10);
  m.SetRxTimeOut(1000);
  m.AddItems(1, 3, 0, static_cast<uint16_t>(registers), true, false, "", true);
  m.SetPoll(true);
  for (auto _ : state) {
    const uint32_t done = m.CntRecvFrames();
    while (m.CntRecvFrames() == done)
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
  m.SetPoll(false);
  state.counters["tx_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kIsRate);
  // A receive tick takes at most 100 bytes, and one silent tick more ends the reply: a request
  // whose reply arrives at once still costs ceil(bytes / 100) + 1 receive ticks.
  const int replyBytes = 5 + 2 * registers;
  const int ticks = (replyBytes + vx::TMBm::kRxReadChunk - 1) / vx::TMBm::kRxReadChunk + 1;
  const double bound = 1000.0 / (ticks * m.RxInterval());
  state.counters["bound_tx_per_s"] = bound;
}
BENCHMARK(BM_PtyTransactions)->Arg(1)->Arg(10)->Arg(125)->UseRealTime()->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
