// Cached text measures.
#include "ui/workspace/text_widths.h"

#include <algorithm>

namespace vx {

TextWidths::TextWidths(const QFont& font)
    : font_(font), fm_(font), height_(fm_.height()), ascent_(fm_.ascent()), cells_(font) {
  if (!cells_.Usable()) return;
  // Every text drawn cell by cell is given the spill of all such characters at once, found here:
  // its characters change from refresh to refresh, and none of them reaches farther than that.
  QString all;
  for (char16_t c = 0x20; c < 0x7F; ++c) all += QChar(c);
  cellSpill_ = CharsSpill(all);
}

QMargins TextWidths::CharsSpill(const QString& text) {
  // The glyphs stand on one baseline: the text reaches as far up and down as its tallest glyph.
  // Sideways the glyphs' overhangs are taken at both ends, and a pixel for subpixel placement.
  QMargins spill;
  int side = 0;
  for (QChar c : text) {
    const QMargins s = CharSpill(c);
    spill.setTop(std::max(spill.top(), s.top()));
    spill.setBottom(std::max(spill.bottom(), s.bottom()));
    side = std::max({side, s.left(), s.right()});
  }
  spill.setLeft(side + 1);
  spill.setRight(side + 1);
  maxSpill_ = QMargins(
      std::max(maxSpill_.left(), spill.left()), std::max(maxSpill_.top(), spill.top()),
      std::max(maxSpill_.right(), spill.right()), std::max(maxSpill_.bottom(), spill.bottom()));
  return spill;
}

TextWidths::Measures TextWidths::Measure(const QString& text) {
  Measures m;
  if (cells_.Fits(text)) {
    // Not kept: measuring such a text again costs no more than finding it.
    const size_t n = size_t(text.size());
    if (n >= cellWidths_.size()) cellWidths_.resize(n + 1, 0);
    int& w = cellWidths_[n];
    if (w == 0) w = fm_.horizontalAdvance(text);
    m.width = w;
    m.spill = cellSpill_;
    return m;
  }
  const auto it = texts_.constFind(text);
  if (it != texts_.constEnd()) return *it;
  if (texts_.size() >= kMaxEntries) texts_.clear();
  m.spill = CharsSpill(text);
  m.width = fm_.horizontalAdvance(text);
  return *texts_.insert(text, m);
}

QMargins TextWidths::CharSpill(QChar c) {
  std::optional<QMargins>* slot = c.unicode() < latin1_.size() ? &latin1_[c.unicode()] : nullptr;
  if (slot && *slot) return **slot;
  if (!slot) {
    const auto it = others_.constFind(c.unicode());
    if (it != others_.constEnd()) return *it;
  }
  QMargins s;
  if (c.isSurrogate()) {
    // Half of a character the font is asked for as a pair: allow a whole line each way.
    s = QMargins(height_, height_, height_, height_);
  } else {
    const QRect ink = fm_.boundingRect(c);  // relative to the baseline at the origin
    const int top = ascent_ + ink.top();
    const int bottom = ascent_ + ink.top() + ink.height();
    s = QMargins(std::max(0, -ink.left()), std::max(0, -top),
                 std::max(0, ink.left() + ink.width() - fm_.horizontalAdvance(c)),
                 std::max(0, bottom - height_));
  }
  if (slot)
    *slot = s;
  else
    others_.insert(c.unicode(), s);
  return s;
}

}  // namespace vx
