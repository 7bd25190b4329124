// One refresh of a workspace list: read, lay out and paint 200 rows of one port into an offscreen
// image, as the window's 50 ms tick makes it do. The clock advances 50 ms per refresh and a share
// of the rows gets a new value before each one (0 %, 10 %, 100 %), so the freshness marks come and
// go as on a live line. "whole" paints the whole page every time, as an exposed window does;
// otherwise the refresh repaints only what changed, as the tick does. "paint" 0 stops after the
// tick's own work (read, lay out, find what changed), the part that runs whatever Qt then draws.
// Each row is printed against the goal of less than 1 ms of CPU per refresh.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <chrono>
#include <ctime>
#include <string>

#include "bench_goal.h"
#include "model/reg_list.h"
#include "registry/port_registry.h"
#include "registry/row_reader.h"
#include "ui/workspace/list_canvas.h"

namespace {

constexpr int kRows = 200;
constexpr double kGoalMs = 1.0;

double ThreadCpuMs() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

QFont ListFont() {
  QFont f(QStringLiteral("Monospace"));  // the workspace window's font
  f.setStyleHint(QFont::TypeWriter);
  f.setPixelSize(12);
  return f;
}

void BM_ListRefresh(benchmark::State& state) {
  const int changedPercent = static_cast<int>(state.range(0));
  const bool whole = state.range(1) != 0;
  const bool paint = state.range(2) != 0;
  vx::TDateTime now = 45000.5;
  const auto restore = vx::SetClockForTesting([&now] { return now; });
  vx::AddPort("bench0", 9600, 8, 0, 1, "", vx::mtRTU, 0, 1000, 10, 10);
  vx::TMBm* m = vx::Ports()[0];
  vx::TRegList regs;
  const vx::TRegType types[] = {vx::rtDec16, vx::rtFloat32, vx::rtHex64, vx::rtInt32, vx::rtBin16};
  uint32_t addr = 0;
  for (int i = 0; i < kRows; ++i) {
    const vx::TRegType t = types[i % 5];
    vx::AddRegisters(regs, "bench0", 1, 3, addr, "r", t, {}, vx::otHiByteFirst, vx::otHiRegFirst,
                     true, true, 1);
    m->AddItems(1, 3, addr, uint16_t(vx::RegWidth(t)), true, true, "r", true);
    const uint16_t w[4] = {0x3F80, 0x1234, 0x5678, 0x9ABC};
    m->StoreRange(1, 3, addr, uint16_t(vx::RegWidth(t)), w, vx::stOk);
    addr += uint32_t(vx::RegWidth(t));
  }
  regs[3].Selected = true;
  regs[7].Style = {0x0000C0, vx::clDefault};

  // Big enough for all 200 rows: about 45 lines a column, six columns.
  QImage image(1200, 700, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  const QFont font = ListFont();
  const QPalette palette;
  vx::ListPage page;
  page.Width = image.width();
  page.Height = image.height();
  page.MouseX = page.MouseY = -1;

  // The window's layout step: its rows read once, laid out, what was shown kept.
  vx::TRowTextMemo memo;
  vx::TShownRows rows;
  const vx::ListLayoutStep layOut = [&](const vx::ListMetrics& metrics) {
    vx::ReadRows(regs, page.First, kRows, page.DispAddr, vx::Now(), memo, rows);
    vx::ListLayout l = vx::LayoutList(rows, page, metrics);
    vx::KeepShownRows(regs, rows, l.Shown);
    return l;
  };

  vx::ListCanvas canvas;
  // The box as the first paint of a window leaves it.
  {
    QPainter p(&image);
    canvas.BeginPaint(QRegion(image.rect()));
    canvas.Paint(p, layOut, page, font, palette);
  }
  int drawn = 0;
  uint16_t value = 0;
  int next = 0;
  const int changed = kRows * changedPercent / 100;
  const size_t formatted0 = memo.Formatted();
  double cpuMs = 0, wallMs = 0;
  for (auto _ : state) {
    now += 50 / vx::kMsPerDay;
    ++value;
    for (int k = 0; k < changed; ++k, next = (next + 1) % kRows) {
      const vx::TViewReg& r = regs[size_t(next)];
      const uint16_t w[4] = {value, 0x1234, value, 0x9ABC};
      m->StoreRange(1, 3, r.Addr, uint16_t(vx::RegWidth(r.RegType)), w, vx::stOk);
    }
    const double cpu0 = ThreadCpuMs();
    const auto wall0 = std::chrono::steady_clock::now();
    // What the paint box and Qt's repaint of it do: the refresh finds the changed region, Qt
    // clears it to the background and the paint draws into it.
    std::optional<QRegion> region;
    if (!whole) region = canvas.Refresh(layOut, page, font, palette);
    if (!region) region = QRegion(image.rect());
    if (paint && !region->isEmpty()) {
      QPainter p(&image);
      p.setClipRegion(*region);
      for (const QRect& r : *region) p.fillRect(r, palette.window());
      canvas.BeginPaint(*region);
      canvas.Paint(p, layOut, page, font, palette);
    }
    const vx::ListLayout& layout = canvas.Layout();
    cpuMs += ThreadCpuMs() - cpu0;
    wallMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wall0).count();
    drawn = 0;
    for (const vx::ListItem& it : layout.Items) drawn += it.Kind == vx::ListItemKind::Row;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["rows_drawn"] = drawn;
  state.counters["rows_formatted_per_refresh"] = double(memo.Formatted() - formatted0) / n;
  state.counters["wall_ms_per_refresh"] = wallMs / n;
  const std::string what = std::string(whole ? "whole page" : "changed rows") +
                           (paint ? " painted" : ", tick only") + ", " +
                           std::to_string(changedPercent) + "% changed";
  vx::bench::ReportGoals(state, what,
                         {{"cpu_ms_per_refresh", cpuMs / n, "goal", kGoalMs, 1, true}});
  vx::ClearPorts();
  vx::SetClockForTesting(restore);
}
BENCHMARK(BM_ListRefresh)
    ->ArgNames({"changed_pct", "whole", "paint"})
    ->ArgsProduct({{0, 10, 100}, {0}, {0, 1}})
    ->ArgsProduct({{0, 100}, {1}, {1}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
