// Fixed-pitch texts drawn cell by cell.
#include "ui/workspace/cell_text.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <algorithm>
#include <cmath>

namespace vx {

CellText::CellText(const QFont& font) {
  if (!QFontInfo(font).fixedPitch()) return;
  raw_ = QRawFont::fromFont(font);
  if (!raw_.isValid()) return;
  // Checked, not trusted: a glyph of each character, one advance for all, the one the font's
  // metrics give (the list's widths come from those), so that nothing here moves a glyph.
  const QFontMetricsF metrics(font);
  const qreal cell = metrics.horizontalAdvance(QLatin1Char('A'));
  if (cell <= 0) return;
  for (char16_t c = kFirst; c < kEnd; ++c) {
    const QChar ch(c);
    quint32 glyph = 0;
    int count = 1;
    if (!raw_.glyphIndexesForChars(&ch, 1, &glyph, &count) || count != 1 || glyph == 0) return;
    QPointF advance;
    if (!raw_.advancesForGlyphIndexes(&glyph, &advance, 1) || advance.x() != cell ||
        metrics.horizontalAdvance(ch) != cell)
      return;
    glyphs_[c - kFirst] = glyph;
  }
  advance_ = cell;
}

bool CellText::Fits(const QString& text) const {
  if (!Usable()) return false;
  for (QChar c : text)
    if (c.unicode() < kFirst || c.unicode() >= kEnd) return false;
  return true;
}

void CellText::Draw(QPainter& p, int x, int y, const QString& text, int from, int to) {
  from = std::max(from, 0);
  to = std::min<int>(to, static_cast<int>(text.size()));
  if (from >= to) return;
  runGlyphs_.resize(to - from);
  runPositions_.resize(to - from);
  for (int k = from; k < to; ++k) {
    runGlyphs_[k - from] = glyphs_[text[k].unicode() - kFirst];
    runPositions_[k - from] = QPointF(x + k * advance_, y);
  }
  QGlyphRun run;
  run.setRawFont(raw_);
  run.setGlyphIndexes(runGlyphs_);
  run.setPositions(runPositions_);
  p.drawGlyphRun(QPointF(0, 0), run);
}

std::pair<int, int> CellText::CellsReaching(int x, int n, int side, int left, int right) const {
  if (!Usable() || n <= 0 || right < left) return {0, 0};
  // The glyph of cell k paints at most the columns from x + k * a - side - 1 to
  // x + (k + 1) * a + side + 1 (a pixel either way for rounding): it reaches into left..right
  // when the first is at most `right` and the last at least `left`.
  const int first = static_cast<int>(std::ceil((left - side - 1 - x) / advance_)) - 1;
  const int last = static_cast<int>(std::floor((right + side + 1 - x) / advance_));
  const int from = std::clamp(first, 0, n), to = std::clamp(last + 1, 0, n);
  return {from, std::max(from, to)};
}

std::pair<int, int> CellText::Columns(int x, int from, int to, int side) const {
  return {static_cast<int>(std::floor(x + from * advance_)) - side,
          static_cast<int>(std::ceil(x + to * advance_)) + side};
}

}  // namespace vx
