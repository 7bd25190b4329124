// The configuration file reader and writer as the window's file menu calls them. Start-up connects
// the program's reader and writer; tests may put in their own.
#pragma once

#include <QString>
#include <functional>

#include "model/view_reg.h"

namespace vx {

// A window's position and size as the file stores them.
struct FormBox {
  int Top = 0;
  int Left = 0;
  int Height = 0;
  int Width = 0;
};

struct ConfigIo {
  // Writes the ports the registers use, the registers and the box; true on failure.
  std::function<bool(const QString& path, const TRegList& regs, const FormBox& box)> Save;
  // Reads the file's ports (added and switched on) and registers (appended to regs), reporting
  // every problem to the user; true when it stopped early. On success box holds the file's box.
  std::function<bool(const QString& path, TRegList& regs, FormBox& box)> Load;
};

ConfigIo& ConfigFiles();

}  // namespace vx
