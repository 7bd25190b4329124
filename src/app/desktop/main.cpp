// veltrapax: the desktop Modbus master. Starts the forms, opens a configuration file given on the
// command line in the first window, and runs until the control form closes.
#include <QApplication>
#include <QCommandLineParser>
#include <QLocale>
#include <cstdio>
#include <cstring>

#include "base/version.h"
#include "ui/workspace/app_start.h"
#include "ui/workspace/fast_frame_setting.h"
#include "ui/workspace/message_boxes.h"
#include "ui/workspace/program_icon.h"
#include "ui/workspace/ui_language.h"
#include "ui/workspace/workspace_context.h"

namespace {

// True when an option before "--" asks for the version (--version, or -v as Qt's parser has it).
bool AsksForVersion(int argc, char* argv[]) {
  for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i)
    if (std::strcmp(argv[i], "--version") == 0 || std::strcmp(argv[i], "-v") == 0) return true;
  return false;
}

}  // namespace

int main(int argc, char* argv[]) {
  // Answered before the application object exists: that needs a display, and the version is
  // asked where there may be none (a remote shell, a packaging script).
  if (AsksForVersion(argc, argv)) {
    std::printf("veltrapax %s\n", vx::kVersion);
    return 0;
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Veltrapax"));
  QApplication::setApplicationVersion(QString::fromLatin1(vx::kVersion));
  // The installed desktop entry: Wayland compositors and task bars take the icon and the name from
  // it.
  QGuiApplication::setDesktopFileName(QStringLiteral("veltrapax"));
  // Every window and dialog without an icon of its own shows the program's.
  vx::InstallProgramIcon();
  // Only the control form ends the program: closing a window merely hides it.
  QApplication::setQuitOnLastWindowClosed(false);

  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Desktop Modbus master for serial lines."));
  parser.addHelpOption();
  parser.addVersionOption();
  parser.addPositionalArgument(
      QStringLiteral("files"),
      QStringLiteral("Configuration files (.qcf): the first opens in the first window, each further "
                     "one in a new window."),
      QStringLiteral("[file...]"));
  parser.process(app);

  // Before any form exists, so every window and dialog is built with the texts of the language
  // chosen (or the desktop's, until one is chosen).
  vx::InstallUiLanguage(vx::UsesEnglish(vx::SavedUiLanguage(), QLocale::system().uiLanguages()));
  vx::InstallMessageBoxes();
  vx::LoadFastFrameSetting();
  // What every window works with; it outlives the forms, which end before it.
  vx::WorkspaceContext workspace;
  const vx::StartedForms forms = vx::CreateForms(workspace, vx::ProgramForms());

  vx::OpenCommandLineFile(forms.FirstView, parser.positionalArguments());

  const int rc = app.exec();
  vx::DestroyForms(workspace);
  return rc;
}
