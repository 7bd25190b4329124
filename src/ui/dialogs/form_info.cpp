// The statistics window: counter table layout, its paint and the reset.
#include "ui/dialogs/form_info.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QShowEvent>
#include <algorithm>

namespace vx {
namespace {

// "%-Nd " and "%-Ns ": left-aligned in a field of N characters, then one space.
QString Field(const QString& s, int n) { return s.leftJustified(n, u' ') + u' '; }
QString Field(uint32_t v) { return Field(QString::number(v), 10); }

}  // namespace

std::vector<InfoText> LayoutInfo(const PortList& ports, int h, int w) {
  if (ports.empty()) return {{0, 0, QCoreApplication::translate("vx::TFormInfo", "尚未打开任何端口，统计信息不可用")}};
  // A network port's HOST:PORT may be longer than a device name: the counters move right to
  // make room for it.
  int first = 10;
  for (const TMBm* m : ports)
    if (IsNetworkType(m->ProtocolType())) first = std::max(first, int(m->SerialPort().size()) + 2);
  const int x = (first - 10) * w;
  std::vector<InfoText> t = {{0, 0, QCoreApplication::translate("vx::TFormInfo", "端口")},
                             {x + 10 * w, 0, QCoreApplication::translate("vx::TFormInfo", "发送帧")},
                             {x + 22 * w, 0, QCoreApplication::translate("vx::TFormInfo", "发送字节")},
                             {x + 34 * w, 0, QCoreApplication::translate("vx::TFormInfo", "接受帧")},
                             {x + 46 * w, 0, QCoreApplication::translate("vx::TFormInfo", "接受字节")}};
  int row = 1;
  for (const TMBm* m : ports) {
    const int y = row++ * h;
    t.push_back({0, y, Field(m->SerialPort(), 8)});
    t.push_back({x + 10 * w, y, Field(m->CntSendFrames())});
    t.push_back({x + 22 * w, y, Field(m->CntSendBytes())});
    t.push_back({x + 34 * w, y, Field(m->CntRecvFrames())});
    t.push_back({x + 46 * w, y, Field(m->CntRecvBytes())});
  }
  // One empty row between the last port and the hint.
  t.push_back({0, (row + 1) * h, QCoreApplication::translate("vx::TFormInfo", "双击界面将统计信息清零")});
  return t;
}

int InfoTableWidth(const std::vector<InfoText>& texts, const QFontMetrics& fm) {
  int width = 0;
  for (const InfoText& t : texts) width = std::max(width, t.X + fm.horizontalAdvance(t.Text));
  return width;
}

TFormInfo::TFormInfo(QWidget* owner) : QWidget(owner, Qt::Window) {
  setObjectName(QStringLiteral("FormInfo"));
  setWindowTitle(tr("统计信息"));
  QFont f(QStringLiteral("Monospace"));
  f.setStyleHint(QFont::Monospace);
  f.setPixelSize(12);
  setFont(f);
  resize(400, 100);
  // The paint fills with the form colour behind every text, as the brush of the canvas does.
  setAutoFillBackground(true);

  Timer_Count.setInterval(100);
  connect(&Timer_Count, &QTimer::timeout, this, &TFormInfo::Timer_CountTimer);
  Timer_Count.start();
}

void TFormInfo::paintEvent(QPaintEvent*) { FormPaint(); }

int TFormInfo::TableWidth() const {
  const QFontMetrics fm(font());
  return InfoTableWidth(LayoutInfo(Ports(), fm.height(), fm.horizontalAdvance(u'A')), fm);
}

void TFormInfo::FormPaint() {
  const QFontMetrics fm(font());
  lastTexts_ = LayoutInfo(Ports(), fm.height(), fm.horizontalAdvance(u'A'));
  QPainter p(this);
  const QColor form = palette().color(QPalette::Window);
  p.setBackgroundMode(Qt::OpaqueMode);
  p.setBackground(form);
  if (Ports().empty()) p.fillRect(rect(), form);
  for (const InfoText& t : lastTexts_)
    p.drawText(QRect(t.X, t.Y, width() - t.X, fm.height()), Qt::AlignLeft | Qt::AlignTop, t.Text);
}

void TFormInfo::FormDblClick() {
  // With no port the next paint shows the notice on an empty canvas; nothing else changes.
  for (TMBm* m : Ports()) m->ClearCounters();
  update();
}

void TFormInfo::mouseDoubleClickEvent(QMouseEvent*) { FormDblClick(); }

// Only shows and hides of the program's own count: the window system's minimise and restore leave
// the window open.
void TFormInfo::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (!e->spontaneous()) emit visibilityChanged(true);
}

void TFormInfo::hideEvent(QHideEvent* e) {
  QWidget::hideEvent(e);
  if (!e->spontaneous()) emit visibilityChanged(false);
}

}  // namespace vx
