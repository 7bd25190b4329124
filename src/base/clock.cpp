// System clock and its test replacement.
#include "base/clock.h"

#include <ctime>

#include "base/test_seams.h"

namespace vx {
namespace {
// Global because every layer asks the time through Now() and none is handed a clock; tests replace it.
std::function<TDateTime()>& ClockHook() {
  static std::function<TDateTime()> hook;
  return hook;
}
[[maybe_unused]] const bool kClockSeam = RegisterSeam("clock", &ClockHook);
const QDateTime& Epoch() {
  static const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
  return epoch;
}
}  // namespace

TDateTime ToDateTime(const QDateTime& t) {
  // Local wall-clock time counted as if it were UTC, so that the fraction of a day is the local
  // time of day (what the log stamps and the freshness marks compare).
  QDateTime wall(t.date(), t.time(), Qt::UTC);
  return Epoch().msecsTo(wall) / kMsPerDay;
}

QDateTime FromDateTime(TDateTime t) {
  QDateTime wall = Epoch().addMSecs(static_cast<qint64>(t * kMsPerDay + (t >= 0 ? 0.5 : -0.5)));
  return QDateTime(wall.date(), wall.time(), Qt::LocalTime);
}

namespace {

// Local time from the system clock. The zone's offset is looked up once a second, not on every
// call: asking for the local time re-reads the zone file each time, which cost more than the
// traffic log line or the row that wanted the time stamp.
TDateTime SystemNow() {
  // Global (per process) because the zone offset is a fact of the machine, cached for one second.
  static time_t offsetSecond = -1;
  static long offset = 0;
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  if (ts.tv_sec != offsetSecond) {
    tzset();  // a change of the machine's zone is seen within a second
    tm local;
    localtime_r(&ts.tv_sec, &local);
    offset = local.tm_gmtoff;
    offsetSecond = ts.tv_sec;
  }
  constexpr double kUnixEpochDay = 25569.0;  // 1970-01-01 counted from 1899-12-30
  const int64_t ms = (int64_t(ts.tv_sec) + offset) * 1000 + ts.tv_nsec / 1000000;
  return kUnixEpochDay + double(ms) / kMsPerDay;
}

}  // namespace

TDateTime Now() {
  if (ClockHook()) return ClockHook()();
  return SystemNow();
}

std::function<TDateTime()> SetClockForTesting(std::function<TDateTime()> clock) {
  std::function<TDateTime()> previous = std::move(ClockHook());
  ClockHook() = std::move(clock);
  return previous;
}

}  // namespace vx
