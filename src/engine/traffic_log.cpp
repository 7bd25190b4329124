// The decoded traffic log: decoding an event once, bounding the rows.
#include "engine/traffic_log.h"

namespace vx {
namespace {
// The bytes of a received block beyond the longest frame are noise: a row keeps no more.
constexpr qsizetype kKeptWire = 600;
}  // namespace

TrafficRow DecodeTrafficEvent(const TrafficEvent& e) {
  TrafficRow r{e, {}};
  if (r.event.wire.size() > kKeptWire) r.event.wire.truncate(kKeptWire);
  if (e.kind == TrafficKind::kSent || e.kind == TrafficKind::kReceived) {
    const auto bytes = [](const QByteArray& a) {
      return std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(a.constData()),
                                      size_t(a.size()));
    };
    // Decoded from the whole block: a long one then shows as the bad frame it is.
    r.frame = DecodeTrafficFrame(e.type, e.kind == TrafficKind::kSent, bytes(e.wire),
                                 bytes(e.request));
  }
  return r;
}

bool IsErrorRow(const TrafficRow& r) {
  switch (r.event.kind) {
    case TrafficKind::kSent: return false;
    case TrafficKind::kTimeout:
    case TrafficKind::kHint: return true;
    case TrafficKind::kReceived: break;
  }
  const DecodedFrame& f = r.frame;
  if (f.form != FrameForm::kFrame || f.check == FrameCheck::kBad || f.exception) return true;
  // A good frame while a request waited that is not its answer: another slave, a late answer.
  return !r.event.request.isEmpty() && !f.answers;
}

void TrafficLog::AddEvent(const TrafficEvent& e) {
  while (rows_.size() >= maxRows_) {
    rows_.pop_front();
    ++dropped_;
  }
  rows_.push_back(DecodeTrafficEvent(e));
  emit rowAdded(rows_.back());
}

void TrafficLog::Clear() {
  rows_.clear();
  dropped_ = 0;
  emit cleared();
}

}  // namespace vx
