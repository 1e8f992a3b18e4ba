// What a player meets around the edges of the main window: the manual's
// address from any folder, descriptions too long for their line, the day
// label's tooltip, the dialogs' font and the window's caption.
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QMessageBox>
#include <QTimer>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QUrl>

#include "templatecontrols.h"
#include "serveraddress.h"
#include "ui_support.h"
#include "updatecheck.h"
#include "version.h"

namespace {

namespace fs = std::filesystem;
using ui_testing::SetItem;

// Takes the addresses the game hands to the desktop for one scheme.
class UrlRecorder : public QObject {
  Q_OBJECT
 public:
  explicit UrlRecorder(const char* scheme) : scheme_(QString::fromLatin1(scheme)) {
    QDesktopServices::setUrlHandler(scheme_, this, "Open");
  }
  ~UrlRecorder() override { QDesktopServices::unsetUrlHandler(scheme_); }
  QList<QUrl> opened;

 public slots:
  void Open(const QUrl& url) { opened << url; }

 private:
  QString scheme_;
};

class PolishTest : public ui_testing::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    window = StartMainWindow<ui_testing::TestWindow>();
  }
  std::unique_ptr<ui_testing::TestWindow> window;
};

TEST_F(PolishTest, TheManualOpensFromAFolderOfAnyName) {
  UrlRecorder files("file");
  for (const char* folder : {"plain", "Tarnwick #2", "what? the game", "100% harbour", "a%20b", "both #? %41 "}) {
    SCOPED_TRACE(folder);
    const fs::path home = fs::absolute(folder);
    fs::create_directories(home / "manual");
    testing_support::WriteBytes(home / "manual" / "manual.html", "<p>manual</p>");
    fs::current_path(home);
    files.opened.clear();
    window->OnCommand(ID_HELP_MANUAL);
    fs::current_path(home.parent_path());
    ASSERT_EQ(files.opened.size(), 1);
    const QUrl url = files.opened[0];
    EXPECT_TRUE(url.isValid());
    EXPECT_TRUE(url.isLocalFile()) << url.toString().toStdString();
    EXPECT_EQ(url.toLocalFile().toStdString(), (home / "manual" / "manual.html").string());
    // The address as text, the way a browser is handed it, leads to the same file.
    const QUrl asText(url.toString(QUrl::FullyEncoded));
    EXPECT_EQ(asText.toLocalFile(), url.toLocalFile()) << url.toString(QUrl::FullyEncoded).toStdString();
    EXPECT_TRUE(fs::is_regular_file(asText.toLocalFile().toStdString()));
  }
}

TEST_F(PolishTest, ADescriptionTooLongForItsLineEndsInAnEllipsisAndShowsWholeInItsTooltip) {
  const std::string longText =
      "The penthouse chefs pay for lobster taken from the crown traps at dawn, and nobody asks whose traps they were.";
  const std::string shortText = "Oil for the lamps.";
  SetItem(g_world.locations[0].items[1], "Lobster", 5, 100, 50, 200, longText.c_str());
  SetItem(g_world.locations[0].items[2], "Lamp Oil", 5, 100, 50, 200, shortText.c_str());
  // Not traded here: the inventory line shows the description.
  SetItem(g_world.inventory[0], "Crown Lobster", 1, 100, 0, 0, longText.c_str());
  g_world.inventoryCount = 1;
  g_world.unitsCarried = 1;
  window->RefreshMarketplace();
  window->ControlAs<QListWidget>(IDC_MARKET_NAMES)->setCurrentRow(1);
  window->RefreshInventory();

  auto* market = window->ControlAs<ElidedLabel>(IDC_MARKET_DESCRIPTION);
  auto* inventory = window->ControlAs<ElidedLabel>(IDC_INV_DESCRIPTION);
  ASSERT_NE(market, nullptr);
  ASSERT_NE(inventory, nullptr);
  // The size the template gives: 143 x 8 and 142 x 8 dialog units.
  EXPECT_EQ(market->size(), QSize(window->Units().X(143), window->Units().Y(8)));
  EXPECT_EQ(inventory->size(), QSize(window->Units().X(142), window->Units().Y(8)));
  for (ElidedLabel* label : {market, inventory}) {
    SCOPED_TRACE(label == market ? "marketplace line" : "inventory line");
    EXPECT_EQ(label->text().toStdString(), longText) << "the label's text is the whole description";
    EXPECT_EQ(label->toolTip().toStdString(), longText);
    const QString shown = label->VisibleText();
    ASSERT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    EXPECT_TRUE(QString::fromStdString(longText).startsWith(shown.chopped(1))) << shown.toStdString();
    EXPECT_GT(shown.size(), 10);
    EXPECT_LE(label->fontMetrics().horizontalAdvance(shown), label->contentsRect().width());
    EXPECT_FALSE(label->wordWrap()) << "one line";
  }
  // A description that fits is shown as it is.
  window->ControlAs<QListWidget>(IDC_MARKET_NAMES)->setCurrentRow(2);
  EXPECT_EQ(market->VisibleText().toStdString(), shortText);
  EXPECT_EQ(market->toolTip().toStdString(), shortText);
}

TEST_F(PolishTest, TheDayLabelTellsThatTimeMovesWithTheMouse) {
  const QString tip = window->Control(IDC_DAY)->toolTip();
  EXPECT_EQ(tip, QString::fromUtf8(kDayLabelTip));
  EXPECT_TRUE(tip.contains(QStringLiteral("mouse"))) << tip.toStdString();
  EXPECT_TRUE(tip.contains(QStringLiteral("one real hour"))) << tip.toStdString();
  // The tick rewrites the label's text, never its tooltip.
  clock.now = 12000;
  window->UpdateEconomy();
  EXPECT_EQ(window->Text(IDC_DAY), QStringLiteral("Day 0 @12 beats"));
  EXPECT_EQ(window->Control(IDC_DAY)->toolTip(), tip);
}

TEST_F(PolishTest, DialogsUseTheTemplateFaceOrTheStatedFallback) {
  for (int id : {IDD_TARNWICK_DIALOG, IDD_BUYITEM, IDD_NEWGAME}) {
    SCOPED_TRACE(id);
    TemplateDialog dialog(id);
    const QFont font = dialog.font();
    EXPECT_EQ(font.families(), (QStringList{QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans")}));
    EXPECT_EQ(font.pointSize(), 8);
    const QString used = QFontInfo(font).family();
    EXPECT_TRUE(used == QStringLiteral("Tahoma") || used == QStringLiteral("DejaVu Sans")) << used.toStdString();
    // The dialog units come from the face actually used, at its full width;
    // the fallback sets the texts narrower, at about the width of the face
    // the templates were made for.
    EXPECT_EQ(dialog.Units().charHeight, QFontMetrics(font).height());
    EXPECT_EQ(font.stretch(), used == QStringLiteral("Tahoma") ? QFont::AnyStretch : kFallbackFontStretch);
  }
}

TEST_F(PolishTest, TheCaptionCarriesTheOneVersion) {
  EXPECT_STREQ(tarnwick::kMainWindowCaption, "Tarnwick 1.0.03 (release)");
  EXPECT_EQ(window->windowTitle(), QString::fromLatin1(tarnwick::kMainWindowCaption));
  EXPECT_STREQ(tarnwick::net::kGameVersion, tarnwick::kGameVersion);
  EXPECT_TRUE(window->windowTitle().contains(QString::fromLatin1(tarnwick::net::kGameVersion)));
}

}  // namespace

#include "polish_test.moc"

namespace {

// Every message box carries the game's window icon, as its windows do.
TEST_F(PolishTest, MessageBoxesCarryTheWindowIcon) {
  ASSERT_FALSE(window->windowIcon().isNull());
  std::vector<qint64> icons;
  const auto answer = [&icons] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    icons.push_back(box->windowIcon().isNull() ? 0 : box->windowIcon().cacheKey());
    box->done(QMessageBox::Ok);
  };
  MessageBoxPrompter boxes;  // the real boxes, not the fixture's recording prompter
  QTimer::singleShot(0, answer);
  boxes.Inform("A box.", PromptIcon::Information, "");
  QTimer::singleShot(0, answer);
  boxes.Ask("A question?", "", PromptIcon::Question, PromptButtons::OkCancel);
  EXPECT_EQ(icons, (std::vector<qint64>{window->windowIcon().cacheKey(), window->windowIcon().cacheKey()}));
}

// An address the desktop cannot open (the test platform opens none) is
// logged, once in a run, and the player is shown nothing.
TEST_F(PolishTest, AnAddressTheDesktopCannotOpenIsLoggedOnce) {
  testing_support::CapturedLog log;
  for (int command : {ID_HELP_HOMEPAGE, ID_HELP_HOMEPAGE, ID_HELP_FORUMS, ID_STATISTICS_ONLINE, ID_HELP_MANUAL})
    window->OnCommand(command);
  EXPECT_TRUE(ui.boxes.empty());
  const std::string text = log.Text();
  const auto count = [&text](const std::string& address) {
    int n = 0;
    const std::string line = "\nThe desktop could not open " + address + " (";
    for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
    return n;
  };
  const auto& addresses = tarnwick::net::Addresses();
  EXPECT_EQ(count(addresses.homepage), 1) << text;
  EXPECT_EQ(count(addresses.forums), 1) << text;
  EXPECT_EQ(count(addresses.ranking), 1) << text;
  EXPECT_EQ(count(QUrl::fromLocalFile(QDir::current().absoluteFilePath(QStringLiteral("manual/manual.html")))
                      .toString(QUrl::FullyEncoded)
                      .toStdString()),
            1)
      << text;
}

}  // namespace
