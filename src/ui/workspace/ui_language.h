// The language of the desktop program's own texts: Chinese (the texts of the code) or English
// (translations/veltrapax_en.ts). Chosen in "设置" > "语言 / Language" and kept in the settings
// file; until the user picks one, the desktop's locale decides. The choice applies from the next
// start, since every window and dialog builds its texts once.
#pragma once

#include <QStringList>

namespace vx {

inline constexpr char kLanguageKey[] = "UI/Language";

enum class UiLanguage { Auto, Chinese, English };

// The saved choice ("auto", "zh" or "en"); Auto when none, or an unknown one, was saved.
UiLanguage SavedUiLanguage();
void SaveUiLanguage(UiLanguage language);

// Whether a run with `chosen` speaks English: picked outright, or Auto and the first of the
// desktop's message languages (LANGUAGE, LC_MESSAGES, LANG: QLocale::system().uiLanguages()) is
// English.
bool UsesEnglish(UiLanguage chosen, const QStringList& uiLanguages);

// Installs the translations of this run before any window exists: the program's English
// catalogue, or Qt's own Chinese one for its standard buttons and dialogs. Returns whether the
// run speaks English (false when the English catalogue could not be loaded).
bool InstallUiLanguage(bool english);

// The language InstallUiLanguage made this run speak; Chinese until it is called. Global because
// it is fixed for the whole run: the help command opens the guide in the same language.
bool EnglishInUse();

}  // namespace vx
