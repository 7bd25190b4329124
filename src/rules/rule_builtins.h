// The standard library every rule can count on, as the VM runs it: string, number, format and
// date functions. The compiler resolves the Pascal names (and their overloads) to these entries.
#pragma once

#include <QString>
#include <cstdint>

#include "rules/rule_float_text.h"
#include "rules/rule_limits.h"
#include "rules/rule_value.h"

namespace vx::rules {

enum BuiltinId : uint16_t {
  BiIntToStr, BiIntToStrU, BiIntToHex, BiStrToInt, BiStrToIntDef, BiFloatToStr, BiStrToFloat,
  BiFormat, BiLength, BiCopy, BiPos, BiDelete, BiInsert, BiUpperCase, BiLowerCase, BiTrim,
  BiAbsI, BiAbsR, BiRound, BiTrunc, BiFrac, BiSqrt, BiSqrI, BiSqrR, BiMinI, BiMaxI, BiMinU,
  BiMaxU, BiMinR, BiMaxR, BiChr, BiOdd, BiHi, BiLo, BiNow, BiDate, BiTime, BiFormatDateTime,
  BiDateToStr, BiTimeToStr, BiHourOf, BiMinuteOf, BiSecondOf, BiDayOfWeek, BiRGBToColor, BiInt,
  // Added later; stored forms refer to builtins by number, so new ones only ever go at the end.
  BiFloor, BiCeil, BiPower, BiExp, BiLn, BiSin, BiCos, BiFormatFloat, BiFloatToStrF, BiBoolToStr,
  BiTrimLeft, BiTrimRight, BiStringOfChar, BiStringReplace, BiLeftStr, BiRightStr, BiSameText,
  BiCompareText, BiStrToInt64, BiStrToFloatDef, BiEncodeDate, BiDateTimePart, BiDateTimeToStr,
  BiStrSetLength,
  BiCount
};

// Fields of a date-time that BiDateTimePart returns (DecodeTime, DecodeDate).
enum DatePart : uint8_t { DpHour, DpMinute, DpSecond, DpMilliSecond, DpYear, DpMonth, DpDay };

// TFloatFormat of FloatToStrF, and the flags of StringReplace.
enum FloatFormat : uint8_t { FfGeneral, FfExponent, FfFixed, FfNumber, FfCurrency };
enum ReplaceFlag : uint8_t { RfReplaceAll = 1, RfIgnoreCase = 2 };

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

// Units a call of builtin id costs that its string arguments and result do not show (the VM
// charges those itself), known before the call.
int64_t BuiltinCost(uint16_t id, const Value* args, int argc);

// Runs builtin id on args[0..argc-1]; true on failure with the run-time error text in *error.
// Work whose cost depends on the values (turning reals into digits) is added to *work.
bool CallBuiltin(uint16_t id, Value* args, int argc, Value& result, QString* error, int64_t* work = nullptr);

// Pascal's Format with the specifiers d u x s f e g n (width, precision, '-' left alignment).
// args holds (tag, value) pairs. True on failure with the error in *error.
bool PascalFormat(const QString& fmt, const Value* args, int argc, QString* out, QString* error,
                  int64_t* work = nullptr);

}  // namespace vx::rules
