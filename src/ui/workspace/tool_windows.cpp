// Creation of the statistics and log windows and their tool buttons in every workspace window.
#include "ui/workspace/tool_windows.h"

#include "ui/dialogs/form_info.h"
#include "ui/dialogs/form_logs.h"
#include "ui/workspace/form_view.h"
#include "ui/workspace/workspace_context.h"

namespace vx {
namespace {

// The menu's "统计信息..." and "日志...": shown where they are.
void ShowWhereItIs(QWidget* w) {
  if (!w) return;
  w->show();
  w->raise();
}

}  // namespace

TFormInfo* CreateFormInfo(QWidget* owner, WorkspaceContext& ctx) {
  auto* f = new TFormInfo(owner);
  ctx.FormInfo = f;
  // Setting the state does not run the buttons' click handlers: those react to clicks only.
  QObject::connect(f, &TFormInfo::visibilityChanged, f, [&ctx](bool shown) {
    for (TFormView* v : ctx.Views) v->SetToolWindowButton(TToolWindow::Info, shown);
  });
  ctx.Dialogs.ShowInfo = [&ctx](QWidget*) { ShowWhereItIs(ctx.FormInfo); };
  if (!ctx.Views.empty()) ctx.Views.front()->ShowToolWindowBeside(TToolWindow::Info);
  return f;
}

TFormLogs* CreateFormLogs(QWidget* owner, WorkspaceContext& ctx) {
  auto* f = new TFormLogs(owner);
  ctx.FormLogs = f;
  QObject::connect(f, &TFormLogs::visibilityChanged, f, [&ctx](bool shown) {
    for (TFormView* v : ctx.Views) v->SetToolWindowButton(TToolWindow::Log, shown);
  });
  ctx.Dialogs.ShowLog = [&ctx](QWidget*) { ShowWhereItIs(ctx.FormLogs); };
  if (!ctx.Views.empty()) ctx.Views.front()->ShowToolWindowBeside(TToolWindow::Log);
  return f;
}

}  // namespace vx
