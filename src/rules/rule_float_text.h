// Reals as text, the way Free Pascal writes them: FloatToStr's general format, Format's %f %e %n,
// FormatFloat's patterns and FloatToStrF. Digits are rounded on the exact binary value with ties
// away from zero, as Pascal does. Each function adds the units its work costs to *work (may be
// null), so that a rule formatting reals in a loop pays for it.
#pragma once

#include <QString>
#include <cstdint>

namespace vx::rules {

// General format with at most precision significant digits ("1.5", "1E20", "0.000015", "1.5E-6").
QString FloatToStrGeneral(double v, int precision, int64_t* work = nullptr);
// Fixed notation with decimals (0 to 18) digits after the point ("-3.14"); v finite.
QString FloatFixed(double v, int decimals, int64_t* work = nullptr);
// "d.dddE+xxx": precision significant digits, at least expDigits digits of exponent; v finite.
QString FloatExp(double v, int precision, int expDigits, int64_t* work = nullptr);
// Groups the digits before the point in threes: "1234567.89" -> "1,234,567.89".
QString WithThousands(const QString& fixed);
// "Nan", "+Inf", "-Inf".
QString NonFinite(double v);

// FormatFloat: sections "positive;negative;zero" of 0 # . , E+00 and quoted or other literals.
QString FormatFloat(const QString& format, double v, int64_t* work = nullptr);

// FloatToStrF with TFloatFormat format (FloatFormat in rule_builtins.h).
QString FloatToStrF(double v, int format, int precision, int digits, int64_t* work = nullptr);

}  // namespace vx::rules
