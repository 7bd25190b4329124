// The field check of TDataValid and the limits of each data type.
#include "ui/widgets/data_check.h"

#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace vx {

DataLimits LimitsForType(TDataType type, DataLimits l) {
  auto ints = [&l](int32_t lenMax, int64_t max, int64_t min) {
    l.lengthMax = lenMax;
    l.lengthMin = 1;
    l.valueMax = max;
    l.valueMin = min;
  };
  auto floats = [&l](double max, double min) {
    l.lengthMax = 19;
    l.lengthMin = 3;
    l.floatMax = max;
    l.floatMin = min;
  };
  switch (type) {
    case dtBin08:
      ints(8, 255, 0);
      break;
    case dtUint08:
      ints(3, 255, 0);
      break;
    case dtInt08:
      ints(3, 127, -128);
      break;
    case dtBin16:
      ints(16, 65535, 0);
      break;
    case dtUint16:
      ints(5, 65535, 0);
      break;
    case dtInt16:
      ints(5, 32767, -32768);
      break;
    case dtBin32:
      ints(32, 4294967295LL, 0);
      break;
    case dtUint32:
      ints(10, 4294967295LL, 0);
      break;
    case dtInt32:
      ints(10, 2147483647LL, -2147483648LL);
      break;
    // The 64-bit unsigned types stop at the 32-bit upper bound, as this component always has;
    // their full range would not fit the signed limit anyway.
    case dtBin64:
      ints(64, 4294967295LL, 0);
      break;
    case dtUint64:
      ints(20, 4294967295LL, 0);
      break;
    case dtInt64:
      ints(19, std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::min());
      break;
    // Both float32 bounds are the largest float: only that one value passes. Kept as it is until
    // the float types are given a real check.
    case dtFloat32:
      floats(3.4028234664e38, 3.4028234664e38);
      break;
    case dtFloat64:
      floats(1.7976931348623157e308, 2.2250738585072014e-308);
      break;
    case dtHex08:
    case dtHex16:
    case dtHex32:
    case dtHex64:
      break;
  }
  return l;
}

namespace {

DataVerdict Refuse(const char* why) { return {false, QString::fromLatin1(why)}; }

template <typename T>
DataVerdict CheckRange(T v, T max, T min) {
  if (v > max) return Refuse("Too Large");
  if (v < min) return Refuse("Too Small");
  return {true, QStringLiteral("OK")};
}

}  // namespace

DataVerdict CheckDataText(const QString& text, TDataType type, const DataLimits& l) {
  const qsizetype len = text.size();
  if (l.lengthMax >= 0 && len > l.lengthMax) return Refuse("Too long");
  if (l.lengthMin >= 0 && len < l.lengthMin) return Refuse("Too Short");

  bool ok = false;
  if (type == dtFloat32 || type == dtFloat64) {
    const double v = text.toDouble(&ok);
    // An overflowing real comes back infinite and not ok: it is still a number, only too big.
    if (!ok && !std::isinf(v)) return Refuse("Not a number");
    if (std::isnan(v)) return Refuse("Not a number");
    return CheckRange(v, l.floatMax, l.floatMin);
  }
  const qlonglong v = text.toLongLong(&ok, 10);
  if (!ok) {
    // Digits beyond the 64-bit range are a number too large (or small) rather than no number.
    static const QRegularExpression wholeNumber(QStringLiteral("^[+-]?[0-9]+$"));
    if (!wholeNumber.match(text).hasMatch()) return Refuse("Not a number");
    return text.startsWith(QLatin1Char('-')) ? Refuse("Too Small") : Refuse("Too Large");
  }
  return CheckRange<int64_t>(v, l.valueMax, l.valueMin);
}

}  // namespace vx
