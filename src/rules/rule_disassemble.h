// The code of a compiled function as text, one instruction a line ("0012 CallBuiltin IntToStr/1"),
// written from the opcode and library tables; for tests and for reading what the compiler made.
#pragma once

#include <QString>
#include <vector>

namespace vx::rules {

// Stops at an unknown opcode or a truncated instruction, with a line saying so.
QString Disassemble(const std::vector<uint8_t>& code);

}  // namespace vx::rules
