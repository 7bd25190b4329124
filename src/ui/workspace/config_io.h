// The configuration file reader and writer as the window's file menu calls them: the program's
// own unless a test puts in others.
#pragma once

#include <QString>
#include <functional>

#include "config/config_file.h"
#include "model/view_reg.h"

namespace vx {

struct ConfigIo {
  // Writes the window's file; true on failure, after telling the user.
  std::function<bool(const QString& path, const TRegList& regs, const TFormGeometry& form,
                     const TViewSettings& view)>
      Save;
  // Loads a file into the window (asking first when it has registers, reporting every problem);
  // true when nothing was loaded. Coordinates within the desktop are copied into form, how the
  // file's window showed its rows into view; every loaded rule is compiled.
  std::function<bool(const QString& path, TRegList& regs, TFormGeometry& form,
                     const TDesktopSize& desktop, TViewSettings& view)>
      Load;
};

// SaveConfigFile and LoadConfigFile: what the windows use unless a test puts in others.
ConfigIo ProgramConfigIo();

}  // namespace vx
