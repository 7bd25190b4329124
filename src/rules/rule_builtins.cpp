// The standard library of the rule language as the VM runs it. Behaviour follows Free Pascal's
// SysUtils, DateUtils and Math where rules can observe it (Copy clamps, Round rounds half to even,
// StrToInt reads a 32-bit Integer, Format's %e has a three-digit exponent).
#include "rules/rule_builtins.h"

#include <array>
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

const std::array<BuiltinInfo, BiCount> kInfo = {{
    {"IntToStr", 1, 1, true},     {"IntToStr", 1, 1, true},     {"IntToHex", 3, 3, true},
    {"StrToInt", 1, 1, true},     {"StrToIntDef", 2, 2, true},  {"FloatToStr", 1, 2, true},
    {"StrToFloat", 1, 1, true},   {"Format", 1, 255, true},     {"Length", 1, 1, true},
    {"Copy", 3, 3, true},         {"Pos", 2, 2, true},          {"Delete", 3, 3, true},
    {"Insert", 3, 3, true},       {"UpperCase", 1, 1, true},    {"LowerCase", 1, 1, true},
    {"Trim", 1, 1, true},         {"Abs", 1, 1, true},          {"Abs", 1, 1, true},
    {"Round", 1, 1, true},        {"Trunc", 1, 1, true},        {"Frac", 1, 1, true},
    {"Sqrt", 1, 1, true},         {"Sqr", 1, 1, true},          {"Sqr", 1, 1, true},
    {"Min", 2, 2, true},          {"Max", 2, 2, true},          {"Min", 2, 2, true},
    {"Max", 2, 2, true},          {"Min", 2, 2, true},          {"Max", 2, 2, true},
    {"Chr", 1, 1, true},          {"Odd", 1, 1, true},          {"Hi", 2, 2, true},
    {"Lo", 2, 2, true},           {"Now", 0, 0, true},          {"Date", 0, 0, true},
    {"Time", 0, 0, true},         {"FormatDateTime", 2, 2, true}, {"DateToStr", 1, 1, true},
    {"TimeToStr", 1, 1, true},    {"HourOf", 1, 1, true},       {"MinuteOf", 1, 1, true},
    {"SecondOf", 1, 1, true},     {"DayOfWeek", 1, 1, true},    {"RGBToColor", 3, 3, true},
    {"Int", 1, 1, true},
}};

constexpr int kMaxFieldWidth = 4096;
const QString kInvalidFloatOp = QStringLiteral("Invalid floating point operation");

bool Fail(QString* error, const QString& text) {
  *error = text;
  return true;
}

QString Hex(uint64_t v, int digits) {
  QString s = QString::number(v, 16).toUpper();
  digits = std::min(digits, kMaxFieldWidth);
  if (s.size() < digits) s = QString(digits - s.size(), '0') + s;
  return s;
}

// Free Pascal's Val for Integer: optional blanks, sign, then decimal, $hex, 0x hex, &octal or
// %binary digits; nothing may follow.
bool ParseInt(const QString& text, int64_t* out) {
  int p = 0;
  const int n = text.size();
  while (p < n && (text[p] == ' ' || text[p] == '\t')) ++p;
  bool neg = false;
  if (p < n && (text[p] == '-' || text[p] == '+')) neg = text[p++] == '-';
  int base = 10;
  if (p < n && text[p] == '$') { base = 16; ++p; }
  else if (p + 1 < n && text[p] == '0' && (text[p + 1] == 'x' || text[p + 1] == 'X')) { base = 16; p += 2; }
  else if (p < n && text[p] == '&') { base = 8; ++p; }
  else if (p < n && text[p] == '%') { base = 2; ++p; }
  if (p >= n) return false;
  uint64_t v = 0;
  for (; p < n; ++p) {
    const int d = QChar(text[p]).isDigit() ? text[p].unicode() - '0'
                  : (text[p].toUpper() >= 'A' && text[p].toUpper() <= 'F') ? text[p].toUpper().unicode() - 'A' + 10
                                                                           : 99;
    if (d >= base) return false;
    v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
    if (v > 0xFFFFFFFFull) return false;
  }
  // Decimal must fit Integer; hexadecimal may spell the bits of a negative Integer ($FFFFFFFF = -1).
  int64_t r;
  if (base == 10) {
    if (neg ? v > 0x80000000ull : v > 0x7FFFFFFFull) return false;
    r = neg ? -static_cast<int64_t>(v) : static_cast<int64_t>(v);
  } else {
    r = static_cast<int32_t>(static_cast<uint32_t>(v));
    if (neg) r = static_cast<int32_t>(0u - static_cast<uint32_t>(r));
  }
  *out = r;
  return true;
}

bool ParseFloat(const QString& text, double* out) {
  const QString t = text.trimmed();
  if (t.isEmpty()) return false;
  for (QChar c : t)
    if (!(c.isDigit() || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-')) return false;
  bool ok = false;
  const double v = t.toDouble(&ok);
  if (!ok) return false;
  *out = v;
  return true;
}

// ---- date and time ----

struct DateParts {
  int year, month, day, hour, minute, second, ms, dow;  // dow: 1 = Sunday
};

bool Decode(double dt, DateParts* p) {
  // Year 1 to 9999, as the date routines of Pascal accept.
  if (!std::isfinite(dt) || dt < -693593.0 || dt >= 2958466.0) return false;
  const int64_t days = static_cast<int64_t>(std::trunc(dt));
  int64_t ms = std::llround(std::fabs(dt - static_cast<double>(days)) * 86400000.0);
  if (ms >= 86400000) ms = 86399999;
  // Civil date from days since 1970-01-01 (1899-12-30 is day -25569).
  int64_t z = days - 25569 + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  p->day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  p->month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  p->year = static_cast<int>(yoe + era * 400 + (p->month <= 2 ? 1 : 0));
  p->hour = static_cast<int>(ms / 3600000);
  p->minute = static_cast<int>(ms / 60000 % 60);
  p->second = static_cast<int>(ms / 1000 % 60);
  p->ms = static_cast<int>(ms % 1000);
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

QString Pad(int v, int width) { return QString::number(v).rightJustified(width, '0'); }

QString FormatDate(const QString& fmt, const DateParts& d) {
  QString out;
  const int n = fmt.size();
  bool lastWasHour = false;
  for (int p = 0; p < n;) {
    const QChar c = fmt[p];
    const QChar u = c.toUpper();
    int run = 1;
    while (p + run < n && fmt[p + run].toUpper() == u) ++run;
    if (c == '\'' || c == '"') {
      int q = p + 1;
      while (q < n && fmt[q] != c) out += fmt[q++];
      p = q < n ? q + 1 : q;
      continue;
    }
    if (fmt.mid(p, 5).compare("am/pm", Qt::CaseInsensitive) == 0) {
      out += d.hour < 12 ? "am" : "pm";
      p += 5;
      continue;
    }
    bool hour = false;
    if (u == 'Y') {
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
      out += run == 1 ? QString::number(d.hour) : Pad(d.hour, 2);
      hour = true;
    } else if (u == 'N') {
      out += run == 1 ? QString::number(d.minute) : Pad(d.minute, 2);
    } else if (u == 'S') {
      out += run == 1 ? QString::number(d.second) : Pad(d.second, 2);
    } else if (u == 'Z') {
      out += run < 3 ? QString::number(d.ms) : Pad(d.ms, 3);
    } else if (u == 'T') {
      out += run == 1 ? Pad(d.hour, 2) + ":" + Pad(d.minute, 2)
                      : Pad(d.hour, 2) + ":" + Pad(d.minute, 2) + ":" + Pad(d.second, 2);
    } else if (u == 'C') {
      out += Pad(d.year, 4) + "-" + Pad(d.month, 2) + "-" + Pad(d.day, 2) + " " + Pad(d.hour, 2) +
             ":" + Pad(d.minute, 2) + ":" + Pad(d.second, 2);
    } else if (c == '/') {
      out += QString("-").repeated(run);
    } else {
      out += fmt.mid(p, run);
    }
    // Separators between the hour and "mm" (as in "hh:mm") keep it the minute.
    if (u.isLetter()) lastWasHour = hour;
    p += run;
  }
  return out;
}

QString Exponent(int e) {
  return QString(e < 0 ? "-" : "+") + QString::number(std::abs(e)).rightJustified(3, '0');
}

// A finite number as decimal digits: |v| = d0.d1d2... x 10^exp.
struct Decimal {
  bool neg = false;
  std::string digits;
  int exp = 0;
};

// The exact decimal expansion of v (767 significant digits hold that of any double).
Decimal ExactDecimal(double v) {
  Decimal d;
  d.neg = std::signbit(v);
  char buf[832];
  std::snprintf(buf, sizeof buf, "%.780e", std::fabs(v));
  const char* e = std::strchr(buf, 'e');
  d.digits.push_back(buf[0]);
  d.digits.append(buf + 2, static_cast<size_t>(e - (buf + 2)));
  d.exp = std::atoi(e + 1);
  while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
  if (d.digits == "0") d.exp = 0;
  return d;
}

// Keeps n significant digits, rounding a tie away from zero as Pascal's float formatting does
// (Format('%.0f', [2.5]) is '3', unlike Round). n <= 0 keeps nothing but a possible carry into
// the next power of ten. A result of zero loses its sign, as it does in Pascal.
void RoundDigits(Decimal* d, int n) {
  if (n < 0) {
    d->digits = "0";
  } else if (static_cast<size_t>(n) >= d->digits.size()) {
    d->digits.resize(static_cast<size_t>(std::max(n, 1)), '0');
  } else {
    const bool up = d->digits[static_cast<size_t>(n)] >= '5';
    d->digits.resize(static_cast<size_t>(n));
    int k = n - 1;
    if (up) {
      while (k >= 0 && d->digits[static_cast<size_t>(k)] == '9') d->digits[static_cast<size_t>(k--)] = '0';
      if (k >= 0) {
        ++d->digits[static_cast<size_t>(k)];
      } else {
        d->digits.insert(d->digits.begin(), '1');
        if (n > 0) d->digits.pop_back();
        ++d->exp;
      }
    }
    if (d->digits.empty()) d->digits = "0";
  }
  if (d->digits.find_first_not_of('0') == std::string::npos) d->neg = false;
}

// Fixed notation with the given number of digits after the point.
QString FloatFixed(double v, int decimals) {
  Decimal d = ExactDecimal(v);
  RoundDigits(&d, d.exp + 1 + decimals);
  auto digitAt = [&](int k) {
    return k >= 0 && static_cast<size_t>(k) < d.digits.size() ? d.digits[static_cast<size_t>(k)] : '0';
  };
  std::string out;
  if (d.neg) out += '-';
  if (d.exp < 0) out += '0';
  for (int k = 0; k <= d.exp; ++k) out += digitAt(k);
  if (decimals > 0) {
    out += '.';
    for (int k = 0; k < decimals; ++k) out += digitAt(d.exp + 1 + k);
  }
  return QString::fromStdString(out);
}

// Pascal's exponent format: d.ddd with precision significant digits, "E", sign, 3 digits.
QString FloatExp(double v, int precision) {
  precision = std::clamp(precision, 1, 18);
  Decimal d = ExactDecimal(v);
  RoundDigits(&d, precision);
  QString s = d.neg ? "-" : "";
  s += QChar(d.digits[0]);
  if (precision > 1) s += "." + QString::fromStdString(d.digits.substr(1));
  return s + "E" + Exponent(d.exp);
}

QString NonFinite(double v) {
  if (std::isnan(v)) return "Nan";
  return v > 0 ? "+Inf" : "-Inf";
}

bool IntFromReal(double v, int64_t* out) {
  if (!std::isfinite(v) || v >= 9223372036854775808.0 || v < -9223372036854775808.0) return false;
  *out = static_cast<int64_t>(v);
  return true;
}

}  // namespace

const BuiltinInfo& Builtin(uint16_t id) { return kInfo[id < BiCount ? id : 0]; }

QString FloatToStrGeneral(double v, int precision) {
  if (!std::isfinite(v)) return NonFinite(v);
  if (v == 0) return "0";
  precision = std::clamp(precision, 1, 18);
  Decimal d = ExactDecimal(v);
  RoundDigits(&d, precision);
  const bool neg = d.neg;
  const int exp = d.exp;
  QString digits = QString::fromStdString(d.digits);
  while (digits.size() > 1 && digits.endsWith('0')) digits.chop(1);
  QString out;
  if (exp >= precision || exp < -4) {
    out = digits.left(1);
    if (digits.size() > 1) out += "." + digits.mid(1);
    out += "E" + QString(exp < 0 ? "-" : "") + QString::number(std::abs(exp));
  } else if (exp < 0) {
    out = "0." + QString(-exp - 1, '0') + digits;
  } else {
    if (digits.size() <= exp + 1) {
      out = digits + QString(exp + 1 - digits.size(), '0');
    } else {
      out = digits.left(exp + 1) + "." + digits.mid(exp + 1);
    }
  }
  return neg ? "-" + out : out;
}

bool PascalFormat(const QString& fmt, const Value* args, int argc, QString* out, QString* error) {
  const int nargs = argc / 2;
  int next = 0;
  QString res;
  const int n = fmt.size();
  for (int p = 0; p < n;) {
    if (fmt[p] != '%') {
      res += fmt[p++];
      continue;
    }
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
    const QString directive = fmt.mid(start, p - start);
    if (next >= nargs)
      return Fail(error, QStringLiteral("Invalid argument index in format \"%1\"").arg(fmt));
    const int tag = static_cast<int>(args[2 * next].i);
    const Value& v = args[2 * next + 1];
    ++next;
    const QString bad = QStringLiteral("Format \"%1\" invalid or incompatible with argument").arg(directive);
    QString item;
    const bool isInt = tag == FtInt || tag == FtInt64 || tag == FtUInt;
    switch (conv.unicode()) {
      case 'd': case 'u': case 'x': {
        if (!isInt) return Fail(error, bad);
        // A negative Integer shows as its 32-bit pattern under %u and %x, an Int64 as 64 bits.
        uint64_t bits = static_cast<uint64_t>(v.i);
        if (tag == FtInt && v.i < 0) bits = static_cast<uint32_t>(v.i);
        const bool neg = conv == 'd' && tag != FtUInt && v.i < 0;
        const uint64_t mag = conv == 'd' ? (neg ? 0 - static_cast<uint64_t>(v.i) : static_cast<uint64_t>(v.i)) : bits;
        QString digits = conv == 'x' ? QString::number(mag, 16).toUpper() : QString::number(mag);
        if (prec > 0 && digits.size() < prec) digits = QString(prec - digits.size(), '0') + digits;
        item = (neg ? "-" : "") + digits;
        break;
      }
      case 's':
        if (tag == FtStr) item = v.s;
        else if (tag == FtChar) item = QChar(static_cast<char16_t>(v.i));
        else return Fail(error, bad);
        if (prec >= 0) item = item.left(prec);
        break;
      case 'f': case 'e': case 'g': case 'n': {
        double d;
        if (tag == FtReal) d = v.r;
        else return Fail(error, bad);
        if (!std::isfinite(d)) {
          item = NonFinite(d);
        } else if (conv == 'e') {
          item = FloatExp(d, prec < 0 ? 15 : prec);
        } else if (conv == 'g') {
          item = FloatToStrGeneral(d, prec < 0 ? 15 : prec);
        } else {
          item = FloatFixed(d, std::min(prec < 0 ? 2 : prec, 18));
        }
        break;
      }
      default:
        return Fail(error, QStringLiteral("Invalid format string \"%1\"").arg(fmt));
    }
    if (item.size() < width) item = left ? item.leftJustified(width) : item.rightJustified(width);
    res += item;
    if (res.size() > static_cast<qsizetype>(kMaxStringLength)) return Fail(error, "String too long");
  }
  *out = res;
  return false;
}

bool CallBuiltin(uint16_t id, Value* a, int argc, Value& r, QString* error) {
  switch (id) {
    case BiIntToStr: r.s = QString::number(a[0].i); return false;
    case BiIntToStrU: r.s = QString::number(static_cast<uint64_t>(a[0].i)); return false;
    case BiIntToHex: {
      const uint64_t v = a[2].i == 64 ? static_cast<uint64_t>(a[0].i)
                                      : static_cast<uint64_t>(static_cast<uint32_t>(a[0].i));
      r.s = Hex(v, static_cast<int>(std::clamp<int64_t>(a[1].i, 0, kMaxFieldWidth)));
      return false;
    }
    case BiStrToInt:
      if (!ParseInt(a[0].s, &r.i))
        return Fail(error, QStringLiteral("\"%1\" is an invalid integer").arg(a[0].s.left(64)));
      return false;
    case BiStrToIntDef:
      if (!ParseInt(a[0].s, &r.i)) r.i = a[1].i;
      return false;
    case BiFloatToStr:
      r.s = FloatToStrGeneral(a[0].r, argc > 1 ? static_cast<int>(std::clamp<int64_t>(a[1].i, 1, 18)) : 15);
      return false;
    case BiStrToFloat:
      if (!ParseFloat(a[0].s, &r.r))
        return Fail(error, QStringLiteral("\"%1\" is an invalid float").arg(a[0].s.left(64)));
      return false;
    case BiFormat: return PascalFormat(a[0].s, a + 1, argc - 1, &r.s, error);
    case BiLength: r.i = a[0].s.size(); return false;
    case BiCopy: {
      const int64_t len = a[0].s.size();
      int64_t idx = a[1].i - 1;
      int64_t cnt = a[2].i;
      if (idx < 0) idx = 0;
      if (idx >= len || cnt <= 0) { r.s.clear(); return false; }
      if (cnt > len - idx) cnt = len - idx;
      r.s = a[0].s.mid(static_cast<qsizetype>(idx), static_cast<qsizetype>(cnt));
      return false;
    }
    case BiPos:
      r.i = a[0].s.isEmpty() ? 0 : a[1].s.indexOf(a[0].s) + 1;
      return false;
    case BiDelete: {
      r.s = a[0].s;
      const int64_t len = r.s.size();
      const int64_t idx = a[1].i;
      int64_t cnt = a[2].i;
      if (idx >= 1 && idx <= len && cnt > 0) {
        if (cnt > len - idx + 1) cnt = len - idx + 1;
        r.s.remove(static_cast<qsizetype>(idx - 1), static_cast<qsizetype>(cnt));
      }
      return false;
    }
    case BiInsert: {
      r.s = a[1].s;
      int64_t idx = std::clamp<int64_t>(a[2].i, 1, r.s.size() + 1);
      if (static_cast<int64_t>(r.s.size()) + a[0].s.size() > kMaxStringLength)
        return Fail(error, "String too long");
      r.s.insert(static_cast<qsizetype>(idx - 1), a[0].s);
      return false;
    }
    case BiUpperCase: case BiLowerCase: {
      r.s = a[0].s;
      for (QChar& c : r.s) {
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
    case BiAbsI: r.i = a[0].i < 0 ? static_cast<int64_t>(0 - static_cast<uint64_t>(a[0].i)) : a[0].i; return false;
    case BiAbsR: r.r = std::fabs(a[0].r); return false;
    case BiRound:
      if (!IntFromReal(std::nearbyint(a[0].r), &r.i)) return Fail(error, kInvalidFloatOp);
      return false;
    case BiTrunc:
      if (!IntFromReal(std::trunc(a[0].r), &r.i)) return Fail(error, kInvalidFloatOp);
      return false;
    case BiFrac: r.r = std::isfinite(a[0].r) ? a[0].r - std::trunc(a[0].r) : std::nan(""); return false;
    case BiInt: r.r = std::trunc(a[0].r); return false;
    case BiSqrt:
      if (a[0].r < 0 || std::isnan(a[0].r)) return Fail(error, kInvalidFloatOp);
      r.r = std::sqrt(a[0].r);
      return false;
    case BiSqrI: r.i = static_cast<int64_t>(static_cast<uint64_t>(a[0].i) * static_cast<uint64_t>(a[0].i)); return false;
    case BiSqrR: r.r = a[0].r * a[0].r; return false;
    case BiMinI: r.i = std::min(a[0].i, a[1].i); return false;
    case BiMaxI: r.i = std::max(a[0].i, a[1].i); return false;
    case BiMinU: r.i = static_cast<int64_t>(std::min(static_cast<uint64_t>(a[0].i), static_cast<uint64_t>(a[1].i))); return false;
    case BiMaxU: r.i = static_cast<int64_t>(std::max(static_cast<uint64_t>(a[0].i), static_cast<uint64_t>(a[1].i))); return false;
    case BiMinR: r.r = a[0].r < a[1].r ? a[0].r : a[1].r; return false;
    case BiMaxR: r.r = a[0].r > a[1].r ? a[0].r : a[1].r; return false;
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
    case BiDate: r.r = std::floor(vx::Now()); return false;
    case BiTime: { const double t = vx::Now(); r.r = t - std::floor(t); return false; }
    case BiFormatDateTime: case BiDateToStr: case BiTimeToStr: case BiHourOf: case BiMinuteOf:
    case BiSecondOf: case BiDayOfWeek: {
      DateParts d;
      const double dt = id == BiFormatDateTime ? a[1].r : a[0].r;
      if (!Decode(dt, &d)) return Fail(error, QStringLiteral("Invalid date"));
      switch (id) {
        case BiFormatDateTime:
          r.s = FormatDate(a[0].s.left(4096), d);
          if (r.s.size() > static_cast<qsizetype>(kMaxStringLength)) return Fail(error, "String too long");
          break;
        case BiDateToStr: r.s = FormatDate("yyyy-mm-dd", d); break;
        case BiTimeToStr: r.s = FormatDate("hh:nn:ss", d); break;
        case BiHourOf: r.i = d.hour; break;
        case BiMinuteOf: r.i = d.minute; break;
        case BiSecondOf: r.i = d.second; break;
        default: r.i = d.dow; break;
      }
      return false;
    }
    case BiRGBToColor:
      r.i = (a[0].i & 0xFF) | ((a[1].i & 0xFF) << 8) | ((a[2].i & 0xFF) << 16);
      return false;
    default:
      return Fail(error, QStringLiteral("Unknown library function"));
  }
}

}  // namespace vx::rules
