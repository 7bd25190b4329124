// The standard names of the Modbus exception codes, as a slave reports them in an exception reply
// (function code | 0x80, then the code). The traffic decoder shows them; the list renderer keeps
// its own short status texts for the rows.
#pragma once

#include <cstdint>

namespace vx {

// The name of exception `code`, or nullptr for a code the protocol does not define.
constexpr const char* ExceptionName(uint8_t code) {
  switch (code) {
    case 1: return "Illegal Function";
    case 2: return "Illegal Data Address";
    case 3: return "Illegal Data Value";
    case 4: return "Server Device Failure";
    case 5: return "Acknowledge";
    case 6: return "Server Device Busy";
    case 8: return "Memory Parity Error";
    case 10: return "Gateway Path Unavailable";
    case 11: return "Gateway Target Device Failed to Respond";
    default: return nullptr;
  }
}

}  // namespace vx
