// Row texts of the register list.
#include "model/row_text.h"

#include <QCoreApplication>
#include <algorithm>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/hex_digits.h"
#include "base/terminal_text.h"
#include "engine/function_codes.h"
#include "model/device_values.h"

namespace vx {
namespace {

// Digits written by hand: every drawn row formats its address twenty times a second.
QString Hex4(uint32_t v) {
  // Each nibble of the low 16 bits indexes kHexDigits, most significant first. Bits above 16 do
  // not appear.
  const QChar digits[4] = {QLatin1Char(kHexDigits[v >> 12 & 15]),
                           QLatin1Char(kHexDigits[v >> 8 & 15]),
                           QLatin1Char(kHexDigits[v >> 4 & 15]), QLatin1Char(kHexDigits[v & 15])};
  return QString(digits, 4);
}

QString Dec5(uint32_t v) {
  QChar digits[5];
  // The digits are filled from the right with leading zeros. Example: 7 gives "00007". The lo and
  // hi parts of an address stay below 65536, so five digits hold them.
  for (int i = 4; i >= 0; --i, v /= 10) digits[i] = QLatin1Char(char('0' + v % 10));
  return QString(digits, 5);
}

QString Bin(uint64_t v, int bits) {
  QString s(bits, QChar('0'));
  // Bit bits-1 goes to s[0]. Example: v 5 with 16 bits gives "0000000000000101".
  for (int i = 0; i < bits; ++i)
    if (v >> (bits - 1 - i) & 1) s[i] = QChar('1');
  return s;
}

// leftJustified pads to the width but does not cut a longer text, so a long name widens the row.
QString LeftAligned(const QString& s, int width) { return s.leftJustified(width, QChar(' ')); }

}  // namespace

bool RuleTextShown(const TViewReg& Reg) {
  return Reg.Rules.Enabled && Reg.Rules.Started && !Reg.Rules.DispString.isEmpty();
}

QString PortHeaderText(const QString& PortName) {
  // The port name is padded to 10 characters between fixed margins.
  return QStringLiteral(" ") + LeftAligned(PortName, 10) + QStringLiteral("   ");
}

QString SlaveHeaderText(uint8_t ID, uint8_t FC) {
  // The ID is padded to 3 characters and the function code to 2.
  return QStringLiteral(" ID:") + LeftAligned(QString::number(ID), 3) + QStringLiteral(" FC:") +
         LeftAligned(QString::number(FC), 2) + QStringLiteral(" ");
}

bool NeedsPortHeader(const TRegList& Regs, size_t i) {
  // For index 0 the first test returns before Regs[i - 1] is read.
  return i == 0 || Regs[i].PortName != Regs[i - 1].PortName;
}

bool NeedsSlaveHeader(const TRegList& Regs, size_t i) {
  // NeedsPortHeader is true at index 0, so the short circuit also protects the i - 1 reads here.
  return NeedsPortHeader(Regs, i) || Regs[i].ID != Regs[i - 1].ID || Regs[i].FC != Regs[i - 1].FC;
}

QString RefAddrText(uint8_t FC, uint32_t Addr) {
  char table;
  // Function codes 1 to 4 each map to their table's leading digit. Any other function code has no
  // reference number and gets an empty text.
  switch (FC) {
    case 1: table = '0'; break;
    case 2: table = '1'; break;
    case 3: table = '4'; break;
    case 4: table = '3'; break;
    default: return QString();
  }
  // Only the low 16 bits count, plus one. Example: FC 3 at Addr 0 gives "40001", and Addr 9999
  // gives ref 10000, which needs five digits: "410000".
  const uint32_t ref = (Addr & 0xFFFF) + 1;
  return QLatin1Char(table) + QStringLiteral("%1").arg(ref, ref > 9999 ? 5 : 4, 10, QLatin1Char('0'));
}

QString InvalidBcdText(uint64_t packed, int digits) {
  // The packed value is written in hexadecimal, one character per digit, with a question mark
  // after it. Example: a BCD16 of 0x12A4 shows "12A4?".
  return QStringLiteral("%1?").arg(packed, digits, 16, QLatin1Char('0')).toUpper();
}

QString AddrText(const TViewReg& Reg, TDispAddr DispAddr) {
  const uint32_t lo = Reg.Addr & 0xFFFF;
  const uint32_t hi = Reg.Addr >> 16;
  if (DispAddr == daRef) {
    // A file record has no reference number: it keeps its decimal file and record.
    const QString ref = RefAddrText(Reg.FC, Reg.Addr);
    // An empty ref (a function code outside 1 to 4) falls through to the decimal form.
    if (!ref.isEmpty()) return "[" + ref + "]";
    DispAddr = daDec;
  }
  switch (DispAddr) {
    case daHex:
      // File-record addresses split into the file (high half) and the record (low half). Example:
      // FileRecordAddr(1, 2) = 65538 shows "[F0001H 0002H]" here and "[F00001D  00002D]" in
      // decimal.
      if (IsFileRecordFunction(Reg.FC)) return "[F" + Hex4(hi) + "H " + Hex4(lo) + "H]";
      return "[" + Hex4(lo) + "H]";
    case daNickName:
      return "<" + LeftAligned(Reg.NickName, 10) + ">";
    case daDec:
    default:
      if (IsFileRecordFunction(Reg.FC)) return "[F" + Dec5(hi) + "D  " + Dec5(lo) + "D]";
      return "[" + Dec5(lo) + "D]";
  }
}

bool IsFresh(TDateTime Time, TDateTime Now) {
  // Day-based doubles carry about a microsecond of rounding; the margin keeps exactly 100 ms stale.
  const double ms = (Now - Time) * kMsPerDay;
  // Example: a reading 99 ms old is fresh and draws "*"; one 100 ms old draws a space.
  return ms < 100.0 - 0.01;
}

QString FreshMark(TDateTime Time, TDateTime Now) {
  return IsFresh(Time, Now) ? QStringLiteral("*") : QStringLiteral(" ");
}

QString FloatText(double v, int precision) {
  if (std::isnan(v)) return QStringLiteral("Nan");
  if (std::isinf(v)) return v > 0 ? QStringLiteral("+Inf") : QStringLiteral("-Inf");
  if (v == 0) return QStringLiteral("0");
  // snprintf rounds to this many significant digits once. The digits are collected without the
  // point, and the exponent is parsed after the 'e'.
  precision = std::clamp(precision, 1, 17);
  // `precision` significant digits, rounded once: "d.dddde±x".
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*e", precision - 1, std::fabs(v));
  std::string digits;
  const char* p = buf;
  for (; *p && *p != 'e'; ++p)
    if (*p != '.') digits += *p;
  const int exp = std::atoi(p + 1);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  std::string out = v < 0 ? "-" : "";
  // Example at precision 6: 1e7 has exp 7 and prints "1E7"; 0.00012 (exp -4) prints "0.00012";
  // 1234.5 (digits "12345", exp 3) prints "1234.5".
  if (exp >= precision || exp < -5) {
    out += digits[0];
    if (digits.size() > 1) out += "." + digits.substr(1);
    out += "E" + std::to_string(exp);
  } else if (exp < 0) {
    out += "0." + std::string(size_t(-exp - 1), '0') + digits;
  } else {
    const size_t intLen = size_t(exp) + 1;
    if (digits.size() <= intLen) {
      out += digits + std::string(intLen - digits.size(), '0');
    } else {
      out += digits.substr(0, intLen) + "." + digits.substr(intLen);
    }
  }
  return QString::fromStdString(out);
}

QString ValueText(TRegType RegType, const TWords& w) {
  const QString none = QStringLiteral("No Valid");
  const TRegTypeRow* row = FindRegType(RegType);
  if (!row) return none;
  const int n = row->Width;
  const uint64_t q = WordsToU64(w);
  const uint32_t l = uint32_t(q);
  const QString two = QStringLiteral("  ");
  switch (row->Family) {
    case TRegFamily::Binary:
      // Bin writes the width's full bit count with leading zeros.
      return Bin(n == 1 ? w[0] : (n == 2 ? l : q), 16 * n) + two;
    case TRegFamily::Unsigned:
      if (n == 1) return LeftAligned(QString::number(w[0]), 5) + two;
      if (n == 2) return LeftAligned(QString::number(l), 10) + two;
      return LeftAligned(QString::number(q), 19) + two;
    case TRegFamily::Signed:
      if (n == 1) return LeftAligned(QString::number(int16_t(w[0])), 6) + two;
      if (n == 2) return LeftAligned(QString::number(int32_t(l)), 11) + two;
      return LeftAligned(QString::number(int64_t(q)), 20) + two;
    case TRegFamily::Hex: {
      QString s = QStringLiteral(" ");
      // The words are written from the highest index down after one leading space, with no
      // trailing pad. Example: Hex32 words {0x5678, 0x1234} give " 12345678".
      for (int k = n - 1; k >= 0; --k) s += Hex4(w[size_t(k)]);
      return s;
    }
    case TRegFamily::CoilFloat:
      if (n == 1) return (w[0] == 0 ? QStringLiteral("0") : QStringLiteral("1")) + two;
      if (n == 2) {
        float f;
        // memcpy reinterprets the low 32 bits as an IEEE single without a type-punning cast.
        std::memcpy(&f, &l, sizeof f);
        return FloatText(double(f));
      } else {
        double d;
        std::memcpy(&d, &q, sizeof d);
        return FloatText(d);
      }
    case TRegFamily::UserBits:
    case TRegFamily::UserValue:
      return none;
    case TRegFamily::Bcd: {
      // BCD16 uses w[0] and BCD32 the low 32 bits. A BCD value has 4 * n digits, so the field
      // width 4 * n + 1 also fits the "?" of invalid digits.
      const uint64_t packed = n == 1 ? w[0] : l;
      const std::optional<uint64_t> v = BcdValue(packed, 4 * n);
      return LeftAligned(v ? QString::number(*v) : InvalidBcdText(packed, 4 * n), 4 * n + 1) + two;
    }
    case TRegFamily::UnixTime:
      return UnixTimeText(l) + two;
    case TRegFamily::String:
      // Text from a device is outside text: what a terminal would act on is written out.
      return EscapeForTerminal(StringText(w, n)) + two;
  }
  return none;
}

bool ScalesValue(TRegType RegType) {
  const TRegTypeRow* row = FindRegType(RegType);
  if (!row) return false;
  switch (row->Family) {
    case TRegFamily::Unsigned:
    case TRegFamily::Signed:
    case TRegFamily::Bcd:
      return true;
    case TRegFamily::CoilFloat:
      // Coils share the CoilFloat family but show 0 or 1, so only the reals scale.
      return !row->Coil;
    default:
      return false;
  }
}

bool HasScaling(const TViewReg& Reg) {
  return ScalesValue(Reg.RegType) && (Reg.Scale != 1 || Reg.Offset != 0 || !Reg.Unit.isEmpty());
}

namespace {

// The number a value of a ScalesValue type stands for; nothing for BCD that spells no number.
std::optional<double> NumberOf(TRegType RegType, const TWords& w) {
  // Callers reach this only through HasScaling, so row is never null and the default branch sees
  // only the non-coil reals.
  const TRegTypeRow* row = FindRegType(RegType);
  const int n = row->Width;
  const uint64_t q = WordsToU64(w);
  const uint32_t l = uint32_t(q);
  switch (row->Family) {
    case TRegFamily::Unsigned:
      return n == 1 ? double(w[0]) : n == 2 ? double(l) : double(q);
    case TRegFamily::Signed:
      return n == 1 ? double(int16_t(w[0])) : n == 2 ? double(int32_t(l)) : double(int64_t(q));
    case TRegFamily::Bcd: {
      const std::optional<uint64_t> v = BcdValue(n == 1 ? w[0] : l, 4 * n);
      return v ? std::optional<double>(double(*v)) : std::nullopt;
    }
    default:
      if (n == 2) {
        float f;
        std::memcpy(&f, &l, sizeof f);
        return double(f);
      } else {
        double d;
        std::memcpy(&d, &q, sizeof d);
        return d;
      }
  }
}

}  // namespace

QString ScaledNumberText(double v) {
  int digits = 6;
  // Below 1, and for NaN or infinity, six significant digits are used. Example: 1234567.8 has
  // floor(log10) + 1 = 7 digits, so it shows "1234568" rather than rounding at six.
  if (std::isfinite(v) && std::fabs(v) >= 1)
    digits = std::clamp(int(std::floor(std::log10(std::fabs(v)))) + 1, 6, 15);
  return FloatText(v, digits);
}

QString RowValueText(const TViewReg& Reg, const TWords& Ordered) {
  if (!HasScaling(Reg)) return ValueText(Reg.RegType, Ordered);
  const std::optional<double> v = NumberOf(Reg.RegType, Ordered);
  if (!v) return ValueText(Reg.RegType, Ordered);
  // Without scale or offset, only a unit is added. The exact ValueText is kept, so 64-bit integers
  // do not pass through a double. Example: Dec16 42 with unit "V" gives "42 V".
  const QString number = Reg.Scale == 1 && Reg.Offset == 0
                             ? ValueText(Reg.RegType, Ordered).trimmed()
                             : ScaledNumberText(*v * Reg.Scale + Reg.Offset);
  return Reg.Unit.isEmpty() ? number : number + u' ' + Reg.Unit;
}

QString RawValueTip(const TViewReg& Reg) {
  // An empty text means the row shows no raw-value tip.
  if (!HasScaling(Reg) || Reg.ValueInvalid) return QString();
  return QCoreApplication::translate("vx::RowText", "原始值: %1")
      .arg(ValueText(Reg.RegType, Reg.Words).trimmed());
}

namespace {

// The Chinese text as it is, or its translation for the screen.
QString TextOf(const char* source, TextFor For) {
  // Screen text goes through the translator. Other uses keep the source UTF-8 text unchanged.
  return For == TextFor::Screen ? QCoreApplication::translate("vx::RowText", source)
                                : QString::fromUtf8(source);
}

}  // namespace

QString StatusText(uint32_t Status, TextFor For) {
  const char* text = nullptr;
  switch (Status) {
    case 0: text = QT_TRANSLATE_NOOP("vx::RowText", "初始化"); break;
    case 1: text = QT_TRANSLATE_NOOP("vx::RowText", "响应超时"); break;
    case 3: text = QT_TRANSLATE_NOOP("vx::RowText", "非法功能"); break;
    case 4: text = QT_TRANSLATE_NOOP("vx::RowText", "非法地址"); break;
    case 5: text = QT_TRANSLATE_NOOP("vx::RowText", "非法数据"); break;
    case 6: text = QT_TRANSLATE_NOOP("vx::RowText", "设备故障"); break;
    case 7: text = QT_TRANSLATE_NOOP("vx::RowText", "指令处理中"); break;
    case 8: text = QT_TRANSLATE_NOOP("vx::RowText", "设备忙"); break;
    case 10: text = QT_TRANSLATE_NOOP("vx::RowText", "内存校验错误"); break;
    case 12: text = QT_TRANSLATE_NOOP("vx::RowText", "路径不可用"); break;
    case 13: text = QT_TRANSLATE_NOOP("vx::RowText", "目标无响应"); break;
    default:
      // Status codes without their own text are written in hexadecimal, at least two digits, in
      // upper case. Example: 11 gives "0B".
      return TextOf(QT_TRANSLATE_NOOP("vx::RowText", "非法故障代码:0x%1"), For)
          .arg(QStringLiteral("%1").arg(Status, 2, 16, QChar('0')).toUpper());
  }
  return TextOf(text, For);
}

TRowValue RowValue(const TViewReg& Reg, const TRowReading& Reading, TDateTime Now, TextFor For) {
  TRowValue r;
  if (Reading.NotAvailable) {
    // A missing reading is reported differently depending on whether its port exists. Only an
    // existing port asks for polling; the other text names the port.
    if (Reading.PortExists) {
      r.Text = TextOf(QT_TRANSLATE_NOOP("vx::RowText", "读取失败"), For);
      r.NeedsPolling = true;
    } else {
      r.Text = TextOf(QT_TRANSLATE_NOOP("vx::RowText", "%1不存在"), For).arg(Reg.PortName);
    }
    r.ValueInvalid = true;
    return r;
  }
  const int n = RegWidth(Reg.RegType);
  // Only the type's own n statuses are checked. The first one that is not stOk decides the text.
  for (int k = 0; k < n; ++k) {
    if (const uint32_t s = Reading.Statuses[size_t(k)]; s != stOk) {
      r.Text = StatusText(s, For);
      r.ValueInvalid = true;
      return r;
    }
  }
  const TWords ordered = ApplyOrders(Reading.Words, Reg.ByteOrder, Reg.RegOrder, Reg.RegType);
  // The value text is laid out as the one-character fresh mark, then a two-character prefix, then
  // the value; ShownValueText depends on that.
  r.Text = FreshMark(Reading.Time, Now);
  if (RuleTextShown(Reg))
    r.Text += QStringLiteral("R ") + Reg.Rules.DispString;
  else
    r.Text += QStringLiteral("  ") + RowValueText(Reg, ordered);
  // Only the type's n words are copied; the rest of r.Words stays as TRowValue set it.
  for (int k = 0; k < n; ++k) r.Words[size_t(k)] = ordered[size_t(k)];
  return r;
}

QString ShownValueText(const TRowValue& Value) {
  // RowValue writes the fresh mark and a two-character "  " or "R " before the value.
  return Value.ValueInvalid ? QString() : Value.Text.mid(3).trimmed();
}

bool TRowTextMemo::Key::Matches(const TViewReg& Reg, const TRowReading& Reading, TDispAddr dispAddr,
                                bool fresh) const {
  // The reading first: it is what changes from one refresh to the next.
  return Words == Reading.Words && Statuses == Reading.Statuses && Fresh == fresh &&
         NotAvailable == Reading.NotAvailable && PortExists == Reading.PortExists &&
         DispAddr == dispAddr && Addr == Reg.Addr && FC == Reg.FC && RegType == Reg.RegType &&
         ByteOrder == Reg.ByteOrder && RegOrder == Reg.RegOrder && Scale == Reg.Scale &&
         Offset == Reg.Offset && Unit == Reg.Unit && PortName == Reg.PortName &&
         NickName == Reg.NickName &&
         (RuleTextShown(Reg) ? RuleText == Reg.Rules.DispString : RuleText.isEmpty());
}

const TRowTextMemo::Row& TRowTextMemo::Format(size_t index, const TViewReg& Reg,
                                              const TRowReading& Reading, TDispAddr DispAddr,
                                              TDateTime Now) {
  // The memo grows to any index it is asked for. Entries added this way are not Set, so they
  // format on first use.
  if (index >= entries_.size()) entries_.resize(index + 1);
  Entry& e = entries_[index];
  const bool fresh = IsFresh(Reading.Time, Now);
  if (e.Set && e.K.Matches(Reg, Reading, DispAddr, fresh)) return e.R;

  e.R.Value = RowValue(Reg, Reading, Now, TextFor::Screen);
  // The row text is the address text followed directly by the value text.
  e.R.Text = AddrText(Reg, DispAddr) + e.R.Value.Text;
  Key& k = e.K;
  k.PortName = Reg.PortName;
  k.NickName = Reg.NickName;
  k.RuleText = RuleTextShown(Reg) ? Reg.Rules.DispString : QString();
  k.Addr = Reg.Addr;
  k.FC = Reg.FC;
  k.RegType = Reg.RegType;
  k.ByteOrder = Reg.ByteOrder;
  k.RegOrder = Reg.RegOrder;
  k.Scale = Reg.Scale;
  k.Offset = Reg.Offset;
  k.Unit = Reg.Unit;
  k.DispAddr = DispAddr;
  k.NotAvailable = Reading.NotAvailable;
  k.PortExists = Reading.PortExists;
  k.Fresh = fresh;
  k.Words = Reading.Words;
  k.Statuses = Reading.Statuses;
  e.Set = true;
  // formatted_ counts only real formatting, not the times a stored row was reused.
  ++formatted_;
  return e.R;
}

void TRowTextMemo::Trim(size_t rows) {
  // After the list shrinks, the entries past its end are dropped. Growing the list again leaves
  // new entries unset, so they format on first use.
  if (entries_.size() > rows) entries_.resize(rows);
}

}  // namespace vx
