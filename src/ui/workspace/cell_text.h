// Texts of printable ASCII in a fixed-pitch font, drawn as runs of glyphs looked up by character:
// character k of a text at x sits in its own cell at x + k * Advance(), so a text is drawn without
// being shaped, and any run of its characters drawn alone lands exactly where drawing the whole
// text puts it. A list repaint then draws only the characters that changed.
#pragma once

#include <QFont>
#include <QList>
#include <QPainter>
#include <QPointF>
#include <QRawFont>
#include <QString>
#include <array>
#include <utility>

namespace vx {

class CellText {
 public:
  explicit CellText(const QFont& font);

  // The font draws every printable ASCII character with a glyph of its own, all of one advance,
  // the advance its metrics give: otherwise no text fits.
  bool Usable() const { return advance_ > 0; }
  qreal Advance() const { return advance_; }
  bool Fits(const QString& text) const;

  // Draws characters [from, to) of `text` whose first cell starts at x, on the baseline y, in the
  // painter's pen.
  void Draw(QPainter& p, int x, int y, const QString& text, int from, int to);

  // The cells [first, last) of a text of n characters at x whose glyphs, reaching `side` pixels
  // beyond their cells, may paint into the pixel columns left..right. Empty when none.
  std::pair<int, int> CellsReaching(int x, int n, int side, int left, int right) const;
  // The pixel columns cells [from, to) of a text at x and their glyphs (`side` pixels beyond) may
  // paint: the least and the greatest.
  std::pair<int, int> Columns(int x, int from, int to, int side) const;

 private:
  static constexpr char16_t kFirst = 0x20, kEnd = 0x7F;
  QRawFont raw_;
  qreal advance_ = 0;
  std::array<quint32, kEnd - kFirst> glyphs_{};
  QList<quint32> runGlyphs_;  // storage of the last run drawn, reused
  QList<QPointF> runPositions_;
};

}  // namespace vx
