#include "translate.h"

#include <atomic>
#include <string>

namespace tarnwick {

namespace {

std::atomic<Translator> g_translator{nullptr};

// The conversions of a printf format, each as its length modifier and kind
// ("d", "lld", "zu", "s"), separated by blanks. A "%" at the very end or an
// unknown kind counts as a conversion of its own so that it never matches a
// valid one.
std::string Conversions(std::string_view f) {
  std::string out;
  for (std::size_t i = 0; i < f.size(); ++i) {
    if (f[i] != '%') continue;
    ++i;
    if (i < f.size() && f[i] == '%') continue;
    while (i < f.size() && std::string_view("-+ #0123456789.*'").find(f[i]) != std::string_view::npos) {
      if (f[i] == '*') out += "* ";  // a width or precision taken from the arguments
      ++i;
    }
    std::string conversion;  // length modifiers, then the conversion letter
    while (i < f.size() && std::string_view("hlLqjzt").find(f[i]) != std::string_view::npos) conversion += f[i++];
    if (i < f.size() && std::string_view("diouxXeEfFgGaAcspn").find(f[i]) != std::string_view::npos)
      conversion += f[i];
    else
      conversion += "?";
    out += conversion;
    out += ' ';
  }
  return out;
}

}  // namespace

void SetTranslator(Translator translator) { g_translator.store(translator); }

bool SameConversions(std::string_view a, std::string_view b) { return Conversions(a) == Conversions(b); }

const char* Tr(const char* context, const char* english) {
  const Translator translator = g_translator.load();
  if (!translator || !english) return english;
  const char* shown = translator(context, english);
  return shown && *shown ? shown : english;
}

const char* TrFormat(const char* context, const char* english) {
  const char* shown = Tr(context, english);
  return shown == english || SameConversions(english, shown) ? shown : english;
}

}  // namespace tarnwick
