// The translation hook of the rules: plain texts and printf formats on their
// way to the screen, and the guard against translations whose conversions do
// not match the English format.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "trading.h"
#include "translate.h"

namespace {

using tarnwick::SameConversions;
using tarnwick::SetTranslator;
using tarnwick::Tr;
using tarnwick::TrFormat;

TEST(TranslateTest, SameConversionsComparesKindsAndOrder) {
  struct Case {
    const char* english;
    const char* other;
    bool same;
  } const cases[] = {
      {"plain text", "einfacher Text", true},
      {"%d items", "%d Stück", true},
      {"%d%% health", "%d %% Gesundheit", true},           // "%%" is no conversion
      {"up to $%d", "bis zu $%5d", true},                  // width and flags may differ
      {"[%s] %s's", "[%s] Preise für %s", true},
      {"%lld of %lld", "%lld von %lld", true},
      {"%d items", "%s Stück", false},                     // another kind
      {"%d items", "%ld Stück", false},                    // another length
      {"%s at %d", "%d bei %s", false},                    // another order
      {"%d items", "Stück", false},                        // one missing
      {"%d items", "%d Stück %s", false},                  // one more
      {"%d items", "%d Stück %", false},                   // a cut-off conversion at the end
      {"%d items", "%d Stück %y", false},                  // an unknown conversion
      {"%d items", "%*d Stück", false},                    // a width taken from the arguments
  };
  for (const Case& c : cases)
    EXPECT_EQ(SameConversions(c.english, c.other), c.same) << c.english << " / " << c.other;
}

// A translator for the tests: a few fixed entries.
const char* FakeTranslator(const char* context, const char* english) {
  struct Entry {
    const char* context;
    const char* english;
    const char* shown;
  } static const entries[] = {
      {"Rules", "Click on an item to select it...", "Klicke auf eine Ware, um sie zu wählen..."},
      {"Formats", "INFO : You can buy up to %d items.", "INFO : Maximal %d Stück."},
      {"Formats", "INFO : You can sell up to %d items.", "INFO : %s Stück."},  // broken: %s for %d
      {"Formats", "Day %d @%d beats", ""},                                    // empty: not translated
  };
  for (const Entry& e : entries)
    if (std::strcmp(e.context, context) == 0 && std::strcmp(e.english, english) == 0) return e.shown;
  return nullptr;
}

struct WithTranslator {
  WithTranslator() { SetTranslator(&FakeTranslator); }
  ~WithTranslator() { SetTranslator(nullptr); }
};

TEST(TranslateTest, EnglishWithoutTranslator) {
  const char* english = "Click on an item to select it...";
  EXPECT_EQ(Tr("Rules", english), english);
  EXPECT_EQ(BuyDialogInfo(7), "INFO : You can buy up to 7 items.");
}

TEST(TranslateTest, RulesTextsGoThroughTheTranslator) {
  const WithTranslator german;
  EXPECT_STREQ(Tr("Rules", "Click on an item to select it..."), "Klicke auf eine Ware, um sie zu wählen...");
  // The format is translated before the value is filled in.
  EXPECT_EQ(BuyDialogInfo(7), "INFO : Maximal 7 Stück.");
  // Texts without a translation, or in another context, stay English.
  EXPECT_STREQ(Tr("Rules", "Profile deleted."), "Profile deleted.");
  EXPECT_STREQ(Tr("Dialogs", "Click on an item to select it..."), "Click on an item to select it...");
  EXPECT_STREQ(TrFormat("Formats", "Day %d @%d beats"), "Day %d @%d beats");
}

TEST(TranslateTest, AFormatWithOtherConversionsIsNotUsed) {
  const WithTranslator german;
  // "%s" where the English has "%d" would read an int as a string: the
  // English format is used instead.
  EXPECT_EQ(SellDialogInfo(3), "INFO : You can sell up to 3 items.");
  // As a plain text (no values filled in) the translation is harmless.
  EXPECT_STREQ(Tr("Formats", "INFO : You can sell up to %d items."), "INFO : %s Stück.");
}

TEST(TranslateTest, RemovingTheTranslatorRestoresEnglish) {
  { const WithTranslator german; }
  EXPECT_EQ(BuyDialogInfo(2), "INFO : You can buy up to 2 items.");
}

}  // namespace
