// Creation order matters: the first workspace window is shown before the statistics and log
// windows exist, so it alone opens without them beside it.
#include "ui/workspace/app_start.h"

#include <QFileInfo>
#include <QPointer>
#include <QTimer>

#include "registry/port_registry.h"
#include "ui/dialogs/dialog_frame.h"
#include "ui/dialogs/form_about.h"
#include "ui/dialogs/form_add_reg.h"
#include "ui/dialogs/form_edit_file.h"
#include "ui/dialogs/form_edit_reg.h"
#include "ui/dialogs/form_info.h"
#include "ui/dialogs/form_logs.h"
#include "ui/dialogs/form_port.h"
#include "ui/dialogs/form_write_show.h"
#include "ui/widgets/url_label.h"
#include "ui/workspace/dialog_calls.h"
#include "ui/workspace/form_ctrl.h"
#include "ui/workspace/form_view.h"
#include "ui/workspace/help_page.h"
#include "ui/workspace/tool_windows.h"
#include "ui/workspace/view_list.h"

namespace vx {
namespace {

TFormPort* g_formPort = nullptr;

void RepaintAllWindows() {
  for (TFormView* v : ViewList()) v->PaintBox1->update();
}

void ConnectDialogCalls(TFormPort* port) {
  DialogCalls& d = Dialogs();
  d.ShowPort = [port](QWidget* window) { port->ShowFor(window); };
  d.ShowAddReg = [port](TFormView* w) {
    if (TFormAddReg* dlg = TFormAddReg::ShowFor(w, &w->Regs, w->AddRegDialog, port))
      QObject::connect(dlg, &TFormAddReg::registersAdded, w->PaintBox1,
                       qOverload<>(&QWidget::update), Qt::UniqueConnection);
  };
  d.ShowEditReg = [](TFormView* w, int row) {
    if (TFormEditReg* dlg = TFormEditReg::ShowFor(w, &w->Regs, w->EditRegDialog, row))
      QObject::connect(dlg, &TFormEditReg::registerChanged, w->PaintBox1,
                       qOverload<>(&QWidget::update), Qt::UniqueConnection);
  };
  d.ShowWriteValue = [](TFormView* w, int row) {
    if (row >= 0 && row < static_cast<int>(w->Regs.size()))
      ShowWriteDialog(w, w->Regs[static_cast<size_t>(row)]);
  };
  QObject::connect(port, &TFormPort::portsChanged, port, &RepaintAllWindows);
}

}  // namespace

TFormPort* FormPort() { return g_formPort; }

std::vector<FormFactory> ProgramForms() {
  std::vector<FormFactory> forms;
  forms.push_back({QStringLiteral("TFormPort"), [](TFormCtrl* owner) {
                     g_formPort = new TFormPort(owner);
                     QObject::connect(g_formPort, &QObject::destroyed,
                                      [] { g_formPort = nullptr; });
                     ConnectDialogCalls(g_formPort);
                     return g_formPort;
                   }});
  // The program-wide add and edit instances exist but are never shown: every window opens its own.
  forms.push_back({QStringLiteral("TFormAddReg"),
                   [](TFormCtrl* owner) { return new TFormAddReg(owner, nullptr); }});
  forms.push_back({QStringLiteral("TFormInfo"),
                   [](TFormCtrl* owner) -> QWidget* { return CreateFormInfo(owner); }});
  forms.push_back({QStringLiteral("TFormLogs"),
                   [](TFormCtrl* owner) -> QWidget* { return CreateFormLogs(owner); }});
  // The about box; its guide link follows the help setting, read at every opening.
  forms.push_back({QStringLiteral("TFormAbout"), [](TFormCtrl* owner) {
                     QPointer<TFormAbout> about = new TFormAbout(owner);
                     Dialogs().ShowAbout = [about](QWidget* window) {
                       if (!about) return;
                       about->UrlLabel1->SetURL(HelpUrl().toString());
                       ShowCentredOver(about, window);
                     };
                     return about.data();
                   }});
  forms.push_back({QStringLiteral("TFormEditReg"),
                   [](TFormCtrl* owner) { return new TFormEditReg(owner, nullptr); }});
  // An empty form kept for the help command.
  forms.push_back({QStringLiteral("TFormHelp"), [](TFormCtrl* owner) {
                     auto* w = new QWidget(owner, Qt::Window);
                     w->setObjectName(QStringLiteral("FormHelp"));
                     return w;
                   }});
  forms.push_back({QStringLiteral("TFormEditFile"), [](TFormCtrl* owner) {
                     QPointer<TFormEditFile> dlg = new TFormEditFile(owner);
                     Dialogs().ShowFileRecord = [dlg](QWidget* window) {
                       if (dlg) ShowCentredOver(dlg, window);
                     };
                     return dlg.data();
                   }});
  return forms;
}

StartedForms CreateForms(const std::vector<FormFactory>& forms) {
  StartedForms s;
  s.FormCtrl = new TFormCtrl();
  SetFormCtrl(s.FormCtrl);
  s.Order << QStringLiteral("TFormCtrl");
  s.FirstView = new TFormView();
  s.Order << QStringLiteral("TFormView");
  s.FirstView->show();
  for (const FormFactory& f : forms) {
    f.Create(s.FormCtrl);
    s.Order << f.ClassName;
  }
  return s;
}

void OpenCommandLineFile(TFormView* view, const QStringList& positional) {
  if (positional.isEmpty()) return;
  const QString path = QFileInfo(positional.first()).absoluteFilePath();
  // After start-up, so that its messages appear over a shown window.
  QTimer::singleShot(0, view, [view, path] { view->LoadConfigFile(path); });
}

void DestroyForms() {
  TFormCtrl* f = FormCtrl();
  SetFormCtrl(nullptr);
  delete f;
  Dialogs() = {};
  // The engines end with the forms, as they would with the control form that stands for the
  // program; the registry, their one owner, destroys them.
  ClearPorts();
}

}  // namespace vx
