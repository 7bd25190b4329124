// The commands that ask a slave one question on demand: its identity (43/14, or 17), a
// diagnostics sub-function (8), a mask write (22), a read/write of registers (23), and any
// function of the table with the caller's own data bytes.
#pragma once

#include <QString>
#include <QStringList>

namespace vx {

// Each takes the args after its name and returns the exit status: 0 the slave answered, 1 an
// exception reply, no answer or no connection, 2 a bad argument.
int IdentMain(const QStringList& args);
int DiagMain(const QStringList& args);
int MaskWriteMain(const QStringList& args);
int ReadWriteMain(const QStringList& args);
int RawMain(const QStringList& args);

}  // namespace vx
