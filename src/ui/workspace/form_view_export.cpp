// What a workspace window gives away: the chart as a PNG image at the window's paint box size or
// as its history in CSV, each to a file picked through the program's file dialog runner, and the
// selected list rows as tab-separated text on the clipboard.
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QImage>
#include <QPainter>
#include <QSaveFile>

#include "base/user_message.h"
#include "registry/row_reader.h"
#include "ui/workspace/chart_export.h"
#include "ui/workspace/chart_paint.h"
#include "ui/workspace/form_view.h"

namespace vx {

ChartPage TFormView::ChartPageNow() const {
  ChartPage page;
  page.Width = PaintBox1->width();
  page.Height = PaintBox1->height();
  page.DispAddr = DispAddr;
  page.ChartBit = ChartBit;
  return page;
}

QString TFormView::ChooseExportFile(QFileDialog* dialog) {
  dialog->setDirectory(qEnvironmentVariable("HOME"));
  dialog->selectFile(Caption() + QString::number(Tag));
  return RunFileDialog()(dialog);
}

bool TFormView::WriteExportFile(const QString& path, const QByteArray& bytes) {
  // Written beside the target and renamed into place, so a failure leaves no half-written file.
  QSaveFile file(path);
  if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
    return false;
  ShowError(tr("文件保存失败!") + path + u'\n' + file.errorString(), this);
  return true;
}

void TFormView::MenuItem_ExportImageClick() {
  const QString path = ChooseExportFile(ExportImage1);
  if (path.isEmpty()) return;
  // The chart as the paint box shows it now, drawn again into an image of its size.
  const ChartPage page = ChartPageNow();
  QImage image(page.Width, page.Height, QImage::Format_RGB32);
  image.fill(PaintBox1->palette().color(PaintBox1->backgroundRole()));
  {
    QPainter p(&image);
    const QFont f = PaintBox1->font();
    const ChartLayout chart =
        LayoutChart(ReadChartRow(Regs, ScrollBar_Reg->value()), page, listCanvas_.MetricsFor(f));
    PaintChart(p, chart, f, PaintBox1->palette());
  }
  QByteArray png;
  {
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
  }
  WriteExportFile(path, png);
}

void TFormView::MenuItem_ExportDataClick() {
  const QString path = ChooseExportFile(ExportData1);
  if (path.isEmpty()) return;
  const std::optional<TChartRow> row = ReadChartRow(Regs, ScrollBar_Reg->value());
  if (!row) return;
  WriteExportFile(path, ChartCsv(*row, ChartPageNow()));
}

void TFormView::MenuItem_CopyClick() {
  // The texts the list painted; a selected row off the page (or a list not on screen) is read
  // as the list would read it.
  std::vector<const QString*> painted(Regs.size(), nullptr);
  if (DispMode == dmList)
    for (const ListItem& it : LastLayout().Items)
      if (it.Kind == ListItemKind::Row && it.Row >= 0 && size_t(it.Row) < painted.size())
        painted[size_t(it.Row)] = &it.Text;
  const TDateTime now = Now();
  TRowTextMemo memo;
  TShownRows read;
  QString text;
  for (size_t i = 0; i < Regs.size(); ++i) {
    if (!Regs[i].Selected) continue;
    QString row;
    if (painted[i]) {
      row = *painted[i];
    } else {
      ReadRows(Regs, static_cast<int>(i), 1, DispAddr, now, memo, read);
      if (read.Rows.empty()) continue;
      row = read.Rows.front().Text;
    }
    text += TabLine(row, static_cast<int>(AddrText(Regs[i], DispAddr).size())) + u'\n';
  }
  if (!text.isEmpty()) QApplication::clipboard()->setText(text);
}

}  // namespace vx
