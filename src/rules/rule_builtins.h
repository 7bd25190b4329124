// The standard library every rule can count on, as the VM runs it: string, number, format and
// date functions. Its routines are the rows of rule_library.h; this is how the VM calls them.
#pragma once

#include <QString>
#include <cstdint>

#include "rules/rule_float_text.h"
#include "rules/rule_library.h"
#include "rules/rule_limits.h"
#include "rules/rule_value.h"

namespace vx::rules {

// Fields of a date-time that BiDateTimePart returns (DecodeTime, DecodeDate).
enum DatePart : uint8_t { DpHour, DpMinute, DpSecond, DpMilliSecond, DpYear, DpMonth, DpDay };

// TFloatFormat of FloatToStrF, and the flags of StringReplace.
enum FloatFormat : uint8_t { FfGeneral, FfExponent, FfFixed, FfNumber, FfCurrency };
enum ReplaceFlag : uint8_t { RfReplaceAll = 1, RfIgnoreCase = 2 };

// Type tags the compiler pushes before each argument of Format.
// FtInt: an integer type of at most 32 bits (signed or not), FtInt64: Int64, FtUInt: QWord.
enum FormatTag : uint8_t { FtInt = 0, FtInt64, FtUInt, FtReal, FtStr, FtChar, FtBool };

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
