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
struct WorkspaceContext;

// One program-wide form created at start-up after the first workspace window; the factory gets the
// context, whose control form is the owner, and puts into it what the windows reach it by.
struct FormFactory {
  QString ClassName;
  std::function<QWidget*(WorkspaceContext& ctx)> Create;
};

// The program's forms after the first workspace window, in their order of creation. Creating the
// port dialog also connects the windows' port and register commands to the dialogs.
std::vector<FormFactory> ProgramForms();

struct StartedForms {
  TFormCtrl* FormCtrl = nullptr;
  TFormView* FirstView = nullptr;
  QStringList Order;  // class names in order of creation
};

// Creates the control form (the context's FormCtrl), then the first workspace window (shown), then
// each of `forms` in order. The context outlives every form: DestroyForms ends them first.
StartedForms CreateForms(WorkspaceContext& ctx, const std::vector<FormFactory>& forms);

// Opens the command line's positional arguments (.qcf files, relative to the working directory)
// once the event loop runs, as the open command would: the first in `view`, each further one in a
// new window.
void OpenCommandLineFile(TFormView* view, const QStringList& positional);

// The single port dialog (null before start-up). Global only for the tests that drive it: the
// windows reach it through their dialog calls.
TFormPort* FormPort();

// Destroys the control form and with it every workspace window and form it owns, empties the
// context's dialog calls, then ends every port engine of the registry.
void DestroyForms(WorkspaceContext& ctx);

}  // namespace vx
