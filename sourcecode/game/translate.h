// The texts the game shows pass through a translator on their way to the
// screen; the rules themselves stay in English and free of any toolkit.
//
//   Tr("Rules", "Profile deleted.")        a plain text to show, translated now.
//   TrFormat("Formats", "%d item(s)")      a printf format to fill in after it is
//                                          translated. The compiler's format
//                                          checks still see the English literal.
//   TK_NOOP("Rules", "...")                marks a text kept in a table so that
//                                          the translation tools find it; Tr()
//                                          translates it where it is shown.
//
// Formats live in their own context ("Formats"), so that translators and the
// tests know which texts must keep their conversions.
//
// Without a translator (the default, and in every tool and test that installs
// none) Tr returns the English text itself. The window installs one that looks
// the text up in the player's language. Everything written to disk (the log,
// profiles, settings, CSV files) never goes through Tr.
#pragma once

#include <string_view>

#define TK_NOOP(context, text) text

namespace tarnwick {

// Returns the translation of `english` in `context`, or nullptr for none. The
// text it returns must stay valid for the rest of the program.
using Translator = const char* (*)(const char* context, const char* english);

// Installs `translator` (nullptr: English again).
void SetTranslator(Translator translator);

// The text to show for `english`.
const char* Tr(const char* context, const char* english);

// The printf format to use for `english`. A translation whose conversions
// differ from the English format's (other kinds, order or count) is not used:
// a faulty translation file can never make a formatting call read an
// argument it was not given.
const char* TrFormat(const char* context, const char* english) __attribute__((format_arg(2)));

// True when `a` and `b` hold the same printf conversions in the same order
// (flags, width and precision may differ; "%%" is no conversion).
bool SameConversions(std::string_view a, std::string_view b);

}  // namespace tarnwick
