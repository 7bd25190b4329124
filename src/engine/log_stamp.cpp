// The log line head, built by hand: a line is written for every frame on the line, and must cost
// less than the transaction it records.
#include "engine/log_stamp.h"

#include <cmath>
#include <cstdint>

namespace vx {

QString LogHead(TDateTime t, const QString& port, qsizetype more) {
  const int64_t total = std::llround(t * kMsPerDay);
  const int64_t dayMs = ((total % 86400000) + 86400000) % 86400000;
  const int hh = int(dayMs / 3600000), mi = int(dayMs / 60000 % 60), ss = int(dayMs / 1000 % 60),
            ms = int(dayMs % 1000);
  const char stamp[] = {'[', char('0' + hh / 10), char('0' + hh % 10), ':', char('0' + mi / 10),
                        char('0' + mi % 10), ':', char('0' + ss / 10), char('0' + ss % 10), '.',
                        char('0' + ms / 100), char('0' + ms / 10 % 10), char('0' + ms % 10), ']'};
  QString line;
  line.reserve(qsizetype(sizeof stamp) + port.size() + 2 + more);
  line.append(QLatin1String(stamp, qsizetype(sizeof stamp)));
  line.append(QLatin1Char('[')).append(port).append(QLatin1Char(']'));
  return line;
}

}  // namespace vx
