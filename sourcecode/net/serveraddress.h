// The addresses of the game's online services, all derived from one base
// address: the build setting TARNWICK_SERVER_URL, or the environment variable
// TARNWICK_SERVER when it holds a usable address (so a club can point the
// game at its own ranking server: TARNWICK_SERVER=http://127.0.0.1:8080).
//
//   update check     <base>/version.txt
//   download page    <base>/download
//   forums           <base>/forums
//   homepage         <base>/
//   ranking page     <base>/ranking
//   submission       <base>/ranking/submit
#pragma once

#include <string>
#include <string_view>

namespace tarnwick::net {

// The name of the environment variable that overrides the build setting.
inline constexpr const char* kServerVariable = "TARNWICK_SERVER";

struct ServerAddresses {
  std::string base;  // without a trailing slash
  std::string updateCheck, downloadPage, forums, homepage, ranking, submit;
  std::string challenge;  // today's daily challenge (challengedoc.h)
};

// Whether `text` can serve as the base address: "http://" or "https://"
// (either case), a host that is not empty and holds no "@", an optional path,
// no query ("?") or fragment ("#"), only printable ASCII without spaces, at
// most 1000 characters.
bool IsServerBase(std::string_view text);

// The addresses of a base that IsServerBase accepts; slashes at its end
// are dropped first.
ServerAddresses AddressesFromBase(std::string_view base);

// The base to use: `environment` when it is set (not null) and usable, else
// `buildBase`. When `environment` is set but unusable, `problem` says so for
// the log (without repeating the value, which may hold anything).
std::string ChooseServerBase(const char* environment, std::string_view buildBase, std::string* problem);

// The game's addresses: chosen once, at the first call, from TARNWICK_SERVER
// and the build setting; an unusable TARNWICK_SERVER is logged then.
const ServerAddresses& Addresses();

}  // namespace tarnwick::net
