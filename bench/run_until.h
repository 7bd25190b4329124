// Running the event loop in a benchmark until a condition holds, without spinning a core the rows
// measure.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace vx::bench {

// Runs the event loop until cond() holds or ms pass; false on timeout. Each turn sleeps until an
// event comes (processEvents with a time limit would not wait, and would spin a core the rows
// measure); a 20 ms timer makes sure one comes, so the deadline is seen.
template <typename Cond>
bool RunUntil(Cond cond, int ms) {
  QElapsedTimer t;
  t.start();
  QTimer wake;
  wake.start(20);
  while (!cond()) {
    if (t.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
  return true;
}

}  // namespace vx::bench
