// What the answers to the on-demand queries say: device identification objects, the comm event
// counter and log, the FIFO queue, the server ID report, diagnostics and read/write registers.
// Pure functions over a reply's binary form (slave ID, function code, data; no checksum), each
// refusing (nullopt) any reply whose counts disagree with each other or with its length, so they
// take whatever bytes arrive.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vx {

// Read device ID codes of function 43 / MEI type 14.
constexpr uint8_t kDeviceIdBasic = 1;
constexpr uint8_t kDeviceIdRegular = 2;
constexpr uint8_t kDeviceIdExtended = 3;
constexpr uint8_t kDeviceIdIndividual = 4;

struct DeviceIdObject {
  uint8_t id = 0;
  std::string value;  // the bytes as sent
};

struct DeviceIdentification {
  uint8_t readCode = 0;
  uint8_t conformity = 0;
  bool moreFollows = false;
  uint8_t nextObjectId = 0;  // where the next request continues when more follows
  std::vector<DeviceIdObject> objects;
};
std::optional<DeviceIdentification> DecodeDeviceIdentification(std::span<const uint8_t> reply);

// The name of a standard object ("VendorName", ...), or "object 0xNN" for the others.
std::string DeviceIdObjectName(uint8_t id);

struct CommEventCounter {
  uint16_t status = 0;  // 0xFFFF while a previous command is still being processed
  uint16_t eventCount = 0;
};
std::optional<CommEventCounter> DecodeCommEventCounter(std::span<const uint8_t> reply);

struct CommEventLog {
  uint16_t status = 0;
  uint16_t eventCount = 0;
  uint16_t messageCount = 0;
  std::vector<uint8_t> events;  // newest first, at most 64
};
std::optional<CommEventLog> DecodeCommEventLog(std::span<const uint8_t> reply);

// Function 24: the queue's registers, at most 31.
std::optional<std::vector<uint16_t>> DecodeFifoQueue(std::span<const uint8_t> reply);

// Function 17: the data after the byte count (server ID, run indicator and whatever the device
// adds: their split is the device's own).
std::optional<std::vector<uint8_t>> DecodeServerId(std::span<const uint8_t> reply);

struct DiagnosticsReply {
  uint16_t sub = 0;
  uint16_t data = 0;  // the echoed word, or the counter a sub-function returns
};
std::optional<DiagnosticsReply> DecodeDiagnostics(std::span<const uint8_t> reply);

// The name of diagnostics sub-function `sub` ("bus message count", ...), empty when unknown.
const char* DiagnosticsSubName(uint16_t sub);

// Function 7: the eight exception status outputs.
std::optional<uint8_t> DecodeExceptionStatus(std::span<const uint8_t> reply);

// Function 20 with one sub-request: the records of its one sub-response (length, reference type 6,
// words).
std::optional<std::vector<uint16_t>> DecodeFileRecord(std::span<const uint8_t> reply);

// Function 23 (and reads of registers): the words after the byte count.
std::optional<std::vector<uint16_t>> DecodeRegisterWords(std::span<const uint8_t> reply);

}  // namespace vx
