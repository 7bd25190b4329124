// How a workspace window shows its registers: list or chart, and how a row's address is written.
#pragma once

#include <cstdint>

namespace vx {

enum TDispMode : int32_t { dmList = 0, dmChartLine = 1 };
enum TDispAddr : int32_t { daDec = 0, daHex = 1, daNickName = 2 };

}  // namespace vx
