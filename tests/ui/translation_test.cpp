// The game's translations: every .ts file complete and sound, the language
// chosen from the locale, a dialog in German and in exact English, and every
// German text of the fixed-size dialogs fitting its control.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QTableWidget>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <set>

#include "aboutdlg.h"
#include "halloffame.h"
#include "halloffamewindow.h"
#include "resource.h"
#include "templatedialog.h"
#include "trading.h"
#include "translate.h"
#include "translation.h"

namespace {

using tarnwick::ui::ChooseLanguage;
using tarnwick::ui::UseLanguage;

// One <message> element of a .ts file. `type` holds the type attribute of its <translation> and
// stays empty when there is none, which is how a finished entry looks.
struct Message {
  QString context, source, translation, type;
};

// Streams through the XML once. `error` is written only on failure, so callers pass an empty
// string and test it before trusting the result; after a parse error the messages read so far are
// still returned.
std::vector<Message> ReadTs(const QString& path, QString& error) {
  std::vector<Message> messages;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    error = file.errorString();
    return messages;
  }
  QXmlStreamReader xml(&file);
  QString context;
  Message m;
  while (!xml.atEnd()) {
    xml.readNext();
    if (!xml.isStartElement()) continue;
    // A context's name comes before its messages, so it is remembered here and copied into each
    // one until the next name replaces it.
    if (xml.name() == QLatin1String("name")) {
      context = xml.readElementText();
    } else if (xml.name() == QLatin1String("message")) {
      // Starting from a fresh record keeps a message without a source from inheriting the previous
      // one's text.
      m = Message{context, {}, {}, {}};
    } else if (xml.name() == QLatin1String("source")) {
      m.source = xml.readElementText();
    } else if (xml.name() == QLatin1String("translation")) {
      // The attributes must be read first, because readElementText() moves the reader on to the
      // closing tag. The record is stored here, so it relies on <source> preceding <translation>.
      // Child elements such as plural forms make readElementText() raise an error, which is
      // reported after the loop.
      m.type = xml.attributes().value(QLatin1String("type")).toString();
      m.translation = xml.readElementText();
      messages.push_back(m);
    }
  }
  if (xml.hasError()) error = xml.errorString();
  return messages;
}

// The Qt placeholders (%1 ... %99) of a text, as a sorted set.
std::multiset<QString> Placeholders(const QString& text) {
  // A multiset keeps repeats but not positions: "%2 of %1" equals "%1 of %2", so a translation may
  // reorder, while dropping one of two "%1" is noticed.
  std::multiset<QString> found;
  static const QRegularExpression placeholder(QStringLiteral("%[0-9]{1,2}"));
  // At most two digits are taken, and greedily: "%10" is one placeholder, not "%1" followed by a
  // zero.
  for (auto it = placeholder.globalMatch(text); it.hasNext();) found.insert(it.next().captured());
  return found;
}

// Mnemonic markers ("&x", not "&&").
int Mnemonics(const QString& text) {
  int count = 0;
  // Stopping one short of the end keeps text[i + 1] in range, so a trailing "&" is not counted and
  // an empty text gives 0.
  for (qsizetype i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != QLatin1Char('&')) continue;
    if (text[i + 1] == QLatin1Char('&')) {
      // Skips the second half of the pair so that it cannot start a marker of its own: "&&&x" is
      // one literal ampersand plus one mnemonic and counts 1.
      ++i;
      continue;
    }
    ++count;
  }
  return count;
}

// Returns bare file names in name order, so the caller puts the folder back in front. A folder
// that does not exist gives an empty list, not an error.
QStringList TsFiles() {
  return QDir(QStringLiteral(TARNWICK_SOURCE_DIR "/translations"))
      .entryList({QStringLiteral("tarnwick_*.ts")}, QDir::Files, QDir::Name);
}

TEST(TranslationFilesTest, EveryTranslationIsFinishedAndKeepsItsPlaceholders) {
  const QStringList files = TsFiles();
  // Guards against passing with nothing checked: with a wrong folder the list would be empty and
  // the loop below would never run.
  ASSERT_TRUE(files.contains(QStringLiteral("tarnwick_de.ts")));
  for (const QString& name : files) {
    QString error;
    const std::vector<Message> messages = ReadTs(QStringLiteral(TARNWICK_SOURCE_DIR "/translations/") + name, error);
    ASSERT_TRUE(error.isEmpty()) << name.toStdString() << ": " << error.toStdString();
    // Well-formed XML without a single message would otherwise pass too. These ASSERTs end the
    // whole test, while the EXPECTs below go on, so one run lists all the bad entries of a file.
    ASSERT_FALSE(messages.empty()) << name.toStdString();
    for (const Message& m : messages) {
      const std::string where = name.toStdString() + " [" + m.context.toStdString() + "] " + m.source.toStdString();
      // Unfinished, obsolete and vanished entries are all marked by a type.
      EXPECT_TRUE(m.type.isEmpty()) << where << ": " << m.type.toStdString();
      EXPECT_FALSE(m.translation.isEmpty()) << where;
      EXPECT_EQ(Placeholders(m.translation), Placeholders(m.source)) << where;
      EXPECT_EQ(Mnemonics(m.translation), Mnemonics(m.source)) << where;
      // Texts of this context serve as printf formats, where a changed conversion would misread
      // the arguments, so their conversions are compared as well as the %1 style placeholders.
      if (m.context == QLatin1String("Formats")) {
        EXPECT_TRUE(tarnwick::SameConversions(m.source.toStdString(), m.translation.toStdString()))
            << where << " -> " << m.translation.toStdString();
      }
    }
  }
}

TEST(TranslationChoiceTest, LanguageFromTheLocale) {
  const QStringList available = {QStringLiteral("de")};
  struct Case {
    // The locale name for messages, the user's languages in order of preference, and the expected
    // choice. "en" is expected although `available` lists only "de", since English needs no
    // translation file.
    const char* messages;
    QStringList preferred;
    const char* language;
  } const cases[] = {
      {"de_DE.UTF-8", {"de-DE", "de"}, "de"},
      {"de_AT", {"de-AT"}, "de"},
      {"C", {"de"}, "en"},               // C ignores LANGUAGE, as gettext does
      {"POSIX", {"de"}, "en"},
      {"C.UTF-8", {"de"}, "en"},
      {"", {"de"}, "en"},                // nothing set is the C locale
      {"en_US.UTF-8", {"en-US"}, "en"},
      {"en_GB.UTF-8", {"en-GB", "de"}, "en"},  // English comes first
      {"fr_FR.UTF-8", {"fr-FR", "fr"}, "en"},  // no French translation
      {"fr_FR.UTF-8", {"fr-FR", "de-DE"}, "de"},  // LANGUAGE=fr:de
  };
  // The failure text joins the preferences with colons, the form LANGUAGE itself has.
  for (const Case& c : cases)
    EXPECT_EQ(ChooseLanguage(QString::fromLatin1(c.messages), c.preferred, available), QLatin1String(c.language))
        << c.messages << " " << c.preferred.join(QLatin1Char(':')).toStdString();
}

class GermanTest : public ::testing::Test {
 protected:
  // If German cannot be loaded, the fatal failure here skips the test body, so no test compares
  // English texts with German ones. TearDown still runs.
  void SetUp() override { ASSERT_TRUE(UseLanguage(QStringLiteral("de"), {QStringLiteral(TARNWICK_QM_DIR)})); }
  // The language outlives a single test, so English is restored for whichever test runs next in
  // the process.
  void TearDown() override { UseLanguage(QStringLiteral("en"), {}); }
};

// Builds a new dialog on each call, so the title is in the language active at that moment. This
// lets one test ask before and after a switch.
QString Caption(int dialog) {
  TemplateDialog d(dialog);
  return d.windowTitle();
}

// Like Caption, reads from a newly built dialog, never from one made before a language change.
QString ControlText(int dialog, int control) {
  TemplateDialog d(dialog);
  return d.Text(control);
}

TEST_F(GermanTest, DialogsMenusAndRulesSpeakGermanThenExactEnglishAgain) {
  EXPECT_EQ(Caption(IDD_SETTINGS), QStringLiteral("Spieleinstellungen"));
  EXPECT_EQ(ControlText(IDD_SETTINGS, IDC_SETTINGS_AUTOSAVE), QStringLiteral("Profil beim Beenden automatisch speichern."));
  EXPECT_EQ(ControlText(IDD_BANKACCOUNT, IDC_BANK_REQUEST_LOAN), QStringLiteral("Kredit nehmen"));
  {
    TemplateDialog main(IDD_TARNWICK_DIALOG);
    const QList<QAction*> bar = main.findChild<QMenuBar*>()->actions();
    // Must be fatal, because first() on an empty list is invalid.
    ASSERT_FALSE(bar.isEmpty());
    EXPECT_EQ(bar.first()->text(), QStringLiteral("&Spiel"));
  }
  {
    // The credits keep the version and names, with their two sentences in German.
    CAboutDlg about;
    QStringList texts;
    for (QLabel* label : about.findChildren<QLabel*>()) texts << label->text();
    // value(0) yields an empty string when no label matches, so the checks below fail with a
    // message instead of reading past the end.
    const QString credits = texts.filter(QStringLiteral("Low Tide Syndicate")).value(0);
    EXPECT_TRUE(credits.contains(QStringLiteral("Musik von Low Tide Syndicate:\nRain On The Cargo Cranes"))) << credits.toStdString();
    EXPECT_TRUE(credits.startsWith(QStringLiteral("Tarnwick 1.0.03\n(c) 2026 die Tarnwick-Entwickler\n"))) << credits.toStdString();
  }
  EXPECT_EQ(BuyDialogInfo(12), "INFO : Maximal 12 Stück.");
  EXPECT_STREQ(tarnwick::Tr("Rules", "lord"), "Hafenfürst");

  // Switches within the same test to show that German leaves nothing behind: the texts checked
  // above must return to their English wording, character for character.
  UseLanguage(QStringLiteral("en"), {});
  EXPECT_EQ(Caption(IDD_SETTINGS), QStringLiteral("Game Settings"));
  EXPECT_EQ(ControlText(IDD_SETTINGS, IDC_SETTINGS_AUTOSAVE), QStringLiteral("Automaticly save player profile on Exit."));
  EXPECT_EQ(ControlText(IDD_BANKACCOUNT, IDC_BANK_REQUEST_LOAN), QStringLiteral("Request loan"));
  {
    TemplateDialog main(IDD_TARNWICK_DIALOG);
    EXPECT_EQ(main.findChild<QMenuBar*>()->actions().first()->text(), QStringLiteral("&Game"));
  }
  EXPECT_EQ(BuyDialogInfo(12), "INFO : You can buy up to 12 items.");
  EXPECT_STREQ(tarnwick::Tr("Rules", "lord"), "lord");
}

// The hall of fame names the rank as the main window does, in German too.
TEST_F(GermanTest, TheHallOfFameNamesTheRankInGerman) {
  HallOfFame fame;
  ASSERT_TRUE(fame.Insert({.nickname = "ace", .score = 1200, .rank = 1, .days = 2, .date = "2026-12-16"}));
  HallOfFameWindow window;
  window.ShowList(fame, 0);
  // Row 0 is the only entry and column 3 its rank. This check alone would also pass if both sides
  // had stayed English, so the next one pins the German word.
  EXPECT_EQ(window.Table()->item(0, 3)->text().toStdString(),
            std::string("1 (") + tarnwick::Tr("Rules", "punk dealer") + ")");
  EXPECT_EQ(window.Table()->item(0, 3)->text(), QStringLiteral("1 (Kleinhändler)"));
}

TEST_F(GermanTest, MessageBoxButtonsSpeakGermanWhereQtHasATranslation) {
  // The standard button texts come from Qt's own catalogue, not the game's, so without that file
  // the test is skipped, not failed.
  if (!QFileInfo::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_de.qm")))
    GTEST_SKIP() << "Qt's own German translation is not installed (qt6-translations-l10n)";
  QMessageBox box(QMessageBox::Question, QStringLiteral("Tarnwick"), QStringLiteral("?"),
                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  // The mnemonic marker is removed so that only the word counts, wherever the "&" stands.
  EXPECT_EQ(box.button(QMessageBox::Yes)->text().remove(QLatin1Char('&')), QStringLiteral("Ja"));
  EXPECT_EQ(box.button(QMessageBox::No)->text().remove(QLatin1Char('&')), QStringLiteral("Nein"));
  EXPECT_EQ(box.button(QMessageBox::Cancel)->text().remove(QLatin1Char('&')), QStringLiteral("Abbrechen"));
}

// Whether `text` fits `w` as it shows it: one line for buttons, check boxes,
// group boxes and labels that do not wrap; a wrapping label may use its height.
bool Fits(QWidget* w, const QString& text, QString& why) {
  const QFontMetrics fm(w->font());
  QString shown = text;
  // Drops each "&" not followed by another, leaving what is drawn: "&Spiel" becomes "Spiel" and "A
  // && B" becomes "A & B".
  shown.remove(QRegularExpression(QStringLiteral("&(?!&)")));
  int room = w->contentsRect().width();
  if (qobject_cast<QPushButton*>(w)) room -= 6;  // the button's frame
  // The box and its gap take width from the text: a control 120 px wide with a 16 px icon size
  // leaves 120 - 16 - 8 = 96 px.
  if (auto* box = qobject_cast<QCheckBox*>(w)) room -= box->iconSize().width() + 8;
  if (qobject_cast<QGroupBox*>(w)) room -= 12;
  if (auto* label = qobject_cast<QLabel*>(w); label && label->wordWrap()) {
    const int needed = label->heightForWidth(room);
    why = QStringLiteral("needs %1 px of height, has %2").arg(needed).arg(w->contentsRect().height());
    return needed <= w->contentsRect().height();
  }
  int widest = 0;
  // Explicit line breaks are honoured, so the longest single line decides, not the sum. A text
  // exactly as wide as the room still fits.
  for (const QString& line : shown.split(QLatin1Char('\n'))) widest = qMax(widest, fm.horizontalAdvance(line));
  why = QStringLiteral("needs %1 px, has %2").arg(widest).arg(room);
  return widest <= room;
}

// Gives the text to measure, or an empty string for widgets the caller should pass over, including
// kinds not handled here.
QString ShownText(QWidget* w) {
  if (auto* label = qobject_cast<QLabel*>(w)) return label->text();
  if (auto* button = qobject_cast<QAbstractButton*>(w)) {
    // An unset property comes back as an invalid QVariant, so its mere presence marks the button
    // as already wrapped.
    const QVariant original = button->property("templateText");
    return original.isValid() ? QString() : button->text();  // a wrapped button was laid out by the builder
  }
  if (auto* group = qobject_cast<QGroupBox*>(w)) return group->title();
  return {};
}

TEST_F(GermanTest, GermanTextsFitTheirControls) {
  // Only dialogs listed here are measured, so a new fixed-size dialog has to be added.
  const int dialogs[] = {IDD_ABOUTBOX, IDD_TARNWICK_DIALOG, IDD_BUYITEM, IDD_SETTINGS, IDD_SELLITEM,
                         IDD_BANKACCOUNT, IDD_NEWGAME, IDD_LOADGAME, IDD_STATISTICS, IDD_INCIDENT};
  // TARNWICK_TRANSLATION_SHOTS=<folder> keeps a picture of every German dialog there, to look at.
  const QString shots = qEnvironmentVariable("TARNWICK_TRANSLATION_SHOTS");
  for (int id : dialogs) {
    TemplateDialog d(id);
    if (!shots.isEmpty()) d.grab().save(QStringLiteral("%1/dialog-%2.png").arg(shots).arg(id));
    // The search is recursive, so controls nested inside other widgets are measured too.
    for (QWidget* w : d.findChildren<QWidget*>()) {
      const QString text = ShownText(w);
      QString why;
      if (!text.isEmpty()) {
        EXPECT_TRUE(Fits(w, text, why)) << "dialog " << id << ": \"" << text.toStdString() << "\" " << why.toStdString();
      }
    }
  }
  // The main window's texts filled in while playing, with wide values.
  const auto tr = [](const char* text) { return QCoreApplication::translate("CTarnwickDlg", text); };
  // Tr returns UTF-8 bytes, so they are decoded explicitly to keep umlauts one character wide.
  const auto rules = [](const char* context, const char* text) { return QString::fromUtf8(tarnwick::Tr(context, text)); };
  TemplateDialog main(IDD_TARNWICK_DIALOG);
  const struct {
    // A control may appear more than once, as the rank does, to try several long values.
    int control;
    QString text;
  } shown[] = {
      {IDC_CASH, tr("Cash : $%1").arg(999999999)},
      {IDC_BANK, tr("Bank account : $%1").arg(999999999)},
      {IDC_DEBT, tr("Debt : $%1").arg(999999999)},
      {IDC_SCORE, tr("Score : %1 points").arg(99999999)},
      {IDC_RANK, tr("Rank : %1 (%2)").arg(5).arg(rules("Rules", "street boss"))},
      {IDC_RANK, tr("Rank : %1 (%2)").arg(5).arg(rules("Rules", "lord"))},
      {IDC_HEALTH_TEXT, tr("Health (%1/100):").arg(100)},
      {IDC_BANKRUPTCY_TEXT, tr("Bankruptcy (%1%):").arg(100)},
      {IDC_UNITS_TEXT, tr("Inventory (%1/%2):").arg(15).arg(15)},
      {IDC_CRIME_TEXT, tr("Crime rating : %1").arg(13)},
      {IDC_VOLUME_TEXT, tr("Volume : %1%").arg(100)},
      {IDC_DAY, QString::asprintf(tarnwick::TrFormat("Formats", "Day %d @%d beats"), 99, 1799)},
      {IDC_CHANCE, QString::asprintf(tarnwick::TrFormat("Formats", "Chance of making a profit on this : %lld%%"), 100LL)},
  };
  for (const auto& s : shown) {
    QString why;
    // The text is never put into the control; only the control's size and font are used. `why` is
    // filled by Fits before the failure message is streamed.
    EXPECT_TRUE(Fits(main.Control(s.control), s.text, why)) << "\"" << s.text.toStdString() << "\" " << why.toStdString();
  }
}

}  // namespace
