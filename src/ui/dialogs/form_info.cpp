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
  if (ports.empty())
    return {{0, 0, QCoreApplication::translate("vx::TFormInfo", "尚未打开任何端口，统计信息不可用")}};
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
  LayoutSlaves(t, ports, (row + 3) * h, h, w);
  return t;
}

void LayoutSlaves(std::vector<InfoText>& t, const PortList& ports, int y, int h, int w) {
  bool any = false;
  for (const TMBm* m : ports)
    any = any || !m->Watch().Slaves().empty() || !m->Watch().Hints().empty() || m->CntRetries() ||
          m->CntEchoes();
  if (!any) return;
  int first = 10;
  for (const TMBm* m : ports) first = std::max(first, int(m->SerialPort().size()) + 2);
  const int x = (first - 10) * w;
  const int cols[] = {0, x + 10 * w, x + 16 * w, x + 24 * w, x + 32 * w, x + 40 * w, x + 48 * w,
                      x + 56 * w};
  // English keeps within the columns: six characters for the slave, eight for the others.
  const QString heads[] = {QCoreApplication::translate("vx::TFormInfo", "端口"),
                           QCoreApplication::translate("vx::TFormInfo", "从站"),
                           QCoreApplication::translate("vx::TFormInfo", "请求"),
                           QCoreApplication::translate("vx::TFormInfo", "应答"),
                           QCoreApplication::translate("vx::TFormInfo", "超时"),
                           QCoreApplication::translate("vx::TFormInfo", "校验错"),
                           QCoreApplication::translate("vx::TFormInfo", "异常"),
                           QCoreApplication::translate("vx::TFormInfo", "响应ms 最小/平均/最大")};
  for (int c = 0; c < 8; ++c) t.push_back({cols[c], y, heads[c]});
  for (const TMBm* m : ports) {
    for (const auto& [id, c] : m->Watch().Slaves()) {
      y += h;
      const QString response =
          c.answers ? QStringLiteral("%1/%2/%3")
                          .arg(qRound(c.responseMinMs))
                          .arg(qRound(c.ResponseAvgMs()))
                          .arg(qRound(c.responseMaxMs))
                    : QStringLiteral("-");
      const QString texts[] = {Field(m->SerialPort(), 8), Field(QString::number(id), 4),
                               Field(QString::number(c.requests), 6),
                               Field(QString::number(c.answers), 6),
                               Field(QString::number(c.timeouts), 6),
                               Field(QString::number(c.checksumErrors), 6),
                               Field(QString::number(c.exceptions), 6), response};
      for (int k = 0; k < 8; ++k) t.push_back({cols[k], y, texts[k]});
    }
  }
  // What a port's line settings did: requests sent again, echoes taken off the answers.
  for (const TMBm* m : ports)
    if (m->CntRetries() || m->CntEchoes()) {
      y += h;
      t.push_back({0, y, QCoreApplication::translate("vx::TFormInfo", "[%1] 重发：%2  去除回显：%3")
                             .arg(m->SerialPort())
                             .arg(m->CntRetries())
                             .arg(m->CntEchoes())});
    }
  // The hints, each on a row of its own under the port it concerns.
  for (const TMBm* m : ports)
    for (const HintNote& hint : m->Watch().Hints()) {
      y += h;
      const QString text =
          hint.source
              ? FillHint(QCoreApplication::translate("vx::TrafficWatch", hint.source), hint.args)
              : hint.text;
      t.push_back({0, y,
                   QCoreApplication::translate("vx::TFormInfo", "[%1] 提示：%2")
                       .arg(m->SerialPort(), text)});
    }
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
