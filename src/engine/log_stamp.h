// The head of every traffic log line, raw or decoded: "[hh:nn:ss.zzz][port]".
#pragma once

#include <QString>

#include "base/clock.h"

namespace vx {

// "[hh:nn:ss.zzz][port]" for local time `t`, with room reserved for `more` characters after it.
QString LogHead(TDateTime t, const QString& port, qsizetype more);

}  // namespace vx
