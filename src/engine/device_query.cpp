// Requests of the on-demand queries, and the identity walk's steps.
#include "engine/device_query.h"

#include "engine/frame_codec.h"
#include "engine/function_codes.h"

namespace vx {

// BuildRequest writes into a stack buffer sized for the slave ID, the largest PDU and some slack,
// and returns 0 when it refuses the fields, so anything shorter than ID plus function becomes an
// empty array.
QByteArray QueryRequest(uint8_t id, uint8_t fc, const RequestFields& f) {
  uint8_t bin[1 + kMaxPduSize + 16];
  const int n = BuildRequest(bin, id, fc, f);
  return n >= 2 ? QByteArray(reinterpret_cast<const char*>(bin), n) : QByteArray();
}

QByteArray ReadFileRecordRequest(uint8_t id, uint16_t file, uint16_t record, uint16_t length) {
  // The file number goes in the upper 16 bits of addr and the record in the lower 16, the split
  // BuildRequest undoes for the file-record layout.
  return QueryRequest(id, 0x14, {.addr = uint32_t{file} << 16 | record, .quantity = length});
}

QByteArray WriteFileRecordRequest(uint8_t id, uint16_t file, uint16_t record,
                                  std::span<const uint16_t> values) {
  return QueryRequest(id, 0x15, {.addr = uint32_t{file} << 16 | record, .values = values});
}

QByteArray DiagnosticsRequest(uint8_t id, uint16_t sub) {
  // Static, so the one-word span still points at live storage while BuildRequest reads it.
  static constexpr uint16_t kZero = 0;
  return QueryRequest(id, 0x08, {.values = {&kZero, 1}, .sub = sub});
}

uint8_t ExceptionCode(const QByteArray& reply) {
  // Needs at least ID, function and code; the function byte's high bit marks an exception, and a
  // short or normal reply gives 0.
  return reply.size() >= 3 && (uint8_t(reply[1]) & 0x80) ? uint8_t(reply[2]) : 0;
}

IdentityWalk::IdentityWalk(uint8_t id, uint8_t category) : id_(id), code_(category) {}

QByteArray IdentityWalk::Next() const {
  switch (stage_) {
    case Stage::kDeviceId:
      return QueryRequest(id_, 0x2B, {.addr = next_, .sub = code_});
    case Stage::kServerId:
      return QueryRequest(id_, 0x11, {});
    case Stage::kDone:
      break;
  }
  return {};
}

// Function 17 is tried only when no 43/14 answer yielded objects.
void IdentityWalk::EndDeviceId() { stage_ = identified_ ? Stage::kDone : Stage::kServerId; }

void IdentityWalk::Take(const std::optional<QByteArray>& reply) {
  const auto bytes = [&] {
    return std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(reply->constData()),
                                    size_t(reply->size()));
  };
  if (stage_ == Stage::kServerId) {
    // The server-ID step ends the walk whatever comes back, answer, exception or silence.
    failure_ = reply;
    if (reply && !ExceptionCode(*reply)) serverId_ = DecodeServerId(bytes());
    stage_ = Stage::kDone;
    return;
  }
  if (stage_ != Stage::kDeviceId) return;
  failure_ = reply;
  if (!reply) return EndDeviceId();
  if (const uint8_t e = ExceptionCode(*reply)) {
    // A category the device does not have: the one below it.
    if (!identified_ && (e == 2 || e == 3) &&
        (code_ == kDeviceIdRegular || code_ == kDeviceIdExtended)) {
      // Steps one category down and restarts from object 0, only before any objects were gathered.
      --code_;
      next_ = 0;
      return;
    }
    return EndDeviceId();
  }
  const std::optional<DeviceIdentification> d = DecodeDeviceIdentification(bytes());
  if (!d) return EndDeviceId();
  objects_.insert(objects_.end(), d->objects.begin(), d->objects.end());
  identified_ = true;
  // Object IDs only grow, so a device that would go round in circles is stopped here, and 256
  // rounds end any walk.
  if (!d->moreFollows || d->nextObjectId <= next_ || ++rounds_ >= 256) {
    stage_ = Stage::kDone;
    return;
  }
  next_ = d->nextObjectId;
}

std::optional<std::string> IdentityWalk::Object(uint8_t objectId) const {
  for (const DeviceIdObject& o : objects_)
    if (o.id == objectId) return o.value;
  return std::nullopt;
}

}  // namespace vx
