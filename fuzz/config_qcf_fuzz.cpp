// Arbitrary bytes into the .qcf reader: it must not crash, and a file it accepts must write out
// to text that reads back to the same text (or, for a file without sections whose length came from
// extra lines, to a 12-line text that is refused for its size).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "config/qcf_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  vx::TQcfFile f;
  QString error;
  if (vx::ParseQcf(bytes, f, error)) {
    if (error.isEmpty()) std::abort();
    return 0;
  }
  const QByteArray text = vx::FormatQcf(f);
  vx::TQcfFile again;
  if (vx::ParseQcf(text, again, error)) {
    if (!f.Ports.empty() || !f.Regs.empty() || error != QStringLiteral("文件大小异常!")) std::abort();
    return 0;
  }
  if (vx::FormatQcf(again) != text) std::abort();
  return 0;
}
