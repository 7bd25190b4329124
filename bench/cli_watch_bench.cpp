// What "veltrapax-cli poll --watch" costs between its lists, with a verdict:
// - BM_CliWatchBetweenLists: the share of one core the command uses (cpu_share_pct, user and
//   system time from /proc) while it prints ten lists of one register, 100 ms apart, read from the
//   simulator on a pseudo terminal. Anchor: the wall time of those lists; the watcher sleeps
//   between lists, so it must stay under a quarter of it rather than spin a core while it waits.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>

#include "bench_goal.h"
#include "run_until.h"
#include "config/qcf_file.h"
#include "sim/pty_slave.h"

namespace {

using vx::bench::Goal;
using vx::bench::ReportGoals;

constexpr double kCorePct = 100;     // the wall time, in cpu_share_pct
constexpr double kWatchShare = 0.25;  // of it, at most, for the command
constexpr int kLists = 10;

// CPU seconds (user + system) a running process has used so far, or -1.
double CpuSeconds(qint64 pid) {
  QFile f(QString("/proc/%1/stat").arg(pid));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  const QByteArray stat = f.readAll();
  // Fields after the command name in parentheses: state is field 3, utime 14, stime 15.
  const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
  if (fields.size() < 13) return -1;
  return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

using vx::bench::RunUntil;

// A file with the simulator's port and its holding register 0.
bool WriteFile(const QString& path, const QString& device) {
  vx::TQcfPort p;
  p.SerialPort = device;
  p.NickName = "sim";
  p.SerialSpeed = 9600;
  p.SerialBits = 8;
  p.SerialStops = 1;
  p.HistoryRecSize = 10;
  p.ScanDelay = 10;
  p.RxTimeOut = 300;
  vx::TQcfReg r;
  r.ID = 1;
  r.FC = 3;
  r.RegType = 3;  // a 16-bit decimal, as "1234"
  r.NickName = "r";
  r.PortName = device;
  r.MultiRd = r.MultiWr = 1;
  vx::TQcfFile f;
  f.Version = "1.0.0.1";
  f.SavedAt = "20260101000000";
  f.Ports = {p};
  f.Regs = {r};
  f.Form = {10, 10, 300, 400};
  QFile out(path);
  return out.open(QIODevice::WriteOnly) && out.write(vx::FormatQcf(f)) > 0;
}

void BM_CliWatchBetweenLists(benchmark::State& state) {
  vx::sim::PtySlave sim;
  QTemporaryDir dir;
  const QString file = dir.filePath("w.qcf");
  if (sim.Open() || !dir.isValid() || !WriteFile(file, sim.DeviceName())) {
    for (auto _ : state) {}
    return ReportGoals(state, "no simulator or file", {});
  }
  sim.SetIds({1});
  sim.Data(1).SetHolding(0, 1234);
  double share = -1;  // of the wall time, in percent; -1 while not measured
  for (auto _ : state) {
    QProcess proc;
    proc.start(VELTRAPAX_CLI_EXE, {"poll", file, "--watch", "100"});
    QByteArray out;
    const auto lists = [&] {
      out += proc.readAllStandardOutput();
      return int(out.count("1234   \n"));
    };
    share = -1;
    if (RunUntil([&] { return lists() >= 1; }, 15000)) {
      const int first = lists();
      const double cpu0 = CpuSeconds(proc.processId());
      QElapsedTimer wall;
      wall.start();
      if (RunUntil([&] { return lists() >= first + kLists; }, 30000) && cpu0 >= 0) {
        const double cpu = CpuSeconds(proc.processId()) - cpu0;
        const double seconds = double(wall.elapsed()) / 1000.0;
        // The kernel counts in clock ticks: less than one tick is written as one, not as 0.
        const double tick = 1.0 / double(sysconf(_SC_CLK_TCK));
        share = 100.0 * std::max(cpu, tick) / seconds;
      }
    }
    proc.terminate();
    proc.waitForFinished(5000);
  }
  if (share < 0) return ReportGoals(state, "poll --watch 100 printed no lists", {});
  ReportGoals(state, "poll --watch 100",
              {Goal{"cpu_share_pct", share, "wall time", kCorePct, kWatchShare, true}});
}
BENCHMARK(BM_CliWatchBetweenLists)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// main(): bench_qt_main.cpp, Qt's event loop for the engines and the simulator.
