// What one frame on the line says, for people reading the traffic: slave, function (its name from
// the function-code table), addresses and quantity, the first few values, the exception and
// whether the checksum holds. Pure and total: any bytes decode to something, a frame that is no
// frame at all included, so the decoded log can show whatever the line carried.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "engine/function_codes.h"
#include "engine/mb_types.h"

namespace vx {

// Values a decoded frame keeps: enough to recognise a reply, not a copy of it.
constexpr int kDecodedValues = 4;

enum class FrameForm : uint8_t {
  kFrame,    // slave and function code could be read
  kShort,    // too short to hold a slave and a function code
  kNoFrame,  // not a frame of the port's framing (ASCII without ':' or hex, a broken MBAP header)
};

enum class FrameCheck : uint8_t {
  kGood,
  kBad,
  kNone,  // Modbus TCP carries no checksum
};

struct DecodedFrame {
  FrameForm form = FrameForm::kNoFrame;
  FrameCheck check = FrameCheck::kNone;
  bool hasTid = false;  // Modbus TCP: the transaction ID of the MBAP header
  uint16_t tid = 0;
  uint8_t slave = 0;
  uint8_t fc = 0;                          // without the exception bit
  const FunctionCodeRow* row = nullptr;    // null: a function code this program does not know
  bool exception = false;
  uint8_t exceptionCode = 0;
  bool hasRange = false;  // addr and quantity hold what the frame (or its request) addresses
  uint32_t addr = 0;      // file records: file << 16 | record
  uint16_t quantity = 0;
  bool bits = false;       // the values are coils or inputs (0 or 1)
  uint16_t valueTotal = 0;  // values the frame carries; the first kDecodedValues are kept
  std::array<uint16_t, kDecodedValues> values{};
  // A received frame given the request outstanding: it answers that request, or it has the
  // request's function code (or its exception) but comes from another slave.
  bool answers = false;
  bool otherSlave = false;
};

// Decodes `wire`, one frame as it went over the line of framing `type` (RTU, RTU over TCP: with
// its CRC; ASCII: the characters; Modbus TCP: with its MBAP header). `sent` says it is a request
// of this master. `request` is the binary form (slave through last data byte) of the request a
// received frame may answer, empty when none is known; it gives a read reply its addresses.
DecodedFrame DecodeTrafficFrame(TMbType type, bool sent, std::span<const uint8_t> wire,
                                std::span<const uint8_t> request);

}  // namespace vx
