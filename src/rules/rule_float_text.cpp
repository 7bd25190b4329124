// Reals as text, the way Free Pascal writes them.
#include "rules/rule_float_text.h"

#include <QStringList>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "rules/rule_builtins.h"
#include "rules/rule_limits.h"

namespace vx::rules {

namespace {

void Charge(int64_t* work, int64_t units) {
  if (work) *work += units;
}

// A finite number as decimal digits: |v| = d0.d1d2... x 10^exp.
struct Decimal {
  bool neg = false;
  std::string digits;
  int exp = 0;
};

constexpr int kExactDigits = 800;  // more than the 767 significant digits of any double

// |v| correctly rounded to p significant digits (ties to even, on the exact value), trailing
// zeros removed.
Decimal DigitsOf(double v, int p) {
  Decimal d;
  d.neg = std::signbit(v);
  char buf[kExactDigits + 32];
  auto r = std::to_chars(buf, buf + sizeof buf - 1, std::fabs(v), std::chars_format::scientific,
                         std::clamp(p, 1, kExactDigits) - 1);
  if (r.ec != std::errc()) {  // cannot happen: the buffer holds the longest rendering
    buf[0] = '0';
    r.ptr = buf + 1;
  }
  *r.ptr = '\0';  // to_chars does not end the text; atoi below needs the end
  const char* end = r.ptr;
  const char* e = std::find(static_cast<const char*>(buf), end, 'e');
  d.digits.push_back(buf[0]);
  if (buf + 1 < e) d.digits.append(buf + 2, static_cast<size_t>(e - (buf + 2)));
  d.exp = e < end ? std::atoi(e + 1) : 0;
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

// v rounded to n significant digits, ties away from zero. The digits come from a correctly
// rounded rendering 20 digits longer than needed; only when those read exactly "5" at n (a tie,
// or a value a hair off one) does the exact expansion decide, which is twenty times the work.
Decimal Rounded(double v, int n, int64_t* work) {
  const int p = std::clamp(n + 20, 21, kExactDigits);
  Decimal d = DigitsOf(v, p);
  Charge(work, kFloatTextCost + p / 4);
  if (n >= 0 && p < kExactDigits && d.digits.size() == static_cast<size_t>(n) + 1 &&
      d.digits[static_cast<size_t>(n)] == '5') {
    d = DigitsOf(v, kExactDigits);
    Charge(work, kExactFloatTextCost);
  }
  RoundDigits(&d, n);
  return d;
}

// Where the decimal point of v falls: its exponent (a double never carries into the next power
// of ten at 21 digits, so this is the exponent of any rounding wider than the integer part).
int DecimalExponent(double v, int64_t* work) {
  Charge(work, kFloatTextCost / 4);
  return DigitsOf(v, 21).exp;
}

}  // namespace

// Fixed notation with the given number of digits after the point.
QString FloatFixed(double v, int decimals, int64_t* work) {
  decimals = std::clamp(decimals, 0, 18);
  const int exp = DecimalExponent(v, work);
  Decimal d = Rounded(v, exp + 1 + decimals, work);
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

// Groups the digits before the point in threes: "1234567.89" -> "1,234,567.89".
QString WithThousands(const QString& fixed) {
  const int sign = fixed.startsWith('-') ? 1 : 0;
  int point = fixed.indexOf('.');
  if (point < 0) point = fixed.size();
  QString out = fixed.left(point);
  for (int k = point - 3; k > sign; k -= 3) out.insert(k, ',');
  return out + fixed.mid(point);
}

// Pascal's exponent format: d.ddd with precision significant digits, "E", sign, then at least
// expDigits digits of exponent (Format's %e: 3).
QString FloatExp(double v, int precision, int expDigits, int64_t* work) {
  precision = std::clamp(precision, 1, 18);
  Decimal d = Rounded(v, precision, work);
  QString s = d.neg ? "-" : "";
  s += QChar(d.digits[0]);
  if (precision > 1) s += "." + QString::fromStdString(d.digits.substr(1));
  return s + "E" + (d.exp < 0 ? "-" : "+") + QString::number(std::abs(d.exp)).rightJustified(expDigits, '0');
}

QString NonFinite(double v) {
  if (std::isnan(v)) return "Nan";
  return v > 0 ? "+Inf" : "-Inf";
}


QString FloatToStrGeneral(double v, int precision, int64_t* work) {
  if (!std::isfinite(v)) return NonFinite(v);
  if (v == 0) return "0";
  precision = std::clamp(precision, 1, 18);
  const Decimal d = Rounded(v, precision, work);
  const bool neg = d.neg;
  const int exp = d.exp;
  QString digits = QString::fromStdString(d.digits);
  while (digits.size() > 1 && digits.endsWith('0')) digits.chop(1);
  QString out;
  // Free Pascal writes 0.00001 out in full and turns to the exponent form below 1E-5.
  if (exp >= precision || exp < -5) {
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

namespace {

bool HasNonZeroDigit(const QString& s) {
  for (QChar c : s)
    if (c >= '1' && c <= '9') return true;
  return false;
}

// One section of a FormatFloat pattern, read into its parts.
struct Pattern {
  enum Kind { Zero, Hash, Point, Literal, Exponent };
  struct Part {
    Kind kind;
    QString text;         // Literal; Exponent: "E" or "e"
    bool expPlus = false; // Exponent: "E+" shows the sign of a positive exponent too
    int expDigits = 0;    // Exponent: at least this many digits
  };
  std::vector<Part> parts;
  bool thousands = false;
  bool scientific = false;
  int intPlaces = 0;   // digit places before the point
  int fracPlaces = 0;  // digit places after it
  int minInt = 0;      // digits before the point that are always shown (from the first '0')
  int minFrac = 0;     // digits after the point that are always shown (up to the last '0')
};

// The sections of a pattern at the semicolons outside quotes.
QStringList Sections(const QString& fmt) {
  QStringList out{QString()};
  QChar quote;
  for (QChar c : fmt) {
    if (!quote.isNull()) {
      if (c == quote) quote = QChar();
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == ';') {
      out << QString();
      continue;
    }
    out.back() += c;
  }
  return out;
}

Pattern Parse(const QString& sec) {
  Pattern p;
  bool afterPoint = false;
  int firstZero = -1;
  const int n = sec.size();
  for (int k = 0; k < n;) {
    const QChar c = sec[k];
    if (c == '\'' || c == '"') {
      int q = k + 1;
      QString lit;
      while (q < n && sec[q] != c) lit += sec[q++];
      p.parts.push_back({Pattern::Literal, lit});
      k = q < n ? q + 1 : q;
    } else if (!p.scientific && (c == '0' || c == '#')) {
      if (afterPoint) {
        ++p.fracPlaces;
        if (c == '0') p.minFrac = p.fracPlaces;
      } else {
        if (c == '0' && firstZero < 0) firstZero = p.intPlaces;
        ++p.intPlaces;
      }
      p.parts.push_back({c == '0' ? Pattern::Zero : Pattern::Hash, {}});
      ++k;
    } else if (!p.scientific && c == '.' && !afterPoint) {
      afterPoint = true;
      p.parts.push_back({Pattern::Point, {}});
      ++k;
    } else if (!p.scientific && c == ',') {
      p.thousands = true;
      ++k;
    } else if (!p.scientific && (c == 'E' || c == 'e') && k + 2 < n && (sec[k + 1] == '+' || sec[k + 1] == '-') &&
               sec[k + 2] == '0') {
      int q = k + 2;
      while (q < n && sec[q] == '0') ++q;
      Pattern::Part part{Pattern::Exponent, QString(c)};
      part.expPlus = sec[k + 1] == '+';
      part.expDigits = std::min(q - (k + 2), 4);
      p.parts.push_back(part);
      p.scientific = true;
      k = q;
    } else {
      p.parts.push_back({Pattern::Literal, QString(c)});
      ++k;
    }
  }
  p.minInt = firstZero < 0 ? 0 : p.intPlaces - firstZero;
  p.fracPlaces = std::min(p.fracPlaces, 18);
  p.minFrac = std::min(p.minFrac, p.fracPlaces);
  return p;
}

// Lays the digits into the pattern's places: the integer digits right-aligned on the places
// before the point (the first place takes any that do not fit), the fraction digits from the
// left, literals where they stand.
QString Lay(const Pattern& p, const QString& intDigits, const QString& frac, const QString& exponent) {
  QString out;
  int intPlace = 0;
  int fracPlace = 0;
  bool intDone = p.intPlaces > 0;
  auto layInt = [&]() {
    if (!intDone) out += intDigits;  // a pattern without integer places still shows them
    intDone = true;
  };
  bool afterPoint = false;
  for (const Pattern::Part& part : p.parts) {
    switch (part.kind) {
      case Pattern::Zero:
      case Pattern::Hash:
        if (!afterPoint) {
          const int at = static_cast<int>(intDigits.size()) - p.intPlaces + intPlace;
          if (intPlace == 0) out += intDigits.left(std::max(0, at + 1));
          else if (at >= 0) out += intDigits[at];
          ++intPlace;
        } else {
          layInt();
          if (fracPlace < frac.size()) out += frac[fracPlace];
          ++fracPlace;
        }
        break;
      case Pattern::Point:
        layInt();
        afterPoint = true;
        if (!frac.isEmpty()) out += '.';
        break;
      case Pattern::Literal:
        out += part.text;
        break;
      case Pattern::Exponent:
        layInt();
        out += exponent;
        break;
    }
  }
  layInt();
  return out;
}

QString FormatSection(const Pattern& p, double v, int64_t* work, bool* allZero) {
  QString intDigits, frac, exponent;
  if (p.scientific) {
    const int lead = std::max(p.intPlaces, 1);
    const int sig = std::clamp(lead + p.fracPlaces, 1, 18);
    QString digits;
    int exp10 = 0;
    if (v != 0) {
      const QString e = FloatExp(v, sig, 1, work);  // "d.dddE+x"
      const int at = e.indexOf('E');
      digits = e.left(at).remove('.');
      exp10 = e.mid(at + 1).toInt() - (lead - 1);
    } else {
      digits = QString(sig, '0');
    }
    intDigits = digits.left(lead);
    frac = digits.mid(lead);
    const Pattern::Part* ep = nullptr;
    for (const auto& part : p.parts)
      if (part.kind == Pattern::Exponent) ep = &part;
    exponent = ep->text + (exp10 < 0 ? "-" : ep->expPlus ? "+" : "") +
               QString::number(std::abs(exp10)).rightJustified(ep->expDigits, '0');
  } else {
    const QString fixed = FloatFixed(v, p.fracPlaces, work);
    const int point = fixed.indexOf('.');
    intDigits = point < 0 ? fixed : fixed.left(point);
    frac = point < 0 ? QString() : fixed.mid(point + 1);
    if (intDigits == "0") intDigits.clear();
    if (intDigits.size() < p.minInt) intDigits = QString(p.minInt - intDigits.size(), '0') + intDigits;
    if (p.thousands) intDigits = WithThousands(intDigits);
  }
  *allZero = !HasNonZeroDigit(intDigits + frac);
  while (frac.size() > p.minFrac && frac.endsWith('0')) frac.chop(1);
  return Lay(p, intDigits, frac, exponent);
}

}  // namespace

QString FormatFloat(const QString& format, double v, int64_t* work) {
  if (!std::isfinite(v)) return NonFinite(v);
  const QString fmt = format.left(4096);
  if (fmt.isEmpty()) return FloatToStrGeneral(v, 15, work);
  const QStringList sections = Sections(fmt);
  QString sec = sections[0];
  bool sign = v < 0;
  if (v < 0 && sections.size() >= 2 && !sections[1].isEmpty()) {
    sec = sections[1];
    sign = false;
  } else if (v == 0 && sections.size() >= 3 && !sections[2].isEmpty()) {
    sec = sections[2];
  }
  bool allZero = false;
  const QString body = FormatSection(Parse(sec), std::fabs(v), work, &allZero);
  return sign && !allZero ? "-" + body : body;
}

QString FloatToStrF(double v, int format, int precision, int digits, int64_t* work) {
  if (!std::isfinite(v)) return NonFinite(v);
  precision = std::clamp(precision, 1, 15);
  switch (format) {
    case FfExponent: return FloatExp(v, precision, std::clamp(digits, 0, 4), work);
    case FfFixed: return FloatFixed(v, std::clamp(digits, 0, 18), work);
    case FfNumber: return WithThousands(FloatFixed(v, std::clamp(digits, 0, 18), work));
    case FfCurrency: {
      // The default currency format: the amount, then the symbol; a minus in front.
      const QString amount = WithThousands(FloatFixed(std::fabs(v), std::clamp(digits, 0, 18), work));
      return (v < 0 && HasNonZeroDigit(amount) ? "-" : "") + amount + "$";
    }
    default: return FloatToStrGeneral(v, precision, work);
  }
}

}  // namespace vx::rules
