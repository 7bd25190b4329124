// The standard library every rule can count on, as the VM runs it: string, number, format and
// date functions. The compiler resolves the Pascal names (and their overloads) to these entries.
#pragma once

#include <QString>
#include <cstdint>

#include "rules/rule_value.h"

namespace vx::rules {

enum BuiltinId : uint16_t {
  BiIntToStr, BiIntToStrU, BiIntToHex, BiStrToInt, BiStrToIntDef, BiFloatToStr, BiStrToFloat,
  BiFormat, BiLength, BiCopy, BiPos, BiDelete, BiInsert, BiUpperCase, BiLowerCase, BiTrim,
  BiAbsI, BiAbsR, BiRound, BiTrunc, BiFrac, BiSqrt, BiSqrI, BiSqrR, BiMinI, BiMaxI, BiMinU,
  BiMaxU, BiMinR, BiMaxR, BiChr, BiOdd, BiHi, BiLo, BiNow, BiDate, BiTime, BiFormatDateTime,
  BiDateToStr, BiTimeToStr, BiHourOf, BiMinuteOf, BiSecondOf, BiDayOfWeek, BiRGBToColor, BiInt,
  BiCount
};

// Type tags the compiler pushes before each argument of Format.
// FtInt: an integer type of at most 32 bits (signed or not), FtInt64: Int64, FtUInt: QWord.
enum FormatTag : uint8_t { FtInt = 0, FtInt64, FtUInt, FtReal, FtStr, FtChar, FtBool };

struct BuiltinInfo {
  const char* name;
  uint8_t minArgs;
  uint8_t maxArgs;
  bool hasResult;
};

const BuiltinInfo& Builtin(uint16_t id);

// Runs builtin id on args[0..argc-1]; true on failure with the run-time error text in *error.
bool CallBuiltin(uint16_t id, Value* args, int argc, Value& result, QString* error);

// Number formatting shared with the host functions.
QString FloatToStrGeneral(double v, int precision);  // Pascal's general format ("1.5", "1E20")
// Pascal's Format with the specifiers d u x s f e g (width, precision, '-' left alignment).
// args holds (tag, value) pairs. True on failure with the error in *error.
bool PascalFormat(const QString& fmt, const Value* args, int argc, QString* out, QString* error);

}  // namespace vx::rules
