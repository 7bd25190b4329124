// The statistics and log windows as the workspace windows see them: the single instances made at
// start-up, and every listed window's tool buttons kept in step with their visibility.
#pragma once

class QWidget;

namespace vx {

class TFormInfo;
class TFormLogs;
struct WorkspaceContext;

// Create the window with `owner` (the control form) as the context's FormInfo or FormLogs, keep
// the ToolButton_Info or ToolButton_Log of every listed workspace window down while it is shown
// and up while it is closed, and show it beside the first listed window as that window's tool
// button would: they are created visible. The windows' "统计信息..." and "日志..." then show it
// where it is.
TFormInfo* CreateFormInfo(QWidget* owner, WorkspaceContext& ctx);
TFormLogs* CreateFormLogs(QWidget* owner, WorkspaceContext& ctx);

}  // namespace vx
