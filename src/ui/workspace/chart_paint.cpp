// The thin paint step of the chart: no decisions, only the layout's lines and texts in order.
#include "ui/workspace/chart_paint.h"

#include <QFontMetrics>
#include <QPen>

#include "ui/workspace/sys_colors.h"

namespace vx {

void PaintChart(QPainter& p, const ChartLayout& layout, const QFont& font, const QPalette& pal) {
  // Measured once per paint; every text's width comes from the layout.
  const QFontMetrics fm(font);
  const int textHeight = fm.height();
  const int ascent = fm.ascent();
  p.setFont(font);
  const ChartPen* inForce = nullptr;  // a long square wave switches pens only at its edges
  for (const ChartItem& it : layout.Items) {
    if (!it.Text.isEmpty()) {
      inForce = nullptr;
      p.fillRect(QRect(it.X, it.Y, it.Width, textHeight),
                 ToQColor(it.BrushColor, ColorUse::Brush, pal));
      p.setPen(ToQColor(it.FontColor, ColorUse::Font, pal));
      p.drawText(it.X, it.Y + ascent, it.Text);
      continue;
    }
    if (!inForce || *inForce != it.Pen) {
      // Round ends, as the toolkit's geometric pens have: a one-sample curve still shows a dot.
      p.setPen(QPen(ToQColor(it.Pen.Color, ColorUse::Font, pal), it.Pen.Width,
                    it.Pen.Dotted ? Qt::DotLine : Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      inForce = &it.Pen;
    }
    if (it.Points.size() == 2)
      p.drawLine(it.Points[0], it.Points[1]);
    else
      p.drawPolyline(it.Points.data(), static_cast<int>(it.Points.size()));
  }
}

}  // namespace vx
