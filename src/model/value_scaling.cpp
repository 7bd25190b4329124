// Scale, offset and unit as text.
#include "model/value_scaling.h"

#include <charconv>
#include <cmath>

#include "model/view_reg.h"

namespace vx {

QString RealText(double v) {
  char buf[64];
  // With no format given, to_chars writes the shortest text that reads back to exactly v, which
  // fits well within 64 bytes.
  const auto res = std::to_chars(buf, buf + sizeof buf, v);
  return QString::fromLatin1(buf, res.ptr - buf);
}

std::optional<double> ParseReal(const QString& text) {
  const QByteArray b = text.toLatin1();
  double v = 0;
  // from_chars takes no leading blank or "+"; a character outside Latin-1 turns into '?', which no
  // number contains.
  const auto res = std::from_chars(b.constData(), b.constData() + b.size(), v);
  // The parse must use every byte, so "1.5x" is refused; "inf" parses but fails the finite test.
  if (text.isEmpty() || res.ec != std::errc() || res.ptr != b.constData() + b.size() ||
      !std::isfinite(v))
    return std::nullopt;
  return v;
}

ScalingFault CheckScaling(const QString& scale, const QString& offset, const QString& unit,
                          TScaling& out) {
  const std::optional<double> s = ParseReal(scale.trimmed());
  if (!s) return ScalingFault::ScaleNotNumber;
  if (*s == 0) return ScalingFault::ScaleZero;
  const std::optional<double> o = ParseReal(offset.trimmed());
  if (!o) return ScalingFault::OffsetNotNumber;
  if (unit.size() > kMaxUnitChars) return ScalingFault::UnitTooLong;
  // Written only here, after every test has passed, so any fault leaves out untouched.
  out = {*s, *o, unit};
  return ScalingFault::None;
}

}  // namespace vx
