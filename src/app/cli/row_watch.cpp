// Finding the rows with news: a cheap comparison of what the engine holds first, the row's texts
// only for a row whose reading moved.
#include "app/cli/row_watch.h"

#include "engine/mbm.h"
#include "registry/port_registry.h"
#include "registry/row_reader.h"

namespace vx {

RowWatch::RowWatch(TRegList& regs) : regs_(regs), seen_(regs.size()) {
  for (size_t i = 0; i < regs.size(); ++i) {
    const int32_t port = FindPort(regs[i].PortName);
    if (port >= 0) byEngine_[Ports()[size_t(port)]].push_back(i);
  }
}

void RowWatch::Look(const TMBm* engine, TDateTime now, bool waitOver, const News& news) {
  int waiting = 0;
  if (!engine) {
    for (size_t i = 0; i < regs_.size(); ++i) LookAt(i, now, waitOver, news, waiting);
    waiting_ = waiting;
    return;
  }
  const auto it = byEngine_.constFind(engine);
  if (it == byEngine_.constEnd()) return;
  for (size_t i : *it) LookAt(i, now, waitOver, news, waiting);
}

void RowWatch::LookAt(size_t i, TDateTime now, bool waitOver, const News& news, int& waiting) {
  Seen& seen = seen_[i];
  const TRowReading reading = ReadRow(regs_[i], now);
  // Nothing moved in the engine: nothing to tell (a row whose port is gone reads the time now, so
  // it goes on below and tells only a status that changed).
  if (seen.told && reading.Time == seen.time && reading.Statuses == seen.statuses &&
      reading.NotAvailable == seen.notAvailable)
    return;
  const TRowValue value = RefreshRowValue(regs_[i], now);
  if (value.NeedsPolling || (value.ValueInvalid && value.Text == StatusText(stInit))) {
    ++waiting;
    if (!waitOver) return;
  }
  const QString status = value.ValueInvalid ? value.Text : QString();
  const bool newReading = !reading.NotAvailable && reading.Time != seen.time;
  const bool tell = !seen.told || newReading || status != seen.status;
  seen.time = reading.Time;
  seen.statuses = reading.Statuses;
  seen.notAvailable = reading.NotAvailable;
  if (!tell) return;
  seen.told = true;
  seen.status = status;
  news(i, reading, value);
}

}  // namespace vx
