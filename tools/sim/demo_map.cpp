// The demo slave's register map.
#include "sim/demo_map.h"

#include <bit>
#include <cmath>

namespace vx::sim {

const char* const kDemoMapText =
    "Demo map (every served slave ID):\n"
    "  IR 0       counter, +1 every step (500 ms), wraps at 65535\n"
    "  IR 1       sine as Int16, amplitude 10000, period 20 s\n"
    "  IR 2-3     temperature as IEEE 754 float, 20.0 to 25.0 over 60 s (low word in IR 2)\n"
    "  HR 0       1234\n"
    "  HR 1       0xFFFF (-1 as Int16)\n"
    "  HR 2-3     3.14159 as float (low word in HR 2)\n"
    "  HR 4-5     123456789 as UInt32 (low word in HR 4)\n"
    "  HR 10-14   text \"Veltrapax\" (two characters per register, high byte first)\n"
    "  coils 0-7  1 0 1 1 0 0 1 0\n"
    "  DI 0-7     1 0 1 0 1 0 1 0\n"
    "  file 1, records 0-9: 1000 + record number\n";

namespace {

void SetFloat(SlaveData& d, uint16_t addr, float value, bool holding) {
  // The float's raw bits are split into two registers, low word at addr and high word at addr + 1,
  // which is the layout FloatFromWords reads back.
  const uint32_t bits = std::bit_cast<uint32_t>(value);
  if (holding) {
    d.SetHolding(addr, uint16_t(bits));
    d.SetHolding(addr + 1, uint16_t(bits >> 16));
  } else {
    d.SetInput(addr, uint16_t(bits));
    d.SetInput(addr + 1, uint16_t(bits >> 16));
  }
}

}  // namespace

float FloatFromWords(uint16_t low, uint16_t high) {
  return std::bit_cast<float>(uint32_t(high) << 16 | low);
}

void LoadDemoValues(SlaveData& d) {
  d.SetHolding(0, 1234);
  d.SetHolding(1, 0xFFFF);
  SetFloat(d, 2, 3.14159f, true);
  // 123456789 is 0x075BCD15, so 0xCD15 goes to HR 4 and 0x075B to HR 5, low word first like the
  // floats.
  d.SetHolding(4, uint16_t(123456789u & 0xFFFF));
  d.SetHolding(5, uint16_t(123456789u >> 16));
  const char text[] = "Veltrapax";  // 9 characters and a NUL: five registers
  // Two characters go into each register, the first in the high byte: HR 10 holds 'V' << 8 | 'e',
  // and HR 14 holds 'x' with the NUL in its low byte.
  for (int k = 0; k < 5; ++k) d.SetHolding(10 + k, uint16_t(uint8_t(text[2 * k]) << 8 | uint8_t(text[2 * k + 1])));
  const bool coils[8] = {1, 0, 1, 1, 0, 0, 1, 0};
  for (int k = 0; k < 8; ++k) {
    d.SetCoil(k, coils[k]);
    d.SetDiscreteInput(k, k % 2 == 0);
  }
  for (int r = 0; r < 10; ++r) d.SetFileRecord(1, r, uint16_t(1000 + r));
  // Running tick 0 here fills the moving input registers, so they hold values before the first
  // timed step.
  StepDemo(d, 0);
}

void StepDemo(SlaveData& d, uint32_t tick) {
  constexpr double kTwoPi = 6.283185307179586;
  d.SetInput(0, uint16_t(tick));
  // tick % 40 gives one period every 40 steps, which is 20 s at 500 ms a step; the Int16 is stored
  // as its two's complement, so tick 30 gives -10000, read back unsigned as 55536.
  const double sine = 10000.0 * std::sin(kTwoPi * (tick % 40) / 40.0);
  d.SetInput(1, uint16_t(int16_t(std::lround(sine))));
  const double temp = 22.5 + 2.5 * std::sin(kTwoPi * (tick % 120) / 120.0);
  SetFloat(d, 2, float(temp), false);
}

}  // namespace vx::sim
