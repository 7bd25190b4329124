// What a workspace window works with besides itself: the calls that open the program's dialogs,
// the configuration file functions, the other open windows, the control form that ends the
// program, the statistics and log windows, and the registry's list of ports. Start-up makes one
// and hands it to every window and tool window; a test makes its own and puts in what it fakes.
#pragma once

#include <QPointer>
#include <vector>

#include "registry/port_registry.h"
#include "ui/workspace/config_io.h"
#include "ui/workspace/dialog_calls.h"

namespace vx {

class TFormCtrl;
class TFormInfo;
class TFormLogs;
class TFormView;

struct WorkspaceContext {
  // Empty until start-up connects the dialogs; an empty call does nothing.
  DialogCalls Dialogs;
  ConfigIo ConfigFiles = ProgramConfigIo();
  // The open windows in opening order. A window's number is one more than the highest number
  // among them, so only the highest closed number is reused.
  std::vector<TFormView*> Views;
  // Null before start-up (and for a window a test makes on its own): closing the last window then
  // ends nothing.
  TFormCtrl* FormCtrl = nullptr;
  // The single statistics and log windows; null before start-up and after the end.
  QPointer<TFormInfo> FormInfo;
  QPointer<TFormLogs> FormLogs;
  // The engines as the registry holds them; the windows only ask whether there are any.
  PortList Ports = vx::Ports();
};

}  // namespace vx
