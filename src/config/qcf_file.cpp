// .qcf layout: header lines, port sections of 12 lines, register sections of 13, form lines.
#include "config/qcf_file.h"

#include <QCoreApplication>
#include <array>
#include <limits>

#include "base/file_read.h"
#include "config/qcf_block.h"
#include "engine/function_codes.h"
#include "engine/mb_types.h"
#include "engine/net_address.h"
#include "engine/port_limits.h"
#include "model/view_reg.h"

namespace vx {
namespace {

constexpr int kPortLines = 12;
constexpr int kRegLines = 13;

// The port dialog's limits: a file may not give a port what the dialog refuses.
struct TRange {
  PortRange range;
  const char* unit;  // for the reason of a value outside: "10 to 10000 ms"
};
constexpr TRange kRxTimeOutMs{kRxTimeOutRangeMs, " ms"};
constexpr TRange kScanDelayMs{kScanDelayRangeMs, " ms"};
constexpr TRange kHistoryRecSize{kHistoryRecSizeRange, " samples"};

// Reads of an address and quantity address 16 bits; an address above them would be polled as its
// low 16 bits and its row would never get a value. File records keep the file number in the high
// half.
bool SixteenBitAddress(int64_t fc) {
  const FunctionCodeRow* row = FindFunctionCode(uint8_t(fc));  // the code as the window keeps it
  return row && row->access == FcAccess::kRead && row->layout == FcLayout::kAddressQuantity;
}

QString FormatError(int64_t line) {
  return QCoreApplication::translate("vx::QcfFile", "文件格式异常!LineIndex:%1").arg(line);
}

// A line quoted in a reason: a line may be megabytes long, a reason stays one readable line.
QString Quoted(const QString& text) {
  constexpr qsizetype kShown = 60;
  return '"' + (text.size() > kShown ? text.left(kShown) + QStringLiteral("...") : text) + '"';
}

// The whole line as a decimal integer within [lo, hi]: optional sign, digits, nothing else.
bool ToInt(const QString& s, int64_t lo, int64_t hi, int64_t& v) {
  int i = 0;
  bool neg = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) neg = s[i++] == '-';
  if (i == s.size()) return false;
  int64_t r = 0;
  for (; i < s.size(); ++i) {
    const QChar c = s[i];
    if (c < '0' || c > '9') return false;
    r = r * 10 + (c.unicode() - '0');
    if (r > int64_t(1) << 33) return false;  // far outside every range below; stops overflow
  }
  v = neg ? -r : r;
  return v >= lo && v <= hi;
}

constexpr int64_t kI32Min = std::numeric_limits<int32_t>::min();
constexpr int64_t kI32Max = std::numeric_limits<int32_t>::max();

// A file's lines by index (LF, CR LF and CR each end a line). The lines are counted in one pass
// that keeps only where the last four start; the others are found as far as a read asks and
// decoded one at a time, so a file of millions of empty lines costs no string for each.
class QcfLines {
 public:
  explicit QcfLines(const QByteArray& bytes) : bytes_(bytes) {
    for (qsizetype start = 0; start < bytes_.size(); start = NextStart(start))
      tail_[size_t(count_++ % 4)] = start;
  }
  int64_t Count() const { return count_; }
  // 0 <= index < Count().
  QString At(int64_t index) {
    qsizetype start = 0;
    if (index >= count_ - 4) {
      start = tail_[size_t(index % 4)];
    } else {
      if (starts_.empty()) starts_.push_back(0);
      while (int64_t(starts_.size()) <= index) starts_.push_back(NextStart(starts_.back()));
      start = starts_[size_t(index)];
    }
    return QString::fromUtf8(bytes_.constData() + start, End(start) - start);
  }

 private:
  qsizetype End(qsizetype start) const {
    qsizetype i = start;
    while (i < bytes_.size() && bytes_[i] != '\n' && bytes_[i] != '\r') ++i;
    return i;
  }
  qsizetype NextStart(qsizetype start) const {
    const qsizetype end = End(start);
    if (end == bytes_.size()) return end;
    return end + (bytes_[end] == '\r' && end + 1 < bytes_.size() && bytes_[end + 1] == '\n' ? 2 : 1);
  }
  const QByteArray& bytes_;
  int64_t count_ = 0;
  std::array<qsizetype, 4> tail_{};
  std::vector<qsizetype> starts_;
};

// Reads lines by index; records the first line that does not convert or lies outside its range,
// with the reason in English: which line, what it must hold, and what it holds.
class Reader {
 public:
  explicit Reader(QcfLines& l) : lines_(l) {}
  bool Int(int64_t index, const char* what, int64_t& v) {
    return At(index, kI32Min, kI32Max, what, "a decimal whole number within 32 bits", v);
  }
  bool Int(int64_t index, const char* what, TRange r, int64_t& v) {
    return Int(index, what, v) && Within(index, what, r, v);
  }
  // Register addresses are 32-bit unsigned: file numbers from 32768 on are written above the
  // signed range, and a saved file must load again. Negative values keep their 32-bit pattern.
  bool Addr(int64_t index, uint32_t& v) {
    int64_t x = 0;
    if (!At(index, kI32Min, int64_t(std::numeric_limits<uint32_t>::max()), "the address",
            "a decimal whole number within 32 bits", x))
      return false;
    v = static_cast<uint32_t>(x);
    return true;
  }
  bool Within(int64_t index, const char* what, TRange r, int64_t v) {
    if (failedLine < 0 && !r.range.Holds(v))
      Fail(index, QStringLiteral("%1 is %2 to %3%4, not %5")
                      .arg(QLatin1String(what))
                      .arg(r.range.lo)
                      .arg(r.range.hi)
                      .arg(QLatin1String(r.unit))
                      .arg(v));
    return failedLine < 0;
  }
  // The first fault only: later ones are not what the message names.
  void Fail(int64_t index, const QString& why) {
    if (failedLine >= 0) return;
    failedLine = index;
    reason = QStringLiteral("line %1: ").arg(index) + why;
  }
  QString Text(int64_t index) { return lines_.At(index); }
  int64_t failedLine = -1;
  QString reason;

 private:
  bool At(int64_t index, int64_t lo, int64_t hi, const char* what, const char* form, int64_t& v) {
    if (failedLine >= 0) return false;
    if (index < 0 || index >= lines_.Count()) {
      Fail(index,
           QStringLiteral("%1 is missing: the file ends before it").arg(QLatin1String(what)));
      return false;
    }
    const QString text = lines_.At(index);
    if (!ToInt(text, lo, hi, v)) {
      Fail(index, QStringLiteral("%1 is %2, not %3")
                      .arg(QLatin1String(what), QLatin1String(form), Quoted(text)));
      return false;
    }
    return true;
  }
  QcfLines& lines_;
};

}  // namespace

int64_t QcfPlainRegOrder(int64_t RegOrder) {
  if (RegOrder == otPairsSwapped) return otLoRegFirst;
  if (RegOrder == otWordsSwapped) return otHiRegFirst;
  return RegOrder;
}

QStringList SplitQcfLines(const QByteArray& bytes) {
  QcfLines lines(bytes);
  QStringList out;
  for (int64_t i = 0; i < lines.Count(); ++i) out << lines.At(i);
  return out;
}

QByteArray FormatQcf(const TQcfFile& f) {
  QStringList l;
  const auto num = [](int64_t v) { return QString::number(v); };
  l << kQcfHeader << f.Version << f.SavedAt << "[Port]" << num(qsizetype(f.Ports.size()));
  for (size_t k = 0; k < f.Ports.size(); ++k) {
    const TQcfPort& p = f.Ports[k];
    l << QString("[Port%1]").arg(k) << p.SerialPort << p.NickName << num(p.SerialSpeed)
      << num(p.SerialBits) << num(p.SerialStops) << num(p.SerialParity) << num(p.HistoryRecSize)
      << num(p.ScanDelay) << num(p.RxTimeOut) << num(p.ProtocolType) << "0";
  }
  l << "[View]" << num(qsizetype(f.Regs.size()));
  for (size_t j = 0; j < f.Regs.size(); ++j) {
    const TQcfReg& r = f.Regs[j];
    l << QString("[View%1]").arg(j) << num(r.ID) << num(r.FC) << QString::number(r.Addr)
      << r.NickName << r.PortName << num(r.RegType) << num(r.ByteOrder) << num(QcfPlainRegOrder(r.RegOrder))
      << num(r.MultiRd) << num(r.MultiWr) << "0" << "";
  }
  l << FormatQcfBlock(f.View, f.Ports, f.Regs);
  l << "[Form]" << num(f.Form.Top) << num(f.Form.Left) << num(f.Form.Height) << num(f.Form.Width);
  QByteArray out;
  for (const QString& s : l) out += s.toUtf8() + '\n';
  return out;
}

bool ParseQcf(const QByteArray& bytes, TQcfFile& out, QString& error, QString* reason) {
  const auto fault = [&](const QString& message, const QString& why) {
    error = message;
    if (reason) *reason = why;
    return true;
  };
  const QString sizeFault = QCoreApplication::translate("vx::QcfFile", "文件大小异常!");
  // No saved file comes near the size limit; the lines of a larger one are not even counted.
  if (bytes.size() > kMaxInputFileBytes)
    return fault(sizeFault, QStringLiteral("the file is larger than the limit of %1 MiB")
                                .arg(kMaxInputFileBytes >> 20));
  QcfLines lines(bytes);
  const int64_t count = lines.Count();
  if (count < kQcfMinLines)
    return fault(sizeFault,
                 QStringLiteral("the file has %1 lines; a configuration file has at least %2")
                     .arg(count)
                     .arg(kQcfMinLines));
  if (lines.At(0) != QLatin1String(kQcfHeader))
    return fault(FormatError(0), QStringLiteral("line 0: the first line is \"%1\", not %2")
                                     .arg(QLatin1String(kQcfHeader), Quoted(lines.At(0))));
  TQcfFile f;
  f.Version = lines.At(1);
  f.SavedAt = lines.At(2);
  Reader rd(lines);
  const auto fail = [&] { return fault(FormatError(rd.failedLine), rd.reason); };

  // Counts must be sane and their sections must fit the file before any section is read.
  int64_t n = 0;
  if (!rd.Int(4, "the number of port sections", n)) return fail();
  if (n < 0)
    rd.Fail(4, QStringLiteral("the number of port sections is 0 or more, not %1").arg(n));
  else if (12 + kPortLines * n > count)
    rd.Fail(4, QStringLiteral("%1 port sections need a file of at least %2 lines; the file has %3")
                   .arg(n)
                   .arg(12 + kPortLines * n)
                   .arg(count));
  if (rd.failedLine >= 0) return fail();
  for (int64_t k = 0; k < n; ++k) {
    const int64_t p = 5 + kPortLines * k;
    TQcfPort port;
    port.SerialPort = rd.Text(p + 1);
    port.NickName = rd.Text(p + 2);
    // The order in which the fields are converted decides which fault is reported first.
    rd.Int(p + 3, "the speed", port.SerialSpeed);
    rd.Int(p + 4, "the data bits", port.SerialBits);
    rd.Int(p + 6, "the parity", port.SerialParity);
    rd.Int(p + 5, "the stop bits", port.SerialStops);
    // The protocol is taken as 8 bits; one the program does not know would run the port in a
    // framing nobody chose.
    if (rd.Int(p + 10, "the protocol", port.ProtocolType) &&
        uint8_t(port.ProtocolType) > mtRTUoverTCP)
      rd.Fail(p + 10,
              QStringLiteral("the protocol is 0 (RTU), 1 (ASCII), 2 (Modbus TCP) or 3 (RTU over "
                             "TCP), not %1")
                  .arg(port.ProtocolType));
    rd.Int(p + 9, "the response timeout", kRxTimeOutMs, port.RxTimeOut);
    rd.Int(p + 8, "the scan delay", kScanDelayMs, port.ScanDelay);
    rd.Int(p + 7, "the history size", kHistoryRecSize, port.HistoryRecSize);
    if (rd.failedLine >= 0) return fail();
    // A network port's device line is HOST:PORT; any other name could never be connected to.
    QString why;
    if (IsNetworkType(TMbType(uint8_t(port.ProtocolType))) &&
        !ParseHostPort(port.SerialPort, &why)) {
      rd.Fail(p + 1, why + QStringLiteral(", not ") + Quoted(port.SerialPort));
      return fail();
    }
    f.Ports.push_back(port);
  }

  const int64_t mLine = 6 + kPortLines * n;
  int64_t m = 0;
  if (!rd.Int(mLine, "the number of register sections", m)) return fail();
  if (m < 0)
    rd.Fail(mLine, QStringLiteral("the number of register sections is 0 or more, not %1").arg(m));
  else if (12 + kPortLines * n + kRegLines * m > count)
    rd.Fail(mLine, QStringLiteral("%1 register sections need a file of %2 lines; the file has %3")
                       .arg(m)
                       .arg(12 + kPortLines * n + kRegLines * m)
                       .arg(count));
  if (rd.failedLine >= 0) return fail();
  for (int64_t j = 0; j < m; ++j) {
    const int64_t r = 7 + kPortLines * n + kRegLines * j;
    TQcfReg reg;
    rd.Int(r + 1, "the slave ID", reg.ID);
    rd.Int(r + 2, "the function code", reg.FC);
    if (rd.Addr(r + 3, reg.Addr) && SixteenBitAddress(reg.FC) && reg.Addr > 0xFFFF)
      rd.Fail(r + 3, QStringLiteral("the address with function code %1 is 0 to 65535, not %2")
                         .arg(uint8_t(reg.FC))
                         .arg(Quoted(rd.Text(r + 3))));
    rd.Int(r + 6, "the display type", reg.RegType);
    rd.Int(r + 7, "the byte order", reg.ByteOrder);
    rd.Int(r + 8, "the register order", reg.RegOrder);
    rd.Int(r + 9, "the multi-read flag", reg.MultiRd);
    rd.Int(r + 10, "the multi-write flag", reg.MultiWr);
    if (rd.failedLine >= 0) return fail();
    reg.NickName = rd.Text(r + 4);
    reg.PortName = rd.Text(r + 5);
    f.Regs.push_back(reg);
  }

  // The settings block, when the line after the last register section opens one. Any other lines
  // there are not read, as before the block existed.
  const int64_t b = 7 + kPortLines * n + kRegLines * m;
  if (b < count - 4 && IsQcfBlockBegin(lines.At(b))) {
    QStringList block;
    for (int64_t i = b; i < count - 4; ++i) {
      block << lines.At(i);
      if (block.back() == QLatin1String(kQcfBlockEnd)) break;
    }
    if (const std::optional<TQcfBlockFault> bad = ParseQcfBlock(block, b, f.View, f.Ports, f.Regs)) {
      rd.Fail(bad->line, bad->reason);
      return fail();
    }
  }

  int64_t top = 0, left = 0, height = 0, width = 0;
  rd.Int(count - 4, "the window's top", top);
  rd.Int(count - 3, "the window's left", left);
  rd.Int(count - 2, "the window's height", height);
  rd.Int(count - 1, "the window's width", width);
  if (rd.failedLine >= 0) return fail();
  f.Form = {int32_t(top), int32_t(left), int32_t(height), int32_t(width)};
  out = std::move(f);
  return false;
}

}  // namespace vx
