// Creation of the statistics and log windows and their tool buttons in every workspace window.
#include "ui/workspace/tool_windows.h"

#include <QPointer>
#include <QToolButton>

#include "ui/dialogs/form_info.h"
#include "ui/dialogs/form_logs.h"
#include "ui/workspace/dialog_calls.h"
#include "ui/workspace/form_view.h"
#include "ui/workspace/view_list.h"

namespace vx {
namespace {

QPointer<TFormInfo> g_formInfo;
QPointer<TFormLogs> g_formLogs;

// Setting the state does not run the buttons' click handlers: those react to clicks only.
void SetButtonsDown(QToolButton* TFormView::*button, bool down) {
  for (TFormView* v : ViewList()) (v->*button)->setChecked(down);
}

// As if the first window's button had been pressed: placed beside that window and shown.
void ShowBesideFirstWindow(QToolButton* TFormView::*button, void (TFormView::*click)()) {
  if (ViewList().empty()) return;
  TFormView* v = ViewList().front();
  (v->*button)->setChecked(true);
  (v->*click)();
}

// The menu's "统计信息..." and "日志...": shown where they are.
void ShowWhereItIs(QWidget* w) {
  if (!w) return;
  w->show();
  w->raise();
}

}  // namespace

TFormInfo* FormInfo() { return g_formInfo; }
TFormLogs* FormLogs() { return g_formLogs; }

TFormInfo* CreateFormInfo(QWidget* owner) {
  auto* f = new TFormInfo(owner);
  g_formInfo = f;
  QObject::connect(f, &TFormInfo::visibilityChanged, f,
                   [](bool shown) { SetButtonsDown(&TFormView::ToolButton_Info, shown); });
  Dialogs().ShowInfo = [](QWidget*) { ShowWhereItIs(FormInfo()); };
  ShowBesideFirstWindow(&TFormView::ToolButton_Info, &TFormView::ToolButton_InfoClick);
  return f;
}

TFormLogs* CreateFormLogs(QWidget* owner) {
  auto* f = new TFormLogs(owner);
  g_formLogs = f;
  QObject::connect(f, &TFormLogs::visibilityChanged, f,
                   [](bool shown) { SetButtonsDown(&TFormView::ToolButton_Log, shown); });
  Dialogs().ShowLog = [](QWidget*) { ShowWhereItIs(FormLogs()); };
  ShowBesideFirstWindow(&TFormView::ToolButton_Log, &TFormView::ToolButton_LogClick);
  return f;
}

}  // namespace vx
