// Text on its way to a terminal. Port names, remarks and rule texts come from files anyone may have
// written; printed as they stand, an escape sequence in one could retitle the terminal, clear it or
// rewrite what was printed before, and a bidi override could make a line read differently from
// what it holds. One small function for every place that prints such text, header-only like
// file_read.h.
#pragma once

#include <QString>

namespace vx {

// Characters a terminal acts on instead of showing: C0 controls (line feeds and tabs included: one
// printed text stays one line), DEL, C1 controls, and the bidi embeddings, overrides and isolates.
inline bool ActsOnTerminal(char16_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069);
}

// The text with each such character written out as \xHH (below U+0080) or \uHHHH; everything
// else, Chinese included, as it was.
inline QString EscapeForTerminal(const QString& text) {
  qsizetype i = 0;
  while (i < text.size() && !ActsOnTerminal(text[i].unicode())) ++i;
  if (i == text.size()) return text;
  QString out = text.left(i);
  for (; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    if (!ActsOnTerminal(c))
      out += QChar(c);
    else if (c < 0x80)
      out += QStringLiteral("\\x%1").arg(uint(c), 2, 16, QLatin1Char('0'));
    else
      out += QStringLiteral("\\u%1").arg(uint(c), 4, 16, QLatin1Char('0'));
  }
  return out;
}

}  // namespace vx
