// The standard library of the rule language as the VM runs it. Behaviour follows Free Pascal's
// SysUtils, DateUtils and Math where rules can observe it (Copy clamps, Round rounds half to even,
// StrToInt reads a 32-bit Integer, Format's %e has a three-digit exponent).
#include "rules/rule_builtins.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <limits>

#include "base/clock.h"
#include "rules/rule_bytecode.h"

namespace vx::rules {

namespace {

// This caps widths, precisions and Hex digit counts, so no format item can ask for an unbounded
// padded string.
constexpr int kMaxFieldWidth = 4096;
const QString kInvalidFloatOp = QStringLiteral("Invalid floating point operation");

// A null counter means the caller does no accounting.
void Charge(int64_t* work, int64_t units) {
  if (work) *work += units;
}

// Returns true so that a failing branch can write return Fail(...), keeping the true-on-failure
// convention; error must not be null.
bool Fail(QString* error, const QString& text) {
  *error = text;
  return true;
}

// A text from the rule quoted in a message: cut short, control characters as #nn ("#0").
QString Quoted(const QString& s) {
  // Only the first 64 characters are kept; a tab becomes #9.
  QString out;
  for (QChar c : s.left(64)) {
    if (c.unicode() < 32 || c.unicode() == 127) out += '#' + QString::number(c.unicode());
    else out += c;
  }
  return out;
}

QString Hex(uint64_t v, int digits) {
  // Hex digits are upper case and zero-padded on the left; a longer value is never cut, so
  // Hex(255, 4) gives 00FF and Hex(4096, 2) gives 1000.
  QString s = QString::number(v, 16).toUpper();
  digits = std::min(digits, kMaxFieldWidth);
  if (s.size() < digits) s = QString(digits - s.size(), '0') + s;
  return s;
}

// Free Pascal's Val for Integer (bits 32) or Int64 (bits 64): optional blanks, sign, then
// decimal, $hex, 0x hex, &octal or %binary digits; nothing may follow.
bool ParseInt(const QString& text, int64_t* out, int bits = 32) {
  int p = 0;
  const int n = text.size();
  while (p < n && (text[p] == ' ' || text[p] == '\t')) ++p;
  bool neg = false;
  if (p < n && (text[p] == '-' || text[p] == '+')) neg = text[p++] == '-';
  int base = 10;
  // The prefix decides the base; at least one digit must follow it, so "$", "0x" and "-" alone
  // fail at the check below.
  if (p < n && text[p] == '$') { base = 16; ++p; }
  else if (p + 1 < n && text[p] == '0' && (text[p + 1] == 'x' || text[p + 1] == 'X')) { base = 16; p += 2; }
  else if (p < n && text[p] == '&') { base = 8; ++p; }
  else if (p < n && text[p] == '%') { base = 2; ++p; }
  if (p >= n) return false;
  // Digits accumulate unsigned up to the type's full unsigned range; the signed range is checked
  // afterwards.
  const uint64_t max = bits == 64 ? ~0ull : 0xFFFFFFFFull;
  uint64_t v = 0;
  for (; p < n; ++p) {
    // A character that is neither a digit nor A to F gets 99, which no base accepts.
    const int d = QChar(text[p]).isDigit() ? text[p].unicode() - '0'
                  : (text[p].toUpper() >= 'A' && text[p].toUpper() <= 'F') ? text[p].toUpper().unicode() - 'A' + 10
                                                                           : 99;
    if (d >= base) return false;
    // v * base + d exceeds max exactly when v > (max - d) / base; for 32 bits in base 10, v
    // 429496729 with d 6 fails, and with d 5 gives 4294967295.
    if (v > (max - static_cast<uint64_t>(d)) / static_cast<uint64_t>(base)) return false;
    v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
  }
  // Decimal must fit the type; hexadecimal may spell the bits of a negative one ($FFFFFFFF = -1).
  const uint64_t signBit = bits == 64 ? 1ull << 63 : 1ull << 31;
  int64_t r;
  if (base == 10) {
    // For 32 bits, decimal allows up to 2147483647, or 2147483648 with a minus sign.
    if (neg ? v > signBit : v > signBit - 1) return false;
    // 0 - v is done unsigned, so the most negative value converts without signed overflow.
    r = neg ? static_cast<int64_t>(0 - v) : static_cast<int64_t>(v);
  } else if (bits == 64) {
    r = static_cast<int64_t>(neg ? 0 - v : v);
  } else {
    // The low 32 bits are read as an Integer and negated in 32 bits, so $FFFFFFFF and -$1 both
    // give -1.
    r = static_cast<int32_t>(static_cast<uint32_t>(v));
    if (neg) r = static_cast<int32_t>(0u - static_cast<uint32_t>(r));
  }
  *out = r;
  return true;
}

// Free Pascal's Val for reals: optional blanks, sign, digits with an optional point and
// exponent; nothing may follow.
bool ParseFloat(const QString& text, double* out) {
  const QString t = text.trimmed();
  // Texts over 400 characters are rejected before conversion.
  if (t.isEmpty() || t.size() > 400) return false;
  std::string ascii;
  ascii.reserve(static_cast<size_t>(t.size()));
  for (QChar c : t) {
    // Only ASCII digits, the point, e or E and signs pass; a misplaced sign or point is left for
    // from_chars to reject.
    if (!(c.isDigit() || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-') || c.unicode() > 127) return false;
    ascii.push_back(static_cast<char>(c.unicode()));
  }
  size_t at = 0;
  bool neg = false;
  // from_chars does not take a leading '+', so either sign is taken off here and applied to the
  // result.
  if (ascii[0] == '+' || ascii[0] == '-') {
    neg = ascii[0] == '-';
    at = 1;
  }
  double v = 0;
  const auto r = std::from_chars(ascii.data() + at, ascii.data() + ascii.size(), v, std::chars_format::general);
  // The whole text must be used, and something must follow a sign: "1e" fails because from_chars
  // stops at the e, and "-" alone fails because nothing is left.
  if (r.ec != std::errc() || r.ptr != ascii.data() + ascii.size() || at == ascii.size()) return false;
  *out = neg ? -v : v;
  return true;
}

// ---- date and time ----

struct DateParts {
  // month runs 1 to 12, hour 0 to 23, ms 0 to 999.
  int year, month, day, hour, minute, second, ms, dow;  // dow: 1 = Sunday
};

bool Decode(double dt, DateParts* p) {
  // Year 1 to 9999, as the date routines of Pascal accept.
  if (!std::isfinite(dt) || dt < -693593.0 || dt >= 2958466.0) return false;
  const int64_t days = static_cast<int64_t>(std::trunc(dt));
  // The time of day is the magnitude of the fraction, so -1.25 is day -1 at 06:00; rounding to
  // milliseconds can reach a whole day, which is held at 23:59:59.999.
  int64_t ms = std::llround(std::fabs(dt - static_cast<double>(days)) * 86400000.0);
  if (ms >= 86400000) ms = 86399999;
  // Civil date from days since 1970-01-01 (1899-12-30 is day -25569).
  int64_t z = days - 25569 + 719468;
  // Floor division by the 146097 days of 400 years, with the offset making negative z round down.
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // Year of the era, 0 to 399, corrected for the leap days of the 4-, 100- and 400-year cycles.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months count from March as 0; mp 10 and 11 are January and February, which belong to the next
  // year, hence the +1 in year.
  const int64_t mp = (5 * doy + 2) / 153;
  p->day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  p->month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  p->year = static_cast<int>(yoe + era * 400 + (p->month <= 2 ? 1 : 0));
  p->hour = static_cast<int>(ms / 3600000);
  p->minute = static_cast<int>(ms / 60000 % 60);
  p->second = static_cast<int>(ms / 1000 % 60);
  p->ms = static_cast<int>(ms % 1000);
  // Day 1 (1899-12-31) was a Sunday and maps to 1; the second modulo keeps negative days in 0 to
  // 6.
  p->dow = static_cast<int>(((days - 1) % 7 + 7) % 7 + 1);
  return true;
}

const char* const kShortMonth[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kLongMonth[] = {"January", "February", "March",     "April",   "May",      "June",
                                  "July",    "August",   "September", "October", "November", "December"};
const char* const kShortDay[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kLongDay[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                "Thursday", "Friday", "Saturday"};

// A longer number stays whole: Pad(2024, 2) is 2024.
QString Pad(int v, int width) { return QString::number(v).rightJustified(width, '0'); }

// The am/pm marker at p ("am/pm", "a/p", "ampm", any case), or 0.
int AmPmLength(const QString& fmt, int p) {
  // p must lie inside fmt; only the first letter is tested before the case-blind comparisons.
  if (fmt[p] != 'a' && fmt[p] != 'A') return 0;
  const QStringView rest = QStringView(fmt).mid(p);
  if (rest.startsWith(u"am/pm", Qt::CaseInsensitive)) return 5;
  if (rest.startsWith(u"ampm", Qt::CaseInsensitive)) return 4;
  if (rest.startsWith(u"a/p", Qt::CaseInsensitive)) return 3;
  return 0;
}

// A marker anywhere outside quotes turns every hour of the format into the 12-hour clock.
bool Uses12HourClock(const QString& fmt) {
  for (int p = 0; p < fmt.size(); ++p) {
    // Text inside quotes is skipped up to the matching quote, so a quoted am/pm does not switch
    // the clock; an unclosed quote runs to the end.
    if (fmt[p] == '\'' || fmt[p] == '"') {
      const QChar q = fmt[p];
      while (++p < fmt.size() && fmt[p] != q) {
      }
    } else if (AmPmLength(fmt, p)) {
      return true;
    }
  }
  return false;
}

QString FormatDate(const QString& fmt, const DateParts& d) {
  QString out;
  const int n = fmt.size();
  const bool clock12 = Uses12HourClock(fmt);
  // On the 12-hour clock, hour 0 shows as 12, 12 as 12 and 13 as 1.
  const int hour = clock12 ? (d.hour % 12 == 0 ? 12 : d.hour % 12) : d.hour;
  bool lastWasHour = false;
  for (int p = 0; p < n;) {
    const QChar c = fmt[p];
    const QChar u = c.toUpper();
    int run = 1;
    while (p + run < n && fmt[p + run].toUpper() == u) ++run;
    // Quoted text is copied verbatim without its quotes; an unclosed quote copies to the end of
    // the format.
    if (c == '\'' || c == '"') {
      int q = p + 1;
      while (q < n && fmt[q] != c) out += fmt[q++];
      p = q < n ? q + 1 : q;
      continue;
    }
    // The marker keeps the case it is written in: "AM/PM" gives "PM", "am/pm" gives "pm";
    // "ampm" gives the locale's texts, "AM" and "PM".
    if (const int len = AmPmLength(fmt, p)) {
      const bool pm = d.hour >= 12;
      // The letters come from the format itself, so "Am/Pm" at 15 h gives "Pm".
      if (len == 5) out += pm ? fmt.mid(p + 3, 2) : fmt.mid(p, 2);
      else if (len == 3) out += pm ? fmt.mid(p + 2, 1) : fmt.mid(p, 1);
      else out += pm ? "PM" : "AM";
      p += len;
      continue;
    }
    bool isHour = false;
    if (u == 'Y') {
      // "y" and "yy" give the last two digits of the year; three or more give all four.
      out += run <= 2 ? Pad(d.year % 100, 2) : Pad(d.year, 4);
    } else if (u == 'M' && lastWasHour && run <= 2) {
      out += run == 1 ? QString::number(d.minute) : Pad(d.minute, 2);
    } else if (u == 'M') {
      if (run == 1) out += QString::number(d.month);
      else if (run == 2) out += Pad(d.month, 2);
      else if (run == 3) out += kShortMonth[d.month - 1];
      else out += kLongMonth[d.month - 1];
    } else if (u == 'D') {
      if (run == 1) out += QString::number(d.day);
      else if (run == 2) out += Pad(d.day, 2);
      else if (run == 3) out += kShortDay[d.dow - 1];
      else if (run == 4) out += kLongDay[d.dow - 1];
      else out += Pad(d.year, 4) + "-" + Pad(d.month, 2) + "-" + Pad(d.day, 2);
    } else if (u == 'H') {
      out += run == 1 ? QString::number(hour) : Pad(hour, 2);
      isHour = true;
    } else if (u == 'N') {
      out += run == 1 ? QString::number(d.minute) : Pad(d.minute, 2);
    } else if (u == 'S') {
      out += run == 1 ? QString::number(d.second) : Pad(d.second, 2);
    } else if (u == 'Z') {
      // "z" and "zz" give the milliseconds unpadded, and three or more pad them to three digits.
      out += run < 3 ? QString::number(d.ms) : Pad(d.ms, 3);
    } else if (u == 'T') {
      // The time formats have no marker of their own, so they keep the 24-hour clock.
      out += run == 1 ? Pad(d.hour, 2) + ":" + Pad(d.minute, 2)
                      : Pad(d.hour, 2) + ":" + Pad(d.minute, 2) + ":" + Pad(d.second, 2);
    } else if (u == 'C') {
      // The date, and the time unless it is exactly midnight.
      out += Pad(d.year, 4) + "-" + Pad(d.month, 2) + "-" + Pad(d.day, 2);
      if (d.hour || d.minute || d.second)
        out += " " + Pad(d.hour, 2) + ":" + Pad(d.minute, 2) + ":" + Pad(d.second, 2);
    } else if (c == '/') {
      // Each '/' becomes '-', so date separators always come out as hyphens.
      out += QString("-").repeated(run);
    } else {
      // Any other run, including letters with no meaning here, is copied as written.
      out += fmt.mid(p, run);
    }
    // Separators between the hour and "mm" (as in "hh:mm") keep it the minute.
    if (u.isLetter()) lastWasHour = isHour;
    p += run;
  }
  return out;
}

// Days since 1899-12-30 of a civil date; false when it is no date (year 1 to 9999).
bool EncodeDate(int64_t y, int64_t m, int64_t d, double* out) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The year, the month and a day below 1 are checked before the table lookup, which needs m in 1
  // to 12.
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1) return false;
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  if (d > kDays[m - 1] + (m == 2 && leap ? 1 : 0)) return false;
  // January and February count as months 10 and 11 of the previous year, so the leap day falls at
  // the end of the shifted year, as in Decode.
  y -= m <= 2;
  const int64_t era = y / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  *out = static_cast<double>(era * 146097 + doe - 719468 + 25569);
  return true;
}

bool IntFromReal(double v, int64_t* out) {
  // -2^63 is allowed and 2^63 is not, which is exactly the range a cast to int64_t can hold; NaN
  // and infinities fail too.
  if (!std::isfinite(v) || v >= 9223372036854775808.0 || v < -9223372036854775808.0) return false;
  *out = static_cast<int64_t>(v);
  return true;
}

// A real result the FPU would have trapped on: overflow to infinity, or no number at all.
bool CheckReal(double v, QString* error) {
  if (std::isnan(v)) return Fail(error, kInvalidFloatOp);
  if (std::isinf(v)) return Fail(error, QStringLiteral("Floating point overflow"));
  return false;
}

// Free Pascal's CompareText: ASCII letters compared without case; the difference of the first
// characters that differ, else of the lengths.
int64_t CompareText(const QString& x, const QString& y) {
  // Only a to z are folded, and every other character compares by its code: CompareText("abc",
  // "ABD") is 'C' - 'D' = -1.
  const qsizetype n = std::min(x.size(), y.size());
  for (qsizetype k = 0; k < n; ++k) {
    int c1 = x[k].unicode(), c2 = y[k].unicode();
    if (c1 >= 'a' && c1 <= 'z') c1 -= 32;
    if (c2 >= 'a' && c2 <= 'z') c2 -= 32;
    if (c1 != c2) return c1 - c2;
  }
  return static_cast<int64_t>(x.size()) - static_cast<int64_t>(y.size());
}

// StringReplace: the first or every occurrence of from, found with or without case.
bool Replace(const QString& s, const QString& from, const QString& to, int64_t flags, QString* out,
             QString* error) {
  // An empty pattern returns s unchanged; searching for it would match at the same place forever.
  if (from.isEmpty()) {
    *out = s;
    return false;
  }
  const Qt::CaseSensitivity cs = flags & RfIgnoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive;
  QString r;
  qsizetype from0 = 0;
  for (;;) {
    const qsizetype at = s.indexOf(from, from0, cs);
    if (at < 0) break;
    r += QStringView(s).mid(from0, at - from0);
    r += to;
    // The length cap is checked on each replacement, so a text that keeps growing stops before it
    // is finished.
    if (r.size() > static_cast<qsizetype>(kMaxStringLength)) return Fail(error, "String too long");
    // The search resumes after the match, so inserted text is never searched again: replacing "a"
    // by "aa" in "aa" gives "aaaa".
    from0 = at + from.size();
    if (!(flags & RfReplaceAll)) break;
  }
  r += QStringView(s).mid(from0);
  if (r.size() > static_cast<qsizetype>(kMaxStringLength)) return Fail(error, "String too long");
  *out = r;
  return false;
}

}  // namespace


bool PascalFormat(const QString& fmt, const Value* args, int argc, QString* out, QString* error,
                  int64_t* work) {
  // Arguments come in pairs, a type tag and then the value, so argc 6 means three arguments.
  const int nargs = argc / 2;
  int next = 0;
  QString res;
  const int n = fmt.size();
  for (int p = 0; p < n;) {
    if (fmt[p] != '%') {
      res += fmt[p++];
      continue;
    }
    // start marks the '%', so an error text can quote the whole item.
    const int start = p++;
    if (p < n && fmt[p] == '%') {
      res += '%';
      ++p;
      continue;
    }
    auto readNum = [&](int* v) {
      bool any = false;
      *v = 0;
      while (p < n && fmt[p].isDigit()) {
        *v = std::min(*v * 10 + (fmt[p].unicode() - '0'), kMaxFieldWidth);
        ++p;
        any = true;
      }
      return any;
    };
    int num = 0;
    const int save = p;
    // Digits followed by ':' are a zero-based argument index that moves the cursor, and later
    // items go on from it, so "%1:s %s" uses arguments 1 and 2; otherwise the digits are read
    // again as the width.
    if (readNum(&num) && p < n && fmt[p] == ':') {
      next = num;
      ++p;
    } else {
      p = save;
    }
    bool left = false;
    if (p < n && fmt[p] == '-') { left = true; ++p; }
    int width = 0;
    readNum(&width);
    int prec = -1;
    if (p < n && fmt[p] == '.') {
      ++p;
      readNum(&prec);
    }
    if (p >= n) return Fail(error, QStringLiteral("Invalid format string \"%1\"").arg(fmt));
    const QChar conv = fmt[p++].toLower();
    const int end = p;
    // The index is checked against the number of pairs before any argument is read.
    if (next >= nargs)
      return Fail(error, QStringLiteral("Invalid argument index in format \"%1\"").arg(fmt));
    const int tag = static_cast<int>(args[2 * next].i);
    const Value& v = args[2 * next + 1];
    ++next;
    auto bad = [&] {
      return QStringLiteral("Format \"%1\" invalid or incompatible with argument").arg(fmt.mid(start, end - start));
    };
    Charge(work, kFormatItemCost);
    QString item;
    const bool isInt = tag == FtInt || tag == FtInt64 || tag == FtUInt;
    switch (conv.unicode()) {
      case 'd': case 'u': case 'x': {
        if (!isInt) return Fail(error, bad());
        // A negative Integer shows as its 32-bit pattern under %u and %x, an Int64 as 64 bits.
        uint64_t bits = static_cast<uint64_t>(v.i);
        // Integer -1 under %x gives FFFFFFFF; Int64 -1 gives FFFFFFFFFFFFFFFF.
        if (tag == FtInt && v.i < 0) bits = static_cast<uint32_t>(v.i);
        const bool neg = conv == 'd' && tag != FtUInt && v.i < 0;
        // The magnitude is negated unsigned, so the most negative Int64 still prints all its
        // digits.
        const uint64_t mag = conv == 'd' ? (neg ? 0 - static_cast<uint64_t>(v.i) : static_cast<uint64_t>(v.i)) : bits;
        QString digits = conv == 'x' ? QString::number(mag, 16).toUpper() : QString::number(mag);
        // Zeros from the precision go after the sign: %.3d of -5 gives -005.
        if (prec > 0 && digits.size() < prec) digits = QString(prec - digits.size(), '0') + digits;
        item = (neg ? "-" : "") + digits;
        break;
      }
      case 's':
        if (tag == FtStr) item = v.s;
        else if (tag == FtChar) item = QChar(static_cast<char16_t>(v.i));
        else return Fail(error, bad());
        // For strings the precision is a maximum length.
        if (prec >= 0) item = item.left(prec);
        break;
      case 'f': case 'e': case 'g': case 'n': {
        double d;
        if (tag == FtReal) d = v.r;
        else return Fail(error, bad());
        // Infinities and NaN take NonFinite's text whatever the conversion.
        if (!std::isfinite(d)) {
          item = NonFinite(d);
        } else if (conv == 'e') {
          item = FloatExp(d, prec < 0 ? 15 : prec, 3, work);
        } else if (conv == 'g') {
          item = FloatToStrGeneral(d, prec < 0 ? 15 : prec, work);
        } else {
          // %f and %n default to 2 decimals, and at most 18 are used.
          item = FloatFixed(d, std::min(prec < 0 ? 2 : prec, 18), work);
          if (conv == 'n') item = WithThousands(item);
        }
        break;
      }
      default:
        return Fail(error, QStringLiteral("Invalid format string \"%1\"").arg(fmt));
    }
    // Width only pads and never cuts; '-' pads on the right.
    if (item.size() < width) item = left ? item.leftJustified(width) : item.rightJustified(width);
    res += item;
    // The cap is checked after each item, so an oversized result fails at the item that made it
    // so.
    if (res.size() > static_cast<qsizetype>(kMaxStringLength)) return Fail(error, "String too long");
  }
  *out = res;
  return false;
}

// One case per row of the library table; the build fails when a row has none.
#pragma GCC diagnostic push
#pragma GCC diagnostic error "-Wswitch-enum"
bool CallBuiltin(uint16_t id, Value* a, int argc, Value& r, QString* error, int64_t* work) {
  // Each case either fills r and returns false, or sets error and returns true.
  switch (static_cast<BuiltinId>(id)) {
    case BiIntToStr: r.s = QString::number(a[0].i); return false;
    case BiIntToStrU: r.s = QString::number(static_cast<uint64_t>(a[0].i)); return false;
    case BiIntToHex: {
      // a[2] is the argument's size in bits: 64 prints every bit, any other size the low 32; the
      // digit count is clamped to 0 to 4096.
      const uint64_t v = a[2].i == 64 ? static_cast<uint64_t>(a[0].i)
                                      : static_cast<uint64_t>(static_cast<uint32_t>(a[0].i));
      r.s = Hex(v, static_cast<int>(std::clamp<int64_t>(a[1].i, 0, kMaxFieldWidth)));
      return false;
    }
    case BiStrToInt:
      if (!ParseInt(a[0].s, &r.i))
        return Fail(error, QStringLiteral("\"%1\" is an invalid integer").arg(Quoted(a[0].s)));
      return false;
    case BiStrToIntDef:
      // A text that does not parse yields the default in a[1] instead of an error.
      if (!ParseInt(a[0].s, &r.i)) r.i = a[1].i;
      return false;
    case BiFloatToStr:
      // The precision defaults to 15 and is held within 1 to 18.
      r.s = FloatToStrGeneral(a[0].r, argc > 1 ? static_cast<int>(std::clamp<int64_t>(a[1].i, 1, 18)) : 15, work);
      return false;
    case BiStrToFloat:
      if (!ParseFloat(a[0].s, &r.r))
        return Fail(error, QStringLiteral("\"%1\" is an invalid float").arg(Quoted(a[0].s)));
      return false;
    case BiFormat: return PascalFormat(a[0].s, a + 1, argc - 1, &r.s, error, work);
    case BiLength: r.i = a[0].s.size(); return false;
    case BiCopy: {
      const int64_t len = a[0].s.size();
      // The 1-based index becomes 0-based, and an index below 1 starts at the first character:
      // Copy('hello', 0, 2) gives 'he', Copy('hello', 4, 99) gives 'lo'.
      int64_t idx = a[1].i - 1;
      int64_t cnt = a[2].i;
      if (idx < 0) idx = 0;
      if (idx >= len || cnt <= 0) { r.s.clear(); return false; }
      if (cnt > len - idx) cnt = len - idx;
      r.s = a[0].s.mid(static_cast<qsizetype>(idx), static_cast<qsizetype>(cnt));
      return false;
    }
    case BiPos:
      // Pos(sub, s): an empty substring gives 0, and indexOf's -1 for no match becomes 0.
      r.i = a[0].s.isEmpty() ? 0 : a[1].s.indexOf(a[0].s) + 1;
      return false;
    case BiDelete: {
      r.s = a[0].s;
      const int64_t len = r.s.size();
      const int64_t idx = a[1].i;
      int64_t cnt = a[2].i;
      // An index outside 1 to length, or a count of 0 or less, leaves the string as it is; a count
      // past the end deletes to the end.
      if (idx >= 1 && idx <= len && cnt > 0) {
        if (cnt > len - idx + 1) cnt = len - idx + 1;
        r.s.remove(static_cast<qsizetype>(idx - 1), static_cast<qsizetype>(cnt));
      }
      return false;
    }
    case BiInsert: {
      r.s = a[1].s;
      // The index is clamped to 1 to length + 1, so an index below 1 prepends and one past the end
      // appends.
      int64_t idx = std::clamp<int64_t>(a[2].i, 1, r.s.size() + 1);
      if (static_cast<int64_t>(r.s.size()) + a[0].s.size() > kMaxStringLength)
        return Fail(error, "String too long");
      r.s.insert(static_cast<qsizetype>(idx - 1), a[0].s);
      return false;
    }
    case BiUpperCase: case BiLowerCase: {
      r.s = a[0].s;
      for (QChar& c : r.s) {
        // Only ASCII letters change case.
        if (id == BiUpperCase && c >= 'a' && c <= 'z') c = QChar(c.unicode() - 32);
        if (id == BiLowerCase && c >= 'A' && c <= 'Z') c = QChar(c.unicode() + 32);
      }
      return false;
    }
    case BiTrim: {
      const QString& s = a[0].s;
      int b = 0, e = s.size();
      while (b < e && s[b].unicode() <= ' ') ++b;
      while (e > b && s[e - 1].unicode() <= ' ') --e;
      r.s = s.mid(b, e - b);
      return false;
    }
    // Negating through unsigned avoids signed overflow; the most negative value stays as it is.
    case BiAbsI: r.i = a[0].i < 0 ? static_cast<int64_t>(0 - static_cast<uint64_t>(a[0].i)) : a[0].i; return false;
    case BiAbsR: r.r = std::fabs(a[0].r); return false;
    case BiRound:
      // nearbyint in the default rounding mode gives 2 for 2.5 and 4 for 3.5; a result outside
      // Int64 fails.
      if (!IntFromReal(std::nearbyint(a[0].r), &r.i)) return Fail(error, kInvalidFloatOp);
      return false;
    case BiTrunc:
      if (!IntFromReal(std::trunc(a[0].r), &r.i)) return Fail(error, kInvalidFloatOp);
      return false;
    // An infinite or NaN argument gives NaN.
    case BiFrac: r.r = std::isfinite(a[0].r) ? a[0].r - std::trunc(a[0].r) : std::nan(""); return false;
    case BiInt: r.r = std::trunc(a[0].r); return false;
    case BiSqrt:
      // A negative or NaN argument fails; positive infinity passes and gives infinity.
      if (a[0].r < 0 || std::isnan(a[0].r)) return Fail(error, kInvalidFloatOp);
      r.r = std::sqrt(a[0].r);
      return false;
    // Squaring in unsigned arithmetic wraps on overflow instead of being undefined.
    case BiSqrI: r.i = static_cast<int64_t>(static_cast<uint64_t>(a[0].i) * static_cast<uint64_t>(a[0].i)); return false;
    case BiSqrR: r.r = a[0].r * a[0].r; return false;
    case BiMinI: r.i = std::min(a[0].i, a[1].i); return false;
    case BiMaxI: r.i = std::max(a[0].i, a[1].i); return false;
    case BiMinU: r.i = static_cast<int64_t>(std::min(static_cast<uint64_t>(a[0].i), static_cast<uint64_t>(a[1].i))); return false;
    case BiMaxU: r.i = static_cast<int64_t>(std::max(static_cast<uint64_t>(a[0].i), static_cast<uint64_t>(a[1].i))); return false;
    case BiMinR: r.r = a[0].r < a[1].r ? a[0].r : a[1].r; return false;
    case BiMaxR: r.r = a[0].r > a[1].r ? a[0].r : a[1].r; return false;
    // Keeps the low 16 bits, one UTF-16 code unit.
    case BiChr: r.i = a[0].i & 0xFFFF; return false;
    case BiOdd: r.i = (a[0].i & 1) != 0; return false;
    case BiHi: case BiLo: {
      // Free Pascal: the high or low half of the argument's own size.
      const int half = static_cast<int>(std::clamp<int64_t>(a[1].i, 8, 64)) / 2;
      const uint64_t mask = half >= 64 ? ~0ull : ((1ull << half) - 1);
      const uint64_t v = static_cast<uint64_t>(a[0].i);
      r.i = static_cast<int64_t>((id == BiHi ? v >> half : v) & mask);
      return false;
    }
    case BiNow: r.r = vx::Now(); return false;
    // Date is the whole days of now, and Time is what is left of the day.
    case BiDate: r.r = std::floor(vx::Now()); return false;
    case BiTime: { const double t = vx::Now(); r.r = t - std::floor(t); return false; }
    case BiFormatDateTime: case BiDateToStr: case BiTimeToStr: case BiHourOf: case BiMinuteOf:
    case BiSecondOf: case BiDayOfWeek: {
      DateParts d;
      // FormatDateTime takes the format first and the date second; the others take the date alone.
      const double dt = id == BiFormatDateTime ? a[1].r : a[0].r;
      if (!Decode(dt, &d)) return Fail(error, QStringLiteral("Invalid date"));
      switch (id) {
        case BiFormatDateTime:
          // The format is cut to 4096 characters, the same bound BuiltinCost charges for.
          r.s = FormatDate(a[0].s.left(4096), d);
          if (r.s.size() > static_cast<qsizetype>(kMaxStringLength)) return Fail(error, "String too long");
          break;
        case BiDateToStr: r.s = FormatDate("yyyy-mm-dd", d); break;
        case BiTimeToStr: r.s = FormatDate("hh:nn:ss", d); break;
        case BiHourOf: r.i = d.hour; break;
        case BiMinuteOf: r.i = d.minute; break;
        case BiSecondOf: r.i = d.second; break;
        // DayOfWeek counts from 1 for Sunday.
        default: r.i = d.dow; break;
      }
      return false;
    }
    case BiRGBToColor:
      // Red goes in the low byte, then green, then blue: 255, 0, 0 gives 255, and 0, 0, 255 gives
      // 0xFF0000.
      r.i = (a[0].i & 0xFF) | ((a[1].i & 0xFF) << 8) | ((a[2].i & 0xFF) << 16);
      return false;
    case BiFloor: case BiCeil: {
      // Math's Floor and Ceil return an Integer.
      int64_t v;
      if (!IntFromReal(id == BiFloor ? std::floor(a[0].r) : std::ceil(a[0].r), &v)) return Fail(error, kInvalidFloatOp);
      // The result keeps only its low 32 bits, as an Integer.
      r.i = static_cast<int32_t>(v);
      return false;
    }
    case BiPower: {
      const double b = a[0].r, e = a[1].r;
      // Any base to the power 0 gives 1, including 0 and NaN.
      if (e == 0) { r.r = 1.0; return false; }
      // 0 to a negative power fails, and so does a negative base with a fractional exponent;
      // CheckReal then catches a result that overflows.
      if (b == 0 && e < 0) return Fail(error, QStringLiteral("Division by zero"));
      if (b < 0 && e != std::trunc(e)) return Fail(error, kInvalidFloatOp);
      r.r = std::pow(b, e);
      return CheckReal(r.r, error);
    }
    case BiExp: r.r = std::exp(a[0].r); return CheckReal(r.r, error);
    case BiLn:
      if (a[0].r == 0) return Fail(error, QStringLiteral("Division by zero"));
      if (a[0].r < 0 || std::isnan(a[0].r)) return Fail(error, kInvalidFloatOp);
      r.r = std::log(a[0].r);
      return false;
    case BiSin: case BiCos:
      // Infinite or NaN angles fail.
      if (!std::isfinite(a[0].r)) return Fail(error, kInvalidFloatOp);
      r.r = id == BiSin ? std::sin(a[0].r) : std::cos(a[0].r);
      return false;
    case BiFormatFloat: r.s = FormatFloat(a[0].s, a[1].r, work); return false;
    case BiFloatToStrF:
      // Format is held to 0 to 255; the other two arguments are held to -1 to 99.
      r.s = FloatToStrF(a[0].r, static_cast<int>(std::clamp<int64_t>(a[1].i, 0, 255)),
                        static_cast<int>(std::clamp<int64_t>(a[2].i, -1, 99)),
                        static_cast<int>(std::clamp<int64_t>(a[3].i, -1, 99)), work);
      return false;
    case BiBoolToStr:
      // BoolToStr(b) and BoolToStr(b, False) give -1 and 0, BoolToStr(b, True) True and False,
      // BoolToStr(b, t, f) the texts given.
      if (argc == 3) r.s = a[0].i ? a[1].s : a[2].s;
      else if (argc == 2 && a[1].i) r.s = a[0].i ? QStringLiteral("True") : QStringLiteral("False");
      else r.s = a[0].i ? QStringLiteral("-1") : QStringLiteral("0");
      return false;
    case BiTrimLeft: case BiTrimRight: {
      const QString& s = a[0].s;
      int b = 0, e = s.size();
      // TrimLeft drops codes up to 32 only at the start, and TrimRight only at the end.
      if (id == BiTrimLeft) while (b < e && s[b].unicode() <= ' ') ++b;
      else while (e > b && s[e - 1].unicode() <= ' ') --e;
      r.s = s.mid(b, e - b);
      return false;
    }
    case BiStringOfChar: {
      const int64_t n = a[1].i;
      // A count of 0 or less assigns nothing to r.s.
      if (n > static_cast<int64_t>(kMaxStringLength)) return Fail(error, "String too long");
      if (n > 0) r.s = QString(static_cast<qsizetype>(n), QChar(static_cast<char16_t>(a[0].i)));
      return false;
    }
    case BiStringReplace: return Replace(a[0].s, a[1].s, a[2].s, a[3].i, &r.s, error);
    // Both return an empty string for a count of 0 or less, and the whole string for a count
    // beyond its length.
    case BiLeftStr: r.s = a[1].i <= 0 ? QString() : a[0].s.left(static_cast<qsizetype>(std::min<int64_t>(a[1].i, a[0].s.size()))); return false;
    case BiRightStr: r.s = a[1].i <= 0 ? QString() : a[0].s.right(static_cast<qsizetype>(std::min<int64_t>(a[1].i, a[0].s.size()))); return false;
    // SameText is 1 when the comparison gives 0, and 0 otherwise.
    case BiSameText: r.i = CompareText(a[0].s, a[1].s) == 0; return false;
    case BiCompareText: r.i = CompareText(a[0].s, a[1].s); return false;
    case BiStrToInt64:
      if (!ParseInt(a[0].s, &r.i, 64))
        return Fail(error, QStringLiteral("\"%1\" is an invalid integer").arg(Quoted(a[0].s)));
      return false;
    case BiStrToFloatDef:
      if (!ParseFloat(a[0].s, &r.r)) r.r = a[1].r;
      return false;
    case BiEncodeDate:
      if (!EncodeDate(a[0].i, a[1].i, a[2].i, &r.r))
        return Fail(error, QStringLiteral("%1-%2-%3 is not a valid date").arg(a[0].i).arg(a[1].i).arg(a[2].i));
      return false;
    case BiDateTimePart: case BiDateTimeToStr: {
      DateParts d;
      if (!Decode(a[0].r, &d)) return Fail(error, QStringLiteral("Invalid date"));
      if (id == BiDateTimeToStr) {
        r.s = FormatDate("c", d);
        return false;
      }
      // Any part code other than the six listed gives the day.
      switch (a[1].i) {
        case DpHour: r.i = d.hour; break;
        case DpMinute: r.i = d.minute; break;
        case DpSecond: r.i = d.second; break;
        case DpMilliSecond: r.i = d.ms; break;
        case DpYear: r.i = d.year; break;
        case DpMonth: r.i = d.month; break;
        default: r.i = d.day; break;
      }
      return false;
    }
    case BiStrSetLength: {
      // SetLength on a string: cut, or lengthened with #0.
      const int64_t n = std::max<int64_t>(a[1].i, 0);
      if (n > static_cast<int64_t>(kMaxStringLength)) return Fail(error, "String too long");
      r.s = a[0].s.left(static_cast<qsizetype>(n));
      if (r.s.size() < n) r.s.append(QString(static_cast<qsizetype>(n - r.s.size()), QChar(0)));
      return false;
    }
    // BiCount only closes the enum and names no function, so it reaches the error below.
    case BiCount: break;
  }
  return Fail(error, QStringLiteral("Unknown library function"));
}
#pragma GCC diagnostic pop

int64_t BuiltinCost(uint16_t id, const Value* a, int argc) {
  // The function's table row gives its cost class; some classes add a part that grows with the
  // arguments.
  switch (Builtin(id).cost) {
    case LibraryCost::Free: return 0;
    case LibraryCost::Clock: return kClockReadCost;
    case LibraryCost::Date: return kDateCost;
    case LibraryCost::DateText: return kDateTextCost;
    // Formatting adds 4 units per format character, up to the 4096 characters FormatDate is given.
    case LibraryCost::DateFormat: return kDateTextCost + 4 * std::min<int64_t>(argc > 0 ? a[0].s.size() : 0, 4096);
    case LibraryCost::Parse: return kParseCost;
    case LibraryCost::Math: return kMathCost;
    // Replacing pays a fixed part plus one unit per four characters of the searched string.
    case LibraryCost::Replace: return kReplaceCost + (argc > 0 ? a[0].s.size() / 4 : 0);
    case LibraryCost::Chars:
      // Paid before the string is made, so that a huge count stops the rule first.
      return argc == 2 ? std::clamp<int64_t>(a[1].i, 0, kMaxStringLength) / kCharsPerUnit : 0;
  }
  // Reached only for a cost class the switch does not list.
  return 0;
}

}  // namespace vx::rules
