// Cost of one chart paint of a long history (the largest a port keeps, 10,000 samples): the layout
// alone, and layout plus painting into an offscreen image of a large window, for a curve and for
// a square wave that changes level at every sample. Anchor: one frame of a 60 Hz display, 16 ms.
// A window in chart mode paints on every 50 ms refresh tick on the GUI thread; a paint that fits a
// frame leaves the thread free to follow the pointer, scroll and run the rules between ticks. The
// layout is one step of the paint and may take half the frame.
#include <benchmark/benchmark.h>

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cmath>

#include "bench_goal.h"
#include "registry/port_registry.h"
#include "registry/row_reader.h"
#include "ui/workspace/chart_layout.h"
#include "ui/workspace/chart_paint.h"
#include "ui/workspace/list_paint.h"

namespace {

constexpr int kSamples = 10000;
constexpr int kWidth = 1200, kHeight = 700;
constexpr double kFrameUs = 16000;  // one frame at 60 Hz

// A port (never opened) whose history of one register holds kSamples values of f(k), newest
// first, and the row that charts it.
vx::TRegList HistoryRow(vx::TRegType type, uint16_t (*f)(int)) {
  const int32_t i = vx::AddPort("bench0", 9600, 8, 0, 1, "", vx::mtRTU, 0, 1000, 10, kSamples);
  vx::TMBm* m = vx::Ports()[static_cast<size_t>(i)];
  m->AddItems(1, 3, 0, 1, true, true, "r", true);
  for (int k = kSamples; k >= 0; --k) m->StoreItem(1, 3, 0, f(k), vx::stOk);
  vx::TViewReg r;
  r.PortName = "bench0";
  r.ID = 1;
  r.FC = 3;
  r.RegType = type;
  return {r};
}

uint16_t Wave(int k) { return uint16_t(int16_t(std::lround(20000 * std::sin(k / 50.0)))); }
uint16_t Toggle(int k) { return uint16_t(k & 1); }

vx::TRegList RowFor(int which) {
  return which == 0 ? HistoryRow(vx::rtInt16, Wave) : HistoryRow(vx::rtBin16, Toggle);
}

QFont WindowFont() {
  QFont f(QStringLiteral("Monospace"));
  f.setPixelSize(12);
  return f;
}

vx::ChartPage Page() {
  vx::ChartPage p;
  p.Width = kWidth;
  p.Height = kHeight;
  return p;
}

// A chart that draws less than the whole history would be measured cheap for the wrong reason:
// the row's verdict, with `goal`, or none with the reason.
void Report(benchmark::State& state, const std::string& what, const vx::ChartLayout& layout,
            const vx::bench::Goal& goal) {
  if (layout.Samples < kSamples)
    return vx::bench::ReportGoals(
        state, what + " (drew " + std::to_string(layout.Samples) + " samples)", {});
  vx::bench::ReportGoals(state, what, {goal});
}

void BM_ChartLayout(benchmark::State& state) {
  const vx::TRegList regs = RowFor(int(state.range(0)));
  const vx::ListFonts fonts(WindowFont());
  const vx::ListMetrics& metrics = fonts.Metrics();
  const vx::bench::LoopCpuClock clock;
  for (auto _ : state)
    benchmark::DoNotOptimize(vx::LayoutChart(vx::ReadChartRow(regs, 0), Page(), metrics));
  const double us = clock.UsPerIteration(state);
  Report(state, state.range(0) == 0 ? "int16 curve" : "bin16 square wave",
         vx::LayoutChart(vx::ReadChartRow(regs, 0), Page(), metrics),
         {"us_per_layout", us, "60 Hz frame", kFrameUs, 0.5, true});
  vx::ClearPorts();
}
BENCHMARK(BM_ChartLayout)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// What one refresh tick of a window in chart mode costs: lay out and paint.
void BM_ChartPaint(benchmark::State& state) {
  const vx::TRegList regs = RowFor(int(state.range(0)));
  const QFont font = WindowFont();
  const QPalette pal = QGuiApplication::palette();
  const vx::ListFonts fonts(font);  // the window keeps its measures between ticks
  QImage img(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
  const vx::bench::LoopCpuClock clock;
  for (auto _ : state) {
    img.fill(pal.color(QPalette::Window));
    QPainter p(&img);
    vx::PaintChart(p, vx::LayoutChart(vx::ReadChartRow(regs, 0), Page(), fonts.Metrics()), font,
                   pal);
  }
  const double us = clock.UsPerIteration(state);
  Report(state, state.range(0) == 0 ? "int16 curve, per paint" : "bin16 square wave, per paint",
         vx::LayoutChart(vx::ReadChartRow(regs, 0), Page(), fonts.Metrics()),
         {"us_per_paint", us, "60 Hz frame", kFrameUs, 1, true});
  vx::ClearPorts();
}
BENCHMARK(BM_ChartPaint)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Fonts need a GUI application; no display is needed to paint into an image.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
