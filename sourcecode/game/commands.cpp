// The commands, the economy tick and the game watch as the windows call
// them: each runs its rule (rules.h) and, while the world has a record,
// records what decides the game's course. This is the one place where the
// rules meet the record: a command's arguments, the answers given to its
// questions and its result; the tick's moment; the watch's clock readings,
// through a recording clock, and its incident, through a recording host.
#include <string>
#include <vector>

#include "bank.h"
#include "economy.h"
#include "incident.h"
#include "items.h"
#include "record.h"
#include "rules.h"
#include "services.h"
#include "trading.h"
#include "watch.h"

namespace {

// Passes every box on and keeps the answers.
class AnswerTaker final : public Prompter {
 public:
  explicit AnswerTaker(Prompter& inner) : inner_(inner) {}
  void Inform(const std::string& text, PromptIcon icon, const std::string& caption) override {
    inner_.Inform(text, icon, caption);
  }
  PromptAnswer Ask(const std::string& text, const std::string& caption, PromptIcon icon,
                   PromptButtons buttons) override {
    const PromptAnswer a = inner_.Ask(text, caption, icon, buttons);
    answers.push_back(a);
    return a;
  }
  std::vector<PromptAnswer> answers;

 private:
  Prompter& inner_;
};

GameRecord* Recording(const GameWorld& w) { return w.record && w.record->HasRecord() ? w.record : nullptr; }

bool Outcome(bool returned) { return returned; }
bool Outcome(const incident::ActionResult& result) { return result.close; }

// Runs `rule` with the prompter the command was given and records the step.
template <typename Rule>
auto Recorded(const GameWorld& w, Step step, std::int32_t argument, std::uint32_t price, Prompter& p, Rule&& rule) {
  GameRecord* record = Recording(w);
  if (!record) return rule(p);
  record->Sync(w);
  AnswerTaker taker(p);
  auto result = rule(static_cast<Prompter&>(taker));
  record->AddStep(w, step, argument, Outcome(result), taker.answers, price);
  return result;
}

// The unit price of marketplace row `row` of the current location (0: none).
std::uint32_t PriceOfRow(const GameWorld& w, int row) {
  if (w.currentLocation < 0 || w.currentLocation >= CountWithin(w.locationCount, kMaxLocations)) return 0;
  const Location& loc = w.locations[w.currentLocation];
  if (row < 0 || row >= CountWithin(loc.itemCount, kMaxMarketItems)) return 0;
  return static_cast<std::uint32_t>(loc.items[row].price);
}

}  // namespace

std::uint32_t RecordedPrice(const GameWorld& w, Step step) {
  if (step == Step::ConfirmBuy) return PriceOfRow(w, w.buySelection);
  if (step == Step::ConfirmSell) return PriceOfRow(w, w.sellMarketIndex);
  return 0;
}

bool BuyCommand(GameWorld& w, int selectedRow, Prompter& p) {
  return Recorded(w, Step::Buy, selectedRow, 0, p, [&](Prompter& q) { return rule::BuyCommand(w, selectedRow, q); });
}

bool ConfirmBuy(GameWorld& w, std::string_view quantityText, Prompter& p) {
  return Recorded(w, Step::ConfirmBuy, ParseTypedNumber(quantityText), RecordedPrice(w, Step::ConfirmBuy), p,
                  [&](Prompter& q) { return rule::ConfirmBuy(w, quantityText, q); });
}

bool SellCommand(GameWorld& w, int selectedRow, Prompter& p) {
  return Recorded(w, Step::Sell, selectedRow, 0, p, [&](Prompter& q) { return rule::SellCommand(w, selectedRow, q); });
}

bool ConfirmSell(GameWorld& w, std::string_view quantityText, Prompter& p) {
  return Recorded(w, Step::ConfirmSell, ParseTypedNumber(quantityText), RecordedPrice(w, Step::ConfirmSell), p,
                  [&](Prompter& q) { return rule::ConfirmSell(w, quantityText, q); });
}

bool Deposit(GameWorld& w, std::string_view amountText, Prompter& p) {
  return Recorded(w, Step::Deposit, ParseTypedNumber(amountText), 0, p,
                  [&](Prompter& q) { return rule::Deposit(w, amountText, q); });
}

bool Withdraw(GameWorld& w, std::string_view amountText, Prompter& p) {
  return Recorded(w, Step::Withdraw, ParseTypedNumber(amountText), 0, p,
                  [&](Prompter& q) { return rule::Withdraw(w, amountText, q); });
}

bool RequestLoan(GameWorld& w, std::string_view amountText, Prompter& p) {
  return Recorded(w, Step::RequestLoan, ParseTypedNumber(amountText), 0, p,
                  [&](Prompter& q) { return rule::RequestLoan(w, amountText, q); });
}

bool PayLoan(GameWorld& w, std::string_view amountText, Prompter& p) {
  return Recorded(w, Step::PayLoan, ParseTypedNumber(amountText), 0, p,
                  [&](Prompter& q) { return rule::PayLoan(w, amountText, q); });
}

bool UseItem(GameWorld& w, int selectedRow, Prompter& p) {
  return Recorded(w, Step::UseItem, selectedRow, 0, p, [&](Prompter& q) { return rule::UseItem(w, selectedRow, q); });
}

bool BuyPowerup(GameWorld& w, Powerup which, Prompter& p) {
  return Recorded(w, Step::BuyPowerup, static_cast<std::int32_t>(which), 0, p,
                  [&](Prompter& q) { return rule::BuyPowerup(w, which, q); });
}

namespace incident {

Encounter Open(const GameWorld& w, Random& r) {
  GameRecord* record = Recording(w);
  if (record) record->Sync(w);
  Encounter e = rule::Open(w, r);
  if (record) record->AddStep(w, Step::IncidentOpen, 0, true, {}, 0);
  return e;
}

ActionResult Run(GameWorld& w, Encounter& e, Random& r, Prompter& p) {
  return Recorded(w, Step::Run, 0, 0, p, [&](Prompter& q) { return rule::Run(w, e, r, q); });
}
ActionResult Fight(GameWorld& w, Encounter& e, Random& r, Prompter& p) {
  return Recorded(w, Step::Fight, 0, 0, p, [&](Prompter& q) { return rule::Fight(w, e, r, q); });
}
ActionResult Bribe(GameWorld& w, Encounter& e, Random& r, Prompter& p) {
  return Recorded(w, Step::Bribe, 0, 0, p, [&](Prompter& q) { return rule::Bribe(w, e, r, q); });
}
ActionResult DropAndRun(GameWorld& w, Encounter& e, Random& r, Prompter& p) {
  return Recorded(w, Step::DropAndRun, 0, 0, p, [&](Prompter& q) { return rule::DropAndRun(w, e, r, q); });
}
ActionResult Surrender(GameWorld& w, Encounter& e, Random& r, Prompter& p) {
  return Recorded(w, Step::Surrender, 0, 0, p, [&](Prompter& q) { return rule::Surrender(w, e, r, q); });
}

}  // namespace incident

void EconomyTick(GameWorld& w, int clockMs, Random& random, EconomyMarkers& markers, EconomyView& view) {
  // Only a tick in a beat not yet handled changes the world.
  if (w.record && markers.gameLocked != 1) {
    const int last = markers.origin == w.originSerial ? markers.lastBeat : 0;
    if (PlayBeat(w, clockMs) != last) w.record->Tick(w, clockMs);
  }
  rule::EconomyTick(w, clockMs, random, markers, view);
}

namespace {

// The watch's clock: every reading goes into the record.
class RecordingClock final : public Clock {
 public:
  RecordingClock(Clock& inner, const GameWorld& w, GameRecord& record) : inner_(inner), w_(w), record_(record) {}
  int NowMs() override {
    const int ms = inner_.NowMs();
    record_.WatchReading(w_, ms);
    return ms;
  }

 private:
  Clock& inner_;
  const GameWorld& w_;
  GameRecord& record_;
};

// The window as the watch sees it; the incident is announced to the record
// before its dialog opens.
class RecordingHost final : public WatchHost {
 public:
  RecordingHost(WatchHost& inner, const GameWorld& w, GameRecord& record) : inner_(inner), w_(w), record_(record) {}
  void SetPowerupControls() override { inner_.SetPowerupControls(); }
  void UpdatePlaylist() override { inner_.UpdatePlaylist(); }
  void RecordLostGame() override { inner_.RecordLostGame(); }
  void ShowNewGameDialog() override { inner_.ShowNewGameDialog(); }
  void CloseWindow() override { inner_.CloseWindow(); }
  void RefreshAll() override { inner_.RefreshAll(); }
  void UpdateEconomy() override { inner_.UpdateEconomy(); }
  void ShowIncidentDialog() override {
    incidentShown = true;
    record_.WatchShowsIncident(w_);
    inner_.ShowIncidentDialog();
  }
  void RefreshStatus() override { inner_.RefreshStatus(); }
  void RefreshInventory() override { inner_.RefreshInventory(); }
  bool incidentShown = false;

 private:
  WatchHost& inner_;
  const GameWorld& w_;
  GameRecord& record_;
};

}  // namespace

bool WatchChargedFee(const GameWorld& w, const WatchMarkers& m, int originBefore, int feeBeatBefore) {
  // The fee sets its marker to the beat it was charged at, which differs
  // from the marker before (the markers start afresh with a new origin). A
  // watch that ended early (the player quit) leaves the markers as they were.
  const int before = w.originSerial == originBefore ? feeBeatBefore : 0;
  return m.origin == w.originSerial && m.lastFeeBeat != before;
}

void RunGameWatch(GameWorld& w, WatchMarkers& m, WatchHost& host, Prompter& p, Clock& clock) {
  GameRecord* record = w.record;
  if (!record) return rule::RunGameWatch(w, m, host, p, clock);
  const int origin = w.originSerial;
  const int feeBeat = m.origin == w.originSerial ? m.lastFeeBeat : 0;
  RecordingClock recordingClock(clock, w, *record);
  RecordingHost recordingHost(host, w, *record);
  record->WatchEntered();
  rule::RunGameWatch(w, m, recordingHost, p, recordingClock);
  record->WatchLeft(w, recordingHost.incidentShown || WatchChargedFee(w, m, origin, feeBeat), m.healthWarningArmed);
}
