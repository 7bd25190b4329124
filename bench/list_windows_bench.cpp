// Ten workspace windows of 200 rows, each on its own port, refreshing at 20 Hz against simulator
// processes on pseudo terminals: the share of a core this program takes, the frames painted
// against the 200 a second the ticks ask for, and the polling rate of the engines as a fraction of
// the bound their cycle allows. The simulators run as processes of their own, so their work is
// not counted. Goals: less than 20 % of a core, polling at 95 % of its bound or more.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>
#include <memory>
#include <vector>

#include "bench_goal.h"
#include "ui/workspace/workspace_context.h"
#include "model/reg_list.h"
#include "registry/port_registry.h"
#include "ui/workspace/form_view.h"

namespace {

constexpr int kWindows = 10;
constexpr int kRows = 200;
constexpr double kGoalCpu = 0.20;
constexpr double kGoalPolling = 0.95;

double ProcessCpuSeconds() {
  rusage u;
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Runs the program's event loop as its main() would, idle between events.
void RunEvents(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// Counts the refresh ticks of one window and the paints of its paint box: a tick that finds
// nothing changed paints nothing.
class PaintCounter : public QObject {
 public:
  int ticks = 0;
  int paints = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++paints;
    return false;
  }
};

// The rows of one window: mixed types at consecutive holding registers, as a user lists a device.
vx::TRegList Rows(const QString& port) {
  vx::TRegList regs;
  const vx::TRegType types[] = {vx::rtDec16, vx::rtFloat32, vx::rtHex16, vx::rtInt32, vx::rtBin16};
  uint32_t addr = 0;
  for (int i = 0; i < kRows; ++i) {
    const vx::TRegType t = types[i % 5];
    vx::AddRegisters(regs, port, 1, 3, addr, "r", t, {}, vx::otHiByteFirst, vx::otHiRegFirst,
                     true, true, 1);
    addr += uint32_t(vx::RegWidth(t));
  }
  return regs;
}

// Transactions a second the cycle allows for polling `registers` consecutive holding registers in
// RTU: each request of up to 125 registers waits for its reply, which a receive tick takes 100
// bytes at a time, and one silent tick more ends it.
double BoundTxPerSecond(int registers, const vx::TMBm& m) {
  int requests = 0, ticks = 0;
  for (int left = registers; left > 0; left -= 125) {
    const int q = left < 125 ? left : 125;
    const int replyBytes = 5 + 2 * q;
    ticks += (replyBytes + vx::TMBm::kRxReadChunk - 1) / vx::TMBm::kRxReadChunk + 1;
    ++requests;
  }
  return requests * 1000.0 / (ticks * double(m.RxInterval()));
}

void BM_TenWindows(benchmark::State& state) {
  const int seconds = static_cast<int>(state.range(0));
  const bool shown = state.range(1) != 0;  // hidden: the engines' own share, for comparison
  std::vector<std::unique_ptr<QProcess>> sims;
  for (int i = 0; i < kWindows; ++i) {
    auto sim = std::make_unique<QProcess>();
    sim->start(QStringLiteral(VX_SIM_PATH), {QStringLiteral("--demo")});
    if (!sim->waitForReadyRead(10000)) {
      state.SkipWithError("the simulator did not start");
      return;
    }
    const QString device = QString::fromLocal8Bit(sim->readLine()).trimmed();
    vx::AddPort(device, 115200, 8, 0, 1, "", vx::mtRTU, 0, 1000, 10, 10);
    sims.push_back(std::move(sim));
  }

  vx::WorkspaceContext workspace;  // outlives the windows
  std::vector<std::unique_ptr<vx::TFormView>> views;
  std::vector<std::unique_ptr<PaintCounter>> counters;
  for (int i = 0; i < kWindows; ++i) {
    vx::TMBm* m = vx::Ports()[size_t(i)];
    auto v = std::make_unique<vx::TFormView>(workspace);
    QWidget* paintBox = v->findChild<QWidget*>(QStringLiteral("PaintBox1"));
    QTimer* loop = v->findChild<QTimer*>(QStringLiteral("Timer_Loop"));
    v->RegList() = Rows(m->SerialPort());
    v->setGeometry(20 + 10 * i, 20 + 10 * i, 1200, 760);  // all 200 rows on the page
    auto c = std::make_unique<PaintCounter>();
    paintBox->installEventFilter(c.get());
    QObject::connect(loop, &QTimer::timeout, c.get(), [c = c.get()] { ++c->ticks; });
    // Registered up front, so that hidden windows poll the same addresses as painted ones.
    for (const vx::TViewReg& r : v->RegList())
      m->AddItems(r.ID, r.FC, r.Addr, uint16_t(vx::RegWidth(r.RegType)), true, true, "r", true);
    if (shown) v->show();
    m->SetPoll(true);
    views.push_back(std::move(v));
    counters.push_back(std::move(c));
  }
  RunEvents(3000);  // the first paints register the rows; the engines start answering

  int registers = 0;
  for (const vx::TViewReg& r : views[0]->RegList()) registers += vx::RegWidth(r.RegType);
  double bound = 0;
  for (int i = 0; i < kWindows; ++i) bound += BoundTxPerSecond(registers, *vx::Ports()[size_t(i)]);

  double cpu = 0, polling = 0, ticks = 0, paints = 0;
  int rowsDrawn = 0;
  for (auto _ : state) {
    std::vector<uint32_t> frames0;
    for (vx::TMBm* m : vx::Ports()) frames0.push_back(m->CntRecvFrames());
    int ticks0 = 0, paints0 = 0;
    for (auto& c : counters) {
      ticks0 += c->ticks;
      paints0 += c->paints;
    }
    const double cpu0 = ProcessCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    RunEvents(seconds * 1000);
    const double s = wall.nsecsElapsed() / 1e9;
    cpu = (ProcessCpuSeconds() - cpu0) / s;
    double tx = 0;
    for (size_t i = 0; i < vx::Ports().size(); ++i) tx += vx::Ports()[i]->CntRecvFrames() - frames0[i];
    polling = tx / s / bound;
    int ticks1 = 0, paints1 = 0;
    for (auto& c : counters) {
      ticks1 += c->ticks;
      paints1 += c->paints;
    }
    ticks = (ticks1 - ticks0) / s;
    paints = (paints1 - paints0) / s;
    rowsDrawn = 0;
    for (const vx::ListItem& it : views[0]->LastLayout().Items)
      rowsDrawn += it.Kind == vx::ListItemKind::Row;
  }
  state.counters["ticks_per_s"] = ticks;
  state.counters["ticks_asked"] = 1000.0 / 50 * kWindows;
  state.counters["paints_per_s"] = paints;
  state.counters["rows_drawn"] = rowsDrawn;
  vx::bench::ReportGoals(state, shown ? "ten windows shown" : "ten windows hidden",
                         {{"cpu_share", cpu, "goal", kGoalCpu, 1, true},
                          {"polling_of_bound", polling, "cycle bound", 1, kGoalPolling}});

  for (auto& v : views) v->findChild<QTimer*>(QStringLiteral("Timer_Loop"))->stop();
  for (vx::TMBm* m : vx::Ports()) m->SetPoll(false);
  views.clear();
  vx::ClearPorts();
  for (auto& sim : sims) {
    sim->terminate();
    sim->waitForFinished(5000);
  }
}
BENCHMARK(BM_TenWindows)->ArgNames({"seconds", "shown"})->Args({10, 1})->Args({10, 0})->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
