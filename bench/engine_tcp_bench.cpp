// Transactions per second of a network port over loopback, in Modbus TCP and RTU over TCP, for 1,
// 10 and 125 registers per request, against a server process, each row beside its anchor with a
// verdict:
// - BM_ModbusTcp / BM_RtuOverTcp: an engine built by hand against the simulator's server. Tick mode
//   at ScanDelay 10: the rate the cycle's timing allows (goal 90 %); at ScanDelay 0, and with the
//   fast end of frame, nothing but the transport bounds it: a libmodbus master against the same
//   kind of server (goal 80 %).
// - BM_Registry: the fast end of frame as the user runs it (AddPort, SetPortsFastFrame(true),
//   ScanDelay 0, rows read through the registry) against the simulator's --tcp / --rtu-over-tcp
//   and against independent libmodbus servers; anchor: libmodbus's master on the same kind of
//   server (goal 80 %). libmodbus has no RTU over TCP of its own: its RTU framing runs on the
//   socket, master and server alike.
// - BM_Cli: veltrapax-cli poll FILE.qcf --fast --scan-delay 0 against the libmodbus servers.
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include "bench_goal.h"
#include "bench_libmodbus.h"
#include "bench_peers.h"
#include "bench_rate.h"
#include "bench_user_rows.h"
#include "engine/mbm.h"

namespace {

using namespace vx::bench;

// range(0): registers per request; range(1): ScanDelay in ms (10 is the least the dialog allows,
// 0 shows what the transport itself takes); range(2): fast end of frame.
void Run(benchmark::State& state, PeerKind kind) {
  const int registers = static_cast<int>(state.range(0));
  const uint32_t scanDelay = static_cast<uint32_t>(state.range(1));
  const bool fast = state.range(2) != 0;
  const vx::TMbType type = PeerProtocol(kind);
  const std::string what = std::string("by hand ") + (fast ? "fast" : "tick") + " sd" +
                           std::to_string(scanDelay) + " vs " + PeerText(kind);
  Peer sim;
  const bool failed = sim.Start(kind);
  vx::TMBm m;
  m.SetProtocolType(type);
  m.SetSerialPort(sim.PortName());
  m.SetScanDelay(scanDelay);
  m.SetRxTimeOut(1000);
  m.SetFastFrame(fast);
  m.AddItems(1, 3, 0, static_cast<uint16_t>(registers), true, false, "", true);
  // Tick mode, Modbus TCP: a request goes out at the first scan tick after the reply. RTU over
  // TCP: the reply also waits for a silent receive tick, as on a serial line.
  double bound = 0;
  if (!fast && scanDelay > 0) {
    const int ticks =
        (5 + 2 * registers + vx::TMBm::kRxReadChunk - 1) / vx::TMBm::kRxReadChunk + 1;
    bound = type == vx::mtTCP ? 1000.0 / scanDelay : 1000.0 / (ticks * m.RxInterval());
  }
  const Rate anchor = bound > 0 ? Rate{} : LibmodbusAnchor(kind, registers);
  Rate ours;
  for (auto _ : state) {
    if (failed) continue;
    m.SetPoll(true);
    ours = MeasureOnEventLoop([&m] { return long(m.CntRecvFrames()); }, WindowSeconds(bound));
    m.SetPoll(false);
  }
  if (failed) return ReportGoals(state, what + " (" + sim.Error() + ")", {});
  const std::string note = RateNotes(ours, anchor);
  if (bound > 0)
    return ReportGoals(state, what + note, {{"tx_per_s", ours.tx_per_s, "tick bound", bound, 0.9}});
  ReportGoals(state, what + note, {{"tx_per_s", ours.tx_per_s, "libmodbus", anchor.tx_per_s, 0.8}});
  state.counters["cpu_us_per_tx"] = ours.cpu_us_per_tx;
  state.counters["anchor_cpu_us_per_tx"] = anchor.cpu_us_per_tx;
}

void BM_ModbusTcp(benchmark::State& state) { Run(state, PeerKind::SimTcp); }
void BM_RtuOverTcp(benchmark::State& state) { Run(state, PeerKind::SimRtuOverTcp); }
BENCHMARK(BM_ModbusTcp)
    ->ArgNames({"regs", "sd", "fast"})
    ->ArgsProduct({{1, 10, 125}, {10}, {0}})->Args({1, 0, 0})->Args({125, 0, 0})
    ->Args({1, 0, 1})->Args({125, 0, 1})
    ->Iterations(1)->UseRealTime();
BENCHMARK(BM_RtuOverTcp)
    ->ArgNames({"regs", "sd", "fast"})
    ->ArgsProduct({{1, 10, 125}, {10}, {0}})->Args({1, 0, 1})->Args({125, 0, 1})
    ->Iterations(1)->UseRealTime();

void BM_Registry(benchmark::State& state, PeerKind kind) {
  RegistryRow(state, kind, int(state.range(0)), false);
}
BENCHMARK_CAPTURE(BM_Registry, sim_tcp, PeerKind::SimTcp)
    ->ArgName("regs")->Arg(1)->Arg(10)->Arg(125)->Iterations(1)->UseRealTime();
BENCHMARK_CAPTURE(BM_Registry, sim_rtu_over_tcp, PeerKind::SimRtuOverTcp)
    ->ArgName("regs")->Arg(1)->Arg(10)->Arg(125)->Iterations(1)->UseRealTime();
BENCHMARK_CAPTURE(BM_Registry, libmodbus_tcp, PeerKind::LibmodbusTcp)
    ->ArgName("regs")->Arg(1)->Arg(10)->Arg(125)->Iterations(1)->UseRealTime();
BENCHMARK_CAPTURE(BM_Registry, libmodbus_rtu_over_tcp, PeerKind::LibmodbusRtuOverTcp)
    ->ArgName("regs")->Arg(1)->Arg(10)->Arg(125)->Iterations(1)->UseRealTime();

void BM_Cli(benchmark::State& state, PeerKind kind) {
  CliRow(state, kind, int(state.range(0)), false);
}
BENCHMARK_CAPTURE(BM_Cli, libmodbus_tcp, PeerKind::LibmodbusTcp)
    ->ArgName("regs")->Arg(1)->Arg(10)->Arg(125)->Iterations(1)->UseRealTime();
BENCHMARK_CAPTURE(BM_Cli, libmodbus_rtu_over_tcp, PeerKind::LibmodbusRtuOverTcp)
    ->ArgName("regs")->Arg(1)->Arg(10)->Arg(125)->Iterations(1)->UseRealTime();

}  // namespace

// main(): bench_qt_main.cpp, Qt's event loop for the engines and the simulator.
