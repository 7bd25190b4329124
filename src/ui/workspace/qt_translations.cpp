// Loading Qt's Chinese catalogue at start-up.
#include "ui/workspace/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace vx {

QString QtTranslationsDir() { return QLibraryInfo::path(QLibraryInfo::TranslationsPath); }

QTranslator* InstallQtTranslations(const QString& dir) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return nullptr;
  // The program's own texts are Chinese in the code, so the catalogue is chosen by the program's
  // language rather than by the system locale.
  auto* translator = new QTranslator(app);
  if (!translator->load(QStringLiteral("qtbase_zh_CN"), dir) ||
      !QCoreApplication::installTranslator(translator)) {
    delete translator;
    return nullptr;
  }
  return translator;
}

}  // namespace vx
