// The hidden control form; see form_ctrl.h.
#include "ui/workspace/form_ctrl.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>


namespace vx {

// Frameless and small, centred on the primary screen's available area when a screen exists.
TFormCtrl::TFormCtrl(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("FormCtrl"));
  setWindowTitle(QStringLiteral("Veltrapax"));
  resize(177, 71);
  if (const QScreen* s = QGuiApplication::primaryScreen())
    move(s->availableGeometry().center() - rect().center());
}

void TFormCtrl::Close() {
  // The flag makes any later call return at once, so closed() is emitted and the quit requested
  // only once.
  if (closed_) return;
  closed_ = true;
  hide();
  emit closed();
  QCoreApplication::quit();
}

void TFormCtrl::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // Hiding waits for the event loop's next turn, so the show finishes first.
  QTimer::singleShot(0, this, [this] { hide(); });
}

void TFormCtrl::closeEvent(QCloseEvent* e) {
  // A close from outside takes the same path as a direct Close call.
  e->accept();
  Close();
}

}  // namespace vx
