// A row's scale, offset and unit as text: the one reading and writing of them that the register
// dialogs and the .qcf settings block share, and the checks the dialogs make.
#pragma once

#include <QString>
#include <optional>

namespace vx {

// The shortest text that reads back to exactly v: "0.1", "-40", "1e-07".
QString RealText(double v);
// A finite real number written as RealText writes it (or with more digits, an exponent, a leading
// "-"); nothing for anything else: blanks, a "+", "inf", "nan", a decimal comma, trailing text.
std::optional<double> ParseReal(const QString& text);

enum class ScalingFault { None, ScaleNotNumber, ScaleZero, OffsetNotNumber, UnitTooLong };

struct TScaling {
  double Scale = 1;
  double Offset = 0;
  QString Unit;
};

// The dialogs' fields: the scale a number other than 0 (0 would show every value as the offset),
// the offset a number, the unit at most kMaxUnitChars characters. Blanks around the numbers are
// dropped; the first fault found, in that order, is returned and `out` is left as it was.
ScalingFault CheckScaling(const QString& scale, const QString& offset, const QString& unit,
                          TScaling& out);

}  // namespace vx
