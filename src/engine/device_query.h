// The binary requests the on-demand dialogs and the bus scan send (file records, identification,
// server ID, diagnostics), and the walk over a device's identity: function 43 / MEI type 14 from
// object 0, following "more follows" and stepping down a category the device refuses, then
// function 17 when the device has no identification objects to give. Pure: the caller sends each
// request the walk names and hands it the answer.
#pragma once

#include <QByteArray>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/reply_decoders.h"

namespace vx {

// Binary form of a request of `fc` laid out from `f` (slave ID through last data byte); empty when
// the layout refuses the fields.
struct RequestFields;
QByteArray QueryRequest(uint8_t id, uint8_t fc, const RequestFields& f);

// Reads of `length` records of `file` from `record` (function 20), or their write (21).
QByteArray ReadFileRecordRequest(uint8_t id, uint16_t file, uint16_t record, uint16_t length);
QByteArray WriteFileRecordRequest(uint8_t id, uint16_t file, uint16_t record,
                                  std::span<const uint16_t> values);
// Diagnostics sub-function `sub` with data word 0 (the counters 11-18 take nothing else).
QByteArray DiagnosticsRequest(uint8_t id, uint16_t sub);

// The exception code of an exception answer, 0 for a normal one.
uint8_t ExceptionCode(const QByteArray& reply);

class IdentityWalk {
 public:
  explicit IdentityWalk(uint8_t id, uint8_t category = kDeviceIdExtended);

  // The request to send now; empty once the walk is over.
  QByteArray Next() const;
  // The answer to Next(), or nullopt when none came in time.
  void Take(const std::optional<QByteArray>& reply);
  bool Done() const { return stage_ == Stage::kDone; }

  // What the device said about itself: its objects (43/14), or failing that its server ID (17).
  const std::vector<DeviceIdObject>& Objects() const { return objects_; }
  const std::optional<std::vector<uint8_t>>& ServerId() const { return serverId_; }
  bool Identified() const { return !objects_.empty() || serverId_.has_value(); }
  // The last answer that ended a step without what it asked for (an exception answer), or nullopt
  // when that step got no answer; meaningful only when something is missing.
  const std::optional<QByteArray>& LastFailure() const { return failure_; }
  // The value of an object, when the device gave it.
  std::optional<std::string> Object(uint8_t objectId) const;

 private:
  enum class Stage { kDeviceId, kServerId, kDone };
  void EndDeviceId();

  uint8_t id_;
  uint8_t code_;
  uint8_t next_ = 0;
  int rounds_ = 0;
  bool identified_ = false;
  Stage stage_ = Stage::kDeviceId;
  std::vector<DeviceIdObject> objects_;
  std::optional<std::vector<uint8_t>> serverId_;
  std::optional<QByteArray> failure_;
};

}  // namespace vx
