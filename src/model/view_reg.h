// A workspace window's register definition (TViewReg) and its orders: where a value comes from,
// how it is shown, its rule and the per-row state kept by the list and the pointer handling. The
// display types (TRegType) are the rows of reg_types.h.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "model/reg_types.h"

namespace vx {

// Toolkit colour values, also used by the rule language.
using TColor = uint32_t;
constexpr TColor clDefault = 0x20000000;
constexpr TColor clNone = 0x1FFFFFFF;

enum TByteOrder : int32_t { otLoByteFirst = 0, otHiByteFirst = 1 };
// Where the register at the lowest address sits in a multi-register value. Named by the value's
// words from the most significant one, A, down, in the order the registers hold them:
//   otLoRegFirst    DCBA  the first register is the least significant word;
//   otHiRegFirst    ABCD  the first register is the most significant word (all reversed);
//   otPairsSwapped  BADC  four registers only: the two 32-bit halves exchanged, high half first;
//   otWordsSwapped  CDAB  four registers only: the words inside each 32-bit half exchanged.
// The check box "寄存器倒序" chooses between the first two; the byte-order helper offers all four.
// On two registers BADC is DCBA and CDAB is ABCD, as the halves are the whole value.
enum TRegOrder : int32_t { otLoRegFirst = 0, otHiRegFirst = 1, otPairsSwapped = 2, otWordsSwapped = 3 };

// The words of a row, register at Addr (or least significant) first; a type uses RegWidth of them.
using TWords = std::array<uint16_t, kMaxRegWidth>;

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
  TWords Words{};
  bool ValueInvalid = false;
  TFontStyle Style;
  TRegOrder RegOrder = otLoRegFirst;
  TByteOrder ByteOrder = otLoByteFirst;
  bool MultiRd = false;
  bool MultiWr = false;
  bool Selected = false;
  // How the list shows a number (ScalesValue types): value × Scale + Offset, then Unit. The rule
  // functions, the chart and the write dialogs keep working on the raw value the words hold.
  double Scale = 1;
  double Offset = 0;
  QString Unit;
};

// The longest unit a row shows after its value ("°C", "kWh", "m³/h").
inline constexpr qsizetype kMaxUnitChars = 10;

// A window's register list, in insertion order.
using TRegList = std::vector<TViewReg>;

}  // namespace vx
