/*
 * Picks the language of the game's texts and switches the running application to it. At start the
 * environment's locale, the system's preferred languages and the files found in two folders are
 * reduced to one language code, which is then loaded. The loaded translators and the current code
 * are file-level state, and a switch first tears down the old state. Texts of the rules library
 * take the same route through a callback that turns Qt strings into lasting UTF-8.
 */
#include "translation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "translate.h"

#ifndef TARNWICK_TRANSLATIONS_RELATIVE
#define TARNWICK_TRANSLATIONS_RELATIVE "translations"
#endif

namespace tarnwick::ui {

namespace {

QString g_language = QStringLiteral("en");
std::unique_ptr<QTranslator> g_game, g_qt;

// The rules library keeps const char* texts; the translations it gets are
// kept here for the rest of the program, one copy per text.
std::mutex g_keptMutex;
std::map<std::string, std::string> g_kept;

// Qt hands back the source text when it finds no translation, so a result equal to the English
// gives nullptr and stores nothing. Otherwise the pointer leads into a map entry, which stays put
// while other entries are added.
const char* TranslateForRules(const char* context, const char* english) {
  const QString shown = QCoreApplication::translate(context, english);
  const QByteArray utf8 = shown.toUtf8();
  if (utf8 == english) return nullptr;
  // The separator keeps pairs apart that would otherwise join alike, such as "ab" with "c" and "a"
  // with "bc".
  std::string key = std::string(context) + '\x04' + english;
  const std::lock_guard<std::mutex> lock(g_keptMutex);
  auto [it, inserted] = g_kept.try_emplace(std::move(key), utf8.constData(), static_cast<std::size_t>(utf8.size()));
  if (!inserted && it->second != std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())))
    it->second.assign(utf8.constData(), static_cast<std::size_t>(utf8.size()));  // only when the language changes
  return it->second.c_str();
}

QString BaseLanguage(const QString& name) {
  // "de_DE.UTF-8@euro", "de-DE", "de" -> "de"
  QString base = name.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0);
  base = base.section(QLatin1Char('_'), 0, 0).section(QLatin1Char('-'), 0, 0);
  return base.toLower();
}

void RemoveTranslators() {
  for (auto* t : {&g_game, &g_qt}) {
    if (*t) QCoreApplication::removeTranslator(t->get());
    t->reset();
  }
  tarnwick::SetTranslator(nullptr);
  const std::lock_guard<std::mutex> lock(g_keptMutex);
  g_kept.clear();
}

}  // namespace

// The messages locale only decides whether to translate at all; the language comes from the
// preferred list. With "de_DE.UTF-8", preferred "fr-CH", "de-DE" and only "de" available, French
// is passed over and "de" returned.
QString ChooseLanguage(const QString& messagesLocale, const QStringList& preferred, const QStringList& available) {
  const QString locale = messagesLocale.trimmed();
  const QString base = BaseLanguage(locale);
  if (locale.isEmpty() || base == QLatin1String("c") || base == QLatin1String("posix")) return QStringLiteral("en");
  for (const QString& language : preferred) {
    const QString want = BaseLanguage(language);
    // English ends the search even if a later preference has a translation: "en-US", "de" gives
    // "en".
    if (want == QLatin1String("en") || want == QLatin1String("c")) return QStringLiteral("en");
    if (available.contains(want)) return want;
  }
  return QStringLiteral("en");
}

QStringList TranslationFolders() {
  const QString programDir = QCoreApplication::applicationDirPath();
  return {QDir(programDir).filePath(QStringLiteral("translations")),
          QDir::cleanPath(QDir(programDir).filePath(QStringLiteral(TARNWICK_TRANSLATIONS_RELATIVE)))};
}

QStringList AvailableLanguages(const QStringList& folders) {
  QStringList languages;
  for (const QString& folder : folders) {
    const QFileInfoList files =
        QDir(folder).entryInfoList({QStringLiteral("tarnwick_*.qm")}, QDir::Files | QDir::Readable, QDir::Name);
    for (const QFileInfo& file : files) {
      if (file.isSymLink()) continue;
      // sizeof counts the terminating null, so 10 - 1 = 9 characters are cut and "tarnwick_de"
      // leaves "de".
      const QString language = file.completeBaseName().mid(int(sizeof("tarnwick_")) - 1);
      if (!language.isEmpty() && !languages.contains(language)) languages.append(language);
    }
  }
  return languages;
}

bool UseLanguage(const QString& language, const QStringList& folders) {
  RemoveTranslators();
  g_language = QStringLiteral("en");
  if (language == QLatin1String("en")) return true;
  auto game = std::make_unique<QTranslator>();
  bool loaded = false;
  for (const QString& folder : folders) {
    const QFileInfo file(QDir(folder).filePath(QStringLiteral("tarnwick_%1.qm").arg(language)));
    // A file that fails to load doesn't end the search; the next folder is tried.
    if (file.isFile() && !file.isSymLink() && game->load(file.filePath())) {
      loaded = true;
      break;
    }
  }
  if (!loaded) return false;
  // Installing doesn't pass ownership, so g_game must keep the translator alive while it is in
  // use.
  QCoreApplication::installTranslator(game.get());
  g_game = std::move(game);
  // Qt's own texts (the message boxes' standard buttons), where installed.
  auto qt = std::make_unique<QTranslator>();
  if (qt->load(QStringLiteral("qtbase_%1").arg(language), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(qt.get());
    g_qt = std::move(qt);
  }
  tarnwick::SetTranslator(&TranslateForRules);
  g_language = language;
  return true;
}

QString UseSystemLanguage() {
  QString messages = qEnvironmentVariable("LC_ALL");
  if (messages.isEmpty()) messages = qEnvironmentVariable("LC_MESSAGES");
  if (messages.isEmpty()) messages = qEnvironmentVariable("LANG");
  const QStringList folders = TranslationFolders();
  // The result can be ignored because a failed load leaves g_language at "en".
  UseLanguage(ChooseLanguage(messages, QLocale::system().uiLanguages(), AvailableLanguages(folders)), folders);
  return g_language;
}

QString CurrentLanguage() { return g_language; }

}  // namespace tarnwick::ui
