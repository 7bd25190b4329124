// The desktop's message boxes behind the user-message seam.
#pragma once

namespace vx {

// Installs a handler that shows every user message as a modal QMessageBox over the active window.
void InstallMessageBoxes();

}  // namespace vx
