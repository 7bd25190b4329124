// Loading and saving the fast end of frame; the ports themselves follow the registry's switch.
#include "ui/workspace/fast_frame_setting.h"

#include "registry/port_registry.h"
#include "ui/workspace/help_page.h"

namespace vx {

void LoadFastFrameSetting() {
  SetPortsFastFrame(ProgramSettings()->value(QLatin1String(kFastFrameKey), false).toBool());
}

void SetFastFrameSetting(bool On) {
  SetPortsFastFrame(On);
  ProgramSettings()->setValue(QLatin1String(kFastFrameKey), On);
}

}  // namespace vx
