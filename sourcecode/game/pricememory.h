// The price memory: every marketplace price the player has seen, with the
// game time of seeing it. The marketplace of the player's location is seen on
// arrival and at every price beat while the player stays. A price is stored
// only when it differs from the last one seen for that item at that place;
// the stored history is capped, the oldest samples going first, while the
// last price seen for every item at every place is always kept.
//
// Times are game times in ms (GameWorld::GameTime): they exclude pauses and
// continue across saving and loading, so an age is minutes of play, which is
// also the number of price drifts missed since.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "gameworld.h"

struct PriceSample {
  int timeMs;
  int price;
};

// One location's prices of one item, oldest first.
struct PriceSeries {
  std::string location;
  std::vector<PriceSample> samples;
};

// The last price seen for an item at a location.
struct LastSeenPrice {
  std::string location;
  int price;
  int changedMs;  // when that price was first seen (when it last changed)
  int seenMs;     // when the location's marketplace was last seen
};

// The best last seen price of an item elsewhere, for the inventory's hint.
struct BestSeen {
  bool found = false;
  std::string location;
  int price = 0;
  int ageMs = 0;  // game time since it was seen (0 when that lies in the future)
};

class PriceMemory {
 public:
  // 24576 samples: about 300 KB here and 1.2 MB as prices.csv with the
  // shipped names, and the last seven hours of play at one place.
  static constexpr std::size_t kDefaultCapacity = 24576;
  // Series (item at a location) and locations a file may bring.
  static constexpr std::size_t kMaxSeries = 4096;
  static constexpr std::size_t kMaxPlaces = 1024;

  explicit PriceMemory(std::size_t capacity = kDefaultCapacity);

  void Clear();

  // What the player sees of marketplace `loc` of world `w` at game time t.
  // A location outside the world records nothing. Of several entries with
  // the same name in one marketplace the last one is recorded (the one a
  // sale goes to).
  void Observe(const GameWorld& w, int loc, int gameTimeMs);
  // True when location `loc` of `w` is not the one observed last (the player
  // has arrived), also after a new game or a load (GameWorld::originSerial).
  bool IsArrival(const GameWorld& w, int loc) const {
    return loc != observedLocation_ || w.originSerial != boundOrigin_ || !bound_;
  }

  // --- Queries --------------------------------------------------------------

  // The stored prices of `item`, one series a location, locations by name.
  // A series whose samples the cap has removed still shows its last price.
  std::vector<PriceSeries> History(std::string_view item) const;
  // The last seen price of `item` at every location where it was seen.
  std::vector<LastSeenPrice> LastSeen(std::string_view item) const;
  // The highest last seen price of `item` at a location other than `here`
  // (ties: the more recently seen, then the name), with its age at `nowMs`.
  BestSeen BestElsewhere(std::string_view item, std::string_view here, int nowMs) const;

  // The items seen anywhere, by name.
  std::vector<std::string> Items() const;

  // Changes whenever anything a query returns may have changed (a price
  // stored, a marketplace seen, the content cleared or read): a window
  // compares it to redraw only then.
  std::uint64_t Revision() const { return revision_; }

  std::size_t SampleCount() const { return samples_.size(); }
  std::size_t Capacity() const { return capacity_; }
  std::size_t SeriesCount() const { return series_.size(); }
  // Bytes held, containers and texts included.
  std::size_t MemoryBytes() const;

  // --- prices.csv -------------------------------------------------------------
  // Header "time_ms,location,item,price". A sample line is
  // "<time>,<location>,<item>,<price>"; a line "<time>,<location>,," says
  // when that location's marketplace was last seen. Last prices the cap has
  // removed from the history come first, then the history oldest first,
  // then the seen lines: what is read gives back the same file.
  std::string FormatCsv() const;
  // Replaces the content with what `text` holds. Damaged lines are skipped;
  // the first problem is described in `problem` ("line N: ...") and the
  // result is false. Nothing that text holds can make it fail otherwise.
  bool ParseCsv(std::string_view text, std::string& problem);

 private:
  struct Series {
    std::uint16_t location;  // index into locations_
    std::string item;
    int price;      // last price seen
    int changedMs;  // when it was first seen at that price
  };
  struct Place {
    std::string name;
    int seenMs;  // -1: never seen (only from a file)
  };
  struct Stored {
    int timeMs;
    int price;
    std::uint16_t series;
  };

  int PlaceIndex(std::string_view name);               // -1 when full
  int SeriesIndex(int place, std::string_view item);   // -1 when full
  void Store(int series, int timeMs, int price);
  void Unbind();
  // The samples in order, oldest first.
  template <typename F>
  void ForEachSample(F&& f) const;

  std::size_t capacity_;
  std::uint64_t revision_ = 0;
  std::vector<Stored> samples_;  // a ring once full: head_ is the oldest
  std::size_t head_ = 0;
  std::vector<Series> series_;
  std::vector<Place> places_;
  std::unordered_map<std::string, std::uint16_t> placeIndex_;   // name -> places_
  std::unordered_map<std::string, std::uint16_t> seriesIndex_;  // place, 0x1F, item -> series_

  // Where the world's marketplace entries are recorded, for the world of
  // originSerial boundOrigin_: -1 not looked up yet, -2 not recorded.
  bool bound_ = false;
  int boundOrigin_ = 0;
  int observedLocation_ = -1;
  std::int16_t placeAt_[kMaxLocations];
  std::int16_t seriesAt_[kMaxLocations][kMaxMarketItems];
};
