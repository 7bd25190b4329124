// The program's one clock: local date-times as days since 1899-12-30 (0 means "never").
// Tests replace the clock to make times deterministic.
#pragma once

#include <QDateTime>
#include <functional>

namespace vx {

using TDateTime = double;

// Current local time as a TDateTime, through the replaceable clock.
TDateTime Now();

// Replaces the clock (tests) and returns the previous one; an empty function restores the system
// clock.
std::function<TDateTime()> SetClockForTesting(std::function<TDateTime()> clock);

TDateTime ToDateTime(const QDateTime& t);
QDateTime FromDateTime(TDateTime t);

// Milliseconds per day, for arithmetic on TDateTime values.
constexpr double kMsPerDay = 86400000.0;

}  // namespace vx
