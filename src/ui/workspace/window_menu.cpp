// A workspace window's "窗口" menu and window arrangement: the list of open windows rebuilt on
// every opening, tile, cascade and minimise, and the tool buttons that place the statistics and
// log windows beside the window.
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <algorithm>

#include "ui/dialogs/form_info.h"
#include "ui/dialogs/form_logs.h"
#include "ui/workspace/form_view.h"
#include "ui/workspace/window_arrangement.h"
#include "ui/workspace/workspace_context.h"

namespace vx {
namespace {

// The first six items of the window menu are its own: five commands and a separator.
constexpr int kFixedWindowItems = 6;

// Where arranged windows go: the primary screen without its panels and docks.
QRect ScreenArea() {
  const QScreen* s = QGuiApplication::primaryScreen();
  return s ? s->availableGeometry() : QRect();
}

// What the window system adds around a window's client area. A window never shown yet has no
// frame to measure; `like`, a shown window of the program, stands in for it.
QSize Decoration(const QWidget* w, const QWidget* like) {
  const QSize own = w->frameGeometry().size() - w->size();
  return own.isNull() && like ? like->frameGeometry().size() - like->size() : own;
}

// Gives the window the frame: the client size is the frame less the decoration.
void SetFrame(QWidget* w, const QRect& frame, const QWidget* like) {
  w->resize(frame.size() - Decoration(w, like));
  w->move(frame.topLeft());
}

// The window system may refuse a size (below a window's minimum): whatever the window ended up
// as, it is moved (and if need be shrunk) back into the area.
void KeepOnScreen(QWidget* w, const QRect& area) {
  const QRect frame = w->frameGeometry();
  const QRect inside = KeepInside(frame, area);
  if (inside.size() != frame.size()) w->resize(w->size() - (frame.size() - inside.size()));
  if (inside.topLeft() != frame.topLeft()) w->move(inside.topLeft());
}

bool Shown(const QWidget* w) { return w && w->isVisible(); }

void ShowInFront(QWidget* w) {
  w->show();
  w->raise();
  w->activateWindow();
}

}  // namespace

void TFormView::PlaceNewWindow(TFormView* v) const {
  const QWidget* last = this;
  for (const TFormView* w : ctx_.Views)
    if (w != v && w->isVisible()) last = w;
  const QRect area = ScreenArea();
  const QRect from(last->frameGeometry().topLeft(), v->size() + Decoration(v, last));
  SetFrame(v, NextWindowFrame(from, area), last);
}

namespace {

QWidget* SlotWindow(const WorkspaceContext& ctx, const ArrangeSlot& s) {
  switch (s.Kind) {
    case SlotKind::View:
      return ctx.Views[static_cast<size_t>(s.View)];
    case SlotKind::Log:
      return ctx.FormLogs;
    case SlotKind::Info:
      return ctx.FormInfo;
  }
  return nullptr;
}

// Empty when there is nothing to arrange; the listed windows come first, so a non-empty list
// begins with window 0.
std::vector<ArrangeSlot> CurrentSlots(const WorkspaceContext& ctx) {
  if (ctx.Views.empty()) return {};
  return ArrangeSlots(static_cast<int>(ctx.Views.size()), Shown(ctx.FormInfo), Shown(ctx.FormLogs));
}

}  // namespace

void TFormView::MenuItem_WinClick() {
  const QList<QAction*> items = MenuItem_Window->actions();
  for (qsizetype i = kFixedWindowItems; i < items.size(); ++i) {
    MenuItem_Window->removeAction(items[i]);
    delete items[i];
  }
  for (TFormView* v : ctx_.Views) {
    QAction* a = MenuItem_Window->addAction(v->Caption() + QString::number(v->Tag));
    a->setCheckable(true);
    a->setChecked(v == this);
    connect(a, &QAction::triggered, v, [v] { ShowInFront(v); });
  }
  if (TFormInfo* info = ctx_.FormInfo; Shown(info))
    connect(MenuItem_Window->addAction(tr("统计信息")), &QAction::triggered, info,
            [info] { ShowInFront(info); });
  if (TFormLogs* log = ctx_.FormLogs; Shown(log))
    connect(MenuItem_Window->addAction(tr("日志")), &QAction::triggered, log,
            [log] { ShowInFront(log); });
}

void TFormView::ToolButton_InfoClick() {
  TFormInfo* info = ctx_.FormInfo;
  if (!info) return;
  if (!ToolButton_Info->isChecked()) {
    info->close();
    return;
  }
  // 400 wide, or as wide as the counter table needs in the window's font.
  const QSize client(std::max(400, info->TableWidth()), 100);
  const QRect area = ScreenArea();
  // Beside the window's frame, so a border on the right does not overlap it.
  SetFrame(info, InfoBeside(frameGeometry(), client + Decoration(info, this), area), this);
  info->show();
  KeepOnScreen(info, area);
}

void TFormView::ToolButton_LogClick() {
  TFormLogs* log = ctx_.FormLogs;
  if (!log) return;
  if (!ToolButton_Log->isChecked()) {
    log->close();
    return;
  }
  const TFormInfo* info = ctx_.FormInfo;
  const QRect area = ScreenArea();
  // Below the statistics window when that is shown at the window's top right.
  const int width = 400 + Decoration(log, this).width();
  const int infoHeight = Shown(info) ? info->frameGeometry().height() : 0;
  SetFrame(log, LogBeside(frameGeometry(), width, infoHeight, area), this);
  log->show();
  KeepOnScreen(log, area);
}

void TFormView::SetToolWindowButton(TToolWindow which, bool down) {
  (which == TToolWindow::Info ? ToolButton_Info : ToolButton_Log)->setChecked(down);
}

// As if the window's button had been pressed.
void TFormView::ShowToolWindowBeside(TToolWindow which) {
  SetToolWindowButton(which, true);
  if (which == TToolWindow::Info)
    ToolButton_InfoClick();
  else
    ToolButton_LogClick();
}

void TFormView::MenuItem1Click() {
  if (ctx_.Dialogs.ShowInfo) ctx_.Dialogs.ShowInfo(this);
}

void TFormView::MenuItem9Click() {
  if (ctx_.Dialogs.ShowLog) ctx_.Dialogs.ShowLog(this);
}

// Caption "平铺显示": tiles.
void TFormView::MenuItem_CascadeClick() {
  const std::vector<ArrangeSlot> order = CurrentSlots(ctx_);
  if (order.empty()) return;
  const TileGrid grid = ChooseTileGrid(static_cast<int>(order.size()));
  const QRect area = ScreenArea();
  for (size_t i = 0; i < order.size(); ++i) {
    QWidget* w = SlotWindow(ctx_, order[i]);
    SetFrame(w, TileFrame(static_cast<int>(i), grid, area), this);
    KeepOnScreen(w, area);
  }
}

// Caption "层叠显示": cascades.
void TFormView::MenuItem_TileClick() {
  const std::vector<ArrangeSlot> order = CurrentSlots(ctx_);
  if (order.empty()) return;
  const QRect area = ScreenArea();
  const std::vector<QRect> frames = CascadeFrames(order, frameGeometry(), area);
  for (size_t i = 0; i < order.size(); ++i) {
    QWidget* w = SlotWindow(ctx_, order[i]);
    if (order[i].Kind == SlotKind::View) {
      w->show();
      w->raise();
    }
    SetFrame(w, frames[i], this);
    KeepOnScreen(w, area);
  }
}

void TFormView::MenuItem_MinClick() {
  if (ctx_.Views.empty()) return;
  // The smallest size the window system allows is what a request for nothing ends up as.
  TFormView* first = ctx_.Views.front();
  first->resize(0, 0);
  const QSize minimum = first->frameGeometry().size();
  const QRect area = ScreenArea();
  const int n = static_cast<int>(ctx_.Views.size());
  for (int i = 0; i < n; ++i) {
    TFormView* v = ctx_.Views[static_cast<size_t>(i)];
    SetFrame(v, MinimisedFrame(i, minimum, area), this);
    KeepOnScreen(v, area);
  }
  const QPoint last = MinimisedFrame(n - 1, minimum, area).topLeft();
  for (QWidget* tool :
       {static_cast<QWidget*>(ctx_.FormInfo.data()), static_cast<QWidget*>(ctx_.FormLogs.data())}) {
    if (!Shown(tool)) continue;
    tool->resize(kMinimisedToolSize);
    tool->move(last);
    KeepOnScreen(tool, area);
  }
}

}  // namespace vx
