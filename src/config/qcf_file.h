// The .qcf configuration file as text: its line layout, the writer and a reader that checks the
// whole file (size, header, every number and its range, section counts that fit) before anyone
// acts on it.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/line_extras.h"
#include "model/display_modes.h"

namespace vx {

// A window's position and size as the file stores them.
struct TFormGeometry {
  int32_t Top = 0;
  int32_t Left = 0;
  int32_t Height = 0;
  int32_t Width = 0;
};

// One port section; numbers as read (or as the engine holds them when written).
struct TQcfPort {
  QString SerialPort;
  QString NickName;
  int64_t SerialSpeed = 0;
  int64_t SerialBits = 0;
  int64_t SerialStops = 0;
  int64_t SerialParity = 0;
  int64_t HistoryRecSize = 0;
  int64_t ScanDelay = 0;
  int64_t RxTimeOut = 0;
  int64_t ProtocolType = 0;
  // From the settings block: echo, direction control, retries and pauses (a plain line when absent).
  LineExtras Extras;
};

// How a window shows its rows, kept in the settings block (qcf_block.h).
struct TViewSettings {
  TDispMode DispMode = dmList;
  TDispAddr DispAddr = daDec;
};

// One register section, with what the settings block keeps of the register.
struct TQcfReg {
  int64_t ID = 0;
  int64_t FC = 0;
  uint32_t Addr = 0;
  QString NickName;
  QString PortName;
  int64_t RegType = 0;
  int64_t ByteOrder = 0;
  // The full register order (0 .. 3). The section's line holds 0 or 1 only, as readers of the plain
  // format know no other; orders 2 and 3 are kept in the settings block (QcfPlainRegOrder).
  int64_t RegOrder = 0;
  int64_t MultiRd = 0;
  int64_t MultiWr = 0;
  // From the settings block.
  std::optional<QString> RuleSource;  // the rule's lines joined by line feeds; none: no rule
  bool RuleEnabled = false;
  double Scale = 1;  // how the list shows the value (TViewReg::Scale, Offset, Unit)
  double Offset = 0;
  QString Unit;
};

struct TQcfFile {
  QString Version;  // line 1, not interpreted
  QString SavedAt;  // line 2, "yyyymmddhhnnss", not interpreted
  std::vector<TQcfPort> Ports;
  std::vector<TQcfReg> Regs;
  TFormGeometry Form;
  TViewSettings View;  // from the settings block
};

// The register order written on a register section's own line. A reader of the plain format knows
// 0 and 1 only: BADC (2) is written as DCBA (0) and CDAB (3) as ABCD (1), which keeps the order of
// the words inside each 32-bit half, so such a reader gets every two-register value right and each
// half of a four-register one in its right word order. Other values are written as they are.
int64_t QcfPlainRegOrder(int64_t RegOrder);

constexpr int kQcfMinLines = 24;
inline constexpr char kQcfHeader[] = "[veltrapax]";

// Lines of a file: LF, CR LF and CR each end a line; a final terminator starts no new line.
QStringList SplitQcfLines(const QByteArray& bytes);

// The file's text: every line followed by a line feed, 12 + 12 N + 13 M lines, and the settings
// block before "[Form]" when the file carries any setting away from its default.
QByteArray FormatQcf(const TQcfFile& file);

// Reads and checks a whole file. False on success; true with the message of the first fault:
// "文件大小异常!" (fewer than 24 lines, or more bytes than any file the program reads) or
// "文件格式异常!LineIndex:" + the 0-based index of the faulty line: a number that does not
// convert, a count whose sections do not fit, a port's timeout, scan delay or history size outside
// what the port dialog allows, a protocol the program does not know (its low 8 bits above 3), a
// network port whose device line is not HOST:PORT, an address above 16 bits with functions 1-4,
// or a faulty settings block (qcf_block.h). The block is looked for only in the line after the
// last register section.
// The message is the message box's text and names only the line; *reason, when given, says in one
// line of English which line is wrong, what it must hold and what it holds (for a terminal):
// "line 6: a network device is HOST:PORT, such as 192.168.1.20:502 or [::1]:1502, not \"ttyUSB0\"".
bool ParseQcf(const QByteArray& bytes, TQcfFile& out, QString& error, QString* reason = nullptr);

}  // namespace vx
