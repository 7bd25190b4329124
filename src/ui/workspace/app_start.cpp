// Creation order matters: the first workspace window is shown before the statistics and log
// windows exist, so it alone opens without them beside it.
#include "ui/workspace/app_start.h"

#include "ui/workspace/form_ctrl.h"
#include "ui/workspace/form_view.h"

namespace vx {

std::vector<FormFactory> ProgramForms() {
  std::vector<FormFactory> forms;
  // An empty form kept for the help command.
  forms.push_back({QStringLiteral("TFormHelp"), [](TFormCtrl* owner) {
                     auto* w = new QWidget(owner, Qt::Window);
                     w->setObjectName(QStringLiteral("FormHelp"));
                     return w;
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

void DestroyForms() {
  TFormCtrl* f = FormCtrl();
  SetFormCtrl(nullptr);
  delete f;
}

}  // namespace vx
