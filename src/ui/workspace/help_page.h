// The help command: where the user guide is and opening it in the desktop's browser. The address
// is the one setting the program keeps of its own (key "Help/Url"); by default it is the guide
// installed with the program or, for a run from the build tree, the copy the build keeps.
#pragma once

#include <QSettings>
#include <QUrl>
#include <functional>
#include <memory>

class QWidget;

namespace vx {

inline constexpr char kHelpUrlKey[] = "Help/Url";

// The program's settings file (~/.config/Veltrapax/Veltrapax.conf), named outright so that it does
// not depend on the names the running application gives itself.
std::unique_ptr<QSettings> ProgramSettings();

// The installed guide (share/doc/veltrapax/guide/index.html beside the program's bin folder) when
// it exists, else the build tree's copy when that exists, else the installed place all the same.
QUrl DefaultHelpUrl();

// The setting when it holds an address (a URL or a plain file path), else DefaultHelpUrl().
QUrl HelpUrl();

// Hands a link to the desktop; false when nothing could take it. QDesktopServices::openUrl unless a
// test put its own here.
using HelpOpener = std::function<bool(const QUrl&)>;
HelpOpener& OpenHelpUrl();

// "帮助...": opens HelpUrl(). A local page that is not there, or a link no program takes, is told
// in an error message over `window`, naming the address and the setting that holds it.
void OpenHelpPage(QWidget* window);

}  // namespace vx
