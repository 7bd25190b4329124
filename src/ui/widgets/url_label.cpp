// The link label: blue text, a pointing hand, underlined while the pointer is over it.
#include "ui/widgets/url_label.h"

#include <QDesktopServices>
#include <QMouseEvent>

namespace vx {

TUrlLabel::TUrlLabel(QWidget* parent) : QLabel(parent) {
  setCursor(Qt::PointingHandCursor);
  QPalette p = palette();
  p.setColor(QPalette::WindowText, Qt::blue);
  setPalette(p);
}

// Global because every link label opens its address through it; tests replace it.
TUrlLabel::Opener& TUrlLabel::OpenUrl() {
  static Opener opener = [](const QUrl& url) { QDesktopServices::openUrl(url); };
  return opener;
}

void TUrlLabel::mouseReleaseEvent(QMouseEvent* e) {
  // A click is a left press and release that both land on the label.
  const bool click = e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
  if (click && OpenUrl()) OpenUrl()(QUrl::fromUserInput(url_));
  QLabel::mouseReleaseEvent(e);
  if (click) emit clicked();
}

void TUrlLabel::enterEvent(QEnterEvent* e) {
  SetUnderline(true);
  QLabel::enterEvent(e);
}

void TUrlLabel::leaveEvent(QEvent* e) {
  SetUnderline(false);
  QLabel::leaveEvent(e);
}

void TUrlLabel::SetUnderline(bool on) {
  QFont f = font();
  f.setUnderline(on);
  setFont(f);
}

}  // namespace vx
