// Transactions per second over a pseudo terminal against the simulated slave, for 1, 10 and 125
// registers per request, each printed beside the rate its mode allows:
// - tick mode (the default): a reply is noticed only at the first silent receive tick (29 ms), and
//   the next request waits for a scan tick;
// - fast end of frame: on a line paced by the simulator the physical limit, (13 + 2N) characters
//   of 11 bits, two frame silences and ScanDelay (10 ms, the least a port's settings allow) per
//   transaction; the engine counts ScanDelay from the reply's end, so the silence before the next
//   request lies within it and a row may show a little more than its bound. On a plain pty, at
//   ScanDelay 0, there is no line to bound it (bound 0): that row is the engine's own cost, and
//   BM_LibmodbusPty (built when libmodbus-dev is installed) gives a libmodbus master's rate on the
//   same kind of pty pair beside it.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <cmath>

#ifdef VELTRAPAX_BENCH_LIBMODBUS
#include <modbus.h>

#include <atomic>
#include <thread>
#endif

#include "engine/line_timing.h"
#include "engine/mbm.h"
#include "sim/pty_slave.h"

namespace {

// Tick mode: a receive tick takes at most 100 bytes and one silent tick more ends the reply, so a
// request whose reply is there at once costs ceil(bytes / 100) + 1 ticks; on a paced line the reply
// is complete only after request, silence and reply have crossed it.
double TickBound(int registers, uint32_t pace, int tickMs) {
  const int replyBytes = 5 + 2 * registers;
  int ticks = (replyBytes + vx::TMBm::kRxReadChunk - 1) / vx::TMBm::kRxReadChunk + 1;
  if (pace > 0) {
    const double lineMs =
        ((8 + replyBytes) * vx::CharTimeUs(pace) + vx::FrameSilenceUs(pace)) / 1000.0;
    ticks = std::max(ticks, int(std::ceil(lineMs / tickMs)) + 1);
  }
  return 1000.0 / (ticks * tickMs);
}

// Fast mode: request and reply on the line, a frame silence after each, and the scan delay.
double FastBound(int registers, uint32_t pace, int scanDelayMs) {
  if (pace == 0) return 0;
  const double us = (13 + 2 * registers) * vx::CharTimeUs(pace) + 2 * vx::FrameSilenceUs(pace) +
                    scanDelayMs * 1000.0;
  return 1e6 / us;
}

// Arguments: registers per request, the simulator's pace (0: a plain pty), fast end of frame.
void BM_PtyTransactions(benchmark::State& state) {
  const int registers = static_cast<int>(state.range(0));
  const uint32_t pace = static_cast<uint32_t>(state.range(1));
  const bool fast = state.range(2) != 0;
  vx::sim::PtySlave sim(vx::mtRTU);
  if (sim.Open()) {
    state.SkipWithError("no pseudo terminal");
    return;
  }
  sim.SetPace(pace);
  vx::TMBm m;
  m.SetSerialPort(sim.DeviceName());
  if (pace > 0) m.SetSerialSpeed(pace);  // the engine's frame silence follows the line's speed
  const int scanDelay = fast && pace == 0 ? 0 : 10;
  m.SetScanDelay(scanDelay);
  m.SetRxTimeOut(1000);
  m.SetFastFrame(fast);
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
  state.counters["bound_tx_per_s"] =
      fast ? FastBound(registers, pace, scanDelay) : TickBound(registers, pace, m.RxInterval());
  state.counters["scan_delay_ms"] = scanDelay;
  state.SetLabel(std::string(fast ? "fast" : "tick") + (pace ? " pace " + std::to_string(pace) : " pty"));
}
BENCHMARK(BM_PtyTransactions)
    ->ArgNames({"regs", "pace", "fast"})
    ->ArgsProduct({{1, 10, 125}, {0, 9600, 115200}, {0, 1}})
    ->UseRealTime()
    ->MinTime(2.0);

#ifdef VELTRAPAX_BENCH_LIBMODBUS
// A libmodbus RTU master reading the same registers from the same simulator. Its calls block on
// the line, so it runs on a thread of its own while this thread's event loop serves the simulator.
void BM_LibmodbusPty(benchmark::State& state) {
  const int registers = static_cast<int>(state.range(0));
  vx::sim::PtySlave sim(vx::mtRTU);
  if (sim.Open()) {
    state.SkipWithError("no pseudo terminal");
    return;
  }
  modbus_t* ctx = modbus_new_rtu(sim.DevicePath().toLocal8Bit().constData(), 9600, 'N', 8, 1);
  if (!ctx || modbus_set_slave(ctx, 1) != 0 || modbus_connect(ctx) != 0) {
    if (ctx) modbus_free(ctx);
    state.SkipWithError("libmodbus cannot open the pty");
    return;
  }
  std::atomic<bool> stop{false}, finished{false};
  std::atomic<long> done{0}, failed{0};
  std::thread master([&] {
    uint16_t values[125];
    while (!stop.load()) {
      if (modbus_read_registers(ctx, 0, registers, values) == registers)
        done.fetch_add(1);
      else
        failed.fetch_add(1);
    }
    finished.store(true);
  });
  // The simulator wakes this loop with every request, so the count is seen a request late at most.
  for (auto _ : state) {
    const long before = done.load();
    while (done.load() == before)
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
  stop.store(true);
  QTimer wake;  // the master's last request may already have been answered: nothing else wakes us
  wake.start(5);
  while (!finished.load())
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  master.join();
  modbus_close(ctx);
  modbus_free(ctx);
  state.counters["tx_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kIsRate);
  state.counters["failed"] = static_cast<double>(failed.load());
  state.SetLabel("libmodbus pty");
}
BENCHMARK(BM_LibmodbusPty)->ArgName("regs")->Arg(1)->Arg(10)->Arg(125)->UseRealTime()->MinTime(2.0);
#endif

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
