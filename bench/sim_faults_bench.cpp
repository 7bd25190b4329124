// How long the simulator's timing faults really hold a reply back, with a verdict. The tests check
// what the faults send; whether they keep their time is measured here, on a pseudo terminal:
// - BM_SimDelayedReply: request written to the first reply byte with a 300 ms reply delay.
//   Anchor: the delay; the reply must not come sooner (share 1, at least).
// - BM_SimSplitPause: first part of a split reply to its rest with a 300 ms pause. Anchor: the
//   pause, less one 10 ms read turn of this measuring loop.
// - BM_SimPacedReply: request to last reply byte at 1200 baud (8-byte request, 3.5 characters of
//   silence and the 9-byte reply: 188 ms of line time). Anchor: that line time.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include "bench_goal.h"
#include "sim/pty_slave.h"

namespace {

using vx::bench::Goal;
using vx::bench::ReportGoals;

const QByteArray kRequest = QByteArray::fromHex("010300000002C40B");  // holding 0-1 of slave 1
constexpr int kReplyBytes = 9;
constexpr double kFaultMs = 300;
constexpr double kLineMs1200 = (8 + 3.5 + kReplyBytes) * 11 * 1000.0 / 1200;

// The master's end, raw, as the engine opens it; reads while serving the simulator's events.
class Master {
 public:
  explicit Master(const QString& device) {
    fd_ = ::open(("/dev/" + device).toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    termios t{};
    if (fd_ >= 0 && tcgetattr(fd_, &t) == 0) {
      cfmakeraw(&t);
      tcsetattr(fd_, TCSANOW, &t);
    }
  }
  ~Master() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool Ok() const { return fd_ >= 0; }
  bool Send(const QByteArray& b) { return ::write(fd_, b.constData(), size_t(b.size())) == b.size(); }
  // Waits until `n` bytes have arrived in all since the last call; -1 after 5 s.
  qint64 MsUntil(int n, const QElapsedTimer& since) {
    QTimer wake;
    wake.start(1);
    while (got_ < n) {
      if (since.elapsed() > 5000) return -1;
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
      char buf[64];
      ssize_t r;
      while ((r = ::read(fd_, buf, sizeof buf)) > 0) got_ += int(r);
    }
    return since.elapsed();
  }
  void Reset() { got_ = 0; }

 private:
  int fd_ = -1;
  int got_ = 0;
};

enum class Fault { kDelay, kSplit, kPace };

void Run(benchmark::State& state, Fault fault) {
  vx::sim::PtySlave sim(vx::mtRTU);
  if (sim.Open()) {
    for (auto _ : state) {}
    return ReportGoals(state, "no simulator", {});
  }
  sim.Data(1).SetHolding(0, 0x0102);
  if (fault == Fault::kDelay) sim.Faults().delay_ms = int(kFaultMs);
  if (fault == Fault::kSplit) {
    sim.Faults().split_at = 3;
    sim.Faults().split_pause_ms = int(kFaultMs);
  }
  if (fault == Fault::kPace) sim.SetPace(1200);
  Master master(sim.DeviceName());
  double worst = 1e9;  // the shortest hold seen: the fault's promise is a lower bound
  for (auto _ : state) {
    master.Reset();
    QElapsedTimer t;
    t.start();
    if (!master.Ok() || !master.Send(kRequest)) break;
    qint64 ms = -1;
    if (fault == Fault::kSplit) {
      if (master.MsUntil(3, t) < 0) break;
      QElapsedTimer rest;
      rest.start();
      ms = master.MsUntil(kReplyBytes, rest);
    } else {
      ms = master.MsUntil(fault == Fault::kDelay ? 1 : kReplyBytes, t);
    }
    if (ms < 0) break;
    worst = std::min(worst, double(ms));
  }
  if (worst == 1e9) return ReportGoals(state, "no reply", {});
  switch (fault) {
    case Fault::kDelay:
      return ReportGoals(state, "reply delay 300 ms",
                         {Goal{"held_ms", worst, "the delay", kFaultMs, 1}});
    case Fault::kSplit:
      return ReportGoals(state, "split pause 300 ms",
                         {Goal{"held_ms", worst, "the pause less one read turn", kFaultMs - 10, 1}});
    case Fault::kPace:
      return ReportGoals(state, "1200 baud",
                         {Goal{"held_ms", worst, "line time", kLineMs1200, 0.95}});
  }
}

void BM_SimDelayedReply(benchmark::State& state) { Run(state, Fault::kDelay); }
void BM_SimSplitPause(benchmark::State& state) { Run(state, Fault::kSplit); }
void BM_SimPacedReply(benchmark::State& state) { Run(state, Fault::kPace); }
BENCHMARK(BM_SimDelayedReply)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SimSplitPause)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SimPacedReply)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// main(): bench_qt_main.cpp, Qt's event loop for the engines and the simulator.
