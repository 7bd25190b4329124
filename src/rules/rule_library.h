// The standard library of the rule language as one table. Each row of VX_RULE_LIBRARY is a routine
// the VM runs: its Pascal name, the kinds of its parameters and result, what a call costs beyond
// its strings, and how the compiler calls it. The BuiltinId enum, the compiler's names, argument
// and type checks, the loader's argument counts and the VM's dispatch all come from these rows, so
// adding a routine is one row here plus its case in CallBuiltin (rule_builtins.cpp). A routine the
// compiler cannot call from its row alone (hidden arguments, var parameters, overloads decided by
// more than the kinds) names its hook in rule_compile_calls.cpp.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace vx::rules {

// Kinds, one character each, of the parameters (in the order the VM receives them) and results:
//   s String   c Char   b Boolean   d Double   e Extended   t TDateTime
//   i Int64    l Longint   I Integer   w Word   y Byte   k TColor   f TFloatFormat
//   n any integer, taken as it is; as a result: QWord when every argument is a QWord, else Int64
//   q a QWord, taken as it is (picks an overload for unsigned 64-bit arguments)
//   # an argument the compiler adds (a type's width, a field number)
//   [ the parameters after it may be left out
// A result of ' ' marks a routine that returns nothing.
//   * up to kMaxArgs arguments of any kind follow (Format's tags and values)
//
// Cost, in instruction units charged before the call (see rule_limits.h):
//   Free nothing beyond the strings; Clock the clock is read (so a call is never folded at compile
//   time); Date a date decoded or encoded; DateText a date written as text; DateFormat a date in a
//   format the rule gives; Parse a number read from text; Math a power, logarithm or sine;
//   Replace a search and replace; Chars the count argument's characters are made.
//
// Compiler: the Compiler member that compiles a call (rule_compile_calls.cpp, _hooks.cpp):
// PlainCall when the row says all (its name, kinds and result); InternalCall when the compiler
// only emits the routine for another name (DecodeDate, SetLength of a string), so that the row's
// name is not looked up.
//
// Stored rules refer to routines by number (the row's position), so rows are only ever added at
// the end.
// clang-format off
//  id              Pascal name        params   result  cost        compiler
#define VX_RULE_LIBRARY(X)                                                                   \
  X(IntToStr,       "IntToStr",        "n",     's',    Free,       PlainCall)               \
  X(IntToStrU,      "IntToStr",        "q",     's',    Free,       PlainCall)               \
  X(IntToHex,       "IntToHex",        "nl#",   's',    Free,       IntToHexCall)            \
  X(StrToInt,       "StrToInt",        "s",     'I',    Parse,      PlainCall)               \
  X(StrToIntDef,    "StrToIntDef",     "sI",    'I',    Parse,      PlainCall)               \
  X(FloatToStr,     "FloatToStr",      "d[#",   's',    Free,       FloatToStrCall)          \
  X(StrToFloat,     "StrToFloat",      "s",     'e',    Parse,      PlainCall)               \
  X(Format,         "Format",          "s*",    's',    Free,       FormatCall)              \
  X(Length,         "Length",          "s",     'i',    Free,       LengthCall)              \
  X(Copy,           "Copy",            "sii",   's',    Free,       PlainCall)               \
  X(Pos,            "Pos",             "ss",    'i',    Free,       PlainCall)               \
  X(Delete,         "Delete",          "sii",   's',    Free,       DeleteCall)              \
  X(Insert,         "Insert",          "ssi",   's',    Free,       InsertCall)              \
  X(UpperCase,      "UpperCase",       "s",     's',    Free,       PlainCall)               \
  X(LowerCase,      "LowerCase",       "s",     's',    Free,       PlainCall)               \
  X(Trim,           "Trim",            "s",     's',    Free,       PlainCall)               \
  X(AbsI,           "Abs",             "n",     'n',    Free,       PlainCall)               \
  X(AbsR,           "Abs",             "d",     'd',    Free,       PlainCall)               \
  X(Round,          "Round",           "d",     'i',    Free,       PlainCall)               \
  X(Trunc,          "Trunc",           "d",     'i',    Free,       PlainCall)               \
  X(Frac,           "Frac",            "d",     'd',    Free,       PlainCall)               \
  X(Sqrt,           "Sqrt",            "d",     'd',    Free,       PlainCall)               \
  X(SqrI,           "Sqr",             "n",     'n',    Free,       PlainCall)               \
  X(SqrR,           "Sqr",             "d",     'd',    Free,       PlainCall)               \
  X(MinI,           "Min",             "nn",    'n',    Free,       PlainCall)               \
  X(MaxI,           "Max",             "nn",    'n',    Free,       PlainCall)               \
  X(MinU,           "Min",             "qq",    'n',    Free,       PlainCall)               \
  X(MaxU,           "Max",             "qq",    'n',    Free,       PlainCall)               \
  X(MinR,           "Min",             "dd",    'd',    Free,       PlainCall)               \
  X(MaxR,           "Max",             "dd",    'd',    Free,       PlainCall)               \
  X(Chr,            "Chr",             "i",     'c',    Free,       PlainCall)               \
  X(Odd,            "Odd",             "n",     'b',    Free,       PlainCall)               \
  X(Hi,             "Hi",              "n#",    'n',    Free,       HiLoCall)                \
  X(Lo,             "Lo",              "n#",    'n',    Free,       HiLoCall)                \
  X(Now,            "Now",             "",      't',    Clock,      PlainCall)               \
  X(Date,           "Date",            "",      't',    Clock,      PlainCall)               \
  X(Time,           "Time",            "",      't',    Clock,      PlainCall)               \
  X(FormatDateTime, "FormatDateTime",  "sd",    's',    DateFormat, PlainCall)               \
  X(DateToStr,      "DateToStr",       "d",     's',    DateText,   PlainCall)               \
  X(TimeToStr,      "TimeToStr",       "d",     's',    DateText,   PlainCall)               \
  X(HourOf,         "HourOf",          "d",     'w',    Date,       PlainCall)               \
  X(MinuteOf,       "MinuteOf",        "d",     'w',    Date,       PlainCall)               \
  X(SecondOf,       "SecondOf",        "d",     'w',    Date,       PlainCall)               \
  X(DayOfWeek,      "DayOfWeek",       "d",     'I',    Date,       PlainCall)               \
  X(RGBToColor,     "RGBToColor",      "yyy",   'k',    Free,       PlainCall)               \
  X(Int,            "Int",             "d",     'd',    Free,       PlainCall)               \
  X(Floor,          "Floor",           "d",     'I',    Free,       PlainCall)               \
  X(Ceil,           "Ceil",            "d",     'I',    Free,       PlainCall)               \
  X(Power,          "Power",           "dd",    'd',    Math,       PlainCall)               \
  X(Exp,            "Exp",             "d",     'd',    Math,       PlainCall)               \
  X(Ln,             "Ln",              "d",     'd',    Math,       PlainCall)               \
  X(Sin,            "Sin",             "d",     'd',    Math,       PlainCall)               \
  X(Cos,            "Cos",             "d",     'd',    Math,       PlainCall)               \
  X(FormatFloat,    "FormatFloat",     "sd",    's',    Free,       PlainCall)               \
  X(FloatToStrF,    "FloatToStrF",     "dfII",  's',    Free,       PlainCall)               \
  X(BoolToStr,      "BoolToStr",       "b[ss",  's',    Free,       BoolToStrCall)           \
  X(TrimLeft,       "TrimLeft",        "s",     's',    Free,       PlainCall)               \
  X(TrimRight,      "TrimRight",       "s",     's',    Free,       PlainCall)               \
  X(StringOfChar,   "StringOfChar",    "ci",    's',    Chars,      PlainCall)               \
  X(StringReplace,  "StringReplace",   "sssi",  's',    Replace,    StringReplaceCall)       \
  X(LeftStr,        "LeftStr",         "si",    's',    Free,       PlainCall)               \
  X(RightStr,       "RightStr",        "si",    's',    Free,       PlainCall)               \
  X(SameText,       "SameText",        "ss",    'b',    Free,       PlainCall)               \
  X(CompareText,    "CompareText",     "ss",    'I',    Free,       PlainCall)               \
  X(StrToInt64,     "StrToInt64",      "s",     'i',    Parse,      PlainCall)               \
  X(StrToFloatDef,  "StrToFloatDef",   "sd",    'e',    Parse,      PlainCall)               \
  X(EncodeDate,     "EncodeDate",      "www",   't',    Date,       PlainCall)               \
  X(DateTimePart,   "DecodeTime",      "d#",    'w',    Date,       InternalCall)            \
  X(DateTimeToStr,  "DateTimeToStr",   "d",     's',    DateText,   PlainCall)               \
  X(StrSetLength,   "SetLength",       "si",    's',    Chars,      InternalCall)
// clang-format on

// Routines the compiler answers itself, with no row in the VM's table: the Pascal name and the
// Compiler member that compiles a call (or statement).
#define VX_RULE_INTRINSICS(X)                   \
  X("High",       HighLowCall)                  \
  X("Low",        HighLowCall)                  \
  X("Ord",        OrdCall)                      \
  X("Succ",       SuccPredCall)                 \
  X("Pred",       SuccPredCall)                 \
  X("Inc",        IncDecCall)                   \
  X("Dec",        IncDecCall)                   \
  X("Break",      BreakContinueCall)            \
  X("Continue",   BreakContinueCall)            \
  X("Exit",       ExitCall)                     \
  X("Pi",         PiCall)                       \
  X("SetLength",  SetLengthCall)                \
  X("DecodeTime", DecodeDateTimeCall)           \
  X("DecodeDate", DecodeDateTimeCall)

enum BuiltinId : uint16_t {
#define VX_LIBRARY_ENUM(id, ...) Bi##id,
  VX_RULE_LIBRARY(VX_LIBRARY_ENUM)
#undef VX_LIBRARY_ENUM
  BiCount
};

enum class LibraryCost : uint8_t { Free, Clock, Date, DateText, DateFormat, Parse, Math, Replace, Chars };

// Arguments the VM passes for a parameter list: those before '[' are required, '*' allows up to
// kMaxLibraryArgs.
inline constexpr int kMaxLibraryArgs = 255;
constexpr int MinArgs(std::string_view params) {
  int n = 0;
  for (char c : params) {
    if (c == '[') break;
    if (c != '*') ++n;
  }
  return n;
}
constexpr int MaxArgs(std::string_view params) {
  int n = 0;
  for (char c : params) {
    if (c == '*') return kMaxLibraryArgs;
    if (c != '[') ++n;
  }
  return n;
}

struct BuiltinInfo {
  const char* name;  // the Pascal name ("IntToStr")
  std::string_view params;
  char result;
  LibraryCost cost;
  uint8_t minArgs;
  uint8_t maxArgs;
  bool hasResult;
};

inline constexpr std::array<BuiltinInfo, BiCount> kLibrary = {{
#define VX_LIBRARY_ROW(id, name, params, result, cost, compiler)                                           \
  {name, params, result, LibraryCost::cost, static_cast<uint8_t>(MinArgs(params)), static_cast<uint8_t>(MaxArgs(params)), \
   result != ' '},
    VX_RULE_LIBRARY(VX_LIBRARY_ROW)
#undef VX_LIBRARY_ROW
}};

inline const BuiltinInfo& Builtin(uint16_t id) { return kLibrary[id]; }

// Every kind written in a row is one of the legend's.
constexpr bool LibraryTableIsWellFormed() {
  constexpr std::string_view kinds = "scbdetilIwykfnq";
  for (const BuiltinInfo& row : kLibrary) {
    for (char c : row.params)
      if (kinds.find(c) == std::string_view::npos && c != '#' && c != '[' && c != '*') return false;
    if (row.result != ' ' && (kinds.find(row.result) == std::string_view::npos || row.result == 'q')) return false;
    if (row.minArgs > row.maxArgs) return false;
  }
  return true;
}
static_assert(LibraryTableIsWellFormed(), "a row of VX_RULE_LIBRARY is malformed");

}  // namespace vx::rules
