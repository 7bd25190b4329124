// The settings block of a .qcf file: what the file keeps beyond its port and register sections
// (each register's rule, the window's display mode and address format), written where a reader of
// the plain format never looks: after the last register section, before "[Form]" and the four
// geometry lines. That reader takes sections by the counts at fixed lines and the geometry from
// the last four lines, so it loads such a file with the block ignored.
//
//   [veltrapax 1]                      begin line: the block's version
//   window.display_mode=1              key=value, one setting a line
//   reg.0.rule=var\n  i:Word;\nbegin   register 0 of the file's register order (its [View0])
//   reg.0.rule_enabled=1
//   reg.0.reg_order=3                  the full register order, when the section's line can't hold it
//   port.0.echo=auto                   port 0 of the file's port order (its [Port0])
//   [/veltrapax]                       end line
//
// Keys are window.NAME, reg.J.NAME (J: the register's place in the file, 0 .. M - 1) and
// port.K.NAME (K: the port section's place, 0 .. N - 1). A setting at its default is not written, so a window that uses nothing new saves
// no block and its file is byte for byte the plain format. Text values escape "\" as "\\", a line
// feed as "\n" and a carriage return as "\r"; every other character (including "=", "[", tabs and
// any Unicode) stands as it is, so a rule stays readable.
//
// Versions and unknown keys: a key this program does not know (a newer program's addition, or a
// scope it does not handle) is ignored on loading and is not written back on saving.
// New keys keep the version at 1; the version rises only for a change an older reader would
// misread, and a reader refuses a version it does not know. A known key with a value it cannot
// hold, a register index outside the file's registers, a key given twice, a line without "=", a
// bad escape or a missing end line refuse the whole file, naming the faulty line.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

#include "config/qcf_file.h"

namespace vx {

inline constexpr char kQcfBlockEnd[] = "[/veltrapax]";

// A line that opens a block: "[veltrapax " followed by anything (the version is checked when the
// block is read, so "[veltrapax 2]" is refused rather than overlooked).
bool IsQcfBlockBegin(const QString& line);

// The block's lines for a file, begin and end lines included; none when every setting is at its
// default.
QStringList FormatQcfBlock(const TViewSettings& view, const std::vector<TQcfPort>& ports,
                           const std::vector<TQcfReg>& regs);

struct TQcfBlockFault {
  int64_t line = 0;  // 0-based index in the file
  QString reason;    // one line of English: what the line must hold and what it holds
};

// Reads a block into view, ports and regs (whose sizes are the file's section counts). lines runs from the
// begin line, which is line `first` of the file, up to at most the last line before the geometry;
// the block ends at its end line, and what follows that is not looked at. Nothing on failure.
std::optional<TQcfBlockFault> ParseQcfBlock(const QStringList& lines, int64_t first,
                                            TViewSettings& view, std::vector<TQcfPort>& ports,
                                            std::vector<TQcfReg>& regs);

// The escaping of text values, for tests and the fuzz target: Unescape is false on success.
QString EscapeQcfText(const QString& text);
bool UnescapeQcfText(const QString& text, QString& out);

}  // namespace vx
