// How a workspace window opens the program's dialogs. Start-up fills these with the real dialogs
// in the windows' WorkspaceContext; widget tests put in recorders. An empty call does nothing.
#pragma once

#include <QWidget>
#include <functional>

namespace vx {

class TFormView;

struct DialogCalls {
  // Shows the single port dialog without waiting and centres it over `window`.
  std::function<void(QWidget* window)> ShowPort;
  // With no port asks whether to add one (Yes: the port dialog instead); otherwise creates the
  // window's add dialog on first use, ticks its multi boxes, centres and shows it.
  std::function<void(TFormView* window)> ShowAddReg;
  // Creates the window's edit dialog on first use, fills it from Regs[row], centres and shows it.
  std::function<void(TFormView* window, int row)> ShowEditReg;
  // Creates a new write dialog of the kind that suits Regs[row]'s type (binary, unsigned, signed,
  // hexadecimal, coil or float), owned by the window, and shows it without waiting. The window
  // calls it only for a valid row of those families.
  std::function<void(TFormView* window, int row)> ShowWriteValue;
  // Statistics and log windows: shown without moving them.
  std::function<void(QWidget* window)> ShowInfo;
  std::function<void(QWidget* window)> ShowLog;
  std::function<void(QWidget* window)> ShowAbout;
  std::function<void(QWidget* window)> ShowFileRecord;
  // The single device information dialog, pointed at slave `id` on port `port`, shown without
  // waiting and centred over `window`.
  std::function<void(QWidget* window, const QString& port, uint8_t id)> ShowDeviceInfo;
  // The bus scan dialog, made on first use, shown without waiting; "添加到窗口" adds to `window`.
  std::function<void(TFormView* window)> ShowBusScan;
};

}  // namespace vx
