// The desktop's message boxes behind the user-message seam.
#pragma once

class QWidget;

namespace vx {

struct UserMessage;

// Installs a handler that shows every user message as a modal QMessageBox centred on the window
// that raised it.
void InstallMessageBoxes();

// The window a message's box belongs to: the window of the widget that raised it when the message
// names one that is still shown; otherwise a modal dialog in progress, then the active window.
// Null when the program has no window in front (the box then centres on the screen).
QWidget* MessageBoxParent(const UserMessage& m);

}  // namespace vx
