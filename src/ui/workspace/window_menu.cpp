// A workspace window's "窗口" menu and window arrangement: the list of open windows rebuilt on
// every opening, tile, cascade and minimise, and the tool buttons that place the statistics and
// log windows beside the window.
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>

#include "ui/dialogs/form_info.h"
#include "ui/dialogs/form_logs.h"
#include "ui/workspace/dialog_calls.h"
#include "ui/workspace/form_view.h"
#include "ui/workspace/tool_windows.h"
#include "ui/workspace/view_list.h"
#include "ui/workspace/window_arrangement.h"

namespace vx {
namespace {

// The first six items of the window menu are its own: five commands and a separator.
constexpr int kFixedWindowItems = 6;

QSize ScreenSize() {
  const QScreen* s = QGuiApplication::primaryScreen();
  return s ? s->geometry().size() : QSize();
}

bool Shown(const QWidget* w) { return w && w->isVisible(); }

void ShowInFront(QWidget* w) {
  w->show();
  w->raise();
  w->activateWindow();
}

QWidget* SlotWindow(const ArrangeSlot& s) {
  switch (s.Kind) {
    case SlotKind::View:
      return ViewList()[static_cast<size_t>(s.View)];
    case SlotKind::Log:
      return FormLogs();
    case SlotKind::Info:
      return FormInfo();
  }
  return nullptr;
}

// Empty when there is nothing to arrange; the listed windows come first, so a non-empty list
// begins with window 0.
std::vector<ArrangeSlot> CurrentSlots() {
  if (ViewList().empty()) return {};
  return ArrangeSlots(static_cast<int>(ViewList().size()), Shown(FormInfo()), Shown(FormLogs()));
}

}  // namespace

void TFormView::MenuItem_WinClick() {
  const QList<QAction*> items = MenuItem_Window->actions();
  for (qsizetype i = kFixedWindowItems; i < items.size(); ++i) {
    MenuItem_Window->removeAction(items[i]);
    delete items[i];
  }
  for (TFormView* v : ViewList()) {
    QAction* a = MenuItem_Window->addAction(v->windowTitle() + QString::number(v->Tag));
    a->setCheckable(true);
    a->setChecked(v == this);
    connect(a, &QAction::triggered, v, [v] { ShowInFront(v); });
  }
  if (Shown(FormInfo()))
    connect(MenuItem_Window->addAction(QStringLiteral("统计信息")), &QAction::triggered, FormInfo(),
            [] { ShowInFront(FormInfo()); });
  if (Shown(FormLogs()))
    connect(MenuItem_Window->addAction(QStringLiteral("日志")), &QAction::triggered, FormLogs(),
            [] { ShowInFront(FormLogs()); });
}

void TFormView::ToolButton_InfoClick() {
  TFormInfo* info = FormInfo();
  if (!info) return;
  if (!ToolButton_Info->isChecked()) {
    info->close();
    return;
  }
  info->resize(400, 100);
  // Beside the window's frame, so a border on the right does not overlap it.
  info->move(x() + frameGeometry().width(), y());
  info->show();
}

void TFormView::ToolButton_LogClick() {
  TFormLogs* log = FormLogs();
  if (!log) return;
  if (!ToolButton_Log->isChecked()) {
    log->close();
    return;
  }
  const TFormInfo* info = FormInfo();
  // Below the statistics window when that is shown at the window's top right.
  log->resize(400, Shown(info) ? height() - info->height() - kArrangeBand : height());
  log->move(x() + frameGeometry().width(), y() + height() - log->height());
  log->show();
}

void TFormView::MenuItem1Click() {
  if (Dialogs().ShowInfo) Dialogs().ShowInfo(this);
}

void TFormView::MenuItem9Click() {
  if (Dialogs().ShowLog) Dialogs().ShowLog(this);
}

// Caption "平铺显示": tiles.
void TFormView::MenuItem_CascadeClick() {
  const std::vector<ArrangeSlot> order = CurrentSlots();
  if (order.empty()) return;
  const TileGrid grid = ChooseTileGrid(static_cast<int>(order.size()));
  const int decoration = frameGeometry().height() - height();
  const QSize screen = ScreenSize();
  TFormView* first = ViewList().front();
  first->move(0, 0);
  for (size_t i = 0; i < order.size(); ++i) {
    QWidget* w = SlotWindow(order[i]);
    const WindowPlace p =
        TilePlace(static_cast<int>(i), order[i].Kind, grid, screen, decoration, first->width());
    w->resize(p.Size);
    w->move(p.Pos);
  }
}

// Caption "层叠显示": cascades.
void TFormView::MenuItem_TileClick() {
  const std::vector<ArrangeSlot> order = CurrentSlots();
  if (order.empty()) return;
  const QSize size = this->size();
  const std::vector<QPoint> places = CascadePlaces(order, QRect(pos(), size), ScreenSize());
  for (size_t i = 0; i < order.size(); ++i) {
    QWidget* w = SlotWindow(order[i]);
    if (order[i].Kind == SlotKind::View) {
      w->show();
      w->raise();
    }
    w->resize(size);
    w->move(places[i]);
  }
}

void TFormView::MenuItem_MinClick() {
  if (ViewList().empty()) return;
  // The smallest size the window system allows is what a request for nothing ends up as.
  TFormView* first = ViewList().front();
  first->resize(0, 0);
  const QSize minimum = first->size();
  const QSize screen = ScreenSize();
  const int n = static_cast<int>(ViewList().size());
  for (int i = 0; i < n; ++i) {
    const WindowPlace p = MinimisedPlace(i, minimum, screen);
    TFormView* v = ViewList()[static_cast<size_t>(i)];
    v->resize(p.Size);
    v->move(p.Pos);
  }
  const QPoint last = MinimisedPlace(n - 1, minimum, screen).Pos;
  for (QWidget* tool : {static_cast<QWidget*>(FormInfo()), static_cast<QWidget*>(FormLogs())}) {
    if (!Shown(tool)) continue;
    tool->resize(kMinimisedToolSize);
    tool->move(last);
  }
}

}  // namespace vx
