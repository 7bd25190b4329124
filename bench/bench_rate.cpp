// Measuring windows and CPU clocks.
#include "bench_rate.h"

#include <time.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <algorithm>

namespace vx::bench {
namespace {

constexpr qint64 kFirstReplyNs = 3'000'000'000;

// Serves events until `done` or the clock passes deadline_ns. A single-shot timer at the deadline
// wakes a loop that nothing else wakes (a master that stalled), without a periodic wake-up that
// would add its own CPU time to the master's.
void ServeUntil(const QElapsedTimer& clock, qint64 deadline_ns, const std::function<bool()>& done) {
  QTimer wake;
  wake.setSingleShot(true);
  wake.setTimerType(Qt::PreciseTimer);
  wake.start(int(std::max<qint64>(0, deadline_ns - clock.nsecsElapsed()) / 1'000'000 + 1));
  while (!done() && clock.nsecsElapsed() < deadline_ns)
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

}  // namespace

double WindowSeconds(double expected_tx_per_s) {
  if (expected_tx_per_s <= 0) return 1.0;
  return std::clamp(5.0 / expected_tx_per_s, 1.0, 4.0);
}

double ProcessCpuNs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
}

double ChildCpuNs(qint64 pid) {
  // The kernel's CPU clock of another process of ours: nanoseconds, where /proc counts 10 ms ticks
  // (a slow master's whole window would round to nothing).
  clockid_t clock{};
  timespec t{};
  if (clock_getcpuclockid(pid_t(pid), &clock) != 0 || clock_gettime(clock, &t) != 0) return 0;
  return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
}

std::string RateNotes(const Rate& ours, const Rate& anchor) {
  std::string s;
  if (!ours.note.empty()) s += " [" + ours.note + "]";
  if (!anchor.note.empty()) s += " [anchor: " + anchor.note + "]";
  if (anchor.failed > 0) s += " [anchor: " + std::to_string(anchor.failed) + " failed]";
  return s;
}

void Finish(Rate& r, long transactions, double seconds, double cpu_ns) {
  r.transactions = transactions;
  r.tx_per_s = seconds > 0 ? double(transactions) / seconds : 0;
  r.cpu_us_per_tx = transactions > 0 ? cpu_ns / 1000.0 / double(transactions) : 0;
}

Rate MeasureOnEventLoop(const std::function<long()>& count, double window_s) {
  Rate r;
  QElapsedTimer clock;
  clock.start();
  const long before = count();
  ServeUntil(clock, kFirstReplyNs, [&] { return count() > before; });
  if (count() == before) {
    r.note = "no reply within 3 s";
    return r;
  }
  const long c0 = count();
  const qint64 t0 = clock.nsecsElapsed();
  const double cpu0 = ProcessCpuNs();
  const qint64 end = t0 + qint64(window_s * 1e9);
  ServeUntil(clock, end, [] { return false; });
  // Up to the next completion, waiting as long again as the window at most (a window holds five
  // transactions or more): a master that stalled is measured with its stall.
  const long atEnd = count();
  ServeUntil(clock, end + qint64(window_s * 1e9), [&] { return count() > atEnd; });
  Finish(r, count() - c0, double(clock.nsecsElapsed() - t0) / 1e9, ProcessCpuNs() - cpu0);
  if (r.transactions == 0) r.note = "stalled after the first reply";
  return r;
}

Rate MeasureProcess(const std::function<long()>& count, qint64 pid, double window_s) {
  Rate r;
  QElapsedTimer clock;
  clock.start();
  long c0 = count();
  while (c0 <= 0 && clock.elapsed() < 5000) {
    QThread::msleep(20);
    c0 = count();
  }
  if (c0 <= 0) {
    r.note = c0 < 0 ? "the peer does not count" : "no reply within 5 s";
    return r;
  }
  const qint64 t0 = clock.nsecsElapsed();
  const double cpu0 = ChildCpuNs(pid);
  QThread::usleep(qint64(window_s * 1e6));
  const long c1 = count();
  const double cpu1 = ChildCpuNs(pid);
  Finish(r, std::max(0L, c1 - c0), double(clock.nsecsElapsed() - t0) / 1e9, cpu1 - cpu0);
  if (c1 < 0)
    r.note = "the peer stopped counting";
  else if (r.transactions == 0)
    r.note = "stalled after the first reply";
  return r;
}

}  // namespace vx::bench
