// The chart's history as CSV and a list row as a tab-separated line.
#include "ui/workspace/chart_export.h"

#include <algorithm>

#include "model/row_text.h"

namespace vx {

QString CsvField(const QString& s) {
  const bool quote = s.contains(QLatin1Char(',')) || s.contains(QLatin1Char('"')) ||
                     s.contains(QLatin1Char('\n')) || s.contains(QLatin1Char('\r')) ||
                     (!s.isEmpty() && (s.front().isSpace() || s.back().isSpace()));
  if (!quote) return s;
  QString q = s;
  q.replace(QLatin1String("\""), QLatin1String("\"\""));
  return QLatin1Char('"') + q + QLatin1Char('"');
}

QString IsoLocalTime(TDateTime t) {
  return FromDateTime(t).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

namespace {

QString SeriesName(const TViewReg& r, const ChartPage& page) {
  QString name = page.DispAddr == daNickName ? r.NickName : AddrText(r, page.DispAddr);
  const TChartKind kind = ChartKindOf(r.RegType);
  if (kind == TChartKind::Bits) name += QStringLiteral(" Bit:") + QString::number(page.ChartBit);
  return name;
}

}  // namespace

QByteArray ChartCsv(const TChartRow& row, const ChartPage& page) {
  QString out = QStringLiteral("时间,") + CsvField(SeriesName(row.Reg, page)) + "\r\n";
  // The history is newest first; a file reads from the oldest down.
  const size_t n = std::min(row.History.size(), row.Times.size());
  for (size_t k = n; k-- > 0;) {
    if (row.Times[k] == 0) continue;  // a slot no sample has filled
    out += IsoLocalTime(row.Times[k]) + QLatin1Char(',') +
           CsvField(ChartValueText(row.Reg, row.History[k], page.ChartBit)) + "\r\n";
  }
  return out.toUtf8();
}

QString TabLine(const QString& text, int addrLength) {
  QString value = text.mid(addrLength);
  if (value.startsWith(QLatin1Char('*'))) value.remove(0, 1);  // the fresh mark
  return text.left(addrLength).trimmed() + QLatin1Char('\t') + value.trimmed();
}

}  // namespace vx
