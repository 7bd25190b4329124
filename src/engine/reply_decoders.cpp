// Decoding the answers to the on-demand queries; every count is checked before it is trusted.
#include "engine/reply_decoders.h"

#include <cstdio>
#include <iterator>

namespace vx {
namespace {

// Reads a big-endian word, high byte first: bytes 0x01 0x2C give 300. Callers check the length
// first, so at + 1 is always inside the reply.
uint16_t Get16(std::span<const uint8_t> b, size_t at) {
  return static_cast<uint16_t>(b[at] << 8 | b[at + 1]);
}

// A normal reply of function `fc` whose byte count at 2 covers the rest exactly.
bool CountedFrame(std::span<const uint8_t> r, uint8_t fc) {
  // With r = {id, fc, 2, a, b} the size is 5, which is 3 + 2, so the frame is accepted. One more
  // or one fewer trailing byte refuses it.
  return r.size() >= 3 && r[1] == fc && r.size() == size_t(3) + r[2];
}

}  // namespace

std::optional<DeviceIdentification> DecodeDeviceIdentification(std::span<const uint8_t> r) {
  // ID, 43, MEI type 14, read code, conformity, more follows, next object ID, number of objects.
  if (r.size() < 8 || r[1] != 0x2B || r[2] != 0x0E) return std::nullopt;
  // Only the two defined values of the more-follows byte are accepted. Any other value refuses the
  // whole reply.
  if (r[5] != 0x00 && r[5] != 0xFF) return std::nullopt;
  DeviceIdentification d;
  d.readCode = r[3];
  d.conformity = r[4];
  d.moreFollows = r[5] == 0xFF;
  d.nextObjectId = r[6];
  size_t at = 8;
  for (int k = 0; k < r[7]; ++k) {
    // Each object is its id, its length and then that many bytes. Both the two-byte header and the
    // value must fit before either is read: with at = 8 and a length of 4, the reply needs at
    // least 14 bytes.
    if (r.size() < at + 2 || r.size() < at + 2 + r[at + 1]) return std::nullopt;
    const auto* value = reinterpret_cast<const char*>(r.data() + at + 2);
    d.objects.push_back({r[at], std::string(value, r[at + 1])});
    at += 2 + r[at + 1];
  }
  // Bytes left over after the announced objects mean the counts disagree, so the reply is refused.
  if (at != r.size()) return std::nullopt;
  return d;
}

std::string DeviceIdObjectName(uint8_t id) {
  static const char* const kNames[] = {"VendorName",         "ProductCode", "MajorMinorRevision",
                                       "VendorUrl",          "ProductName", "ModelName",
                                       "UserApplicationName"};
  // Ids 0 to 6 have names. Any other id is formatted in hex, so 0x80 gives "object 0x80".
  if (id < std::size(kNames)) return kNames[id];
  char text[16];
  std::snprintf(text, sizeof text, "object 0x%02X", id);
  return text;
}

std::optional<CommEventCounter> DecodeCommEventCounter(std::span<const uint8_t> r) {
  if (r.size() != 6 || r[1] != 0x0B) return std::nullopt;
  return CommEventCounter{Get16(r, 2), Get16(r, 4)};
}

std::optional<CommEventLog> DecodeCommEventLog(std::span<const uint8_t> r) {
  // Byte count, status, event count, message count, then 0 to 64 events.
  if (!CountedFrame(r, 0x0C) || r[2] < 6 || r[2] > 6 + 64) return std::nullopt;
  // A byte count of at least 6 makes the reply at least 9 bytes long, so the status, event count
  // and message count at 3, 5 and 7 are in range. The r[2] - 6 bytes after them are the events.
  CommEventLog log{Get16(r, 3), Get16(r, 5), Get16(r, 7), {}};
  log.events.assign(r.begin() + 9, r.end());
  return log;
}

std::optional<std::vector<uint16_t>> DecodeFifoQueue(std::span<const uint8_t> r) {
  // A 16-bit byte count, the FIFO count, the registers: count and length must tell one story.
  if (r.size() < 6 || r[1] != 0x18) return std::nullopt;
  const size_t bytes = Get16(r, 2), count = Get16(r, 4);
  // The byte count covers the FIFO count word plus the registers, and the reply adds 4 header
  // bytes. Two registers give bytes = 6 and a reply of 10 bytes.
  if (count > 31 || bytes != 2 + 2 * count || r.size() != 4 + bytes) return std::nullopt;
  std::vector<uint16_t> words(count);
  for (size_t k = 0; k < count; ++k) words[k] = Get16(r, 6 + 2 * k);
  return words;
}

std::optional<std::vector<uint8_t>> DecodeServerId(std::span<const uint8_t> r) {
  // A report with no data after its byte count is refused.
  if (!CountedFrame(r, 0x11) || r[2] == 0) return std::nullopt;
  return std::vector<uint8_t>(r.begin() + 3, r.end());
}

std::optional<DiagnosticsReply> DecodeDiagnostics(std::span<const uint8_t> r) {
  if (r.size() != 6 || r[1] != 0x08) return std::nullopt;
  return DiagnosticsReply{Get16(r, 2), Get16(r, 4)};
}

const char* DiagnosticsSubName(uint16_t sub) {
  switch (sub) {
    case 0:
      return "query data";
    case 1:
      return "restart communications";
    case 2:
      return "diagnostic register";
    case 10:
      return "counters cleared";
    case 11:
      return "bus message count";
    case 12:
      return "bus communication error count";
    case 13:
      return "bus exception error count";
    case 14:
      return "server message count";
    case 15:
      return "server no response count";
    case 16:
      return "server NAK count";
    case 17:
      return "server busy count";
    case 18:
      return "bus character overrun count";
    default:
      return "";
  }
}

std::optional<uint8_t> DecodeExceptionStatus(std::span<const uint8_t> r) {
  if (r.size() != 3 || r[1] != 0x07) return std::nullopt;
  return r[2];
}

std::optional<std::vector<uint16_t>> DecodeRegisterWords(std::span<const uint8_t> r) {
  // Exception replies, which have the function code's high bit set, are refused here. So is any
  // byte count that is odd or that disagrees with the length.
  if (r.size() < 3 || r[1] & 0x80 || r.size() != size_t(3) + r[2] || r[2] % 2) return std::nullopt;
  std::vector<uint16_t> words(r[2] / 2);
  for (size_t k = 0; k < words.size(); ++k) words[k] = Get16(r, 3 + 2 * k);
  return words;
}

std::optional<std::vector<uint16_t>> DecodeFileRecord(std::span<const uint8_t> r) {
  // ID, 20, byte count, sub-response length (its reference type and words), 6, words.
  if (!CountedFrame(r, 0x14) || r.size() < 5 || r[3] != r[2] - 1 || r[4] != 0x06 || r[3] % 2 == 0)
    return std::nullopt;
  // The sub-response length counts the reference type byte plus the words, so it must be odd. With
  // r[2] = 6 and r[3] = 5, (5 - 1) / 2 gives two words, read from bytes 5 to 8.
  std::vector<uint16_t> words((r[3] - 1) / 2);
  for (size_t k = 0; k < words.size(); ++k) words[k] = Get16(r, 5 + 2 * k);
  return words;
}

}  // namespace vx
