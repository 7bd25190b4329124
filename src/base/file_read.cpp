// The bounded whole-file read: open without blocking, refuse what is too large before or while
// reading, and wait only a bounded time for a pipe or device that has nothing yet.
#include "base/file_read.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vx {

FileReadFault ReadFileCapped(const QString& path, qint64 cap, QByteArray& bytes,
                            QString& error) {
  bytes.clear();
  const auto fail = [&](FileReadFault fault, const QString& why) {
    bytes.clear();
    error = why;
    return fault;
  };
  const auto tooLarge = [&] {
    const qint64 mib = 1024 * 1024;
    return fail(FileReadFault::TooLarge,
                cap % mib == 0 ? QStringLiteral("larger than the limit of %1 MiB").arg(cap / mib)
                               : QStringLiteral("larger than the limit of %1 bytes").arg(cap));
  };

  // Never blocks in open: a named pipe without a writer reads as empty instead of waiting.
  const int fd =
      ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    const int e = errno;
    return fail(e == ENOENT ? FileReadFault::Missing : FileReadFault::Unreadable,
                qt_error_string(e));
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};

  struct stat st {};
  if (::fstat(fd, &st) != 0) return fail(FileReadFault::Unreadable, qt_error_string(errno));
  if (S_ISDIR(st.st_mode)) return fail(FileReadFault::NotAFile, QStringLiteral("is a directory"));
  if (S_ISREG(st.st_mode) && st.st_size > cap) return tooLarge();

  // The reported size of a regular file is only a hint for the first allocation.
  if (S_ISREG(st.st_mode)) bytes.reserve(qsizetype(st.st_size) + 1);
  constexpr qint64 kChunk = 64 * 1024;
  while (bytes.size() <= cap) {
    const qsizetype had = bytes.size();
    const qsizetype want = qsizetype(std::min(kChunk, cap + 1 - had));
    bytes.resize(had + want);
    const ssize_t got = ::read(fd, bytes.data() + had, size_t(want));
    if (got < 0) {
      const int e = errno;
      bytes.resize(had);
      if (e == EINTR) continue;
      if (e == EAGAIN) {  // a pipe or device with nothing yet: wait a bounded time for more
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, kMaxInputWaitMs) > 0) continue;
        return fail(FileReadFault::Unreadable, QStringLiteral("no data within %1 ms").arg(kMaxInputWaitMs));
      }
      return fail(FileReadFault::Unreadable, qt_error_string(e));
    }
    bytes.resize(had + qsizetype(got));
    if (got == 0) break;
  }
  if (bytes.size() > cap) return tooLarge();
  return FileReadFault::None;
}

}  // namespace vx
