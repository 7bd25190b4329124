// Start-up of the desktop program: the forms in their order of creation, the first workspace
// window shown, the windows' dialog calls connected, and the end of the program taking every form
// along.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <vector>

namespace vx {

class TFormCtrl;
class TFormPort;
class TFormView;

// One program-wide form created at start-up after the first workspace window; the factory gets the
// control form as owner.
struct FormFactory {
  QString ClassName;
  std::function<QWidget*(TFormCtrl* owner)> Create;
};

// The program's forms after the first workspace window, in their order of creation. Creating the
// port dialog also connects the windows' port and register commands to the dialogs.
std::vector<FormFactory> ProgramForms();

struct StartedForms {
  TFormCtrl* FormCtrl = nullptr;
  TFormView* FirstView = nullptr;
  QStringList Order;  // class names in order of creation
};

// Creates the control form (installed as FormCtrl()), then the first workspace window (shown),
// then each of `forms` in order.
StartedForms CreateForms(const std::vector<FormFactory>& forms);

// Opens the first of the command line's positional arguments (a .qcf file, relative to the
// working directory) in `view` once the event loop runs, as the open command would.
void OpenCommandLineFile(TFormView* view, const QStringList& positional);

// The single port dialog (null before start-up).
TFormPort* FormPort();

// Destroys the control form and with it every workspace window and form it owns, then every port
// engine of the registry.
void DestroyForms();

}  // namespace vx
