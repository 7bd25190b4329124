// What leaves a workspace window as text: the chart's history as a CSV file a spreadsheet opens as
// it is, and the selected list rows as tab-separated lines for the clipboard. Pure functions of
// what the window read and laid out; the window's commands write the file or fill the clipboard.
#pragma once

#include <QByteArray>
#include <QString>

#include "model/shown_rows.h"
#include "ui/workspace/chart_layout.h"

namespace vx {

// A CSV field: quoted (with inner quotes doubled) when it holds a comma, a quote, a line break or
// leading or trailing blanks, which a spreadsheet would otherwise split or drop.
QString CsvField(const QString& s);

// A local date-time as ISO 8601 with milliseconds and no zone, "2024-03-05T14:07:09.250".
QString IsoLocalTime(TDateTime t);

// The chart's history of `row` as CSV in UTF-8 without a byte order mark: a header line ("时间",
// then the series the chart shows, named by its nickname in the nickname format and by its
// address text otherwise, with the bit for a binary row), then one line per sample taken, oldest
// first, lines ended by CR LF. Slots of the history no sample has filled yet are left out.
QByteArray ChartCsv(const TChartRow& row, const ChartPage& page);

// One list row as painted, `text`, whose first `addrLength` characters are its address text: the
// address and the value part split by a tab, the padding around each and the mark of a value that
// just arrived left out, so that a spreadsheet pastes two clean cells.
QString TabLine(const QString& text, int addrLength);

}  // namespace vx
