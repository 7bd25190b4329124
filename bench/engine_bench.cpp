// CPU cost of one complete poll transaction without timers or devices: build the request, frame
// it, receive and decode a 125-register reply, check it and store every register.
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QCoreApplication>

#include "engine/frame_codec.h"
#include "engine/mbm.h"
#include "engine/null_device.h"

namespace {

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
  for (auto _ : state) {
    m.ScanTick();
    m.InjectReceived(reinterpret_cast<const uint8_t*>(reply.data()), reply.size());
    m.DealFrame();
  }
  if (m.CntRecvFrames() != m.CntSendFrames()) state.SkipWithError("replies were not accepted");
  state.SetLabel(std::string(type == vx::mtRTU ? "RTU" : "ASCII") + ", 125 registers" +
                 (logging ? ", traffic log on" : ""));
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
