// The desktop program's share of a core while four ports poll at the fastest cycle (10 ms between
// requests) against simulators on pseudo terminals, once with the log window closed and once with
// it open and following the traffic. The simulators run as processes of their own, so the share
// printed is the program's alone: user + system time of this process over wall time. The program
// is started as the desktop starts it (first window, statistics window shown) with four rows per
// port in the first window; run it with QT_QPA_PLATFORM unset for offscreen painting.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <vector>

#include "base/user_message.h"
#include "model/reg_list.h"
#include "registry/port_registry.h"
#include "ui/dialogs/form_logs.h"
#include "ui/workspace/app_start.h"
#include "ui/workspace/form_view.h"
#include "ui/workspace/tool_windows.h"

namespace {

constexpr int kPorts = 4;
constexpr int kRowsPerPort = 4;

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  auto s = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return s(u.ru_utime) + s(u.ru_stime);
}

void RunFor(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// Four simulators, the program's forms and four polling ports, for the whole run.
class Program {
 public:
  bool Start(QString& error) {
    vx::SetMessageHandler([](const vx::UserMessage& m) {
      std::fprintf(stderr, "%s: %s\n", qPrintable(m.caption), qPrintable(m.text));
      return vx::MsgAnswer::Ok;
    });
    forms_ = vx::CreateForms(vx::ProgramForms());
    QObject::connect(&vx::ProgramLog(), &vx::LineList::lineAdded, [this] { ++lines_; });
    for (int i = 0; i < kPorts; ++i) {
      auto sim = std::make_unique<QProcess>();
      sim->start(QStringLiteral(VELTRAPAX_SIM_EXE), {});
      if (!sim->waitForReadyRead(5000)) {
        error = QStringLiteral("the simulator did not start");
        return false;
      }
      const QString device = QString::fromUtf8(sim->readLine()).trimmed();
      sims_.push_back(std::move(sim));
      const int32_t index = vx::AddPort(device, 115200, 8, 0, 1, "", vx::mtRTU, 0, 1000, 10, 100);
      vx::TMBm* m = vx::Ports()[static_cast<size_t>(index)];
      m->SetPoll(true);
      if (!m->GetPoll()) {
        error = QStringLiteral("cannot open ") + device;
        return false;
      }
      vx::AddRegisters(forms_.FirstView->Regs, device, 1, 3, 0, "", vx::rtDec16, vx::TRules{},
                       vx::otLoByteFirst, vx::otLoRegFirst, true, true, kRowsPerPort);
    }
    RunFor(500);  // every row registered, the cycle running
    return true;
  }

  ~Program() {
    vx::DestroyForms();
    for (auto& sim : sims_) {
      sim->terminate();
      sim->waitForFinished(2000);
    }
  }

  long Lines() const { return lines_; }
  static long Frames() {
    long n = 0;
    for (const vx::TMBm* m : vx::Ports()) n += m->CntSendFrames();
    return n;
  }

 private:
  std::vector<std::unique_ptr<QProcess>> sims_;
  vx::StartedForms forms_;
  long lines_ = 0;
};

Program* g_program = nullptr;

// Arg 0: log window closed; 1: open; 2: open on a full list (the newest 100,000 lines kept, as
// after a day of traffic), where every batch also drops as many lines from the top.
void BM_ProgramCpuShare(benchmark::State& state) {
  const int mode = static_cast<int>(state.range(0));
  vx::TFormLogs* log = vx::FormLogs();
  log->close();
  if (mode == 2) {
    const QString line =
        QStringLiteral("[12:00:00.000][pts/0][R] 01 03 08 00 00 00 00 00 00 00 00 95 D7");
    while (vx::ProgramLog().Lines().size() < vx::ProgramLog().MaxLines())
      vx::ProgramLog().AddLine(line);
    log->FlushLines();  // the hidden window follows the list, as it would have over the day
  }
  QElapsedTimer showing;
  showing.start();
  if (mode != 0) log->show();
  const double showMs = showing.nsecsElapsed() / 1e6;
  RunFor(300);
  const double cpu0 = CpuSeconds();
  const long lines0 = g_program->Lines();
  const long frames0 = Program::Frames();
  // The longest the event loop was busy elsewhere: how late a 5 ms timer came at worst.
  QElapsedTimer sinceTick;
  double maxStallMs = 0;
  QTimer probe;
  QObject::connect(&probe, &QTimer::timeout, [&] {
    maxStallMs = std::max(maxStallMs, sinceTick.nsecsElapsed() / 1e6 - 5);
    sinceTick.restart();
  });
  QElapsedTimer wall;
  wall.start();
  sinceTick.start();
  probe.start(5);
  for (auto _ : state) RunFor(1000);
  probe.stop();
  const double seconds = wall.nsecsElapsed() / 1e9;
  state.counters["max_stall_ms"] = maxStallMs;
  state.counters["cpu_share_pct"] = 100.0 * (CpuSeconds() - cpu0) / seconds;
  state.counters["log_lines_per_s"] = (g_program->Lines() - lines0) / seconds;
  state.counters["requests_per_s"] = (Program::Frames() - frames0) / seconds;
  if (mode != 0) state.counters["show_ms"] = showMs;
  const char* labels[] = {"log window closed", "log window open", "log window open, list full"};
  state.SetLabel(labels[mode]);
}
BENCHMARK(BM_ProgramCpuShare)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(5)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  Program program;
  QString error;
  if (!program.Start(error)) {
    std::fprintf(stderr, "log_window_bench: %s\n", qPrintable(error));
    return 1;
  }
  g_program = &program;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
