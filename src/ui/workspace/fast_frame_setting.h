// The program-wide fast end of frame as the user chooses it in "设置" > "快速帧检测": applied to
// every port and kept between runs in the program's settings file.
#pragma once

namespace vx {

inline constexpr char kFastFrameKey[] = "Line/FastFrame";

// Applies the saved choice (off when none was saved). Called once at start-up.
void LoadFastFrameSetting();

// Applies the choice to every port, present and future, and saves it.
void SetFastFrameSetting(bool On);

}  // namespace vx
