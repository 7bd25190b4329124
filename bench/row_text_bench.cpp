// Cost of what a list paint does per row (read the engine, order, format) and of reading a large
// configuration file.
#include <benchmark/benchmark.h>

#include "config/qcf_file.h"
#include "model/reg_list.h"
#include "registry/port_registry.h"
#include "registry/row_reader.h"

namespace {

// A screenful of rows of mixed types, all answered, read the way a paint reads them.
void BM_RefreshRows(benchmark::State& state) {
  vx::AddPort("bench0", 9600, 8, 0, 1, "", vx::mtRTU, 0, 1000, 10, 10);
  vx::TMBm* m = vx::Ports()[0];
  vx::TRegList regs;
  const vx::TRegType types[] = {vx::rtDec16, vx::rtFloat32, vx::rtHex64, vx::rtInt32, vx::rtBin16};
  uint32_t addr = 0;
  for (int i = 0; i < state.range(0); ++i) {
    const vx::TRegType t = types[i % 5];
    vx::AddRegisters(regs, "bench0", 1, 3, addr, "r", t, {}, vx::otHiByteFirst, vx::otHiRegFirst,
                     true, true, 1);
    m->AddItems(1, 3, addr, uint16_t(vx::RegWidth(t)), true, true, "r", true);
    const uint16_t w[4] = {0x3F80, 0x1234, 0x5678, 0x9ABC};
    m->StoreRange(1, 3, addr, uint16_t(vx::RegWidth(t)), w, vx::stOk);
    addr += uint32_t(vx::RegWidth(t));
  }
  for (auto _ : state)
    for (vx::TViewReg& r : regs) benchmark::DoNotOptimize(vx::RefreshRow(r, vx::daHex));
  state.SetItemsProcessed(state.iterations() * state.range(0));
  vx::ClearPorts();
}
BENCHMARK(BM_RefreshRows)->Arg(200);

void BM_ParseQcf(benchmark::State& state) {
  vx::TQcfFile f;
  f.Version = "1.0.0.1";
  f.SavedAt = "20260101000000";
  for (int i = 0; i < 4; ++i) f.Ports.push_back({QString("ttyUSB%1").arg(i), "p", 9600, 8, 1, 0, 100, 10, 1000, 0});
  for (int j = 0; j < state.range(0); ++j)
    f.Regs.push_back({1, 3, uint32_t(j), "NewReg", QString("ttyUSB%1").arg(j % 4), 3, 0, 0, 1, 1});
  const QByteArray text = vx::FormatQcf(f);
  for (auto _ : state) {
    vx::TQcfFile out;
    QString error;
    benchmark::DoNotOptimize(vx::ParseQcf(text, out, error));
  }
  state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_ParseQcf)->Arg(1000);

}  // namespace

BENCHMARK_MAIN();
