// Creation order matters: the first workspace window is shown before the statistics and log
// windows exist, so it alone opens without them beside it.
#include "ui/workspace/app_start.h"

#include <QFileInfo>
#include <QPointer>
#include <QTimer>

#include "registry/port_registry.h"
#include "ui/dialogs/dialog_frame.h"
#include "ui/dialogs/form_about.h"
#include "ui/dialogs/form_device_info.h"
#include "ui/dialogs/form_add_reg.h"
#include "ui/dialogs/form_edit_file.h"
#include "ui/dialogs/form_edit_reg.h"
#include "ui/dialogs/form_info.h"
#include "ui/dialogs/form_logs.h"
#include "ui/dialogs/form_port.h"
#include "ui/dialogs/form_scan.h"
#include "ui/dialogs/form_write_show.h"
#include "ui/widgets/url_label.h"
#include "ui/workspace/dialog_calls.h"
#include "ui/workspace/form_ctrl.h"
#include "ui/workspace/form_view.h"
#include "ui/workspace/help_page.h"
#include "ui/workspace/tool_windows.h"
#include "ui/workspace/workspace_context.h"

namespace vx {
namespace {

TFormPort* g_formPort = nullptr;

void ConnectDialogCalls(TFormPort* port, WorkspaceContext& ctx) {
  DialogCalls& d = ctx.Dialogs;
  d.ShowPort = [port](QWidget* window) { port->ShowFor(window); };
  d.ShowAddReg = [port](TFormView* w) { w->ShowAddRegDialog(port); };
  d.ShowEditReg = [](TFormView* w, int row) { w->ShowEditRegDialog(row); };
  d.ShowWriteValue = [](TFormView* w, int row) { w->ShowWriteValueDialog(row); };
  QObject::connect(port, &TFormPort::portsChanged, port, [&ctx] {
    for (TFormView* v : ctx.Views) v->RepaintRows();
  });
  // A new user's next step after the first port: an empty window goes on to adding registers of
  // that port, holding registers chosen.
  QObject::connect(port, &TFormPort::portAdded, port, [&ctx, port](QWidget* window,
                                                                   const QString& name) {
    for (TFormView* v : ctx.Views)
      if (v == window && v->RegList().empty()) v->ShowAddRegDialog(port, name);
  });
  // Made on first use (it is no form of the start-up); one for the program, adding to the window
  // that last opened it.
  d.ShowBusScan = [&ctx, scan = QPointer<TFormScan>()](TFormView* w) mutable {
    if (!scan) scan = new TFormScan(ctx.FormCtrl);
    scan->SetTarget(&w->RegList());
    QObject::disconnect(scan, &TFormScan::rowsAdded, nullptr, nullptr);
    QObject::connect(scan, &TFormScan::rowsAdded, w, [w] { w->RepaintRows(); });
    ShowCentredOver(scan, w);
  };
  // Made on first use too; one for the program, pointed at the slave each opening names.
  d.ShowDeviceInfo = [&ctx, info = QPointer<TFormDeviceInfo>()](
                         QWidget* w, const QString& port, uint8_t id) mutable {
    if (!info) info = new TFormDeviceInfo(ctx.FormCtrl, ctx.Ports);
    ShowCentredOver(info, w);
    info->SetDevice(port, id);
  };
}

}  // namespace

TFormPort* FormPort() { return g_formPort; }

std::vector<FormFactory> ProgramForms() {
  std::vector<FormFactory> forms;
  forms.push_back({QStringLiteral("TFormPort"), [](WorkspaceContext& ctx) {
                     g_formPort = new TFormPort(ctx.FormCtrl);
                     QObject::connect(g_formPort, &QObject::destroyed,
                                      [] { g_formPort = nullptr; });
                     ConnectDialogCalls(g_formPort, ctx);
                     return g_formPort;
                   }});
  // The program-wide add and edit instances exist but are never shown: every window opens its own.
  forms.push_back({QStringLiteral("TFormAddReg"),
                   [](WorkspaceContext& ctx) { return new TFormAddReg(ctx.FormCtrl, nullptr); }});
  forms.push_back({QStringLiteral("TFormInfo"), [](WorkspaceContext& ctx) -> QWidget* {
                     return CreateFormInfo(ctx.FormCtrl, ctx);
                   }});
  forms.push_back({QStringLiteral("TFormLogs"), [](WorkspaceContext& ctx) -> QWidget* {
                     return CreateFormLogs(ctx.FormCtrl, ctx);
                   }});
  // The about box; its guide link follows the help setting, read at every opening.
  forms.push_back({QStringLiteral("TFormAbout"), [](WorkspaceContext& ctx) {
                     QPointer<TFormAbout> about = new TFormAbout(ctx.FormCtrl);
                     ctx.Dialogs.ShowAbout = [about](QWidget* window) {
                       if (!about) return;
                       about->UrlLabel1->SetURL(HelpUrl().toString());
                       ShowCentredOver(about, window);
                     };
                     return about.data();
                   }});
  forms.push_back({QStringLiteral("TFormEditReg"),
                   [](WorkspaceContext& ctx) { return new TFormEditReg(ctx.FormCtrl, nullptr); }});
  // An empty form kept for the help command.
  forms.push_back({QStringLiteral("TFormHelp"), [](WorkspaceContext& ctx) {
                     auto* w = new QWidget(ctx.FormCtrl, Qt::Window);
                     w->setObjectName(QStringLiteral("FormHelp"));
                     return w;
                   }});
  forms.push_back({QStringLiteral("TFormEditFile"), [](WorkspaceContext& ctx) {
                     QPointer<TFormEditFile> dlg = new TFormEditFile(ctx.FormCtrl, ctx.Ports);
                     ctx.Dialogs.ShowFileRecord = [dlg](QWidget* window) {
                       if (dlg) ShowCentredOver(dlg, window);
                     };
                     return dlg.data();
                   }});
  return forms;
}

StartedForms CreateForms(WorkspaceContext& ctx, const std::vector<FormFactory>& forms) {
  StartedForms s;
  s.FormCtrl = new TFormCtrl();
  ctx.FormCtrl = s.FormCtrl;
  s.Order << QStringLiteral("TFormCtrl");
  s.FirstView = new TFormView(ctx);
  s.Order << QStringLiteral("TFormView");
  s.FirstView->show();
  for (const FormFactory& f : forms) {
    f.Create(ctx);
    s.Order << f.ClassName;
  }
  return s;
}

void OpenCommandLineFile(TFormView* view, const QStringList& positional) {
  if (positional.isEmpty()) return;
  QStringList paths;
  for (const QString& p : positional) paths << QFileInfo(p).absoluteFilePath();
  // After start-up, so that its messages appear over a shown window. The first file goes into the
  // first window, each further one into a new window of its own.
  QTimer::singleShot(0, view, [view, paths] {
    view->LoadConfigFile(paths.first());
    for (qsizetype i = 1; i < paths.size(); ++i) view->MenuItem_NewWindowClick()->LoadConfigFile(paths[i]);
  });
}

void DestroyForms(WorkspaceContext& ctx) {
  TFormCtrl* f = ctx.FormCtrl;
  ctx.FormCtrl = nullptr;
  delete f;
  ctx.Dialogs = {};
  // The engines end with the forms, as they would with the control form that stands for the
  // program; the registry, their one owner, destroys them.
  ClearPorts();
}

}  // namespace vx
