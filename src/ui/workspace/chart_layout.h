// The chart page of a workspace window as data: the title, axes, curve or square wave, value texts
// and average line of one row's history, in drawing order, with their pens. A function of the row
// and its history as read (model/shown_rows.h), the page and the font's measures: no port is read.
#pragma once

#include <QLine>
#include <QPoint>
#include <QString>
#include <optional>
#include <vector>

#include "model/display_modes.h"
#include "model/shown_rows.h"
#include "model/view_reg.h"
#include "ui/workspace/list_layout.h"

namespace vx {

// The paint box and the window state the chart depends on.
struct ChartPage {
  int Width = 0;
  int Height = 0;
  TDispAddr DispAddr = daDec;
  int ChartBit = 0;  // the bit a binary row shows
};

// What an item is, so that a reader of the layout finds the curve without counting lines.
enum class ChartPart { Title, Axis, Wave, Edge, Curve, Text, Average, Unsupported };

struct ChartPen {
  int Width = 1;
  bool Dotted = false;
  TColor Color = clDefault;
  bool operator==(const ChartPen&) const = default;
};

// One drawing step: a text when Text is set, else the curve through Points when there are any,
// else one Line. A single line keeps its ends inline: a long square wave is thousands of them.
struct ChartItem {
  ChartPart Part = ChartPart::Axis;
  ChartPen Pen;
  QLine Line;
  std::vector<QPoint> Points;
  int X = 0;  // a text's top left corner and its width in the window's font
  int Y = 0;
  int Width = 0;
  QString Text;
  TColor FontColor = clDefault;  // texts take the default colours
  TColor BrushColor = clDefault;
};

struct ChartLayout {
  int RowHeight = 0;
  int CharWidth = 0;
  int Samples = 0;               // history length drawn, 0 when nothing past the frame was
  std::vector<ChartItem> Items;  // in drawing order
};

// Lays out the chart of `row`; an empty layout when there is no row (the scroll position is past
// the last row, or the list is empty).
ChartLayout LayoutChart(const std::optional<TChartRow>& row, const ChartPage& page,
                        const ListMetrics& m);

// The value a raw sample of `reg` (as the history holds it) stands for in the chart, as text a
// spreadsheet reads: a number, a hexadecimal row's "…H" text, a binary row's bit `chartBit` (a
// coil's state) as 0 or 1, a real in the shortest digits that read back the same; for a row with
// a scale or offset the scaled number as the list shows it, without the unit. Empty for a type the
// chart does not show.
QString ChartValueText(const TViewReg& reg, uint64_t raw, int chartBit);

}  // namespace vx
