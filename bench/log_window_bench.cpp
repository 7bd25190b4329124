// The desktop program with the log window, in two situations:
// - ordinary traffic: eight ports poll at the fastest cycle (10 ms between requests, fast end of
//   frame) against simulators on pseudo terminals, some 550 log lines a second, with the log
//   window closed, open, open on a full list, and open on its decoded view (the same traffic in
//   words, decoded as it comes). Goal: below 10 % of a core and 100 MB of memory.
// - a flood: one more port, a Modbus TCP port made by AddPort, is connected to a device that sends
//   valid replies as fast as the connection takes them (bench/flood_server.h), with the log window
//   open. Goal: a click on "文件" is served within 300 ms, and the program stays below 300 MB.
// The simulators run as processes of their own and the flooding device on a thread of its own,
// so the figures are the program's alone. The program is started as the desktop starts it (first
// window, statistics window shown) with four rows per port in the first window; run it with
// QT_QPA_PLATFORM unset for offscreen painting.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMenu>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "base/user_message.h"
#include "flood_server.h"
#include "model/reg_list.h"
#include "registry/port_registry.h"
#include "ui/dialogs/form_logs.h"
#include "ui/workspace/app_start.h"
#include "ui/workspace/form_view.h"
#include "ui/workspace/tool_windows.h"
#include "ui/workspace/workspace_context.h"

namespace {

constexpr int kPorts = 8;
constexpr int kRowsPerPort = 4;

// Goals of the ordinary-traffic rows.
constexpr double kGoalCpuPct = 10;
constexpr double kGoalRssMb = 100;
constexpr double kAnchorLinesPerS = 550;  // what the eight ports write; the rows measure it
// Goals of the flood rows.
constexpr double kGoalMenuMs = 300;
constexpr double kGoalFloodRssMb = 300;

double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; }

// CPU time of the whole process, or of the calling thread only.
double CpuSeconds(int who = RUSAGE_SELF) {
  rusage u{};
  getrusage(who, &u);
  return Seconds(u.ru_utime) + Seconds(u.ru_stime);
}

// A field of /proc/self/status in MB ("VmRSS:", "VmHWM:"), 0 when it cannot be read.
double StatusMb(const char* field) {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith(field))
      return line.mid(qstrlen(field)).trimmed().split(' ')[0].toDouble() / 1024;  // kB
  return 0;
}

// Starts a new peak (VmHWM) from the present memory, so each row reports its own.
void ResetPeakMemory() {
  QFile f(QStringLiteral("/proc/self/clear_refs"));
  if (f.open(QIODevice::WriteOnly)) f.write("5");
}

void RunFor(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// The simulators, the program's forms and the polling ports, for the whole run.
class Program {
 public:
  bool Start(QString& error) {
    vx::SetMessageHandler([](const vx::UserMessage& m) {
      std::fprintf(stderr, "%s: %s\n", qPrintable(m.caption), qPrintable(m.text));
      return vx::MsgAnswer::Ok;
    });
    forms_ = vx::CreateForms(workspace_, vx::ProgramForms());
    // "快速帧检测" on: the eight ports then write the some 550 lines a second of a busy site.
    vx::SetPortsFastFrame(true);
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
      vx::AddRegisters(forms_.FirstView->RegList(), device, 1, 3, 0, "", vx::rtDec16, vx::TRules{},
                       vx::otLoByteFirst, vx::otLoRegFirst, true, true, kRowsPerPort);
    }
    RunFor(500);  // every row registered, the cycle running
    return true;
  }

  ~Program() {
    vx::DestroyForms(workspace_);
    for (auto& sim : sims_) {
      sim->terminate();
      sim->waitForFinished(2000);
    }
  }

  long Lines() const { return lines_; }
  vx::TFormView* FirstView() const { return forms_.FirstView; }
  vx::TFormLogs* FormLogs() const { return workspace_.FormLogs; }

 private:
  std::vector<std::unique_ptr<QProcess>> sims_;
  vx::WorkspaceContext workspace_;  // outlives the forms: DestroyForms ends them
  vx::StartedForms forms_;
  long lines_ = 0;
};

Program* g_program = nullptr;

long SentFrames() {
  long n = 0;
  for (const vx::TMBm* m : vx::Ports()) n += m->CntSendFrames();
  return n;
}

// Arg 0: log window closed; 1: open; 2: open on a full list (the newest lines kept to the list's
// bounds, as after a day of traffic), where every batch also drops as many lines from the top;
// 3: open on the decoded view, its list full as well (the decoded log at its bound of rows).
void BM_ProgramCpuShare(benchmark::State& state) {
  const int mode = static_cast<int>(state.range(0));
  vx::TFormLogs* log = g_program->FormLogs();
  log->close();
  ResetPeakMemory();
  if (mode == 2) {
    const QString line =
        QStringLiteral("[12:00:00.000][pts/0][R] 01 03 08 00 00 00 00 00 00 00 00 95 D7");
    for (qsizetype i = 0; i < vx::ProgramLog().MaxLines(); ++i) vx::ProgramLog().AddLine(line);
  }
  log->ShowDecoded(mode == 3);
  if (mode == 3) {
    vx::TrafficEvent e;
    e.kind = vx::TrafficKind::kReceived;
    e.port = QStringLiteral("pts/0");
    e.wire = QByteArray::fromHex("010308000000000000000095D7");
    e.request = QByteArray::fromHex("010300000004");
    e.responseMs = 12;
    for (size_t i = 0; i < vx::ProgramTraffic().MaxRows(); ++i) vx::ProgramTraffic().AddEvent(e);
  }
  QElapsedTimer showing;
  showing.start();
  if (mode != 0) log->show();  // it catches up with the list before its first paint
  const double showMs = showing.nsecsElapsed() / 1e6;
  RunFor(300);
  const double cpu0 = CpuSeconds();
  const long lines0 = g_program->Lines();
  const long frames0 = SentFrames();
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
  const double cpu = 100.0 * (CpuSeconds() - cpu0) / seconds;
  const double peakMb = StatusMb("VmHWM:");
  const double linesPerS = (g_program->Lines() - lines0) / seconds;
  state.counters["max_stall_ms"] = maxStallMs;
  state.counters["cpu_share_pct"] = cpu;
  state.counters["goal_cpu_pct"] = kGoalCpuPct;
  state.counters["peak_rss_mb"] = peakMb;
  state.counters["goal_rss_mb"] = kGoalRssMb;
  state.counters["log_lines_per_s"] = linesPerS;
  state.counters["anchor_lines_per_s"] = kAnchorLinesPerS;
  state.counters["requests_per_s"] = (SentFrames() - frames0) / seconds;
  state.counters["list_lines"] = static_cast<double>(vx::ProgramLog().Lines().size());
  if (mode != 0) state.counters["show_ms"] = showMs;
  state.counters["decoded_rows"] = static_cast<double>(vx::ProgramTraffic().Rows().size());
  const char* labels[] = {"log window closed", "log window open", "log window open, list full",
                          "log window open on the decoded view, lists full"};
  log->ShowDecoded(false);
  // Little traffic would make any window look cheap: the row counts only near its anchor.
  const bool ok = cpu < kGoalCpuPct && peakMb < kGoalRssMb && linesPerS > 0.8 * kAnchorLinesPerS;
  state.SetLabel(std::string(labels[mode]) + (ok ? ": ok" : ": BELOW GOAL"));
}
BENCHMARK(BM_ProgramCpuShare)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->Iterations(5)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// A click on the menu "文件" of the first window, made from a thread of its own as the display's
// input arrives: every kEveryMs the GUI thread is asked to open the menu, and the thread waits
// until it has. The figure is the longest wait.
class MenuProbe {
 public:
  static constexpr int kEveryMs = 50;

  explicit MenuProbe(QMenu* menu) : menu_(menu), thread_([this] { Run(); }) {}
  ~MenuProbe() { Finish(); }
  MenuProbe(const MenuProbe&) = delete;
  MenuProbe& operator=(const MenuProbe&) = delete;

  // Runs the event loop until the last click has been served, then ends the thread.
  void Finish() {
    stop_ = true;
    while (!done_) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (thread_.joinable()) thread_.join();
  }
  double MaxMs() const { return maxMs_; }
  int Clicks() const { return clicks_; }

 private:
  void Run() {
    using Clock = std::chrono::steady_clock;
    while (!stop_) {
      const Clock::time_point t0 = Clock::now();
      std::unique_lock lock(mutex_);
      served_ = false;
      QMetaObject::invokeMethod(
          menu_,
          [this] {
            menu_->popup(QPoint(0, 20));
            menu_->hide();
            const std::lock_guard served(mutex_);
            served_ = true;
            cv_.notify_all();
          },
          Qt::QueuedConnection);
      // No limit: the request must be served before the thread may end.
      cv_.wait(lock, [this] { return served_; });
      lock.unlock();
      const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
      maxMs_ = std::max(maxMs_.load(), ms);
      ++clicks_;
      std::this_thread::sleep_for(std::chrono::milliseconds(kEveryMs));
    }
    done_ = true;
  }

  QMenu* menu_;
  std::mutex mutex_;
  std::condition_variable cv_;
  bool served_ = false;
  std::atomic<bool> stop_{false};
  std::atomic<bool> done_{false};
  std::atomic<double> maxMs_{0};
  std::atomic<int> clicks_{0};
  std::thread thread_;
};

// Arg: registers per flooded reply (1: short frames, many lines; 125: long lines, where the log's
// byte bound governs). The eight ordinary ports keep polling meanwhile. CPU is the share of the
// program's (GUI) thread: the flooding device and the clicking thread live in this process too.
void BM_Flood(benchmark::State& state) {
  const int registers = static_cast<int>(state.range(0));
  vx::TFormLogs* log = g_program->FormLogs();
  log->show();
  vx::bench::FloodServer device(registers);
  if (device.Port() == 0) {
    state.SkipWithError("no loopback port for the flooding device");
    return;
  }
  const QString name = QStringLiteral("127.0.0.1:%1").arg(device.Port());
  const int32_t index = vx::AddPort(name, 9600, 8, 0, 1, "", vx::mtTCP, 0, 1000, 10, 100);
  vx::TMBm* m = vx::Ports()[static_cast<size_t>(index)];
  vx::AddRegisters(g_program->FirstView()->RegList(), name, 1, 3, 0, "", vx::rtDec16, vx::TRules{},
                   vx::otLoByteFirst, vx::otLoRegFirst, true, true, 1);
  ResetPeakMemory();
  const long lines0 = g_program->Lines();
  const double cpu0 = CpuSeconds(RUSAGE_THREAD);
  QElapsedTimer wall;
  wall.start();
  m->SetPoll(true);
  MenuProbe probe(g_program->FirstView()->findChild<QMenu*>(QStringLiteral("MenuItem_File")));
  for (auto _ : state) RunFor(1000);
  const double seconds = wall.nsecsElapsed() / 1e9;
  const double cpu = 100.0 * (CpuSeconds(RUSAGE_THREAD) - cpu0) / seconds;
  const long lines = g_program->Lines() - lines0;
  const double frames = m->CntRecvFrames();
  device.Stop();
  // The last click is served once the program has caught up with what it was sent.
  probe.Finish();
  const double peakMb = StatusMb("VmHWM:");
  state.counters["max_menu_ms"] = probe.MaxMs();
  state.counters["goal_menu_ms"] = kGoalMenuMs;
  state.counters["clicks"] = probe.Clicks();
  state.counters["peak_rss_mb"] = peakMb;
  state.counters["goal_rss_mb"] = kGoalFloodRssMb;
  state.counters["cpu_share_pct"] = cpu;
  state.counters["flood_frames_per_s"] = frames / seconds;
  state.counters["flood_mb_sent"] = device.BytesSent() / 1e6;
  state.counters["log_lines_per_s"] = lines / seconds;
  state.counters["list_lines"] = static_cast<double>(vx::ProgramLog().Lines().size());
  state.counters["list_mb"] = vx::ProgramLog().Bytes() / 1048576.0;
  state.counters["dropped_lines"] = static_cast<double>(vx::ProgramLog().Dropped());
  // A flood that never got through would make any program look responsive.
  const bool ok = probe.MaxMs() < kGoalMenuMs && peakMb < kGoalFloodRssMb && frames > 0;
  state.SetLabel(QStringLiteral("flood of %1-register replies, log window open: %2")
                     .arg(registers)
                     .arg(ok ? "ok" : "BELOW GOAL")
                     .toStdString());
  std::erase_if(g_program->FirstView()->RegList(),
                [&](const vx::TViewReg& r) { return r.PortName == name; });
  vx::RemovePort(vx::FindPort(name));
}
BENCHMARK(BM_Flood)->Arg(1)->Arg(125)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

// The offscreen platform says at every opening of a menu that it cannot grab the keyboard.
void QuietPlatform(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (text.startsWith(QLatin1String("This plugin does not support"))) return;
  qt_message_output(type, context, text);
}

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qInstallMessageHandler(QuietPlatform);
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
