// Our master through the registry and through veltrapax-cli, beside libmodbus.
#include "bench_user_rows.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include "base/clock.h"
#include "bench_goal.h"
#include "bench_libmodbus.h"
#include "config/config_file.h"
#include "registry/port_registry.h"
#include "registry/row_reader.h"
#include "registry/view_lists.h"

namespace vx::bench {
namespace {

// The speed a user gives a port on a pty or a network: any works; the fast end of frame's silence
// for bytes of unknown length follows it.
constexpr uint32_t kPlainSpeed = 115200;

// A window's register list: `registers` Dec16 rows of holding registers from address 0, read
// together (MultiRd) so the port polls them with one request.
TRegList WindowRows(const QString& port, int registers) {
  TRegList regs(static_cast<size_t>(registers));
  for (int k = 0; k < registers; ++k) {
    TViewReg& r = regs[size_t(k)];
    r.PortName = port;
    r.ID = 1;
    r.FC = 3;
    r.Addr = uint32_t(k);
    r.RegType = rtDec16;
    r.MultiRd = true;
  }
  return regs;
}

int32_t AddBenchPort(const Peer& peer, uint32_t speed, uint16_t scanDelay) {
  return AddPort(peer.PortName(), speed, 8, 0, 1, "bench", PeerProtocol(peer.Kind()), 0, 1000,
                 scanDelay, 100);
}

std::vector<Goal> PeerGoals(const Rate& ours, const Rate& anchor, bool cpu_goal) {
  std::vector<Goal> goals = {{"tx_per_s", ours.tx_per_s, "libmodbus", anchor.tx_per_s, 0.8}};
  if (cpu_goal)
    goals.push_back({"cpu_us_per_tx", ours.cpu_us_per_tx, "libmodbus", anchor.cpu_us_per_tx, 3,
                     true});
  return goals;
}

// Goals of a row against a slave, with the CPU time per transaction printed either way.
void Report(benchmark::State& state, const std::string& what, const Rate& ours, const Rate& anchor,
            bool cpu_goal) {
  ReportGoals(state, what, PeerGoals(ours, anchor, cpu_goal));
  if (cpu_goal) return;
  state.counters["cpu_us_per_tx"] = ours.cpu_us_per_tx;
  state.counters["anchor_cpu_us_per_tx"] = anchor.cpu_us_per_tx;
}

}  // namespace

Rate MeasureRegistry(const Peer& peer, int registers, uint32_t speed, double window_s) {
  SetPortsFastFrame(true);
  const int32_t index = AddBenchPort(peer, speed ? speed : kPlainSpeed, 0);
  TMBm* port = Ports()[size_t(index)];
  TRegList regs = WindowRows(peer.PortName(), registers);
  AddViewRegList(&regs);
  // A window's first paint registers its rows with the port; loading a file then switches polling
  // on, as does the port dialog.
  for (TViewReg& r : regs) RefreshRowValue(r);
  port->SetPoll(true);
  // The window reads its rows on its refresh tick while the port polls.
  QTimer refresh;
  QObject::connect(&refresh, &QTimer::timeout, [&] {
    const TDateTime now = Now();
    for (TViewReg& r : regs) RefreshRowValue(r, now);
  });
  refresh.start(50);
  Rate r = MeasureOnEventLoop([port] { return long(port->CntRecvFrames()); }, window_s);
  refresh.stop();
  int without = 0;
  for (TViewReg& r2 : regs)
    if (RefreshRowValue(r2).ValueInvalid) ++without;
  if (without > 0)
    r.note += (r.note.empty() ? "" : "; ") + std::to_string(without) + " rows without value";
  RemoveViewRegList(&regs);
  ClearPorts();
  ProgramLog().Clear();
  SetPortsFastFrame(false);
  return r;
}

Rate MeasureCli(Peer& peer, int registers, double window_s) {
  Rate r;
  QTemporaryDir dir;
  const QString file = dir.filePath("bench.qcf");
  // The file as the desktop program saves it for a window with these rows.
  AddBenchPort(peer, kPlainSpeed, 10);
  const TRegList regs = WindowRows(peer.PortName(), registers);
  const bool unsaved = !dir.isValid() || SaveConfigFile(file, regs, TFormGeometry{});
  ClearPorts();
  if (unsaved) {
    r.note = "could not save the .qcf file";
    return r;
  }
  QProcess cli;
  cli.start(QStringLiteral(VELTRAPAX_CLI_EXE), {"poll", file, "--fast", "--scan-delay", "0",
                                                "--timeout", "5000", "--watch", "600000"});
  if (!cli.waitForStarted(5000)) {
    r.note = "veltrapax-cli did not start";
    return r;
  }
  r = MeasureProcess([&] { return peer.Replies(); }, cli.processId(), window_s);
  cli.terminate();
  if (!cli.waitForFinished(3000)) cli.kill();
  cli.waitForFinished(3000);
  return r;
}

void RegistryRow(benchmark::State& state, PeerKind kind, int registers, bool cpu_goal) {
  const std::string what = "registry fast sd0 vs " + PeerText(kind);
  const Rate& anchor = LibmodbusAnchor(kind, registers);
  Peer peer;
  const bool failed = peer.Start(kind);
  Rate ours;
  for (auto _ : state)
    if (!failed) ours = MeasureRegistry(peer, registers, 0, WindowSeconds());
  if (failed) return ReportGoals(state, what + " (" + peer.Error() + ")", {});
  Report(state, what + RateNotes(ours, anchor), ours, anchor, cpu_goal);
}

void CliRow(benchmark::State& state, PeerKind kind, int registers, bool cpu_goal) {
  const std::string what = "veltrapax-cli --fast --scan-delay 0 vs " + PeerText(kind);
  const Rate& anchor = LibmodbusAnchor(kind, registers);
  Peer peer;
  const bool failed = peer.Start(kind);
  Rate ours;
  for (auto _ : state)
    if (!failed) ours = MeasureCli(peer, registers, 1.5);
  if (failed) return ReportGoals(state, what + " (" + peer.Error() + ")", {});
  Report(state, what + RateNotes(ours, anchor), ours, anchor, cpu_goal);
}

}  // namespace vx::bench
