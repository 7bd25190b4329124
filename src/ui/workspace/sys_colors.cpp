// Mapping of toolkit colours to the palette of the running desktop.
#include "ui/workspace/sys_colors.h"

namespace vx {

QColor ToQColor(TColor c, ColorUse use, const QPalette& pal) {
  // clDefault depends on the use: a font gets the text colour and a brush gets the background.
  if (c == clDefault) return use == ColorUse::Font ? pal.color(QPalette::WindowText)
                                                   : pal.color(QPalette::Window);
  if (c == clNone) return Qt::transparent;
  switch (c) {
    // The scroll bar has no palette role of its own, so it gets the window colour darkened by a
    // factor of 1.12.
    case clScrollBar: return pal.color(QPalette::Window).darker(112);
    case clHighlight: return pal.color(QPalette::Highlight);
    case clHighlightText: return pal.color(QPalette::HighlightedText);
    case clBtnShadow: return pal.color(QPalette::Dark);
    case clGrayText: return pal.color(QPalette::Disabled, QPalette::WindowText);
    case clForm: return pal.color(QPalette::Window);
    default: break;
  }
  // Any other system colour falls back like clDefault.
  if (c & clSystemBase) return use == ColorUse::Font ? pal.color(QPalette::WindowText)
                                                     : pal.color(QPalette::Window);
  // Low byte is red: 0x00336699 gives R 0x99, G 0x66, B 0x33.
  return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

}  // namespace vx
