// What a slave does with one checked request: execute it on its memory and build the reply, or the
// exception reply a Modbus device gives for an unsupported function, a bad quantity or address.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/function_codes.h"
#include "sim/slave_data.h"

namespace vx::sim {

// Modbus exception codes.
constexpr uint8_t kIllegalFunction = 1;
constexpr uint8_t kIllegalDataAddress = 2;
constexpr uint8_t kIllegalDataValue = 3;
constexpr uint8_t kDeviceFailure = 4;

// A deliberate refusal: requests touching from .. to (inclusive) get exception `code`.
// fc 0 means every read function of the function-code table; otherwise only that function. For
// file records the range is compared with record numbers.
struct ExceptionRule {
  uint8_t fc = 0;
  uint16_t from = 0;
  uint16_t to = 0xFFFF;
  uint8_t code = kIllegalDataAddress;
};

// A broadcast executes the write functions of the function-code table (vx::IsWriteFunction).

// Executes `request` (slave ID, function code, data; no checksum) on `data` and returns the reply
// in the same form. The function-code table says what is served: the quantity limits, the table
// and the address layout of each code; a code it does not serve gets "illegal function". Requests
// that are valid but refused by the protocol get an exception reply; a request that matches a rule
// is refused before it changes anything.
std::vector<uint8_t> HandleRequest(SlaveData& data, std::span<const uint8_t> request,
                                   std::span<const ExceptionRule> rules = {});

}  // namespace vx::sim
