// The game's language: chosen once at start from the system locale, English
// when nothing better is available. English is the language of the source
// texts, so it needs no translation file.
#pragma once

#include <QString>
#include <QStringList>

namespace tarnwick::ui {

// The language to show, from the player's messages locale (LC_ALL, else
// LC_MESSAGES, else LANG: `messagesLocale`), the ordered list of preferred
// languages the system gives (QLocale::system().uiLanguages(), which includes
// LANGUAGE) and the languages a translation exists for ("de", "fr", ...).
// A C or POSIX messages locale means English whatever else is set, as it does
// for every other program; otherwise the first preferred language that is
// English or has a translation wins. Returns "en" for English.
QString ChooseLanguage(const QString& messagesLocale, const QStringList& preferred, const QStringList& available);

// The folders searched for tarnwick_<language>.qm, in order: beside the
// program (translations/, the build tree) and the installed data folder.
QStringList TranslationFolders();

// The languages there is a translation file for in `folders`.
QStringList AvailableLanguages(const QStringList& folders);

// Loads the game's translation (and Qt's own, for the standard buttons) for
// `language` from `folders`, installs it in the application and routes the
// rules library's texts through it. "en" or a language without a file removes
// any installed translation and returns false for anything but "en".
bool UseLanguage(const QString& language, const QStringList& folders);

// Chooses the language from the environment (ChooseLanguage) and uses it.
// Returns the language in use.
QString UseSystemLanguage();

// The language in use ("en" until another one is loaded).
QString CurrentLanguage();

}  // namespace tarnwick::ui
