// A workspace window's register definition (TViewReg) and its enumerations: where a value comes
// from, how it is shown, its rule and the per-row state kept by the list and the pointer handling.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace vx {

// Toolkit colour values, also used by the rule language.
using TColor = uint32_t;
constexpr TColor clDefault = 0x20000000;
constexpr TColor clNone = 0x1FFFFFFF;

// Display type; the ordinal is stored in configuration files and indexes the dialogs' type list.
enum TRegType : int32_t {
  rtBin16 = 0, rtBin32, rtBin64,
  rtDec16, rtDec32, rtDec64,
  rtInt16, rtInt32, rtInt64,
  rtHex16, rtHex32, rtHex64,
  rtBoolean, rtFloat32, rtFloat64,
  rtUserBit16, rtUserBit32, rtUserBit64,
  rtUserValue16, rtUserValue32, rtUserValue64,
};
constexpr int kRegTypeCount = 21;

enum TByteOrder : int32_t { otLoByteFirst = 0, otHiByteFirst = 1 };
enum TRegOrder : int32_t { otLoRegFirst = 0, otHiRegFirst = 1 };

struct TFontStyle {
  TColor FontColor = clDefault;
  TColor BrushColor = clDefault;
};

struct TRules {
  bool Enabled = false;
  bool Started = false;
  // A copy of the rule editor's lines as they were stored, never changed afterwards: copies of the
  // record share it, and it outlives the editor and the dialog that produced it.
  std::shared_ptr<const QStringList> Source;
  QByteArray Compiled;
  QString DispString;
};

struct TViewReg {
  QString PortName;
  uint8_t ID = 0;
  uint8_t FC = 0;
  uint32_t Addr = 0;
  QString NickName;
  TRegType RegType = rtDec16;
  TRules Rules;
  std::array<uint16_t, 4> Words{};
  bool ValueInvalid = false;
  TFontStyle Style;
  TRegOrder RegOrder = otLoRegFirst;
  TByteOrder ByteOrder = otLoByteFirst;
  bool MultiRd = false;
  bool MultiWr = false;
  bool Selected = false;
};

// Number of 16-bit registers a display type spans: 1, 2 or 4 by the ordinal modulo 3.
constexpr int RegWidth(TRegType t) {
  const int r = static_cast<int>(t) % 3;
  return r == 0 ? 1 : (r == 1 ? 2 : 4);
}

// Display family: 0 binary, 1 unsigned, 2 signed, 3 hexadecimal, 4 coil/float, 5 user bits,
// 6 user value. Ordinals read from a file may lie outside the enumeration; their family does too.
constexpr int RegFamily(TRegType t) { return static_cast<int>(t) / 3; }

// A window's register list, in insertion order.
using TRegList = std::vector<TViewReg>;

}  // namespace vx
