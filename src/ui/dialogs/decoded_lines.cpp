// The decoded view's lines: filtering rows and keeping the list in step with the log.
#include "ui/dialogs/decoded_lines.h"

#include "engine/traffic_text.h"

namespace vx {

bool TrafficFilter::Passes(const TrafficRow& row) const {
  const TrafficEvent& e = row.event;
  if (!port.isEmpty() && e.port != port) return false;
  if (errorsOnly && !IsErrorRow(row)) return false;
  if (slave < 0 || e.kind == TrafficKind::kHint) return true;
  if (e.kind == TrafficKind::kTimeout) return !e.request.isEmpty() && uint8_t(e.request[0]) == slave;
  // A block that is no frame belongs to the slave that was asked, if one was.
  if (row.frame.form != FrameForm::kFrame)
    return !e.request.isEmpty() && uint8_t(e.request[0]) == slave;
  return row.frame.slave == slave;
}

DecodedLines::DecodedLines(const TrafficLog* log, QObject* parent)
    : QObject(parent), log_(log), lines_(this, qsizetype(log->MaxRows())) {
  connect(log_, &TrafficLog::rowAdded, this, &DecodedLines::Add);
  connect(log_, &TrafficLog::cleared, this, [this] { lines_.Clear(); });
  Rebuild();
}

void DecodedLines::SetFilter(const TrafficFilter& filter) {
  filter_ = filter;
  if (live_) Rebuild();
}

void DecodedLines::SetLive(bool live) {
  if (live == live_) return;
  live_ = live;
  if (live_) Rebuild();
}

void DecodedLines::Add(const TrafficRow& row) {
  if (!known_.contains(row.event.port)) {
    known_.insert(row.event.port);
    ports_ << row.event.port;
    emit portSeen(row.event.port);
  }
  if (live_ && filter_.Passes(row)) lines_.AddLine(TrafficRowText(row));
}

void DecodedLines::Rebuild() {
  lines_.Clear();
  for (const TrafficRow& row : log_->Rows()) Add(row);
}

}  // namespace vx
