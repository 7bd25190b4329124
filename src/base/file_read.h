// Reading a whole file that the user named, with a bound: never more than the cap plus one byte,
// whatever the path turns out to be (a device such as /dev/zero, a pipe, a file that grows while it
// is read). The size a stat reports is 0 for devices and pipes and stale for a growing file, so the
// bound is kept by the read itself. One small function for every reader.
#pragma once

#include <QByteArray>
#include <QString>

namespace vx {

// Files the program reads whole are small: a .qcf of 65536 registers is under 10 MB, a rule script
// a few kilobytes. 16 MiB leaves room for any real one, and whatever is larger is not such a file,
// so it is refused before it can take the memory of the machine that watches the plant.
inline constexpr qint64 kMaxInputFileBytes = 16 * 1024 * 1024;

// How long a pipe or device may keep the reader waiting for its next bytes: a shell's pipe
// delivers at once, while a terminal or a pipe nobody writes to would otherwise hold the window.
inline constexpr int kMaxInputWaitMs = 2000;

enum class FileReadFault { None, Missing, NotAFile, Unreadable, TooLarge };

// Reads path whole into bytes. Devices and pipes are read like files (a shell's <(...) is a pipe);
// a directory is refused. A file larger than cap is refused after reading at most cap + 1 bytes
// (a regular one without reading anything). On a fault bytes is empty and error says why in a few
// words: the system's reason, "is a directory" or "larger than the limit of 16 MiB".
FileReadFault ReadFileCapped(const QString& path, qint64 cap, QByteArray& bytes, QString& error);

}  // namespace vx
