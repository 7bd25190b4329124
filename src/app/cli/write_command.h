// The write command: one value written to one register or coil of a slave, checked as the write
// dialog of its type checks it, sent through the engine, and the slave's answer awaited.
#pragma once

#include <QString>
#include <QStringList>

namespace vx {

// The command's help: the functions and the timeout range it takes, and its types from the type
// table.
QString WriteUsage();

// args after "write"; returns the exit status: 0 acknowledged, 1 exception reply or no answer,
// 2 a bad argument or value.
int WriteMain(const QStringList& args);

}  // namespace vx
