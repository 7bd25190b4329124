// The display types (TRegType) as one table, one row per type: its ordinal (the number .qcf files
// store, given by the row's place), the registers it spans, its family, its text in the register
// dialogs' type list, the write dialog and chart it gets and its `veltrapax-cli write --type` name.
// The enumeration and every question about a type are answered from these rows, so a new type is
// one row here, plus its value text and write checks when it brings a new family.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include <QString>

namespace vx {

// The most registers one type spans (String16). Rows, readings and write values hold this many
// words; the numeric types use the first four at most.
inline constexpr int kMaxRegWidth = 16;

// How the list writes a value of the type (row_text.cpp): binary digits, unsigned, signed,
// hexadecimal, a coil's 0/1 (one register) or a real (two or four), or the user types' "No Valid";
// then the types devices use beside those: packed decimal digits, seconds since 1970 and text.
// The numbers 0..6 are the families the rest of the program documents; later ones follow them.
enum class TRegFamily : uint8_t {
  Binary = 0,
  Unsigned = 1,
  Signed = 2,
  Hex = 3,
  CoilFloat = 4,
  UserBits = 5,
  UserValue = 6,
  Bcd = 7,       // four bits per decimal digit, most significant digit first
  UnixTime = 8,  // seconds since 1970-01-01 00:00 UTC, shown as a local date-time
  String = 9,    // two bytes per register, the register's high byte first
};

// The write dialog a double click opens on a row of the type; also how `veltrapax-cli write`
// reads a value of it. None: the type cannot be written ("暂时不支持此功能").
enum class TWriteDialog : uint8_t { None, Bits, Dec, Int, Hex, Coil, Float, Bcd, Time, Text };

// How the chart draws the row's history.
enum class TChartKind : uint8_t {
  Unsupported,  // "暂不支持" and nothing else
  Bits,         // one bit (ChartBit) as a square wave; the wheel walks the bits
  Coil,         // the coil's state as a square wave
  Unsigned,     // scaled from the bottom, decimal texts
  Hex,          // scaled from the bottom, hexadecimal texts
  Signed,       // around the middle axis, whole numbers of the width
  Real,         // around the middle axis, the IEEE single or double of the width
  Bcd,          // as Unsigned, of the decimal number the digits spell (0 where a digit is no digit)
};

// A row's place is its ordinal: append new types at the end, never insert or reorder.
// Coil: one bit of the coil and discrete-input tables (functions 1, 2, 5, 15), not a register.
// List text: the entry in the register dialogs' type list, "" for a type they do not offer; the
// list shows the offered types in row order. CLI name: "" for a type the command cannot write.
// The String types are named by the registers they span (String8: 8 registers, 16 bytes).
// clang-format off
//  member          width family     coil   list text  CLI name   write dialog chart
#define VX_REG_TYPES(X)                                                                 \
  X(rtBin16,        1,    Binary,    false, "Bin16",   "Bin16",   Bits,        Bits)        \
  X(rtBin32,        2,    Binary,    false, "Bin32",   "Bin32",   Bits,        Bits)        \
  X(rtBin64,        4,    Binary,    false, "Bin64",   "Bin64",   Bits,        Bits)        \
  X(rtDec16,        1,    Unsigned,  false, "Dec16",   "Dec16",   Dec,         Unsigned)    \
  X(rtDec32,        2,    Unsigned,  false, "Dec32",   "Dec32",   Dec,         Unsigned)    \
  X(rtDec64,        4,    Unsigned,  false, "Dec64",   "Dec64",   Dec,         Unsigned)    \
  X(rtInt16,        1,    Signed,    false, "Int16",   "Int16",   Int,         Signed)      \
  X(rtInt32,        2,    Signed,    false, "Int32",   "Int32",   Int,         Signed)      \
  X(rtInt64,        4,    Signed,    false, "Int64",   "Int64",   Int,         Signed)      \
  X(rtHex16,        1,    Hex,       false, "Hex16",   "Hex16",   Hex,         Hex)         \
  X(rtHex32,        2,    Hex,       false, "Hex32",   "Hex32",   Hex,         Hex)         \
  X(rtHex64,        4,    Hex,       false, "Hex64",   "Hex64",   Hex,         Hex)         \
  X(rtBoolean,      1,    CoilFloat, true,  "Coil",    "Coil",    Coil,        Coil)        \
  X(rtFloat32,      2,    CoilFloat, false, "Float32", "Float32", Float,       Real)        \
  X(rtFloat64,      4,    CoilFloat, false, "Float64", "Float64", Float,       Real)        \
  X(rtUserBit16,    1,    UserBits,  false, "",        "",        None,        Unsupported) \
  X(rtUserBit32,    2,    UserBits,  false, "",        "",        None,        Unsupported) \
  X(rtUserBit64,    4,    UserBits,  false, "",        "",        None,        Unsupported) \
  X(rtUserValue16,  1,    UserValue, false, "",        "",        None,        Unsupported) \
  X(rtUserValue32,  2,    UserValue, false, "",        "",        None,        Unsupported) \
  X(rtUserValue64,  4,    UserValue, false, "",        "",        None,        Unsupported) \
  X(rtBcd16,        1,    Bcd,       false, "BCD16",   "BCD16",   Bcd,         Bcd)         \
  X(rtBcd32,        2,    Bcd,       false, "BCD32",   "BCD32",   Bcd,         Bcd)         \
  X(rtUnixTime32,   2,    UnixTime,  false, "UnixTime32", "UnixTime32", Time,  Unsigned)    \
  X(rtString4,      4,    String,    false, "String4", "String4", Text,        Unsupported) \
  X(rtString8,      8,    String,    false, "String8", "String8", Text,        Unsupported) \
  X(rtString16,     16,   String,    false, "String16", "String16", Text,      Unsupported)
// clang-format on

// Display type, stored as a 32-bit number. A value read from a file may be any number, also one no
// row has: FindRegType tells.
enum TRegType : int32_t {
#define VX_REG_TYPE_MEMBER(member, ...) member,
  VX_REG_TYPES(VX_REG_TYPE_MEMBER)
#undef VX_REG_TYPE_MEMBER
};

struct TRegTypeRow {
  TRegType Type;
  int Width;  // 16-bit registers spanned: 1, 2 or 4; 8 or 16 for the longer strings
  TRegFamily Family;
  bool Coil;
  std::string_view ListText;
  std::string_view CliName;
  TWriteDialog Write;
  TChartKind Chart;
};

inline constexpr TRegTypeRow kRegTypes[] = {
#define VX_REG_TYPE_ROW(member, width, family, coil, list, cli, write, chart)                     \
  {member, width, TRegFamily::family, coil, list, cli, TWriteDialog::write, TChartKind::chart},
    VX_REG_TYPES(VX_REG_TYPE_ROW)
#undef VX_REG_TYPE_ROW
};
inline constexpr int kRegTypeCount = static_cast<int>(std::size(kRegTypes));

namespace reg_types_detail {
constexpr bool RowsAreSound() {
  for (const TRegTypeRow& r : kRegTypes) {
    if (r.Width != 1 && r.Width != 2 && r.Width != 4 && r.Width != 8 && r.Width != 16) return false;
    if (r.Width > kMaxRegWidth) return false;
    // Only text is wider than the 64 bits a number, a chart sample or a rule value holds.
    if (r.Width > 4 && (r.Family != TRegFamily::String || r.Chart != TChartKind::Unsupported))
      return false;
    if (r.Coil && (r.Width != 1 || r.Write != TWriteDialog::Coil)) return false;
    if (!r.ListText.empty() && r.CliName.empty() && r.Write != TWriteDialog::None) return false;
    if (!r.CliName.empty() && r.Write == TWriteDialog::None) return false;
  }
  return true;
}
}  // namespace reg_types_detail
// Widths are 1, 2 or 4 (8 and 16 for text only); a coil is one register wide and written as a coil; a type the command
// names can be written, and one the dialogs offer and a dialog writes has a command name.
static_assert(reg_types_detail::RowsAreSound());

// The row of a type; nullptr for a number no row has.
constexpr const TRegTypeRow* FindRegType(TRegType t) {
  return t >= 0 && t < kRegTypeCount ? &kRegTypes[t] : nullptr;
}

// Number of 16-bit registers a type spans. The widths of the first 21 types run 1, 2, 4 through
// the ordinals, and a number of no type keeps that rhythm (never more than 4), so a file's unknown
// type is still read and polled whole.
constexpr int RegWidth(TRegType t) {
  if (const TRegTypeRow* r = FindRegType(t)) return r->Width;
  const int m = static_cast<int>(t) % 3;
  return m == 0 ? 1 : (m == 1 ? 2 : 4);
}

// Display family as its number (0 binary … 6 user value, 7 BCD …); for a number of no type, the number / 3
// that the families' rhythm gives. Nothing decides by it: ask the row.
constexpr int RegFamily(TRegType t) {
  if (const TRegTypeRow* r = FindRegType(t)) return static_cast<int>(r->Family);
  return static_cast<int>(t) / 3;
}

// The column of a type's row, with what a number of no type gets: not a coil, no write dialog,
// no chart.
constexpr bool IsCoilType(TRegType t) {
  const TRegTypeRow* r = FindRegType(t);
  return r && r->Coil;
}
constexpr TWriteDialog WriteDialogOf(TRegType t) {
  const TRegTypeRow* r = FindRegType(t);
  return r ? r->Write : TWriteDialog::None;
}
constexpr TChartKind ChartKindOf(TRegType t) {
  const TRegTypeRow* r = FindRegType(t);
  return r ? r->Chart : TChartKind::Unsupported;
}

// The register dialogs' type list: the types with a list text, in row order. An item's index is
// its place here, not the type's ordinal.
namespace reg_types_detail {
constexpr size_t ListedCount() {
  size_t n = 0;
  for (const TRegTypeRow& r : kRegTypes) n += r.ListText.empty() ? 0 : 1;
  return n;
}
}  // namespace reg_types_detail
inline constexpr std::array<TRegType, reg_types_detail::ListedCount()> kListedRegTypes = [] {
  std::array<TRegType, reg_types_detail::ListedCount()> list{};
  size_t i = 0;
  for (const TRegTypeRow& r : kRegTypes)
    if (!r.ListText.empty()) list[i++] = r.Type;
  return list;
}();

// Index of a type in the type list; -1 for a type the list does not offer.
constexpr int ListIndexOf(TRegType t) {
  for (size_t i = 0; i < kListedRegTypes.size(); ++i)
    if (kListedRegTypes[i] == t) return static_cast<int>(i);
  return -1;
}

// The list text of a type ("Dec16", "Coil"); empty for a type the list does not offer.
QString RegTypeListText(TRegType t);

// The `veltrapax-cli write --type` name of a type; empty for a type the command cannot write.
QString RegTypeCliName(TRegType t);

// The type a command-line name stands for, case-insensitive; false for a name no row has.
bool RegTypeFromCliName(const QString& Name, TRegType& RegType);

}  // namespace vx
