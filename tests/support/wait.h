// Waiting in tests: spins the Qt event loop until a condition holds or a generous limit passes, so
// tests wait for what they expect instead of sleeping for a fixed time. Header-only.
#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

namespace vx::test {

// Runs the event loop until cond() is true (returns true) or ms milliseconds have passed (returns
// cond() one last time). Needs a QCoreApplication.
template <typename Cond>
bool WaitFor(Cond&& cond, int ms = 5000) {
  QDeadlineTimer deadline(ms);
  // A short periodic timer wakes the loop so conditions that change without an event (a file
  // descriptor read by the test itself, say) are seen promptly.
  QTimer wake;
  wake.start(2);
  while (!cond()) {
    if (deadline.hasExpired()) return cond();
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  return true;
}

}  // namespace vx::test
