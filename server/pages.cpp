/*
 * Turns ranking, player and challenge data that the caller has already fetched into complete HTML
 * pages, each returned as one string. A page starts with Head, which opens the document up to its
 * main element, appends its own parts, and ends with Foot, which closes what Head opened. Text
 * from players or requests is made fit for markup at the point where it is inserted: Isolated for
 * page text, HtmlEscape for attribute values, UrlEncode for addresses. Shared helpers format
 * numbers, times, rank names and links, and NetWorthSvg draws the curve on a player's page.
 * Nothing is kept between calls, so a page depends on its arguments alone.
 */
#include "pages.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "standing.h"

namespace tarnwick::server {

namespace {

// Head places this inside a style element without escaping. The table code relies on some of its
// classes: below 640px wide cells vanish, and the long and short spans swap so that a heading
// takes less room. The overflow:hidden rules on names, headings and history items keep tall stacks
// of marks from painting over their neighbours.
constexpr const char* kStyle = R"css(
:root{--night:#0a1322;--panel:#14223a;--edge:#24385a;--ink:#dfe6f0;--dim:#a9b6c9;
--sodium:#ffab40;--deep:#e8892a;--lamp:#ffd38a;--harbour:#5fb3c9}
*{box-sizing:border-box}
html{background:var(--night)}
body{margin:0;color:var(--ink);min-height:100vh;
background:radial-gradient(ellipse at 85% -5%,rgba(255,171,64,.10),transparent 45%),
linear-gradient(180deg,#0c172a 0%,var(--night) 40%,#081020 100%);
font:16px/1.55 "DejaVu Sans","Segoe UI",Verdana,Arial,sans-serif}
.page{max-width:980px;margin:0 auto;padding:0 20px 48px}
header{padding:30px 0 16px;border-bottom:2px solid var(--deep);margin-bottom:22px;
display:flex;flex-wrap:wrap;align-items:baseline;justify-content:space-between;gap:8px 24px}
header .brand{margin:0;font:700 34px/1.1 "DejaVu Serif",Georgia,serif;color:var(--sodium);
letter-spacing:.06em;text-shadow:0 0 18px rgba(255,171,64,.35);text-decoration:none}
header nav a{margin-right:16px;color:var(--harbour);text-decoration:none}
header nav a:hover,a:hover{color:var(--lamp)}
h1,h2{font-family:"DejaVu Serif",Georgia,serif;color:var(--sodium);font-weight:700}
h1{font-size:28px;margin:0 0 6px;overflow-wrap:anywhere}
h2{font-size:21px;margin:30px 0 10px;color:var(--lamp)}
p{margin:0 0 12px}
a{color:var(--harbour)}
.sub{color:var(--dim);margin:0 0 18px}
.box{background:var(--panel);border:1px solid var(--edge);border-radius:8px;padding:14px 18px;margin:14px 0 18px}
form.search{display:flex;gap:8px;margin:0 0 16px}
form.search input{flex:1 1 auto;min-width:0;padding:8px 10px;border-radius:6px;border:1px solid #34507a;
background:#0d1729;color:var(--ink);font:inherit}
form.search button,.button{padding:8px 16px;border-radius:6px;border:1px solid var(--deep);
background:var(--sodium);color:#1a1000;font:inherit;font-weight:700;cursor:pointer;text-decoration:none;display:inline-block}
.scroll{overflow-x:auto;border:1px solid var(--edge);border-radius:8px;background:rgba(20,34,58,.6)}
table{border-collapse:collapse;width:100%;font-size:15px}
th,td{text-align:left;padding:8px 10px;border-bottom:1px solid var(--edge);vertical-align:top}
th{color:var(--lamp);background:#122038;font-weight:600;white-space:nowrap}
tbody tr:nth-child(even) td{background:rgba(255,255,255,.025)}
tbody tr:last-child td{border-bottom:0}
td.n,th.n{text-align:right;white-space:nowrap;font-variant-numeric:tabular-nums}
td.name{overflow-wrap:anywhere;min-width:7em;overflow:hidden}
h1,.sub,ol.history li{overflow:hidden}
td.name a{color:var(--ink);text-decoration:none;font-weight:600}
td.name a:hover{color:var(--lamp)}
td.when{white-space:nowrap;color:var(--dim)}
.short{display:none}
tr.top td.pos{color:var(--sodium);font-weight:700}
.rank{white-space:nowrap;color:var(--lamp)}
.pager{display:flex;justify-content:space-between;gap:12px;margin:14px 0 0}
.facts{display:grid;grid-template-columns:repeat(auto-fit,minmax(140px,1fr));gap:10px;margin:0 0 8px}
.facts div{background:var(--panel);border:1px solid var(--edge);border-radius:8px;padding:10px 14px}
.facts b{display:block;font-size:22px;color:var(--sodium);font-variant-numeric:tabular-nums}
.facts span{color:var(--dim);font-size:13px;text-transform:uppercase;letter-spacing:.08em}
ol.history{list-style:none;margin:0;padding:0}
ol.history li{background:rgba(20,34,58,.6);border:1px solid var(--edge);border-radius:8px;padding:10px 14px;margin:0 0 8px}
ol.history .line{display:flex;flex-wrap:wrap;align-items:baseline;gap:4px 16px}
ol.history .when{color:var(--dim);font-size:14px;min-width:11em}
ol.history .score{font-size:19px;color:var(--sodium);font-variant-numeric:tabular-nums;min-width:5em}
ol.history .eff{color:var(--ink)}
ol.history .unverified{color:var(--dim);font-size:14px;font-style:italic}
ol.history .details{color:var(--dim);font-size:14px;margin-top:4px}
ol.history .details span{white-space:nowrap}
ol.history .details span:not(:last-child)::after{content:"\00a0\00b7"}
.verified{display:inline-block;border:1px solid var(--sodium);color:var(--sodium);border-radius:12px;padding:1px 10px;font-size:14px}
svg.curve{width:100%;max-width:680px;height:auto;display:block;margin:8px 0}
svg.curve text{fill:var(--dim);font-size:12px;font-family:inherit}
svg.curve .axis{stroke:var(--edge);stroke-width:1}
svg.curve .line{fill:none;stroke:var(--sodium);stroke-width:2}
svg.curve .zero{stroke:var(--edge);stroke-dasharray:4 4}
footer{margin-top:40px;padding-top:12px;border-top:1px solid var(--edge);color:var(--dim);font-size:14px}
@media (max-width:640px){
.page{padding:0 12px 36px}
header .brand{font-size:28px}
h1{font-size:23px}
table{font-size:14px}
th,td{padding:7px 5px}
td.name{min-width:5.5em}
.wide{display:none}
.long{display:none}
.short{display:inline}
}
)css";

// The title is plain text, clipped and escaped here, so a caller that escaped it first would show
// entities such as &amp; literally. The elements left open at the end (html, body, the page div
// and main) are closed by Foot.
std::string Head(const std::string& title) {
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>";
  // Clipping comes first and escaping last, because ClipMarks passes malformed bytes through and
  // HtmlEscape is what replaces them.
  out += HtmlEscape(ClipMarks(title));
  out += "</title>\n<style>";
  out += kStyle;
  out +=
      "</style>\n</head>\n<body>\n<div class=\"page\">\n<header><a class=\"brand\" href=\"/\">Tarnwick</a>"
      "<nav><a href=\"/ranking\">Ranking</a><a href=\"/challenge\">Daily challenge</a><a href=\"/manual/\">Manual</a><a href=\"/download\">Download</a>"
      "<a href=\"/forums\">Forums</a>"
      "</nav></header>\n<main>\n";
  return out;
}

// Closes main, the page div, body and html in the reverse of the order in which Head opened them,
// so it must be appended once, after all other content. An element added to one of the two needs
// its counterpart in the other.
std::string Foot() {
  return "</main>\n<footer>Tarnwick online ranking. Every ranked score is verified by replay: the server plays "
         "the submitted game again by the game's own rules and ranks only the score it reproduces.</footer>\n</div>\n</body>\n</html>\n";
}

// Works on the digits without their sign and puts the minus back at the end, so the sign never
// counts towards a group. The result holds non-ASCII spaces: it is for display, and addresses use
// std::to_string instead.
std::string Number(long long v) {
  // Thousands separated by thin spaces: 1 234 567.
  std::string digits = std::to_string(v < 0 ? -v : v);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A separator goes in wherever the digits still to come are a multiple of three. For 1234567
    // that is at i = 1 (six left) and i = 4 (three left). Without the i > 0 test, 123456 would
    // begin with a space.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += "\u2009";
    out += digits[i];
  }
  return v < 0 ? "-" + out : out;
}

// A text a player or a request wrote, as page text: its runs of combining
// marks clipped, escaped, and isolated from the page's own direction (an
// unclosed right-to-left override ends with the <bdi>).
std::string Isolated(std::string_view text) {
  // The result is markup, so it must not be escaped again or put into an attribute. The search
  // forms use HtmlEscape alone for their value attributes for that reason.
  return "<bdi dir=\"auto\">" + HtmlEscape(ClipMarks(text)) + "</bdi>";
}

// The same for the title, where no element may stand: between U+2068 FIRST
// STRONG ISOLATE and U+2069 POP DIRECTIONAL ISOLATE (Head escapes and clips).
std::string TitleIsolated(std::string_view text) { return "\u2068" + std::string(text) + "\u2069"; }

// The nickname appears in two forms: percent-encoded in the address, so that a slash or question
// mark in it stays within one path segment, and isolated as the visible text.
std::string PlayerLink(const std::string& nickname) {
  return "<a href=\"/ranking/player/" + HtmlEscape(UrlEncode(nickname)) + "\">" + Isolated(nickname) + "</a>";
}

// Ranks in the rows count from 1 while RankName is asked from 0, so rank 1 looks up index 0.
std::string RankNameOf(long long rank) { return RankName(static_cast<int>(rank) - 1); }

// PlayerPageHtml uses this before its definition, which stands in a later unnamed namespace block.
// Both blocks are the same namespace within one source file, so the declaration and the definition
// match.
std::string ChallengeHistoryHtml(const std::vector<ChallengeBoardRow>& rows);

// Writes the rows in the order given and takes each position from the row, not from the loop. A
// heading and the cells under it must agree on the wide class, or the columns would shift on
// narrow screens, where five of the seven remain.
std::string RankingTable(const std::vector<RankingRow>& rows) {
  std::string out =
      "<div class=\"scroll\"><table id=\"ranking\">\n<thead><tr><th class=\"n\">#</th><th>Nickname</th>"
      "<th>Rank</th><th class=\"n\">Score</th><th class=\"n wide\">Trades</th><th class=\"n\"><span class=\"long\">Efficiency</span>"
      "<span class=\"short\">Eff.</span></th><th class=\"wide\">Last submission</th></tr></thead>\n<tbody>\n";
  for (const RankingRow& r : rows) {
    // The highlight follows the position on the whole ranking, so a page that starts at position
    // 51 has no highlighted rows.
    out += r.position <= 3 ? "<tr class=\"top\">" : "<tr>";
    out += "<td class=\"n pos\">" + Number(r.position) + "</td>";
    out += "<td class=\"name\">" + PlayerLink(r.nickname) + "</td>";
    out += "<td class=\"rank\">" + HtmlEscape(RankNameOf(r.rank)) + "</td>";
    out += "<td class=\"n\">" + Number(r.score) + "</td>";
    out += "<td class=\"n wide\">" + Number(r.totalTrades) + "</td>";
    out += "<td class=\"n\">" + Number(r.efficiency) + "%</td>";
    out += "<td class=\"when wide\">" + HtmlEscape(FormatTime(r.lastTime)) + "</td></tr>\n";
  }
  out += "</tbody></table></div>\n";
  return out;
}

}  // namespace

// Makes text fit for element content and for quoted attribute values, since both kinds of quote
// are escaped. It walks the bytes, decodes each UTF-8 sequence to check it, and puts U+FFFD in
// place of what it rejects, so the output is valid UTF-8 whatever comes in.
std::string HtmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 16);
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        case '\t': case '\n': out += static_cast<char>(c); break;
        default:
          // Control characters other than tab and newline become U+FFFD, as does DEL. Carriage
          // return is among them, so a CR LF pair gives a replacement character followed by a
          // newline.
          if (c < 0x20 || c == 0x7f)
            out += "\xEF\xBF\xBD";
          else
            out += static_cast<char>(c);
      }
      ++i;
      continue;
    }
    // A valid UTF-8 sequence is copied; anything else becomes U+FFFD.
    std::size_t n = 0;
    // cp collects the code point and min is the smallest one that needs this many bytes. Comparing
    // them catches overlong forms: E0 80 80 decodes to 0, below 0x800, and is rejected.
    char32_t cp = 0, min = 0;
    // The lead byte sets the length. A stray continuation byte matches none of the branches and
    // leaves n at 0. C0 and C1 could only start overlong forms, and F5 and above would pass
    // U+10FFFF, so they are left out too.
    if (c >= 0xC2 && c <= 0xDF) n = 2, cp = c & 0x1F, min = 0x80;
    else if (c >= 0xE0 && c <= 0xEF) n = 3, cp = c & 0x0F, min = 0x800;
    else if (c >= 0xF0 && c <= 0xF4) n = 4, cp = c & 0x07, min = 0x10000;
    // The length is checked before the loop reads ahead, so a sequence cut off at the end of the
    // text is rejected without reading past it.
    bool ok = n != 0 && i + n <= text.size();
    for (std::size_t k = 1; ok && k < n; ++k) {
      const unsigned char b = static_cast<unsigned char>(text[i + k]);
      ok = (b & 0xC0) == 0x80;
      cp = (cp << 6) | (b & 0x3F);
    }
    // The byte patterns alone let through values that are not characters: F4 90 80 80 gives
    // 0x110000, above the last code point, and ED A0 80 gives the surrogate 0xD800.
    ok = ok && cp >= min && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
    // These are well-formed two-byte sequences, such as C2 85, so both bytes are consumed.
    // Stepping one byte would yield a second replacement for the continuation byte.
    if (ok && cp < 0xA0) {  // a C1 control: one replacement for the whole sequence
      out += "\xEF\xBF\xBD";
      i += n;
    } else if (ok) {
      out.append(text.substr(i, n));
      i += n;
    } else {
      // Only the offending byte is skipped, so that a valid character right after it survives: E2
      // followed by the letter A gives U+FFFD and then A.
      out += "\xEF\xBF\xBD";
      ++i;
    }
  }
  return out;
}

namespace {

// Combining marks: the general categories Mn and Me of the blocks where
// they stack (Latin, Greek, Cyrillic, Hebrew, Arabic, Thai and the
// combining blocks), enough to stop a pile of them.
bool IsCombiningMark(char32_t c) {
  // The gaps between the ranges are deliberate exclusions: U+05BE, for instance, is Hebrew
  // punctuation that takes its own space. U+FFFD lies outside them all, which ClipMarks relies on
  // for malformed input.
  return (c >= 0x0300 && c <= 0x036F) || (c >= 0x0483 && c <= 0x0489) || (c >= 0x0591 && c <= 0x05BD) ||
         c == 0x05BF || c == 0x05C1 || c == 0x05C2 || c == 0x05C4 || c == 0x05C5 || c == 0x05C7 ||
         (c >= 0x0610 && c <= 0x061A) || (c >= 0x064B && c <= 0x065F) || c == 0x0670 ||
         (c >= 0x06D6 && c <= 0x06DC) || (c >= 0x06DF && c <= 0x06E4) || c == 0x06E7 || c == 0x06E8 ||
         (c >= 0x06EA && c <= 0x06ED) || c == 0x0E31 || (c >= 0x0E34 && c <= 0x0E3A) ||
         (c >= 0x0E47 && c <= 0x0E4E) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) ||
         (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE20 && c <= 0xFE2F);
}

}  // namespace

// Keeps the first kMaxCombiningMarks marks of each run and drops the rest of that run. Marks are
// counted by code point, not by byte. The result is still raw text: nothing is escaped and
// malformed bytes are copied as they are, so HtmlEscape has to follow before it reaches a page.
std::string ClipMarks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  int run = 0;
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // The defaults cover ASCII and also bytes that cannot lead a sequence. Those count as one-byte
    // characters with a value below 0x0300, so they are never taken for marks.
    std::size_t n = 1;
    char32_t cp = c;
    // Decoding here checks just the length and the continuation bytes. Overlong forms and
    // surrogates are left for HtmlEscape to refuse.
    if (c >= 0xC2 && c <= 0xDF) n = 2, cp = c & 0x1F;
    else if (c >= 0xE0 && c <= 0xEF) n = 3, cp = c & 0x0F;
    else if (c >= 0xF0 && c <= 0xF4) n = 4, cp = c & 0x07;
    bool ok = i + n <= text.size();
    for (std::size_t k = 1; ok && k < n; ++k) {
      const unsigned char b = static_cast<unsigned char>(text[i + k]);
      ok = (b & 0xC0) == 0x80;
      cp = (cp << 6) | (b & 0x3F);
    }
    // Falling back to one byte lets the loop look again at the bytes after a broken lead, which
    // may begin a valid character. U+FFFD is no combining mark, so the broken byte also ends the
    // current run.
    if (!ok) n = 1, cp = 0xFFFD;  // HtmlEscape replaces it
    if (IsCombiningMark(cp)) {
      // The count goes on rising for dropped marks, so once the limit is passed the whole
      // remainder of the run goes. A letter with two marks more than the limit loses its last two.
      if (++run > kMaxCombiningMarks) {
        i += n;
        continue;
      }
    } else {
      // Any other character starts a new allowance, so ordinary accented text with a few marks on
      // each letter passes unchanged.
      run = 0;
    }
    out.append(text.substr(i, n));
    i += n;
  }
  return out;
}

// Encodes byte by byte, so a UTF-8 letter takes several escapes: é becomes %C3%A9. A space becomes
// %20, which is valid in a path as well as in a query. The output has no characters that
// HtmlEscape would change.
std::string UrlEncode(std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  // The unsigned type matters: with a signed char, bytes from 0x80 up would be negative and c >> 4
  // would index outside kHex.
  for (unsigned char c : text) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  return out;
}

// Takes milliseconds since 1970 and drops the part below a minute from the text, so 0 gives
// 1970-01-01 00:00 UTC. A time that gmtime_r cannot represent gives an empty string.
std::string FormatTime(long long ms) {
  const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
  std::tm tm{};
  if (!gmtime_r(&seconds, &tm)) return "";
  char text[40];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M UTC", &tm);
  return text;
}

// Serves both the plain ranking and the nickname search: a non-empty query selects the search
// wording and is carried into the pager links. The query appears in four contexts, each with its
// own treatment: title, heading, form value and address.
std::string RankingPageHtml(const RankingView& view) {
  const bool search = !view.query.empty();
  // The title takes TitleIsolated, which leaves the text unescaped because Head escapes it; the
  // heading below goes straight into the page and takes Isolated.
  std::string out =
      Head(search ? "Search: " + TitleIsolated(view.query) + " \u2013 Tarnwick ranking" : "Tarnwick online ranking");
  out += "<h1>" + std::string(search ? "Players named \u201c" + Isolated(view.query) + "\u2026\u201d" : "Online ranking") +
         "</h1>\n";
  out += "<p class=\"sub\">" + Number(view.players) + (view.players == 1 ? " player" : " players") +
         " ranked by their best score.";
  if (!search && view.page > 1) out += " Page " + Number(view.page) + ".";
  out += "</p>\n";
  // The form uses GET, so a search has its own address, which the pager links can repeat with a
  // page number.
  out +=
      "<form class=\"search\" action=\"/ranking\" method=\"get\" role=\"search\">"
      "<input type=\"search\" name=\"q\" maxlength=\"255\" placeholder=\"Find a nickname\" aria-label=\"Nickname\" dir=\"auto\" "
      "value=\"" +
      HtmlEscape(view.query) + "\"><button type=\"submit\">Search</button></form>\n";
  // The order of the cases matters: a search without matches is reported as such even when there
  // are no players at all. The last case is a page number beyond the end of a ranking that has
  // players.
  if (view.rows.empty()) {
    out += "<div class=\"box\"><p>";
    if (search)
      out += "No player\u2019s nickname starts with \u201c" + Isolated(view.query) + "\u201d.";
    else if (view.players == 0)
      out += "Nobody has submitted a score yet. Play a game and use <b>Statistics &gt; Submit statistics</b> to "
             "be the first.";
    else
      out += "There are no players on this page.";
    out += "</p></div>\n";
  } else {
    out += RankingTable(view.rows);
  }
  // UrlEncode protects the query, and HtmlEscape later turns the & between the parameters into an
  // entity. Searching for "a b" on page 2 gives a next link of /ranking?q=a%20b&amp;page=3 in the
  // source.
  const std::string base = search ? "/ranking?q=" + UrlEncode(view.query) + "&page=" : "/ranking?page=";
  // Both spans are written even when empty, because the pager spreads its children to the two
  // edges. With a single span, the next link on page 1 would sit at the left.
  out += "<div class=\"pager\"><span>";
  if (view.page > 1) out += "<a rel=\"prev\" href=\"" + HtmlEscape(base + std::to_string(view.page - 1)) + "\">\u2190 Previous 50</a>";
  out += "</span><span>";
  if (view.hasNext) out += "<a rel=\"next\" href=\"" + HtmlEscape(base + std::to_string(view.page + 1)) + "\">Next 50 \u2192</a>";
  out += "</span></div>\n";
  out += Foot();
  return out;
}

// Draws the points as one line scaled to a fixed plot area, and returns an empty string for fewer
// than two points. The time range comes from the first and last points, so they must be in order
// of time.
std::string NetWorthSvg(const std::vector<NetWorthPoint>& points) {
  if (points.size() < 2) return {};
  // The margins leave room for the labels, so the plot itself runs from x 86 to 664 and from y 14
  // to 216.
  constexpr double kWidth = 680, kHeight = 260, kLeft = 86, kRight = 16, kTop = 14, kBottom = 44;
  // Starting both at 0 keeps zero within the scale: a player who was never in debt gets an axis
  // that begins at $0, not at the lowest worth.
  long long low = 0, high = 0;
  for (const NetWorthPoint& p : points) {
    low = std::min(low, p.netWorth);
    high = std::max(high, p.netWorth);
  }
  // When every worth is 0 the range would be empty and y would divide by zero. A range of 1 puts
  // the flat line on the bottom axis instead.
  if (high == low) high = low + 1;
  // The range is at least one second, so x cannot divide by zero when all points share one time.
  const double first = points.front().seconds, last = std::max(points.back().seconds, points.front().seconds + 1);
  auto x = [&](double seconds) { return kLeft + (seconds - first) / (last - first) * (kWidth - kLeft - kRight); };
  // SVG counts y downwards, hence the 1 minus: high lands at 14 and low at 216. With low 0 and
  // high 1000, a worth of 250 lands at 14 + 0.75 * 202 = 165.5.
  auto y = [&](double worth) {
    return kTop + (1 - (worth - static_cast<double>(low)) / static_cast<double>(high - low)) * (kHeight - kTop - kBottom);
  };
  // SVG needs a point as the decimal sign. snprintf follows the process locale, so the numeric
  // locale must stay one that uses a point.
  auto fixed = [](double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", v);
    return std::string(text);
  };
  // Takes 3600 seconds of game time as one day, so 5400 is labelled day 1.5.
  auto day = [&](double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", seconds / 3600.0);
    return std::string(text);
  };
  // Number gets the absolute value so that the minus stands before the dollar sign, as in -$500.
  auto dollars = [](long long v) { return (v < 0 ? "-$" : "$") + Number(v < 0 ? -v : v); };
  std::string out = "<svg class=\"curve\" id=\"networth\" xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " +
                    fixed(kWidth) + " " + fixed(kHeight) +
                    "\" role=\"img\" aria-label=\"Net worth over game time\">";
  const double bottom = kHeight - kBottom, right = kWidth - kRight;
  out += "<line class=\"axis\" x1=\"" + fixed(kLeft) + "\" y1=\"" + fixed(bottom) + "\" x2=\"" + fixed(right) +
         "\" y2=\"" + fixed(bottom) + "\"/>";
  out += "<line class=\"axis\" x1=\"" + fixed(kLeft) + "\" y1=\"" + fixed(kTop) + "\" x2=\"" + fixed(kLeft) +
         "\" y2=\"" + fixed(bottom) + "\"/>";
  // Without negative worth, low is 0 and the bottom axis already marks zero.
  if (low < 0)
    out += "<line class=\"zero\" x1=\"" + fixed(kLeft) + "\" y1=\"" + fixed(y(0)) + "\" x2=\"" + fixed(right) +
           "\" y2=\"" + fixed(y(0)) + "\"/>";
  // The y axis: the highest and lowest worth (and zero); the x axis: first and last game day.
  auto yLabel = [&](long long v) {
    out += "<text x=\"" + fixed(kLeft - 6) + "\" y=\"" + fixed(y(static_cast<double>(v)) + 4) +
           "\" text-anchor=\"end\">" + HtmlEscape(dollars(v)) + "</text>";
  };
  yLabel(high);
  yLabel(low);
  // If low or high is itself 0, one of the two calls above has already written that label.
  if (low < 0 && high > 0) yLabel(0);
  out += "<text x=\"" + fixed(kLeft) + "\" y=\"" + fixed(bottom + 16) + "\" text-anchor=\"start\">day " +
         HtmlEscape(day(first)) + "</text>";
  out += "<text x=\"" + fixed(right) + "\" y=\"" + fixed(bottom + 16) + "\" text-anchor=\"end\">day " +
         HtmlEscape(day(last)) + "</text>";
  out += "<text x=\"" + fixed((kLeft + right) / 2) + "\" y=\"" + fixed(kHeight - 6) +
         "\" text-anchor=\"middle\">game time (days)</text>";
  // The centre of rotation is the text's own anchor, x 14 and y 115, so the label turns in place
  // instead of swinging out of the view.
  out += "<text x=\"14\" y=\"" + fixed((kTop + bottom) / 2) + "\" text-anchor=\"middle\" transform=\"rotate(-90 14 " +
         fixed((kTop + bottom) / 2) + ")\">net worth</text>";
  out += "<polyline class=\"line\" points=\"";
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (i) out += ' ';
    out += fixed(x(points[i].seconds)) + "," + fixed(y(static_cast<double>(points[i].netWorth)));
  }
  out += "\"/></svg>";
  return out;
}

// The row supplies the standing and best-game facts, the history one list item per submission, and
// the players argument the total behind "of". The curve, the note on a shortened history and the
// challenge table each appear only when there is something to show.
std::string PlayerPageHtml(const PlayerPage& page, long long players) {
  const RankingRow& r = page.row;
  std::string out = Head(TitleIsolated(r.nickname) + " \u2013 Tarnwick ranking");
  out += "<h1 id=\"nickname\">" + Isolated(r.nickname) + "</h1>\n";
  out += "<p class=\"sub\">Number " + Number(r.position) + " of " + Number(players) + " on the online ranking, a " +
         HtmlEscape(RankNameOf(r.rank)) + ".</p>\n";
  out += "<div class=\"facts\">";
  out += "<div><span>Best score</span><b>" + Number(r.score) + "</b></div>";
  out += "<div><span>Position</span><b>" + Number(r.position) + "</b></div>";
  out += "<div><span>Efficiency</span><b>" + Number(r.efficiency) + "%</b></div>";
  out += "<div><span>Submissions</span><b>" + Number(r.submissions) + "</b></div>";
  out += "</div>\n<p class=\"sub\">Best score first reached " + HtmlEscape(FormatTime(r.bestTime)) +
         "; last submission " + HtmlEscape(FormatTime(r.lastTime)) + ".</p>\n";
  out += "<h2>Best game <span class=\"verified\" id=\"verified\">verified by replay</span></h2>\n";
  // bestDay counts from 0, so a best game that ended on day 0 shows as 1 day played.
  out += "<div class=\"facts\"><div><span>Trades</span><b id=\"trades\">" + Number(r.totalTrades) +
         "</b></div><div><span>Days played</span><b id=\"days\">" + Number(page.bestDay + 1) + "</b></div></div>\n";
  std::vector<NetWorthPoint> curve;
  // The size test repeats the one in NetWorthSvg so that the caption goes too; relying on its
  // empty result would leave a figure with a caption and no drawing.
  if (ParseNetWorthCurve(page.bestNetWorth, curve) && curve.size() >= 2)
    out += "<figure>" + NetWorthSvg(curve) + "<figcaption class=\"sub\">Net worth (cash and bank less debt) "
           "over the game time of the best game, as the server's replay of it gave it.</figcaption></figure>\n";
  out += "<h2>Submissions</h2>\n";
  // Tells the reader when the list is shorter than the player's total: with 20 entries out of 35
  // submissions it says "The latest 20."
  if (page.history.size() < static_cast<std::size_t>(r.submissions))
    out += "<p class=\"sub\">The latest " + Number(static_cast<long long>(page.history.size())) + ".</p>\n";
  out += "<ol class=\"history\" id=\"history\">\n";
  for (const HistoryEntry& e : page.history) {
    const protocol::Submission& s = e.submission;
    // The rank name here is text carried in the submission, so it is isolated like a nickname,
    // while the rank in the page's subtitle is looked up from a number.
    out += "<li><div class=\"line\"><span class=\"when\">" + HtmlEscape(FormatTime(e.time)) +
           "</span><b class=\"score\">" + Number(s.score) + "</b><span class=\"rank\">" + Isolated(s.rankName) +
           "</span><span class=\"eff\">efficiency " + Number(s.efficiency) + "%</span>" +
           (e.verified ? "" : "<span class=\"unverified\">not verified: sent before games were replayed</span>") +
           "</div>";
    // Each fact has its own span, because the style sheet keeps a span on one line and draws the
    // dot between neighbouring ones.
    out += "<div class=\"details\"><span>game day " + Number(s.day) + "</span> <span>" + Number(s.totalTrades) +
           " trades (" + Number(s.tradesWithProfit) + " won, " + Number(s.tradesWithLoss) + " lost)</span> <span>" +
           Number(s.itemsSold) + " items sold</span> <span>" + Number(s.incidentsSolved) + " of " +
           Number(s.incidents) + " incidents solved</span> <span>cash $" + Number(s.cash) + "</span> <span>bank $" +
           Number(s.bankBalance) + "</span> <span>debt $" + Number(s.debt) + "</span> <span>" +
           Number(s.loadCount) + (s.loadCount == 1 ? " load" : " loads") + "</span> <span>version " +
           Isolated(s.version) + "</span></div></li>\n";
  }
  out += "</ol>\n";
  out += ChallengeHistoryHtml(page.challenges);
  // Positions count from 1 and a page holds 50, so position 50 leads to page 1 and position 51 to
  // page 2. The divisor must match the page size the ranking is served with.
  out += "<p style=\"margin-top:16px\"><a href=\"/ranking?page=" + std::to_string((r.position - 1) / 50 + 1) +
         "\">\u2190 See " + Isolated(r.nickname) + " on the ranking</a></p>\n";
  out += Foot();
  return out;
}

// Both this page and the download page take the version as plain text and isolate it here; the
// rest of their content is fixed markup.
std::string HomePageHtml(const std::string& latestVersion, long long players) {
  std::string out = Head("Tarnwick");
  out += "<h1>Trade your way up the harbour</h1>\n";
  out += "<p class=\"sub\">Tarnwick is a real-time trading game: buy low in one district of the harbour city, "
         "sell high in another, keep the bank and the streets in mind, and rise from punk dealer to lord.</p>\n";
  out += "<div class=\"facts\"><div><span>Players ranked</span><b>" + Number(players) +
         "</b></div><div><span>Latest version</span><b>" + Isolated(latestVersion) + "</b></div></div>\n";
  out += "<div class=\"box\"><p><a class=\"button\" href=\"/ranking\">See the online ranking</a></p>"
         "<p>In the game, <b>Statistics &gt; Submit statistics</b> sends your score here; the game then tells you "
         "your position.</p></div>\n";
  out += "<h2>More</h2>\n<ul>\n<li><a href=\"/manual/\">The player\u2019s manual</a></li>\n"
         "<li><a href=\"/download\">Download the game</a></li>\n</ul>\n";
  out += Foot();
  return out;
}

std::string DownloadPageHtml(const std::string& latestVersion) {
  std::string out = Head("Download Tarnwick");
  out += "<h1>Download Tarnwick</h1>\n";
  out += "<p class=\"sub\">The latest version is <b>" + Isolated(latestVersion) + "</b>.</p>\n";
  out += "<div class=\"box\"><p>Tarnwick is built from its source on a Linux desktop. In the source folder:</p>"
         "<p><code>scripts/play</code> installs what is missing, builds the game and starts it.</p>"
         "<p>Ask the people who run this ranking where they publish the source.</p></div>\n";
  out += Foot();
  return out;
}

// The name goes back into the search box, so the visitor can shorten or correct it and search
// again, since the search matches the start of a nickname.
std::string MissingPlayerPageHtml(const std::string& nickname) {
  std::string out = Head("Not in the ranking \u2013 Tarnwick");
  // A player whose scores came before games were replayed is kept, but
  // listed only once they submit a game the server replays.
  out += "<h1>Not in the ranking</h1>\n<div class=\"box\"><p>Nobody of that name has a verified game in the "
         "ranking. Scores submitted before the server replayed games count once their player submits a new "
         "game.</p>"
         "<form class=\"search\" action=\"/ranking\" method=\"get\" role=\"search\">"
         "<input type=\"search\" name=\"q\" maxlength=\"255\" dir=\"auto\" aria-label=\"Nickname\" value=\"" +
         HtmlEscape(nickname) + "\"><button type=\"submit\">Search</button></form>"
         "<p><a href=\"/ranking\">Back to the ranking</a></p></div>\n";
  out += Foot();
  return out;
}

std::string ForumsPageHtml() {
  std::string out = Head("Forums \u2013 Tarnwick");
  out += "<h1>Where the community meets</h1>\n<div class=\"box\"><p>This ranking server has no forum of its "
         "own, and its operator has not named one yet.</p><p>Players meet on the <a href=\"/ranking\">online "
         "ranking</a>; the <a href=\"/manual/\">player\u2019s manual</a> answers most questions about the game."
         "</p></div>\n";
  out += Foot();
  return out;
}

// Title and text are plain text: markup in either shows literally. In the body they are escaped
// but neither clipped nor isolated as nicknames are.
std::string MessagePageHtml(const std::string& title, const std::string& text) {
  std::string out = Head(title + " \u2013 Tarnwick");
  out += "<h1>" + HtmlEscape(title) + "</h1>\n<div class=\"box\"><p>" + HtmlEscape(text) +
         "</p><p><a href=\"/ranking\">Back to the ranking</a></p></div>\n";
  out += Foot();
  return out;
}

// ---- The daily challenge's pages ----------------------------------------

namespace {

// The text is inserted as markup without escaping, unlike in PlayerLink. The callers here pass
// dates and arrows; text from a player would have to go through Isolated first.
std::string ChallengeLink(int date, const std::string& text) {
  return "<a href=\"/challenge/" + tarnwick::challenge::DateText(date) + "\">" + text + "</a>";
}

// Follows the pattern of RankingTable, with the same rule that headings and cells share the wide
// class. On narrow screens cash, bank, debt and the submission time drop out, and five of the nine
// columns stay.
std::string ChallengeTable(const std::vector<ChallengeBoardRow>& rows) {
  std::string out =
      "<div class=\"scroll\"><table id=\"board\">\n<thead><tr><th class=\"n\">#</th><th>Nickname</th>"
      "<th>Rank</th><th class=\"n\">Score</th><th class=\"n wide\">Cash</th><th class=\"n wide\">Bank</th>"
      "<th class=\"n wide\">Debt</th><th class=\"n\">Trades</th><th class=\"wide\">Submitted</th></tr></thead>\n"
      "<tbody>\n";
  for (const ChallengeBoardRow& r : rows) {
    out += r.position <= 3 ? "<tr class=\"top\">" : "<tr>";
    out += "<td class=\"n pos\">" + Number(r.position) + "</td>";
    out += "<td class=\"name\">" + PlayerLink(r.nickname) + "</td>";
    out += "<td class=\"rank\">" + HtmlEscape(RankNameOf(r.rank)) + "</td>";
    out += "<td class=\"n\">" + Number(r.score) + "</td>";
    out += "<td class=\"n wide\">$" + Number(r.cash) + "</td>";
    out += "<td class=\"n wide\">$" + Number(r.bankBalance) + "</td>";
    out += "<td class=\"n wide\">$" + Number(r.debt) + "</td>";
    out += "<td class=\"n\">" + Number(r.totalTrades) + "</td>";
    out += "<td class=\"when wide\">" + HtmlEscape(FormatTime(r.time)) + "</td></tr>\n";
  }
  out += "</tbody></table></div>\n";
  return out;
}

// Lists one player's results over several days, so each row links to its date and the position is
// the one on that day's board. Without results it returns nothing, which drops the heading as
// well.
std::string ChallengeHistoryHtml(const std::vector<ChallengeBoardRow>& rows) {
  if (rows.empty()) return {};
  std::string out = "<h2>Daily challenges</h2>\n<div class=\"scroll\"><table id=\"challenges\">\n<thead><tr>"
                    "<th>Date</th><th class=\"n\">Score</th><th class=\"n\">Position that day</th><th>Rank</th>"
                    "</tr></thead>\n<tbody>\n";
  for (const ChallengeBoardRow& r : rows) {
    out += "<tr><td>" + ChallengeLink(r.date, tarnwick::challenge::DateText(r.date)) + "</td><td class=\"n\">" +
           Number(r.score) + "</td><td class=\"n\">" + Number(r.position) + "</td><td class=\"rank\">" +
           HtmlEscape(RankNameOf(r.rank)) + "</td></tr>\n";
  }
  out += "</tbody></table></div>\n";
  return out;
}

}  // namespace

// Dates are consecutive day numbers, with DateText giving the form used in text and addresses.
// Whether the day is today and whether games are still taken are separate inputs: the first picks
// the wording and the day links, the second the closing notes.
std::string ChallengePageHtml(const ChallengeView& view) {
  const int date = view.start.date;
  const std::string day = tarnwick::challenge::DateText(date);
  const bool today = date == view.today;
  std::string out = Head("Daily challenge of " + day + " \u2013 Tarnwick");
  out += "<h1>Daily challenge of " + day + "</h1>\n";
  out += "<p class=\"sub\">" + std::string(today ? "Today\u2019s challenge: every" : "Every") +
         " player starts the same city from the same state and plays ";
  out += view.start.seconds == tarnwick::challenge::kDaySeconds
             ? std::string("one game day")
             : Number(view.start.seconds) + " seconds of game time";
  out += "; the score at its end counts. " +
         std::string(view.open ? "Games are taken until " + HtmlEscape(view.closes) + "."
                               : "Closed since " + HtmlEscape(view.closes) + ".") +
         "</p>\n";
  // The first row holds the best score on page 1 only; on page 2 it would be the score at position
  // 51, so later pages show a dash. The test for an empty board comes first and keeps rows[0] from
  // being read when there is none. The closing time is cut to 16 characters, the length of a date
  // with hours and minutes.
  out += "<div class=\"facts\"><div><span>Players</span><b>" + Number(view.board.players) +
         "</b></div><div><span>Best score</span><b>" +
         (view.board.rows.empty() || view.page > 1 ? std::string("\u2013") : Number(view.board.rows[0].score)) +
         "</b></div><div><span>" + std::string(view.open ? "Open until" : "Closed") + "</span><b>" +
         HtmlEscape(view.closes.substr(0, 16)) + "</b></div></div>\n";
  if (view.board.rows.empty()) {
    out += "<div class=\"box\"><p>";
    // An empty board with players means the page number is past the end, so the text about nobody
    // finishing is kept for a count of 0.
    if (view.board.players == 0)
      out += today ? "Nobody has finished today\u2019s challenge yet. In the game, <b>Game &gt; Daily challenge</b> "
                     "starts it; at the end of its game day the game offers to submit the score."
                   : "Nobody finished the challenge of this day.";
    else
      out += "There are no players on this page.";
    out += "</p></div>\n";
  } else {
    out += ChallengeTable(view.board.rows);
  }
  const std::string base = "/challenge/" + day + "?page=";
  out += "<div class=\"pager\"><span>";
  if (view.page > 1)
    out += "<a rel=\"prev\" href=\"" + HtmlEscape(base + std::to_string(view.page - 1)) + "\">\u2190 Previous 50</a>";
  out += "</span><span>";
  if (view.hasNext)
    out += "<a rel=\"next\" href=\"" + HtmlEscape(base + std::to_string(view.page + 1)) + "\">Next 50 \u2192</a>";
  out += "</span></div>\n";
  // Day 0 is the first one, so it gets no link back, but its empty span stays to hold the next
  // link on the right.
  out += "<div class=\"pager\" id=\"days\"><span>" +
         (date > 0 ? ChallengeLink(date - 1, "\u2190 " + tarnwick::challenge::DateText(date - 1)) : std::string()) +
         "</span><span>";
  // There are no links beyond today. With today as 10, day 8 links to 9 and to Today, day 9 links
  // to 10 alone because that already is today, and day 10 has no link forward.
  if (date < view.today) {
    out += ChallengeLink(date + 1, tarnwick::challenge::DateText(date + 1) + " \u2192");
    if (date + 1 < view.today) out += " \u00b7 <a href=\"/challenge\">Today</a>";
  }
  out += "</span></div>\n";
  out += Foot();
  return out;
}

}  // namespace tarnwick::server
