// Measures of texts in one font, each distinct text measured once: its width, and how far its
// glyphs may paint beyond that width and the font's height. Measuring means shaping the text; a
// list repainted twenty times a second shows mostly the texts it showed before. In a fixed-pitch
// font a text of printable ASCII characters is as wide as any other of its length: that width is
// measured once per length, so a value that changes every refresh is never shaped to be measured.
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QMargins>
#include <QString>
#include <array>
#include <optional>
#include <vector>

#include "ui/workspace/cell_text.h"

namespace vx {

class TextWidths {
 public:
  explicit TextWidths(const QFont& font = QFont());

  // The horizontal advance of `text`, exactly as QFontMetrics gives it.
  int Width(const QString& text) { return Measure(text).width; }
  // How far the glyphs of `text`, drawn with its box's top at 0, may paint outside the box of
  // Width() by height(): ideographs of a fallback font may reach above it, a bold face below.
  QMargins Spill(const QString& text) { return Measure(text).spill; }
  // The largest spill of any text measured so far, each side on its own.
  QMargins MaxSpill() const { return maxSpill_; }

  // The font's height and ascent, asked for every item drawn: looked up once.
  int Height() const { return height_; }
  int Ascent() const { return ascent_; }
  const QFont& Font() const { return font_; }
  // The font's texts that are drawn and measured cell by cell.
  CellText& Cells() { return cells_; }

 private:
  struct Measures {
    int width = 0;
    QMargins spill;
  };
  Measures Measure(const QString& text);
  QMargins CharSpill(QChar c);
  // How far the text's glyphs reach beyond its box, character by character.
  QMargins CharsSpill(const QString& text);

  // Values keep changing the texts: past this many the cache starts over rather than track ages.
  // A page of 200 rows shows each row in a few texts (fresh mark, value, status).
  static constexpr qsizetype kMaxEntries = 4096;
  QFont font_;
  QFontMetrics fm_;
  int height_ = 0;
  int ascent_ = 0;
  QHash<QString, Measures> texts_;
  CellText cells_;
  std::vector<int> cellWidths_;  // of texts that fit cells, by length, 0 until measured
  QMargins cellSpill_;           // of every text that fits cells
  QMargins maxSpill_;
  std::array<std::optional<QMargins>, 256> latin1_;  // the characters of nearly every text
  QHash<char16_t, QMargins> others_;
};

}  // namespace vx
