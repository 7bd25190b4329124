// The program's icon, in every size the build renders from the hand-drawn SVG, for the windows,
// the dialogs and the task bar. Embedded, so a program run from the build tree shows it too.
#pragma once

#include <QIcon>

namespace vx {

// Every size of the embedded icon; null when the resource is not linked in.
QIcon ProgramIcon();

// Makes ProgramIcon() the application's window icon: every top-level window and dialog without an
// icon of its own shows it.
void InstallProgramIcon();

}  // namespace vx
