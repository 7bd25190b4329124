// One guard per test for every global the program lets a test replace: the user-message handler,
// the clock, the serial device factory, the program-wide fast end of frame and the window lists of
// the core; with the desktop
// program's libraries (VELTRAPAX_TEST_UI, set by the widget suites) also the file-dialog runner,
// the device tree, the link opener and the help page opener (the windows' other collaborators come
// in each test's own WorkspaceContext). It saves them when made and puts them back when
// destroyed, so a test replaces what it needs and resets nothing by hand. Header-only.
//
// It also insists that a test ends the ports it made: ports still registered at its end are a
// failure naming them, and are destroyed so that the next test starts without them.
#pragma once

#include <gtest/gtest.h>

#include <QStringList>
#include <functional>
#include <vector>

#include "base/clock.h"
#include "base/user_message.h"
#include "registry/port_registry.h"
#include "registry/view_lists.h"

#ifdef VELTRAPAX_TEST_UI
#include "ui/dialogs/device_scan.h"
#include "ui/widgets/url_label.h"
#include "ui/workspace/form_view.h"
#include "ui/workspace/help_page.h"
#endif

namespace vx::test {

class SeamGuard {
 public:
  SeamGuard()
      : messages_(SetMessageHandler({})),
        clock_(SetClockForTesting({})),
        devices_(SetSerialDeviceFactory({})),
        viewLists_(ViewRegLists()),
        fastFrame_(PortsFastFrame()) {
    // Reading a seam's setter-held value means taking it out; it goes straight back in.
    SetMessageHandler(messages_);
    SetClockForTesting(clock_);
    SetSerialDeviceFactory(devices_);
#ifdef VELTRAPAX_TEST_UI
    fileDialog_ = TFormView::RunFileDialog();
    deviceTree_ = Devices();
    urlOpener_ = TUrlLabel::OpenUrl();
    helpOpener_ = OpenHelpUrl();
#endif
  }

  ~SeamGuard() {
    if (!Ports().empty()) {
      QStringList names;
      for (const TMBm* m : Ports()) names << m->SerialPort();
      ADD_FAILURE() << "the test left ports behind: " << names.join(", ").toStdString();
      ClearPorts();
    }
    SetMessageHandler(messages_);
    SetClockForTesting(clock_);
    SetSerialDeviceFactory(devices_);
    ViewRegLists() = viewLists_;
    SetPortsFastFrame(fastFrame_);
#ifdef VELTRAPAX_TEST_UI
    TFormView::RunFileDialog() = fileDialog_;
    Devices() = deviceTree_;
    TUrlLabel::OpenUrl() = urlOpener_;
    OpenHelpUrl() = helpOpener_;
#endif
  }

  SeamGuard(const SeamGuard&) = delete;
  SeamGuard& operator=(const SeamGuard&) = delete;

 private:
  MessageHandler messages_;
  std::function<TDateTime()> clock_;
  SerialDeviceFactory devices_;
  std::vector<TRegList*> viewLists_;
  bool fastFrame_;
#ifdef VELTRAPAX_TEST_UI
  std::function<QString(QFileDialog*)> fileDialog_;
  DeviceTree deviceTree_;
  TUrlLabel::Opener urlOpener_;
  HelpOpener helpOpener_;
#endif
};

}  // namespace vx::test
