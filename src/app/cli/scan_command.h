// The scan command: which slaves answer on a line, and at which line setting.
#pragma once

#include <QString>
#include <QStringList>

namespace vx {

QString ScanUsage();

// args after "scan"; returns the exit status: 0 some slave answered, 1 none did (or no
// connection), 2 a bad argument or a device that cannot be opened.
int ScanMain(const QStringList& args);

}  // namespace vx
