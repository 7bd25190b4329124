// What a slave does with one checked request: execute it on its memory and build the reply, or the
// exception reply a Modbus device gives for an unsupported function, a bad quantity or address.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "sim/slave_data.h"

namespace vx::sim {

// Modbus exception codes.
constexpr uint8_t kIllegalFunction = 1;
constexpr uint8_t kIllegalDataAddress = 2;
constexpr uint8_t kIllegalDataValue = 3;
constexpr uint8_t kDeviceFailure = 4;

// Quantity limits of the Modbus application protocol.
constexpr int kMaxReadBits = 2000;
constexpr int kMaxReadRegs = 125;
constexpr int kMaxWriteBits = 1968;
constexpr int kMaxWriteRegs = 123;

// A deliberate refusal: requests touching from .. to (inclusive) get exception `code`.
// fc 0 means every read function (1, 2, 3, 4, 20); otherwise only that function. For functions
// 20 and 21 the range is compared with record numbers.
struct ExceptionRule {
  uint8_t fc = 0;
  uint16_t from = 0;
  uint16_t to = 0xFFFF;
  uint8_t code = kIllegalDataAddress;
};

// Functions 5, 6, 15, 16 and 21: the ones a broadcast executes.
bool IsWriteFunction(uint8_t fc);

// Executes `request` (slave ID, function code, data; no checksum) on `data` and returns the reply
// in the same form. Requests that are valid but refused by the protocol get an exception reply; a
// request that matches a rule is refused before it changes anything.
std::vector<uint8_t> HandleRequest(SlaveData& data, std::span<const uint8_t> request,
                                   std::span<const ExceptionRule> rules = {});

}  // namespace vx::sim
