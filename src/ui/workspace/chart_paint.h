// Draws a laid-out chart: lines in their pens, texts with their extent filled in the brush colour.
#pragma once

#include <QFont>
#include <QPainter>
#include <QPalette>

#include "ui/workspace/chart_layout.h"

namespace vx {

void PaintChart(QPainter& p, const ChartLayout& layout, const QFont& font, const QPalette& pal);

}  // namespace vx
