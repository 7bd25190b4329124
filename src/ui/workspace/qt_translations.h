// Qt's own texts in Chinese: the standard buttons, the file dialogs and the other dialogs Qt
// draws, so they speak the language of the rest of the program whatever the desktop's locale.
#pragma once

#include <QString>

class QTranslator;

namespace vx {

// Where Debian's qt6-translations-l10n puts Qt's catalogues.
QString QtTranslationsDir();

// Loads Qt's Chinese catalogue (qtbase_zh_CN.qm) from `dir` and installs it in the application.
// Returns the installed translator (owned by the application object), or nullptr when the
// catalogue is missing or unreadable: the program then runs on with Qt's English texts.
QTranslator* InstallQtTranslations(const QString& dir = QtTranslationsDir());

}  // namespace vx
