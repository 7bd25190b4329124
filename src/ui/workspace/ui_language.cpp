// Saving and reading the language choice, and installing the catalogues of the run.
#include "ui/workspace/ui_language.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>

#include "base/test_seams.h"
#include "ui/workspace/help_page.h"
#include "ui/workspace/qt_translations.h"

namespace vx {
namespace {

bool g_english = false;
QTranslator* g_english_catalogue = nullptr;  // installed by InstallUiLanguage(true)

// A test that switches the program to English gets the Chinese of the tests after it back.
[[maybe_unused]] const bool kLanguageSeam = RegisterSeam("program language", [] {
  return std::function<void()>([english = g_english, catalogue = g_english_catalogue] {
    if (g_english_catalogue != catalogue) {
      QCoreApplication::removeTranslator(g_english_catalogue);
      delete g_english_catalogue;
    }
    g_english_catalogue = catalogue;
    g_english = english;
  });
});

}  // namespace

UiLanguage SavedUiLanguage() {
  const QString v = ProgramSettings()->value(QLatin1String(kLanguageKey)).toString().trimmed();
  if (v.compare(QLatin1String("en"), Qt::CaseInsensitive) == 0) return UiLanguage::English;
  if (v.compare(QLatin1String("zh"), Qt::CaseInsensitive) == 0) return UiLanguage::Chinese;
  return UiLanguage::Auto;
}

void SaveUiLanguage(UiLanguage language) {
  const char* v = language == UiLanguage::English   ? "en"
                  : language == UiLanguage::Chinese ? "zh"
                                                    : "auto";
  ProgramSettings()->setValue(QLatin1String(kLanguageKey), QString::fromLatin1(v));
}

bool UsesEnglish(UiLanguage chosen, const QStringList& uiLanguages) {
  if (chosen != UiLanguage::Auto) return chosen == UiLanguage::English;
  // "C" and "POSIX" name no language: the program stays Chinese there.
  return !uiLanguages.isEmpty() && QLocale(uiLanguages.first()).language() == QLocale::English;
}

bool InstallUiLanguage(bool english) {
  g_english = false;
  if (!english) {
    // Without Qt's catalogue the program still runs, with Qt's English texts.
    InstallQtTranslations();
    return false;
  }
  // Qt's own texts are English already; only the program's need a catalogue.
  auto* translator = new QTranslator(QCoreApplication::instance());
  if (!translator->load(QStringLiteral(":/i18n/veltrapax_en.qm")) ||
      !QCoreApplication::installTranslator(translator)) {
    delete translator;
    InstallQtTranslations();
    return false;
  }
  g_english_catalogue = translator;
  g_english = true;
  return true;
}

bool EnglishInUse() { return g_english; }

}  // namespace vx
