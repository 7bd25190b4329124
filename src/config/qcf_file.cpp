// .qcf layout: header lines, port sections of 12 lines, register sections of 13, form lines.
#include "config/qcf_file.h"

#include <limits>

namespace vx {
namespace {

constexpr int kPortLines = 12;
constexpr int kRegLines = 13;

QString FormatError(int64_t line) {
  return QStringLiteral("文件格式异常!LineIndex:") + QString::number(line);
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

// Reads lines by index; records the first line that does not convert.
class Reader {
 public:
  explicit Reader(const QStringList& l) : lines_(l) {}
  bool Int(int64_t index, int64_t& v) { return At(index, kI32Min, kI32Max, v); }
  // Register addresses are 32-bit unsigned: file numbers from 32768 on are written above the
  // signed range, and a saved file must load again. Negative values keep their 32-bit pattern.
  bool Addr(int64_t index, uint32_t& v) {
    int64_t x = 0;
    if (!At(index, kI32Min, int64_t(std::numeric_limits<uint32_t>::max()), x)) return false;
    v = static_cast<uint32_t>(x);
    return true;
  }
  const QString& Text(int64_t index) const { return lines_[qsizetype(index)]; }
  int64_t failedLine = -1;

 private:
  bool At(int64_t index, int64_t lo, int64_t hi, int64_t& v) {
    if (failedLine >= 0) return false;
    if (index < 0 || index >= lines_.size() || !ToInt(lines_[qsizetype(index)], lo, hi, v)) {
      failedLine = index;
      return false;
    }
    return true;
  }
  const QStringList& lines_;
};

}  // namespace

QStringList SplitQcfLines(const QByteArray& bytes) {
  QStringList lines;
  qsizetype start = 0;
  const qsizetype n = bytes.size();
  for (qsizetype i = 0; i < n; ++i) {
    const char c = bytes[i];
    if (c != '\n' && c != '\r') continue;
    lines << QString::fromUtf8(bytes.constData() + start, i - start);
    if (c == '\r' && i + 1 < n && bytes[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < n) lines << QString::fromUtf8(bytes.constData() + start, n - start);
  return lines;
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
      << r.NickName << r.PortName << num(r.RegType) << num(r.ByteOrder) << num(r.RegOrder)
      << num(r.MultiRd) << num(r.MultiWr) << "0" << "";
  }
  l << "[Form]" << num(f.Form.Top) << num(f.Form.Left) << num(f.Form.Height) << num(f.Form.Width);
  QByteArray out;
  for (const QString& s : l) out += s.toUtf8() + '\n';
  return out;
}

bool ParseQcf(const QByteArray& bytes, TQcfFile& out, QString& error) {
  const QStringList lines = SplitQcfLines(bytes);
  const int64_t count = lines.size();
  if (count < kQcfMinLines) {
    error = QStringLiteral("文件大小异常!");
    return true;
  }
  if (lines[0] != QLatin1String(kQcfHeader)) {
    error = FormatError(0);
    return true;
  }
  const auto fail = [&error](int64_t line) {
    error = FormatError(line);
    return true;
  };
  TQcfFile f;
  f.Version = lines[1];
  f.SavedAt = lines[2];
  Reader rd(lines);

  // Counts must be sane and their sections must fit the file before any section is read.
  int64_t n = 0;
  if (!rd.Int(4, n)) return fail(rd.failedLine);
  if (n < 0 || 12 + kPortLines * n > count) return fail(4);
  for (int64_t k = 0; k < n; ++k) {
    const int64_t p = 5 + kPortLines * k;
    TQcfPort port;
    port.SerialPort = rd.Text(p + 1);
    port.NickName = rd.Text(p + 2);
    // The order in which the fields are converted decides which fault is reported first.
    rd.Int(p + 3, port.SerialSpeed);
    rd.Int(p + 4, port.SerialBits);
    rd.Int(p + 6, port.SerialParity);
    rd.Int(p + 5, port.SerialStops);
    rd.Int(p + 10, port.ProtocolType);
    rd.Int(p + 9, port.RxTimeOut);
    rd.Int(p + 8, port.ScanDelay);
    rd.Int(p + 7, port.HistoryRecSize);
    if (rd.failedLine >= 0) return fail(rd.failedLine);
    f.Ports.push_back(port);
  }

  const int64_t mLine = 6 + kPortLines * n;
  int64_t m = 0;
  if (!rd.Int(mLine, m)) return fail(rd.failedLine);
  if (m < 0 || 12 + kPortLines * n + kRegLines * m > count) return fail(mLine);
  for (int64_t j = 0; j < m; ++j) {
    const int64_t r = 7 + kPortLines * n + kRegLines * j;
    TQcfReg reg;
    rd.Int(r + 1, reg.ID);
    rd.Int(r + 2, reg.FC);
    rd.Addr(r + 3, reg.Addr);
    rd.Int(r + 6, reg.RegType);
    rd.Int(r + 7, reg.ByteOrder);
    rd.Int(r + 8, reg.RegOrder);
    rd.Int(r + 9, reg.MultiRd);
    rd.Int(r + 10, reg.MultiWr);
    if (rd.failedLine >= 0) return fail(rd.failedLine);
    reg.NickName = rd.Text(r + 4);
    reg.PortName = rd.Text(r + 5);
    f.Regs.push_back(reg);
  }

  int64_t top = 0, left = 0, height = 0, width = 0;
  rd.Int(count - 4, top);
  rd.Int(count - 3, left);
  rd.Int(count - 2, height);
  rd.Int(count - 1, width);
  if (rd.failedLine >= 0) return fail(rd.failedLine);
  f.Form = {int32_t(top), int32_t(left), int32_t(height), int32_t(width)};
  out = std::move(f);
  return false;
}

}  // namespace vx
