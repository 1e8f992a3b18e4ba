/*
 * Checks a candidate base address and derives the service addresses from it by appending fixed
 * paths. On the first call to Addresses() the environment value goes through ChooseServerBase,
 * where IsServerBase decides whether it replaces the build setting, and AddressesFromBase expands
 * the winner. The result is kept for the rest of the run, so a later change of the environment has
 * no effect. The build setting itself is used without that check.
 */
#include "serveraddress.h"

#include <cstdlib>

#include "buildconfig.h"
#include "log.h"

static CLog g_log;

namespace tarnwick::net {

namespace {

constexpr std::size_t kMaxBaseLength = 1000;

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

std::string_view WithoutTrailingSlashes(std::string_view text) {
  while (!text.empty() && text.back() == '/') text.remove_suffix(1);
  return text;
}

}  // namespace

bool IsServerBase(std::string_view text) {
  if (text.empty() || text.size() > kMaxBaseLength) return false;
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u >= 0x7F || c == '?' || c == '#') return false;
  }
  std::size_t schemeEnd = 0;
  if (StartsWithNoCase(text, "http://")) {
    schemeEnd = 7;
  } else if (StartsWithNoCase(text, "https://")) {
    schemeEnd = 8;
  } else {
    return false;
  }
  const std::string_view rest = text.substr(schemeEnd);
  const std::string_view authority = rest.substr(0, rest.find('/'));
  // The host must be there; "@" would hide the real host behind user data.
  return !authority.empty() && authority.find('@') == std::string_view::npos && authority[0] != ':';
}

ServerAddresses AddressesFromBase(std::string_view base) {
  ServerAddresses a;
  a.base = std::string(WithoutTrailingSlashes(base));
  a.updateCheck = a.base + "/version.txt";
  a.downloadPage = a.base + "/download";
  a.forums = a.base + "/forums";
  a.homepage = a.base + "/";
  a.ranking = a.base + "/ranking";
  a.submit = a.base + "/ranking/submit";
  a.challenge = a.base + "/api/challenge";
  return a;
}

std::string ChooseServerBase(const char* environment, std::string_view buildBase, std::string* problem) {
  if (problem) problem->clear();
  if (environment != nullptr) {
    const std::string_view value(environment);
    if (IsServerBase(value)) return std::string(value);
    if (problem) {
      *problem = std::string(kServerVariable) +
                 " is not a usable server address (it must start with http:// or https://, name a host and "
                 "hold no spaces, control characters, \"?\" or \"#\"); using " +
                 std::string(buildBase) + " instead.";
    }
  }
  return std::string(buildBase);
}

const ServerAddresses& Addresses() {
  static const ServerAddresses addresses = [] {
    std::string problem;
    const std::string base = ChooseServerBase(std::getenv(kServerVariable), tarnwick::build::serverUrl, &problem);
    if (!problem.empty()) g_log.Write("\n[SERVER] %s", problem.c_str());
    return AddressesFromBase(base);
  }();
  return addresses;
}

}  // namespace tarnwick::net
