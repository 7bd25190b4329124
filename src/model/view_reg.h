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

// A window's register list, in insertion order.
using TRegList = std::vector<TViewReg>;

}  // namespace vx
