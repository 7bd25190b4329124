// Transactions per second over a pseudo terminal against a slave process, for 1, 10 and 125
// registers per request, each row beside its anchor with a verdict:
// - BM_PtyTransactions: an engine built by hand against the simulator, plain and paced at 9600 and
//   115200 baud. Tick mode (the default): a reply is noticed only at the first silent receive tick
//   (29 ms) and the next request waits for a scan tick; anchor: that bound, a best case (goal
//   80 %). Fast end of frame on a paced line, ScanDelay 10: the line's limit with the scan delay
//   (goal 90 %); the engine counts ScanDelay from the reply's end, so the silence before the next
//   request lies within it and a row may show a little more than its bound. Fast on a plain pty
//   at ScanDelay 0: a libmodbus master against the same simulator (goal 80 % of its rate, CPU per
//   transaction at most 3x).
// - BM_Registry: the fast end of frame as the user runs it (AddPort, SetPortsFastFrame(true),
//   ScanDelay 0, rows read through the registry) against the simulator and against an independent
//   libmodbus slave on a socat pty pair; anchor: libmodbus's master on the same kind of slave.
// - BM_RegistryPacedLine: the same against the simulator paced at 9600 and 115200 baud; anchor: the
//   line's limit, request and reply at 11 bits a character and two frame silences (goal 90 %).
// - BM_Cli: veltrapax-cli poll FILE.qcf --fast --scan-delay 0 against the libmodbus slave.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <cmath>

#include "bench_goal.h"
#include "bench_libmodbus.h"
#include "bench_peers.h"
#include "bench_rate.h"
#include "bench_user_rows.h"
#include "engine/line_timing.h"
#include "engine/mbm.h"

namespace {

using namespace vx::bench;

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

// The line's limit: request (8 bytes) and reply (5 + 2N) at 11 bits a character, a frame silence
// after each, and the scan delay.
double LineBound(int registers, uint32_t pace, int scanDelayMs) {
  const double us = (13 + 2 * registers) * vx::CharTimeUs(pace) + 2 * vx::FrameSilenceUs(pace) +
                    scanDelayMs * 1000.0;
  return 1e6 / us;
}

// Arguments: registers per request, the simulator's pace (0: a plain pty), fast end of frame.
void BM_PtyTransactions(benchmark::State& state) {
  const int registers = static_cast<int>(state.range(0));
  const uint32_t pace = static_cast<uint32_t>(state.range(1));
  const bool fast = state.range(2) != 0;
  const int scanDelay = fast && pace == 0 ? 0 : 10;
  const std::string what = std::string("by hand ") + (fast ? "fast" : "tick") + " sd" +
                           std::to_string(scanDelay) +
                           (pace ? " pace " + std::to_string(pace) : " pty");
  const Rate anchor = fast && pace == 0 ? LibmodbusAnchor(PeerKind::SimPty, registers) : Rate{};
  Peer sim;
  const bool failed = sim.Start(PeerKind::SimPty, pace);
  vx::TMBm m;
  m.SetSerialPort(sim.PortName());
  if (pace > 0) m.SetSerialSpeed(pace);  // the engine's frame silence follows the line's speed
  m.SetScanDelay(scanDelay);
  m.SetRxTimeOut(1000);
  m.SetFastFrame(fast);
  m.AddItems(1, 3, 0, static_cast<uint16_t>(registers), true, false, "", true);
  const double bound = !fast ? TickBound(registers, pace, int(m.RxInterval()))
                             : pace ? LineBound(registers, pace, scanDelay) : 0;
  Rate ours;
  for (auto _ : state) {
    if (failed) continue;
    m.SetPoll(true);
    ours = MeasureOnEventLoop([&m] { return long(m.CntRecvFrames()); }, WindowSeconds(bound));
    m.SetPoll(false);
  }
  state.counters["scan_delay_ms"] = scanDelay;
  if (failed) return ReportGoals(state, what + " (" + sim.Error() + ")", {});
  const std::string note = RateNotes(ours, anchor);
  // The tick bound is a best case: the scan tick runs free of the receive tick, so a request may go
  // out late enough for its reply to miss a receive tick it could have made (at 9600 baud a
  // one-register reply is there 2 or 3 ticks after the last).
  if (bound > 0)
    return ReportGoals(state, what + note,
                       {{"tx_per_s", ours.tx_per_s, fast ? "line limit" : "tick bound", bound,
                         fast ? 0.9 : 0.8}});
  ReportGoals(state, what + note,
              {{"tx_per_s", ours.tx_per_s, "libmodbus", anchor.tx_per_s, 0.8},
               {"cpu_us_per_tx", ours.cpu_us_per_tx, "libmodbus", anchor.cpu_us_per_tx, 3, true}});
}
BENCHMARK(BM_PtyTransactions)
    ->ArgNames({"regs", "pace", "fast"})
    ->ArgsProduct({{1, 10, 125}, {0, 9600, 115200}, {0, 1}})
    ->Iterations(1)
    ->UseRealTime();

void BM_Registry(benchmark::State& state, PeerKind kind) {
  RegistryRow(state, kind, int(state.range(0)), true);
}
BENCHMARK_CAPTURE(BM_Registry, sim_pty, PeerKind::SimPty)
    ->ArgName("regs")->Arg(1)->Arg(10)->Arg(125)->Iterations(1)->UseRealTime();
BENCHMARK_CAPTURE(BM_Registry, libmodbus_socat_pty, PeerKind::LibmodbusPty)
    ->ArgName("regs")->Arg(1)->Arg(10)->Arg(125)->Iterations(1)->UseRealTime();

// Arguments: registers per request, the simulator's pace.
void BM_RegistryPacedLine(benchmark::State& state) {
  const int registers = static_cast<int>(state.range(0));
  const uint32_t pace = static_cast<uint32_t>(state.range(1));
  const std::string what = "registry fast sd0 vs sim pace " + std::to_string(pace);
  const double limit = LineBound(registers, pace, 0);
  Peer sim;
  const bool failed = sim.Start(PeerKind::SimPty, pace);
  Rate ours;
  for (auto _ : state)
    if (!failed) ours = MeasureRegistry(sim, registers, pace, WindowSeconds(limit));
  if (failed) return ReportGoals(state, what + " (" + sim.Error() + ")", {});
  ReportGoals(state, what + RateNotes(ours),
              {{"tx_per_s", ours.tx_per_s, "line limit", limit, 0.9}});
}
BENCHMARK(BM_RegistryPacedLine)
    ->ArgNames({"regs", "pace"})
    ->ArgsProduct({{1, 10, 125}, {9600, 115200}})
    ->Iterations(1)
    ->UseRealTime();

void BM_Cli(benchmark::State& state, PeerKind kind) {
  CliRow(state, kind, int(state.range(0)), true);
}
BENCHMARK_CAPTURE(BM_Cli, libmodbus_socat_pty, PeerKind::LibmodbusPty)
    ->ArgName("regs")->Arg(1)->Arg(10)->Arg(125)->Iterations(1)->UseRealTime();

}  // namespace

// main(): bench_qt_main.cpp, Qt's event loop for the engines and the simulator.
