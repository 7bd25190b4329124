// The thin paint step of the chart: no decisions, only the layout's lines and texts in order.
#include "ui/workspace/chart_paint.h"

#include <QFontMetrics>
#include <QPen>
#include <utility>
#include <vector>

#include "ui/workspace/sys_colors.h"

namespace vx {
namespace {

// The few pens of a chart, each made once per paint: a square wave alternates two of them at
// every sample.
class Pens {
 public:
  explicit Pens(const QPalette& pal) : pal_(pal) {}

  const QPen& Of(const ChartPen& c) {
    for (const auto& [key, pen] : made_)
      if (key == c) return pen;
    // Square ends: a one-sample curve still shows as a dot, and the ends of consecutive steps
    // overlap so that the curve has no notches at its corners.
    return made_
        .emplace_back(c, QPen(ToQColor(c.Color, ColorUse::Font, pal_), c.Width,
                              c.Dotted ? Qt::DotLine : Qt::SolidLine, Qt::SquareCap))
        .second;
  }

 private:
  const QPalette& pal_;
  std::vector<std::pair<ChartPen, QPen>> made_;
};

}  // namespace

void PaintChart(QPainter& p, const ChartLayout& layout, const QFont& font, const QPalette& pal) {
  // Measured once per paint; every text's width comes from the layout.
  const QFontMetrics fm(font);
  const int textHeight = fm.height();
  const int ascent = fm.ascent();
  p.setFont(font);
  Pens pens(pal);
  const ChartPen* inForce = nullptr;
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
      p.setPen(pens.Of(it.Pen));
      inForce = &it.Pen;
    }
    if (it.Points.empty()) {
      p.drawLine(it.Line);
      continue;
    }
    // The curve goes as one line per step, as the toolkit's LineTo draws it: Qt strokes
    // thousands of short lines several times faster than one path through all the points.
    std::vector<QLine> steps;
    steps.reserve(it.Points.size());
    for (size_t k = 1; k < it.Points.size(); ++k)
      steps.emplace_back(it.Points[k - 1], it.Points[k]);
    p.drawLines(steps.data(), static_cast<int>(steps.size()));
  }
}

}  // namespace vx
