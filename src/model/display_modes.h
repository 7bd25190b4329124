// How a workspace window shows its registers: as a list or a chart, and how the list writes
// addresses. Kept below the user interface so the command-line tool prints rows the same way.
#pragma once

#include <cstdint>

namespace vx {

enum TDispMode : int32_t { dmList = 0, dmChartLine = 1 };
// daRef: the reference number of a device manual ("参考号", 40001 for holding register 0).
enum TDispAddr : int32_t { daDec = 0, daHex = 1, daNickName = 2, daRef = 3 };

}  // namespace vx
