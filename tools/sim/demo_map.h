// The demo slave: fixed values to play with and input registers that move, so a user sees live
// values at once. The map is printed by `veltrapax-sim --help` and shown in the README.
#pragma once

#include "sim/slave_data.h"

namespace vx::sim {

// Text of the demo map for --help and the README.
extern const char* const kDemoMapText;

// Puts the fixed demo values into `data` and the moving registers at their tick-0 values.
void LoadDemoValues(SlaveData& data);

// Sets the moving input registers for demo step `tick` (one step every 500 ms in the program).
void StepDemo(SlaveData& data, uint32_t tick);

// The float a pair of registers holds, low word at the lower address.
float FloatFromWords(uint16_t low, uint16_t high);

}  // namespace vx::sim
