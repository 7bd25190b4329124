// The field check behind TDataValid, kept free of widgets: a text, a data type and its limits go
// in, a verdict and its message come out. Also the limits each data type brings with it.
#pragma once

#include <QString>
#include <cstdint>

namespace vx {

enum TDataType : int32_t {
  dtBin08,
  dtUint08,
  dtInt08,
  dtHex08,
  dtBin16,
  dtUint16,
  dtInt16,
  dtHex16,
  dtBin32,
  dtUint32,
  dtInt32,
  dtHex32,
  dtBin64,
  dtUint64,
  dtInt64,
  dtHex64,
  dtFloat32,
  dtFloat64,
};

struct DataLimits {
  int32_t lengthMax = -1;  // negative: no limit
  int32_t lengthMin = -1;  // negative: no limit
  int64_t valueMax = 0;    // bounds of the integer types
  int64_t valueMin = 0;
  double floatMax = 0;  // bounds of the two float types
  double floatMin = 0;
};

struct DataVerdict {
  bool ok = false;
  QString message;  // "OK" or the reason for refusal
};

// Returns `current` with the limits `type` sets; the hexadecimal types set none, the float types
// leave the integer bounds alone and the integer types the float bounds.
DataLimits LimitsForType(TDataType type, DataLimits current);

// Length first, then the value: a decimal real for the float types, a signed 64-bit decimal
// integer for all others.
DataVerdict CheckDataText(const QString& text, TDataType type, const DataLimits& limits);

}  // namespace vx
