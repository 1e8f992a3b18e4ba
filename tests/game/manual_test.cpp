// The player's manual lists every good of the shipped world with its whole
// description (the description lines in the game have room for one line).
// tools/manual/goods_table.py writes that table from data/.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "gameworld.h"
#include "support.h"

namespace {

// Checks the HTML manual against the shipped data and its own pages by searching for exact text,
// without an HTML parser. The goods test starts a new game from a copy of the data, builds the
// heading and row expected for each quarter and good, and looks for them in order between two
// marker comments. Names and descriptions are escaped first, with the same spellings as Python's
// html.escape, so an apostrophe is sought as &#x27;. The title page tests walk the manual folder
// in the source tree, so a page added there is checked without being listed here.
std::string HtmlText(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#x27;"; break;
      default: out += c;
    }
  }
  return out;
}

class ManualTest : public testing_support::GameFolderTest {};

TEST_F(ManualTest, ListsEveryGoodOfEveryQuarterWithItsWholeDescription) {
  // Must come before NewGame, which reads the world from "data" in the working folder and sets
  // quitRequested when it cannot.
  CopyShippedData();
  auto w = std::make_unique<GameWorld>();
  w->NewGame();
  ASSERT_EQ(w->quitRequested, 0);
  const std::string manual =
      testing_support::ReadBytes(std::filesystem::path(TARNWICK_SOURCE_DIR) / "manual" / "manual.html");
  const std::size_t begin = manual.find("<!-- goods:begin -->"), end = manual.find("<!-- goods:end -->");
  ASSERT_NE(begin, std::string::npos);
  ASSERT_NE(end, std::string::npos);
  // Both markers are asserted first because substr throws when it starts at npos.
  const std::string table = manual.substr(begin, end - begin);
  int rows = 0;
  std::size_t from = 0;
  for (int loc = 0; loc < w->locationCount; ++loc) {
    const Location& l = w->locations[loc];
    const std::size_t heading = table.find("<h3>" + HtmlText(l.name) + "</h3>", from);
    ASSERT_NE(heading, std::string::npos) << l.name << " (quarters in the order of locations.txt)";
    from = heading;
    for (int i = 0; i < l.itemCount; ++i) {
      const std::string row =
          "<tr><td>" + HtmlText(l.items[i].name) + "</td><td>" + HtmlText(l.items[i].description) + "</td></tr>";
      const std::size_t at = table.find(row, from);
      EXPECT_NE(at, std::string::npos) << l.name << ": " << l.items[i].name << " (run tools/manual/goods_table.py)";
      // The search moves only forward, and a missing row leaves it at the last match so later
      // goods can still be found. It stops on the match, not past it, so two identical goods could
      // share one row; the count below catches that, with 2 rows expected and 1 listed.
      if (at != std::string::npos) from = at;
      ++rows;
    }
  }
  std::size_t listed = 0;
  for (std::size_t p = table.find("<tr><td>"); p != std::string::npos; p = table.find("<tr><td>", p + 1)) ++listed;
  EXPECT_EQ(listed, static_cast<std::size_t>(rows)) << "no goods beyond the shipped ones";
}

// Every translated title page (manual_<language>.html) leads to chapters the
// English manual has.
TEST(ManualTitlePagesTest, LeadToChaptersTheManualHas) {
  const std::filesystem::path folder = std::filesystem::path(TARNWICK_SOURCE_DIR) / "manual";
  const std::string manual = testing_support::ReadBytes(folder / "manual.html");
  int pages = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    // With position 0, rfind matches only at the start of the name, so manual.html is skipped.
    if (name.rfind("manual_", 0) != 0 || entry.path().extension() != ".html") continue;
    ++pages;
    const std::string page = testing_support::ReadBytes(entry.path());
    // The closing quote matters: a link to a chapter does not count as the link to the whole
    // manual.
    EXPECT_NE(page.find("href=\"manual.html\""), std::string::npos) << name << " links to the whole manual";
    const std::string link = "href=\"manual.html#";
    for (std::size_t p = page.find(link); p != std::string::npos; p = page.find(link, p + 1)) {
      // The id runs from after the # to the closing quote: href="manual.html#trade" gives trade.
      const std::size_t start = p + link.size(), end = page.find('"', start);
      const std::string id = page.substr(start, end - start);
      EXPECT_NE(manual.find("id=\"" + id + "\""), std::string::npos) << name << ": no chapter \"" << id << "\"";
    }
  }
  // Without a page the loop would check nothing and pass.
  EXPECT_GE(pages, 1) << "the German title page is missing";
}

// Every page of the manual takes its look from the one stylesheet beside it.
TEST(ManualTitlePagesTest, EveryPageUsesTheSharedStylesheet) {
  const std::filesystem::path folder = std::filesystem::path(TARNWICK_SOURCE_DIR) / "manual";
  ASSERT_TRUE(std::filesystem::is_regular_file(folder / "manual.css"));
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().extension() != ".html") continue;
    const std::string page = testing_support::ReadBytes(entry.path());
    // Compared as literal text, so the attributes must keep this order and spacing.
    EXPECT_NE(page.find("<link rel=\"stylesheet\" href=\"manual.css\">"), std::string::npos) << entry.path();
    EXPECT_EQ(page.find("<style>"), std::string::npos) << entry.path() << " has a style of its own";
  }
}

}  // namespace
