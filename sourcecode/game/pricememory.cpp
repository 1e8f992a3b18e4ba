/*
 * Turns what is seen of a marketplace into numbered places and series, a ring of price changes and
 * the last price of each series. Observe and ParseCsv both get their numbers from PlaceIndex and
 * SeriesIndex and record through Store; the queries and FormatCsv take last prices from series_
 * and walk the ring for the history. The numbers are positions in places_ and series_, which only
 * grow until Clear empties them, so samples and the per-world tables can hold them. Those tables
 * serve one originSerial: Observe refills them when it differs or after Unbind.
 */
#include "pricememory.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <tuple>

#include "csv.h"
#include "textutil.h"

namespace {

constexpr std::string_view kPricesHeader = "time_ms,location,item,price";

// The field's size bounds the length, so a name that fills it without a closing zero is not read
// past its end. The view points into the record and must not outlive it.
std::string_view NameOf(const char (&field)[kNameSize]) { return {field, ::strnlen(field, kNameSize)}; }

// The place is written in digits, so the first 0x1F ends it and no two pairs of place and item
// share a key, whatever the item is called.
std::string SeriesKey(int place, std::string_view item) {
  std::string key = std::to_string(place);
  key.push_back('\x1f');
  key.append(item);
  return key;
}

}  // namespace

// Store overwrites samples_[head_] once the ring is full, which needs room for at least one
// sample. The two lookup tables stay unset here; bound_ being false makes the first Observe fill
// them before they are read.
PriceMemory::PriceMemory(std::size_t capacity) : capacity_(capacity < 1 ? 1 : capacity) { Unbind(); }

void PriceMemory::Unbind() {
  bound_ = false;
  observedLocation_ = -1;
}

void PriceMemory::Clear() {
  // Counts on instead of going back to 0, so a window that remembers an older number sees the
  // change.
  ++revision_;
  samples_.clear();
  head_ = 0;
  series_.clear();
  places_.clear();
  placeIndex_.clear();
  seriesIndex_.clear();
  Unbind();
}

int PriceMemory::PlaceIndex(std::string_view name) {
  const std::string key(name);
  if (auto it = placeIndex_.find(key); it != placeIndex_.end()) return it->second;
  // When the table is full, names already in it are still found above; only new ones are refused.
  if (places_.size() >= kMaxPlaces) return -1;
  places_.push_back({key, -1});
  const auto index = static_cast<std::uint16_t>(places_.size() - 1);
  placeIndex_.emplace(key, index);
  return index;
}

int PriceMemory::SeriesIndex(int place, std::string_view item) {
  std::string key = SeriesKey(place, item);
  if (auto it = seriesIndex_.find(key); it != seriesIndex_.end()) return it->second;
  if (series_.size() >= kMaxSeries) return -1;
  // A changedMs of -1 marks a series without a price yet: the queries skip it, and Observe stores
  // its first price whatever that is.
  series_.push_back({static_cast<std::uint16_t>(place), std::string(item), -1, -1});
  const auto index = static_cast<std::uint16_t>(series_.size() - 1);
  seriesIndex_.emplace(std::move(key), index);
  return index;
}

void PriceMemory::Store(int series, int time, int value) {
  // Within what the file takes, whatever world it was seen in.
  const int timeMs = time < 0 ? 0 : time;
  const int price = value < 0 ? 0 : value;
  ++revision_;
  // The last price is kept here as well as in the ring, so it survives when its sample is
  // overwritten.
  Series& s = series_[static_cast<std::size_t>(series)];
  s.price = price;
  s.changedMs = timeMs;
  const Stored sample{timeMs, price, static_cast<std::uint16_t>(series)};
  if (samples_.size() < capacity_) {
    samples_.push_back(sample);
  } else {
    samples_[head_] = sample;  // the oldest goes
    head_ = head_ + 1 == capacity_ ? 0 : head_ + 1;
  }
}

template <typename F>
void PriceMemory::ForEachSample(F&& f) const {
  // Wrapping at n instead of capacity_ works in both states: head_ stays 0 while the ring grows,
  // and n equals the capacity once it is full. With 3 samples and head_ at 2 the order is 2, 0, 1.
  const std::size_t n = samples_.size();
  for (std::size_t i = 0, k = head_; i < n; ++i) {
    f(samples_[k]);
    k = k + 1 == n ? 0 : k + 1;
  }
}

void PriceMemory::Observe(const GameWorld& w, int loc, int gameTimeMs) {
  // Set before the range check, so a location outside the world also counts as observed.
  observedLocation_ = loc;
  if (!bound_ || boundOrigin_ != w.originSerial) {
    // A new game or a load may have brought another world: its entries are
    // looked up again by name.
    std::fill(&placeAt_[0], &placeAt_[0] + kMaxLocations, std::int16_t{-1});
    std::fill(&seriesAt_[0][0], &seriesAt_[0][0] + kMaxLocations * kMaxMarketItems, std::int16_t{-1});
    bound_ = true;
    boundOrigin_ = w.originSerial;
  }
  if (loc < 0 || loc >= CountWithin(w.locationCount, kMaxLocations)) return;
  const Location& l = w.locations[loc];

  int place = placeAt_[loc];
  if (place == -1) {
    const std::string_view name = NameOf(l.name);
    // An unnamed location, or a new one when the table is full, becomes -2 and is not looked up
    // again until the tables are refilled.
    place = name.empty() ? -2 : PlaceIndex(name);
    placeAt_[loc] = static_cast<std::int16_t>(place < 0 ? -2 : place);
  }
  if (place < 0) return;
  // Updated even when no price has changed, so the age of a price counts from the last look and
  // not from its last change.
  places_[static_cast<std::size_t>(place)].seenMs = gameTimeMs;
  ++revision_;

  const int count = CountWithin(l.itemCount, kMaxMarketItems);
  for (int j = 0; j < count; ++j) {
    const ItemRecord& m = l.items[j];
    int s = seriesAt_[loc][j];
    if (s == -1) {
      const std::string_view name = NameOf(m.name);
      // With entries A, B, A the first gets -2 and the third the series. If both wrote to it, two
      // different prices would replace each other at every look and fill the ring.
      bool later = false;  // a later entry of that name is the one recorded
      for (int k = j + 1; k < count && !later; ++k) later = NameOf(l.items[k].name) == name;
      s = later ? -2 : SeriesIndex(place, name);
      if (s < 0) s = -2;
      seriesAt_[loc][j] = static_cast<std::int16_t>(s);
    }
    if (s < 0) continue;
    const Series& series = series_[static_cast<std::size_t>(s)];
    if (series.price != m.price || series.changedMs < 0) Store(s, gameTimeMs, m.price);
  }
}

std::vector<PriceSeries> PriceMemory::History(std::string_view item) const {
  // Maps a series number to its position in `found`, so a single walk of the ring sorts the
  // samples of all locations.
  std::vector<int> slot(series_.size(), -1);
  std::vector<std::pair<int, PriceSeries>> found;  // series index, its history
  for (std::size_t i = 0; i < series_.size(); ++i) {
    if (series_[i].item != item || series_[i].changedMs < 0) continue;
    slot[i] = static_cast<int>(found.size());
    found.push_back({static_cast<int>(i), {places_[series_[i].location].name, {}}});
  }
  if (found.empty()) return {};
  ForEachSample([&](const Stored& s) {
    if (const int k = slot[s.series]; k >= 0)
      found[static_cast<std::size_t>(k)].second.samples.push_back({s.timeMs, s.price});
  });
  std::vector<PriceSeries> out;
  out.reserve(found.size());
  for (auto& [index, history] : found) {
    // The newest sample of a series is the last of its samples to be overwritten, so the last
    // price is missing from the history only when the list is empty.
    if (history.samples.empty()) {
      const Series& s = series_[static_cast<std::size_t>(index)];
      history.samples.push_back({s.changedMs, s.price});
    }
    out.push_back(std::move(history));
  }
  std::sort(out.begin(), out.end(), [](const PriceSeries& a, const PriceSeries& b) { return a.location < b.location; });
  return out;
}

std::vector<std::string> PriceMemory::Items() const {
  std::vector<std::string> out;
  for (const Series& s : series_)
    if (s.changedMs >= 0) out.push_back(s.item);
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

std::vector<LastSeenPrice> PriceMemory::LastSeen(std::string_view item) const {
  std::vector<LastSeenPrice> out;
  for (const Series& s : series_) {
    if (s.item != item || s.changedMs < 0) continue;
    const Place& p = places_[s.location];
    // A file may hold prices of a place without a line saying when it was seen, which leaves
    // seenMs at -1; the time of the price then stands in.
    out.push_back({p.name, s.price, s.changedMs, p.seenMs >= s.changedMs ? p.seenMs : s.changedMs});
  }
  std::sort(out.begin(), out.end(),
            [](const LastSeenPrice& a, const LastSeenPrice& b) { return a.location < b.location; });
  return out;
}

BestSeen PriceMemory::BestElsewhere(std::string_view item, std::string_view here, int nowMs) const {
  BestSeen best;
  int bestSeenMs = 0;
  // LastSeen is sorted by name, so of equal prices seen at the same time the first name stays.
  for (const LastSeenPrice& p : LastSeen(item)) {
    if (p.location == here) continue;
    // At equal prices only a strictly later sighting wins: 50 seen at 3000 replaces 50 seen at
    // 1000, but not another 50 seen at 3000.
    if (best.found && (p.price < best.price || (p.price == best.price && p.seenMs <= bestSeenMs))) continue;
    best.found = true;
    best.location = p.location;
    best.price = p.price;
    bestSeenMs = p.seenMs;
  }
  if (best.found) {
    // Subtracted in 64 bits, as the difference of two ints may not fit an int. A price seen at
    // 30000 is 60000 old at 90000.
    const long long age = static_cast<long long>(nowMs) - bestSeenMs;
    best.ageMs = age < 0 ? 0 : tarnwick::ClampToInt(age);
  }
  return best;
}

std::size_t PriceMemory::MemoryBytes() const {
  // Counts capacity, not size, since memory reserved by the vectors is held too.
  std::size_t bytes = sizeof *this + samples_.capacity() * sizeof(Stored) + series_.capacity() * sizeof(Series) +
                      places_.capacity() * sizeof(Place);
  for (const Series& s : series_) bytes += s.item.capacity() + 1;
  for (const Place& p : places_) bytes += p.name.capacity() + 1;
  // The two indexes: their buckets, and a node (key, value, link, hash) per entry.
  for (const auto* index : {&placeIndex_, &seriesIndex_}) {
    bytes += index->bucket_count() * sizeof(void*);
    for (const auto& [key, value] : *index) bytes += sizeof(std::string) + key.capacity() + 1 + 3 * sizeof(void*);
  }
  return bytes;
}

std::string PriceMemory::FormatCsv() const {
  using tarnwick::csv::AppendField;
  using tarnwick::csv::AppendInt;
  // The middle of every line of a series, ",<location>,<item>,", quoted once.
  std::vector<std::string> middle(series_.size());
  std::size_t widest = 0;
  for (std::size_t i = 0; i < series_.size(); ++i) {
    std::string& m = middle[i];
    m.push_back(',');
    AppendField(m, places_[series_[i].location].name);
    m.push_back(',');
    AppendField(m, series_[i].item);
    m.push_back(',');
    widest = std::max(widest, m.size());
  }

  std::string out;
  out.append(kPricesHeader);
  out.push_back('\n');
  // Each sample gives one line and each series at most one more, for a last price that has left
  // the ring.
  tarnwick::csv::Builder lines(out, (samples_.size() + series_.size()) * (widest + 16));

  auto sampleLine = [&](int timeMs, std::size_t series, int price) {
    lines.Int(timeMs);
    lines.Text(middle[series]);
    lines.Int(price);
    lines.Char('\n');
  };

  // Last prices no longer in the history, so the file keeps every one.
  std::vector<std::uint32_t> inHistory(series_.size(), 0);
  ForEachSample([&](const Stored& s) { ++inHistory[s.series]; });
  std::vector<const Series*> kept;
  for (std::size_t i = 0; i < series_.size(); ++i)
    if (inHistory[i] == 0 && series_[i].changedMs >= 0) kept.push_back(&series_[i]);
  // Sorted by time and names, not by series number, because reading the file back may number the
  // series differently and the text must still come out the same.
  std::sort(kept.begin(), kept.end(), [&](const Series* a, const Series* b) {
    return std::tie(a->changedMs, places_[a->location].name, a->item) <
           std::tie(b->changedMs, places_[b->location].name, b->item);
  });
  // These go first so that reading drops them again: they exist only when the ring is full, so
  // with capacity 3, one such line and three samples make four stores, and the fourth overwrites
  // this one. The series keeps its price.
  for (const Series* s : kept) sampleLine(s->changedMs, static_cast<std::size_t>(s - series_.data()), s->price);

  ForEachSample([&](const Stored& s) { sampleLine(s.timeMs, s.series, s.price); });
  lines.Finish();

  std::vector<const Place*> seen;
  for (const Place& p : places_)
    if (p.seenMs >= 0) seen.push_back(&p);
  std::sort(seen.begin(), seen.end(),
            [](const Place* a, const Place* b) { return std::tie(a->seenMs, a->name) < std::tie(b->seenMs, b->name); });
  // These lines add no sample when read, so they do not push anything out of the ring.
  for (const Place* p : seen) {
    AppendInt(out, p->seenMs);
    out.push_back(',');
    AppendField(out, p->name);
    out.append(",,\n");
  }
  return out;
}

bool PriceMemory::ParseCsv(std::string_view text, std::string& problem) {
  Clear();
  tarnwick::csv::ReadWithHeader(
      text, {4, kNameSize - 1}, "time_ms,location,item,price", "the header \"time_ms,location,item,price\" is missing",
      problem, [&](const auto& f, const auto& note) {
        if (f.size() != 4) {
          note("a line needs 4 fields");
          return;
        }
        std::int64_t time = 0, price = 0;
        if (!tarnwick::csv::ParseInt(f[0], 0, INT_MAX, time)) {
          note("the time is not a number from 0 to 2147483647");
          return;
        }
        if (f[1].empty()) {
          note("the location is empty");
          return;
        }
        // Both fields must be empty; a line with an item but no price is still checked as a price
        // line.
        const bool seenLine = f[2].empty() && f[3].empty();
        if (!seenLine && !tarnwick::csv::ParseInt(f[3], 0, INT_MAX, price)) {
          note("the price is not a number from 0 to 2147483647");
          return;
        }
        // Looked up only after the fields have passed, so a line refused above adds no place.
        const int place = PlaceIndex(f[1]);
        if (place < 0) {
          note("too many locations");
          return;
        }
        if (seenLine) {
          places_[static_cast<std::size_t>(place)].seenMs = static_cast<int>(time);
          ++revision_;
          return;
        }
        const int series = SeriesIndex(place, f[2]);
        if (series < 0) {
          note("too many items");
          return;
        }
        // Stored without comparing it to the price before, so the history comes back line by line;
        // the last line of a series in the file sets its last price.
        Store(series, static_cast<int>(time), static_cast<int>(price));
      });
  Unbind();
  // False does not mean empty: the lines that could be read stay, and the former content is gone
  // either way.
  return problem.empty();
}
