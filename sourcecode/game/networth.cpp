/*
 * Gathers points in time order, halves them when the store fills up, and turns them into text and
 * back. Keep and Finish append and call Thin at the limit; Thin also moves next_, which decides
 * what Sample lets through. The two text functions share only the point type with the class.
 */
#include "networth.h"

#include <charconv>

void NetWorthCurve::Keep(int seconds, long long netWorth) {
  points_.push_back({.seconds = seconds, .netWorth = netWorth});
  next_ = seconds + spacing_;
  if (points_.size() >= kMaxPoints) Thin();
}

void NetWorthCurve::Finish(int seconds, long long netWorth) {
  // A last point at or after the end gives way to it: ending at 600 with a point already at 600
  // leaves one point there, with the final worth.
  if (!points_.empty() && points_.back().seconds >= seconds) points_.pop_back();
  points_.push_back({.seconds = seconds, .netWorth = netWorth});
  if (points_.size() > kMaxPoints) Thin();
}

void NetWorthCurve::Thin() {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < points_.size(); i += 2) points_[kept++] = points_[i];
  // With an even count the last point has an odd index, which the loop skips: of 256 points 128
  // stay, plus this one, 129.
  if (points_.size() % 2 == 0) points_[kept++] = points_.back();  // the latest stays
  points_.resize(kept);
  spacing_ *= 2;
  next_ = points_.back().seconds + spacing_;
}

std::string FormatNetWorthCurve(const std::vector<NetWorthPoint>& points) {
  std::string out;
  for (const NetWorthPoint& p : points) {
    if (!out.empty()) out += ';';
    out += std::to_string(p.seconds);
    out += ',';
    out += std::to_string(p.netWorth);
  }
  return out;
}

bool ParseNetWorthCurve(std::string_view text, std::vector<NetWorthPoint>& points, std::size_t maxPoints) {
  points.clear();
  while (!text.empty()) {
    if (points.size() >= maxPoints) return false;
    const std::size_t end = std::min(text.find(';'), text.size());
    const std::string_view item = text.substr(0, end);
    const std::size_t comma = item.find(',');
    if (comma == std::string_view::npos) return false;
    NetWorthPoint p;
    const char* a = item.data();
    auto r1 = std::from_chars(a, a + comma, p.seconds);
    auto r2 = std::from_chars(a + comma + 1, a + item.size(), p.netWorth);
    // Both numbers must fill their field, so "60,5x" and "60,5,7" are refused, while equal times
    // pass. After a refusal `points` still holds the items read before it.
    if (r1.ec != std::errc() || r1.ptr != a + comma || r2.ec != std::errc() || r2.ptr != a + item.size() ||
        p.seconds < 0 || (!points.empty() && p.seconds < points.back().seconds))
      return false;
    points.push_back(p);
    if (end == text.size()) break;
    text.remove_prefix(end + 1);
    if (text.empty()) return false;  // a separator with nothing after it
  }
  return true;
}
