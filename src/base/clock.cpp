// System clock and its test replacement.
#include "base/clock.h"

namespace vx {
namespace {
std::function<TDateTime()>& ClockHook() {
  static std::function<TDateTime()> hook;
  return hook;
}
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

TDateTime Now() {
  if (ClockHook()) return ClockHook()();
  return ToDateTime(QDateTime::currentDateTime());
}

void SetClockForTesting(std::function<TDateTime()> clock) { ClockHook() = std::move(clock); }

}  // namespace vx
