// CPU cost of one complete poll transaction without timers or devices: build the request, frame
// it, receive and decode a 125-register reply, check it and store every register. Anchor: the time
// that reply takes on the fastest line the port dialog offers (115200 baud); the engine may use at
// most 5 % of it, so that even there the line, not the processor, sets the pace, and a desktop
// polling many such lines keeps its core for the windows.
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QCoreApplication>

#include "bench_goal.h"
#include "engine/frame_codec.h"
#include "engine/line_timing.h"
#include "engine/mbm.h"
#include "engine/null_device.h"

namespace {

using vx::bench::Goal;

constexpr uint32_t kFastestLine = 115200;  // the port dialog's fastest bit rate
constexpr double kEngineShare = 0.05;

QByteArray Reply(vx::TMbType type, int registers) {
  QByteArray bin;
  bin.append('\x01').append('\x03').append(static_cast<char>(2 * registers));
  for (int k = 0; k < registers; ++k) bin.append(static_cast<char>(k >> 8)).append(static_cast<char>(k));
  uint8_t wire[600];
  const int n = vx::EncodeFrame(type, reinterpret_cast<const uint8_t*>(bin.data()), bin.size(),
                                wire, sizeof wire);
  return QByteArray(reinterpret_cast<char*>(wire), n);
}

// Formats log lines like the program does, then drops them so memory stays flat.
class DiscardingSink : public vx::LineSink {
 public:
  void AddLine(const QString& line) override { benchmark::DoNotOptimize(line.size()); }
};

void BM_PollTransaction(benchmark::State& state) {
  const auto type = static_cast<vx::TMbType>(state.range(0));
  const bool logging = state.range(1) != 0;
  DiscardingSink sink;
  vx::TMBm m(std::make_unique<vx::NullSerialDevice>());
  m.SetProtocolType(type);
  if (logging) m.SetLogLines(&sink);
  m.AddItems(1, 3, 0, 125, true, false, "", true);
  const QByteArray reply = Reply(type, 125);
  // The reply's wire bytes crossing the line at 11 bits a character (ASCII sends two characters a
  // byte, which the wire length already counts).
  const double lineUs = reply.size() * vx::CharTimeUs(kFastestLine);
  const vx::bench::LoopCpuClock clock;
  for (auto _ : state) {
    m.ScanTick();
    m.InjectReceived(reinterpret_cast<const uint8_t*>(reply.data()), reply.size());
    m.DealFrame();
  }
  const double us = clock.UsPerIteration(state);
  const std::string what = std::string(type == vx::mtRTU ? "RTU" : "ASCII") + ", 125 registers" +
                           (logging ? ", traffic log on" : "");
  // A transaction whose reply was refused measured nothing worth a verdict.
  if (m.CntRecvFrames() != m.CntSendFrames())
    return vx::bench::ReportGoals(state, what + " (replies were not accepted)", {});
  vx::bench::ReportGoals(
      state, what,
      {Goal{"cpu_us_per_tx", us, "reply at 115200 baud", lineUs, kEngineShare, true}});
}
BENCHMARK(BM_PollTransaction)->ArgsProduct({{vx::mtRTU, vx::mtASCII}, {0, 1}});

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);  // the engine's timers need one
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
