// The thin paint step of the list: no decisions, only the layout's texts and colours.
#include "ui/workspace/list_paint.h"

#include <QFontMetrics>

#include "ui/workspace/sys_colors.h"

namespace vx {

ListMetrics MetricsOf(const QFont& font) {
  const QFontMetrics fm(font);
  return {[fm](const QString& s) { return fm.horizontalAdvance(s); }, fm.height()};
}

void PaintList(QPainter& p, const ListLayout& layout, const QFont& font, const QPalette& pal) {
  QFont bold = font;
  bold.setBold(true);
  for (const ListItem& it : layout.Items) {
    const QFont& f = it.Bold ? bold : font;
    const QFontMetrics fm(f);
    const QRect extent(it.X, it.Y, fm.horizontalAdvance(it.Text), fm.height());
    p.fillRect(extent, ToQColor(it.BrushColor, ColorUse::Brush, pal));
    p.setFont(f);
    p.setPen(ToQColor(it.FontColor, ColorUse::Font, pal));
    p.drawText(it.X, it.Y + fm.ascent(), it.Text);
  }
}

}  // namespace vx
