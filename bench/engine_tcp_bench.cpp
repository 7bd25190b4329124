// Transactions per second of a network port over loopback against the simulator's TCP server (a
// process of its own, as a real device would be), in Modbus TCP and RTU over TCP, for 1, 10 and
// 125 registers per request. Printed beside the rate the cycle's timing allows, and beside a
// libmodbus TCP master against the same server when libmodbus is installed.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <memory>

#include "engine/mbm.h"

#ifdef VELTRAPAX_HAVE_LIBMODBUS
#include <modbus.h>
#endif

namespace {

// A simulator serving on a free loopback port; empty address when it did not start.
struct SimServer {
  std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
  QString address;
  explicit SimServer(const char* option) {
    process->start(QStringLiteral(VELTRAPAX_SIM_EXE), {QString::fromLatin1(option), "0"});
    if (!process->waitForStarted() || !process->waitForReadyRead(10000)) return;
    address = QString::fromUtf8(process->readLine()).trimmed();
  }
  ~SimServer() {
    process->terminate();
    if (!process->waitForFinished(3000)) process->kill();
    process->waitForFinished(3000);
  }
};

// range(0): registers per request; range(1): ScanDelay in ms (10 is the least the dialog allows,
// 0 shows what the transport itself takes).
void Run(benchmark::State& state, vx::TMbType type, const char* option) {
  const int registers = static_cast<int>(state.range(0));
  SimServer sim(option);
  if (sim.address.isEmpty()) {
    state.SkipWithError("the simulator did not start");
    return;
  }
  vx::TMBm m;
  m.SetProtocolType(type);
  m.SetSerialPort(sim.address);
  m.SetScanDelay(static_cast<uint32_t>(state.range(1)));
  m.SetRxTimeOut(1000);
  m.AddItems(1, 3, 0, static_cast<uint16_t>(registers), true, false, "", true);
  m.SetPoll(true);
  // The first reply shows the connection is up.
  while (m.CntRecvFrames() == 0)
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  for (auto _ : state) {
    const uint32_t done = m.CntRecvFrames();
    while (m.CntRecvFrames() == done)
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
  m.SetPoll(false);
  state.counters["tx_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kIsRate);
  // Modbus TCP: a request goes out at the first scan tick after the reply. RTU over TCP: the
  // reply also waits for a silent receive tick, as on a serial line.
  // At ScanDelay 0 nothing but the transport bounds Modbus TCP: no bound is printed.
  if (type == vx::mtTCP) {
    if (m.ScanDelay() > 0) state.counters["bound_tx_per_s"] = 1000.0 / m.ScanDelay();
  } else {
    const int replyBytes = 5 + 2 * registers;
    const int ticks = (replyBytes + vx::TMBm::kRxReadChunk - 1) / vx::TMBm::kRxReadChunk + 1;
    state.counters["bound_tx_per_s"] = 1000.0 / (ticks * m.RxInterval());
  }
}

void BM_ModbusTcp(benchmark::State& state) { Run(state, vx::mtTCP, "--tcp"); }
void BM_RtuOverTcp(benchmark::State& state) { Run(state, vx::mtRTUoverTCP, "--rtu-over-tcp"); }
BENCHMARK(BM_ModbusTcp)
    ->ArgsProduct({{1, 10, 125}, {10}})->Args({1, 0})->Args({125, 0})
    ->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_RtuOverTcp)->ArgsProduct({{1, 10, 125}, {10}})->UseRealTime()->MinTime(2.0);

#ifdef VELTRAPAX_HAVE_LIBMODBUS
// libmodbus's blocking TCP master against the same simulator: one read after the other.
void BM_LibmodbusTcp(benchmark::State& state) {
  const int registers = static_cast<int>(state.range(0));
  SimServer sim("--tcp");
  const qsizetype colon = sim.address.lastIndexOf(':');
  if (colon < 0) {
    state.SkipWithError("the simulator did not start");
    return;
  }
  modbus_t* ctx = modbus_new_tcp("127.0.0.1", sim.address.mid(colon + 1).toInt());
  if (!ctx || modbus_connect(ctx) != 0) {
    if (ctx) modbus_free(ctx);
    state.SkipWithError("libmodbus could not connect");
    return;
  }
  modbus_set_slave(ctx, 1);
  uint16_t regs[125];
  for (auto _ : state)
    if (modbus_read_registers(ctx, 0, registers, regs) != registers) {
      state.SkipWithError("read failed");
      break;
    }
  modbus_close(ctx);
  modbus_free(ctx);
  state.counters["tx_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LibmodbusTcp)->Arg(1)->Arg(10)->Arg(125)->UseRealTime()->MinTime(2.0);
#endif

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
