// "veltrapax-cli poll": loads a configuration file as a workspace window would, polls its
// registers and prints the list as the window shows it, once or repeatedly.
#pragma once

#include <QStringList>

namespace vx {

// Exit status 0 when every row shows a value, 1 when a row shows a status text or a failure,
// 2 when the file could not be loaded or the arguments are wrong. Needs a QCoreApplication.
int PollMain(const QStringList& args);

// The usage lines of the poll command.
extern const char* const kPollUsage;

}  // namespace vx
