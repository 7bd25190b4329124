// The toolkit's system colour constants that rows and headers are drawn with, and their mapping to
// Qt colours. Plain colours are $00BBGGRR values; system colours carry the high bit and an index.
#pragma once

#include <QColor>
#include <QPalette>

#include "model/view_reg.h"

namespace vx {

constexpr TColor clSystemBase = 0x80000000;
constexpr TColor clScrollBar = clSystemBase | 0;
constexpr TColor clHighlight = clSystemBase | 13;
constexpr TColor clHighlightText = clSystemBase | 14;
constexpr TColor clBtnShadow = clSystemBase | 16;
constexpr TColor clGrayText = clSystemBase | 17;
constexpr TColor clForm = clSystemBase | 33;

enum class ColorUse { Font, Brush };

// The Qt colour of a toolkit colour; clDefault is the palette's text colour for a font and the
// window background for a brush.
QColor ToQColor(TColor c, ColorUse use, const QPalette& pal);

}  // namespace vx
