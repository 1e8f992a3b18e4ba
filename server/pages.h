// The HTML of the ranking service: the ranking, a player's page, the home
// and download pages, and the short pages for errors. Plain HTML and CSS in
// the colours of the game's harbour at night; no JavaScript; readable from
// phone width up. Every text that comes from a player or a request passes
// through HtmlEscape, and only through it; as page text it also has its
// combining marks clipped (ClipMarks) and stands in <bdi dir="auto">, so
// its direction cannot reach the page's own text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "challenge.h"  // the rules library's
#include "networth.h"
#include "store.h"

namespace tarnwick::server {

// `text` for HTML text and attribute values: & < > " ' as entities, bytes
// that are not UTF-8 and control characters other than tab and line feed as
// U+FFFD, so the page stays valid UTF-8 whatever was stored.
std::string HtmlEscape(std::string_view text);

// `text` with every run of combining marks cut to kMaxCombiningMarks (a
// name of a letter and 120 accents would draw over its neighbours).
inline constexpr int kMaxCombiningMarks = 2;
std::string ClipMarks(std::string_view text);

// `text` for one path segment or query value: every byte but A-Z a-z 0-9
// - . _ ~ as %XX.
std::string UrlEncode(std::string_view text);

// "2026-12-15 21:40 UTC" for a time in ms since 1970.
std::string FormatTime(long long ms);

struct RankingView {
  std::vector<RankingRow> rows;
  long long players = 0;  // all players in the ranking
  long long page = 1;     // 1-based
  bool hasNext = false;
  std::string query;      // the search, "" for the plain ranking
};

// The net worth of a verified game over its game time as an inline SVG
// (axes labelled with game days and dollars); "" without two points.
std::string NetWorthSvg(const std::vector<NetWorthPoint>& points);

std::string RankingPageHtml(const RankingView& view);
std::string PlayerPageHtml(const PlayerPage& page, long long players);
std::string HomePageHtml(const std::string& latestVersion, long long players);
std::string DownloadPageHtml(const std::string& latestVersion);
// The 404 page of a player nobody submitted under: it does not repeat the
// name (it comes from the address, which anybody can write), but offers it
// in the search box.
std::string MissingPlayerPageHtml(const std::string& nickname);
// Where the community meets, when the operator named no forum.
std::string ForumsPageHtml();
// The board of a daily challenge: /challenge (today's) and
// /challenge/YYYY-MM-DD, with links to the days before and after.
struct ChallengeView {
  tarnwick::challenge::Start start;
  int today = 0;          // the server's date
  bool open = false;      // the challenge still takes games
  std::string closes;     // FormatTime of when it stops taking them
  ChallengeBoard board;   // the page's rows and the board's players
  long long page = 1;     // 1-based
  bool hasNext = false;
};
std::string ChallengePageHtml(const ChallengeView& view);

// A short page with a heading and one sentence (404, 400, 503 ...).
std::string MessagePageHtml(const std::string& title, const std::string& text);

}  // namespace tarnwick::server
