// Cost of reading a screenful of rows for display (read the engine, order, format) and of reading a
// large configuration file. A row read on its own formats every time (the command-line poller);
// a window reads its rows through the memo of their texts, which formats a row only when its
// reading changed: unchanged rows are anchored to the rows formatted every time in the same run.
#include <benchmark/benchmark.h>

#include <ctime>
#include <string>

#include "bench_goal.h"
#include "config/qcf_file.h"
#include "model/reg_list.h"
#include "registry/port_registry.h"
#include "registry/row_reader.h"

namespace {

constexpr int kRows = 200;
// Formatting was about 60 % of the cost of an unchanged row: without it, at most half is left.
constexpr double kMemoShare = 0.5;
// A list refresh of 200 rows has 1 ms; reading and formatting them may take a fifth of it.
constexpr double kRefreshNsPerRow = 1e6 / kRows;
constexpr double kReadShare = 0.2;
// A file of 1000 registers opens within one refresh tick.
constexpr double kOpenMs = 50;

// The cost per row of reading every row and formatting it, measured first in the run.
double g_formatEveryTimeNs = 0;

// A screenful of rows of mixed types, all answered.
vx::TRegList AnsweredRows(vx::TMBm* m) {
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
  return regs;
}

double NsPerRow(const benchmark::State& state, double seconds) {
  return seconds * 1e9 / (double(state.iterations()) * kRows);
}

double CpuSeconds() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// Every row read and formatted, as the command-line poller does.
void BM_RefreshRows(benchmark::State& state) {
  vx::AddPort("bench0", 9600, 8, 0, 1, "", vx::mtRTU, 0, 1000, 10, 10);
  vx::TRegList regs = AnsweredRows(vx::Ports()[0]);
  const double cpu0 = CpuSeconds();
  for (auto _ : state)
    for (vx::TViewReg& r : regs) benchmark::DoNotOptimize(vx::RefreshRow(r, vx::daHex));
  g_formatEveryTimeNs = NsPerRow(state, CpuSeconds() - cpu0);
  state.SetItemsProcessed(state.iterations() * kRows);
  vx::bench::ReportGoals(state, "read and format every row",
                         {{"ns_per_row", g_formatEveryTimeNs, "refresh goal per row",
                           kRefreshNsPerRow, kReadShare, true}});
  vx::ClearPorts();
}
BENCHMARK(BM_RefreshRows);

// The window's read of rows whose readings did not change since the last refresh.
void BM_ReadUnchangedRows(benchmark::State& state) {
  vx::AddPort("bench0", 9600, 8, 0, 1, "", vx::mtRTU, 0, 1000, 10, 10);
  const vx::TRegList regs = AnsweredRows(vx::Ports()[0]);
  const vx::TDateTime now = vx::Now();
  vx::TRowTextMemo memo;
  vx::TShownRows rows;
  vx::ReadRows(regs, 0, kRows, vx::daHex, now, memo, rows);
  const size_t formatted0 = memo.Formatted();
  const double cpu0 = CpuSeconds();
  for (auto _ : state) {
    vx::ReadRows(regs, 0, kRows, vx::daHex, now, memo, rows);
    benchmark::DoNotOptimize(rows.Rows.data());
  }
  const double ns = NsPerRow(state, CpuSeconds() - cpu0);
  state.SetItemsProcessed(state.iterations() * kRows);
  state.counters["rows_formatted"] = double(memo.Formatted() - formatted0);
  vx::bench::ReportGoals(
      state, "read unchanged rows through the memo",
      {{"ns_per_row", ns, "read and format every row", g_formatEveryTimeNs, kMemoShare, true}});
  vx::ClearPorts();
}
BENCHMARK(BM_ReadUnchangedRows);

void BM_ParseQcf(benchmark::State& state) {
  vx::TQcfFile f;
  f.Version = "1.0.0.1";
  f.SavedAt = "20260101000000";
  for (int i = 0; i < 4; ++i) {
    vx::TQcfPort p;
    p.SerialPort = QString("ttyUSB%1").arg(i);
    p.NickName = "p";
    p.SerialSpeed = 9600;
    p.SerialBits = 8;
    p.SerialStops = 1;
    p.HistoryRecSize = 100;
    p.ScanDelay = 10;
    p.RxTimeOut = 1000;
    f.Ports.push_back(p);
  }
  for (int j = 0; j < state.range(0); ++j) {
    vx::TQcfReg r;
    r.ID = 1;
    r.FC = 3;
    r.Addr = uint32_t(j);
    r.NickName = "NewReg";
    r.PortName = QString("ttyUSB%1").arg(j % 4);
    r.RegType = 3;
    r.MultiRd = r.MultiWr = 1;
    f.Regs.push_back(r);
  }
  const QByteArray text = vx::FormatQcf(f);
  const double cpu0 = CpuSeconds();
  for (auto _ : state) {
    vx::TQcfFile out;
    QString error;
    benchmark::DoNotOptimize(vx::ParseQcf(text, out, error));
  }
  const double ms = (CpuSeconds() - cpu0) * 1e3 / double(state.iterations());
  state.SetBytesProcessed(state.iterations() * text.size());
  vx::bench::ReportGoals(state, "parse a file of " + std::to_string(state.range(0)) + " registers",
                         {{"cpu_ms_per_file", ms, "refresh tick", kOpenMs, 1, true}});
}
BENCHMARK(BM_ParseQcf)->Arg(1000);

}  // namespace

BENCHMARK_MAIN();
