// Arbitrary bytes into the .qcf settings block reader: it must not crash; a refused block names a
// line of the input; a block it accepts writes out to lines that read back to the same settings
// and write out the same again. The bytes as text also go through the escaping and back.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "config/qcf_block.h"
#include "config/qcf_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte picks the file's register and port counts, so indexes meet both sides of them.
  const size_t regCount = data[0] % 4;
  const size_t portCount = data[0] / 4 % 3;
  const QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));

  const QString text = QString::fromUtf8(bytes);
  QString back;
  if (vx::UnescapeQcfText(vx::EscapeQcfText(text), back) || back != text) std::abort();

  const QStringList lines = vx::SplitQcfLines(bytes);
  constexpr int64_t kFirst = 45;
  vx::TViewSettings view;
  std::vector<vx::TQcfPort> ports(portCount);
  std::vector<vx::TQcfReg> regs(regCount);
  if (const auto fault = vx::ParseQcfBlock(lines, kFirst, view, ports, regs)) {
    if (fault->line < kFirst || fault->line >= kFirst + std::max<qsizetype>(lines.size(), 1) ||
        fault->reason.isEmpty())
      std::abort();
    return 0;
  }
  const QStringList written = vx::FormatQcfBlock(view, ports, regs);
  if (written.isEmpty()) return 0;
  vx::TViewSettings view2;
  std::vector<vx::TQcfPort> ports2(portCount);
  std::vector<vx::TQcfReg> regs2(regCount);
  if (vx::ParseQcfBlock(written, kFirst, view2, ports2, regs2)) std::abort();
  if (view2.DispMode != view.DispMode || view2.DispAddr != view.DispAddr) std::abort();
  for (size_t j = 0; j < regCount; ++j)
    if (regs2[j].RuleSource != regs[j].RuleSource || regs2[j].RuleEnabled != regs[j].RuleEnabled ||
        regs2[j].RegOrder != regs[j].RegOrder || regs2[j].Scale != regs[j].Scale ||
        regs2[j].Offset != regs[j].Offset || regs2[j].Unit != regs[j].Unit)
      std::abort();
  for (size_t k = 0; k < portCount; ++k)
    if (!(ports2[k].Extras == ports[k].Extras)) std::abort();
  if (vx::FormatQcfBlock(view2, ports2, regs2) != written) std::abort();
  return 0;
}
