// Draws a laid-out list page: each text with its own extent filled in its brush colour.
#pragma once

#include <QFont>
#include <QPainter>
#include <QPalette>

#include "ui/workspace/list_layout.h"

namespace vx {

void PaintList(QPainter& p, const ListLayout& layout, const QFont& font, const QPalette& pal);

// The measures of a font as the list layout takes them.
ListMetrics MetricsOf(const QFont& font);

}  // namespace vx
