// veltrapax: the desktop Modbus master. Starts the forms, opens a configuration file given on the
// command line in the first window, and runs until the control form closes.
#include <QApplication>
#include <QCommandLineParser>

#include "ui/workspace/app_start.h"
#include "ui/workspace/message_boxes.h"
#include "ui/workspace/qt_translations.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Veltrapax"));
  // Only the control form ends the program: closing a window merely hides it.
  QApplication::setQuitOnLastWindowClosed(false);

  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Desktop Modbus master for serial lines."));
  parser.addHelpOption();
  parser.addPositionalArgument(QStringLiteral("file"),
                               QStringLiteral("Configuration file (.qcf) to open in the first window."),
                               QStringLiteral("[file]"));
  parser.process(app);

  // Before any form exists, so every dialog is built with the Chinese texts. Without the catalogue
  // the program still runs, with Qt's English texts.
  vx::InstallQtTranslations();
  vx::InstallMessageBoxes();
  const vx::StartedForms forms = vx::CreateForms(vx::ProgramForms());

  vx::OpenCommandLineFile(forms.FirstView, parser.positionalArguments());

  const int rc = app.exec();
  vx::DestroyForms();
  return rc;
}
