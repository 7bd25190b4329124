// Cached text measures.
#include "ui/workspace/text_widths.h"

#include <algorithm>

namespace vx {

TextWidths::TextWidths(const QFont& font)
    : font_(font), fm_(font), height_(fm_.height()), ascent_(fm_.ascent()) {}

const TextWidths::Measures& TextWidths::Measure(const QString& text) {
  const auto it = texts_.constFind(text);
  if (it != texts_.constEnd()) return *it;
  if (texts_.size() >= kMaxEntries) texts_.clear();
  Measures m;
  m.width = fm_.horizontalAdvance(text);
  // The glyphs stand on one baseline: the text reaches as far up and down as its tallest glyph.
  // Sideways the glyphs' overhangs are taken at both ends, and a pixel for subpixel placement.
  int side = 0;
  for (QChar c : text) {
    const QMargins s = CharSpill(c);
    m.spill.setTop(std::max(m.spill.top(), s.top()));
    m.spill.setBottom(std::max(m.spill.bottom(), s.bottom()));
    side = std::max({side, s.left(), s.right()});
  }
  m.spill.setLeft(side + 1);
  m.spill.setRight(side + 1);
  maxSpill_ = QMargins(std::max(maxSpill_.left(), m.spill.left()), std::max(maxSpill_.top(), m.spill.top()),
                       std::max(maxSpill_.right(), m.spill.right()),
                       std::max(maxSpill_.bottom(), m.spill.bottom()));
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
