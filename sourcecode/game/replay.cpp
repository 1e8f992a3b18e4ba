/*
 * Plays a recorded game again under the rules and stops at the first event that does not fit.
 * ReplayGame builds a Replay, whose Run reads the header and then takes events from NextEvent,
 * which applies ticks, travel and settings itself and hands the others to Begin, Load, Save, Watch
 * or TopStep. During a watch run control turns round: the rules call ReplayHost and ReplayClock,
 * which pull the next events from the same reader. The handlers share the current event, the clock
 * position and one failure flag. The remaining functions read world folders into memory and
 * compare a finished replay with a player file.
 */
#include "replay.h"

#include <time.h>

#include <cmath>

#include "economybeat.h"
#include "fileio.h"
#include "incident.h"
#include "items.h"
#include "log.h"
#include "record.h"
#include "rules.h"
#include "services.h"
#include "standing.h"
#include "textutil.h"
#include "trading.h"
#include "watch.h"
#include "worldfiles.h"

using tarnwick::Format;

namespace {

// The interest all ticks of a replay may move, in dollars: the tick moves it
// a dollar at a time (some 5 ns each). A 24-day game moves a few thousand dollars.
constexpr double kMaxInterestMoved = 20e6;
// At some 5 ns a dollar, $100,000 of interest is about half a millisecond of work between two
// looks at the thread's clock.
constexpr double kInterestBetweenChecks = 100e3;

// Takes the two settings when built and puts them back when destroyed, so they are restored on
// every way out of the scope, an exception included. Not copyable: a second object would write the
// old values back a second time, at its own end.
class SettingsKept {
 public:
  SettingsKept() : sidp_(ini_SIDP), warning_(ini_Warning) {}
  ~SettingsKept() {
    ini_SIDP = sidp_;
    ini_Warning = warning_;
  }
  SettingsKept(const SettingsKept&) = delete;
  SettingsKept& operator=(const SettingsKept&) = delete;

 private:
  int sidp_, warning_;
};

// Counts only the CPU time of the calling thread, so waiting and the work of other threads do not
// use up a replay's limit. Parts of a millisecond are cut off: 1 s and 234,567,890 ns give 1234.
long long ThreadCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Names an event for the reason Fail writes. The return after the switch covers a kind that no
// case names.
std::string Describe(const RecordEvent& e) {
  switch (e.kind) {
    case EventKind::Begin: return "new game";
    case EventKind::Load: return "load";
    case EventKind::Save: return "save";
    case EventKind::Tick: return "tick";
    case EventKind::TickRun: return Format("%u ticks", e.ticks);
    case EventKind::Travel: return Format("travel to location %d", e.location);
    case EventKind::Settings: return "settings";
    case EventKind::WatchBegin: return "game watch";
    case EventKind::Reading: return "clock reading of the watch";
    case EventKind::WatchEnd: return "end of the game watch";
    case EventKind::Challenge:
      return Format("daily challenge of %s", tarnwick::challenge::DateText(e.challengeDate).c_str());
    case EventKind::Step:
      return StepHasArgument(e.step) ? Format("%s %d", StepName(e.step), e.argument) : std::string(StepName(e.step));
  }
  return "step";
}

// The answers of one step, in order; a question beyond them is noted.
class ScriptedAnswers final : public Prompter {
 public:
  // Keeps a reference, not a copy: the vector must outlive this object. The answers of an event
  // lie in ev_, so they are gone once NextEvent reads the next one.
  explicit ScriptedAnswers(const std::vector<PromptAnswer>& answers) : answers_(answers) {}
  void Inform(const std::string&, PromptIcon, const std::string&) override {}
  // A missing answer cannot stop the rule from here, so it gets No and the rule runs on;
  // FinishStep then turns the noted question into a failure. Only the first such question is kept,
  // and an empty text becomes "?" because an empty `unanswered` means that nothing was missed.
  PromptAnswer Ask(const std::string& text, const std::string&, PromptIcon, PromptButtons) override {
    if (next_ < answers_.size()) return answers_[next_++];
    if (unanswered.empty()) unanswered = text.empty() ? "?" : text;
    return PromptAnswer::No;
  }
  bool AllUsed() const { return next_ == answers_.size(); }
  std::string unanswered;

 private:
  const std::vector<PromptAnswer>& answers_;
  std::size_t next_ = 0;
};

// Fills the locations of `w` from the files in memory: first the list, then for each listed
// location its marketplace and details. It sets no start values, which is left to the caller.
// After a failure `w` may be partly filled.
bool BuildWorld(const WorldFiles& files, GameWorld& w, std::string& error) {
  w.locationCount = 0;
  if (!ParseLocationList(files.locations, w, error, nullptr)) {
    error = "locations.txt: " + error;
    return false;
  }
  for (int i = 0; i < w.locationCount; ++i) {
    Location& loc = w.locations[i];
    // The search goes through all places without stopping, so of two with the same name the later
    // one counts. Places that the list does not name are ignored.
    const WorldFiles::Place* place = nullptr;
    for (const WorldFiles::Place& p : files.places)
      if (p.name == loc.name) place = &p;
    if (!place) {
      error = Format("there are no files for \"%s\"", loc.name);
      return false;
    }
    if (!ParseMarketplace(place->marketplace, loc, error, nullptr) || !ParseDetails(place->details, loc, error, nullptr)) {
      error = Format("\"%s\": %s", loc.name, error.c_str());
      return false;
    }
  }
  return true;
}

class Replay;

// The game watch's window: nothing to show; the incident is played from the
// record, a lost game ends the replay.
class ReplayHost final : public WatchHost {
 public:
  explicit ReplayHost(Replay& r) : r_(r) {}
  void SetPowerupControls() override {}
  void UpdatePlaylist() override {}
  void ShowNewGameDialog() override;
  void CloseWindow() override {}
  void RefreshAll() override {}
  // The watch's own tick is in the record just before its WatchBegin.
  void UpdateEconomy() override {}
  void ShowIncidentDialog() override;
  void RefreshStatus() override {}
  void RefreshInventory() override {}
  // Set once the rules open an incident; Watch reads it after the run to tell whether the run did
  // anything a record holds.
  bool incidentShown = false;

 private:
  Replay& r_;
};

// The watch's clock: the recorded readings.
class ReplayClock final : public Clock {
 public:
  explicit ReplayClock(Replay& r) : r_(r) {}
  // Each call uses up one Reading event, so the rules must ask for the time as often, and at the
  // same points, as when the game was recorded.
  int NowMs() override;

 private:
  Replay& r_;
};

// Holds references to the files, the limits and the result, and a reader over the record's bytes;
// all of them must outlive it. One object replays one record: the failure flag and the totals are
// never reset.
class Replay {
 public:
  Replay(std::string_view bytes, const WorldFiles& files, const ReplayLimits& limits, ReplayResult& out)
      : reader_(bytes), files_(files), limits_(limits), out_(out) {}

  void Run();
  void Incident();
  int Reading();
  void Lost();

 private:
  // The dialog that the last accepted Buy or Sell opened; TopStep lets a confirmation through only
  // when it matches.
  enum class Dialog { None, Buy, Sell };

  GameWorld& W() { return *out_.world; }
  bool Fail(const std::string& why);
  bool NextEvent();
  void CheckCpu();
  void ApplyTick(std::int32_t delta);
  bool AdvanceTo(std::int64_t second, const char* what);
  void Begin();
  void Load();
  void Save();
  void Watch();
  void TopStep();
  void ChallengeMoment(std::int64_t playMs);
  void FinishStep(bool outcome, const ScriptedAnswers& answers);
  int GameSeconds();

  RecordReader reader_;
  const WorldFiles& files_;
  const ReplayLimits& limits_;
  ReplayResult& out_;
  // The event being handled. Each NextEvent overwrites it, also the calls made deep inside a watch
  // run, so a handler must not expect its own event here after such a call.
  RecordEvent ev_;
  // While an event is handled, lastKind_ is its kind and kindBefore_ the kind of the one read
  // before it. Ticks, travel and settings count too, so a single tick between a save and a load
  // makes the load fail.
  EventKind lastKind_ = EventKind::Begin, kindBefore_ = EventKind::Begin;
  GameRandom rng_;
  EconomyMarkers economy_;
  WatchMarkers watch_;
  // Whole seconds of play since the new game or the last load. It never goes back except to 0 in
  // Begin and Load.
  std::int32_t cursor_ = 0;
  // The Challenge event comes after Begin and needs the generator's first state, while rng_ moves
  // on with the game.
  std::uint64_t beginGenerator_ = 0;
  // Game time of the latest save in milliseconds, kept for the Load that may follow and for the
  // end of the replay.
  int saveGameTime_ = 0;
  bool failed_ = false;
  // True from the start of a watch run until its WatchEnd is read; meanwhile NextEvent refuses
  // travel and settings. It stays true after a failure, when no more events are read.
  bool inWatch_ = false;
  Dialog dialog_ = Dialog::None;
  // A point on the thread's CPU clock, not a duration; 0 means no limit.
  long long cpuLimit_ = 0;
  // A load does not reset this total, so the bound holds for the whole record.
  double interestMoved_ = 0;  // dollars of interest the ticks moved
  double interestChecked_ = 0;  // ... when the time limit was last looked at
  NetWorthCurve curve_;
};

void ReplayHost::ShowNewGameDialog() { r_.Lost(); }
void ReplayHost::ShowIncidentDialog() {
  incidentShown = true;
  r_.Incident();
}
int ReplayClock::NowMs() { return r_.Reading(); }

// Keeps the first failure only, since later ones may just follow from it. The result is false in
// both cases, so a caller can return it directly. Nothing is thrown: the caller has to return and
// loops have to look at failed_. A travel to a missing location as the seventh event gives "step 7
// (travel to location 3): the world has no location 3".
bool Replay::Fail(const std::string& why) {
  if (failed_) return false;
  failed_ = true;
  out_.step = reader_.EventsRead();
  out_.reason = Format("step %u (%s): %s", out_.step, Describe(ev_).c_str(), why.c_str());
  return false;
}

// Reports through failed_ alone, so a caller that would go on with costly work must test that flag
// afterwards.
void Replay::CheckCpu() {
  if (cpuLimit_ > 0 && ThreadCpuMs() > cpuLimit_)
    Fail(Format("the record takes longer than %d ms to replay", limits_.maxCpuMs));
}

// Takes 64 bits so that a sum of cursor and delta cannot overflow before it is checked. The same
// second again is allowed. The upper bound also protects the `cursor_ * 1000` used elsewhere: it
// fits an int only up to second 2,147,483, so kMaxPlaySeconds must not exceed that.
bool Replay::AdvanceTo(std::int64_t second, const char* what) {
  if (second < cursor_) return Fail(Format("the clock runs backwards: %s at second %lld after second %d", what,
                                           static_cast<long long>(second), cursor_));
  if (second > kMaxPlaySeconds) return Fail("the game runs longer than a record can hold without a load");
  cursor_ = static_cast<std::int32_t>(second);
  return true;
}

// The order matters: the clock moves first, a challenge that is over by then keeps the world as it
// was before this tick, and both the beat and the interest are checked before the tick changes
// anything.
void Replay::ApplyTick(std::int32_t delta) {
  if (!AdvanceTo(std::int64_t{cursor_} + delta, "a tick")) return;
  if (out_.isChallenge) ChallengeMoment(std::int64_t{cursor_} * 1000);
  GameWorld& w = W();
  const int clockMs = cursor_ * 1000;
  const int beat = PlayBeat(w, clockMs);
  if (beat == economy_.lastBeat) {
    Fail(Format("the economy tick at second %d falls in beat %d, which was handled already", cursor_,
                economy_.lastBeat));
    return;
  }
  // The tick moves interest one dollar at a time: its cost grows with the
  // interest, which compounds without end over a long enough game. (An
  // estimate of a bound: a multiplication, not a division, on every tick.)
  const double beats = BeatsBetween(economy_.lastBeat, beat);
  // Adds the sizes of both interests, so a negative amount cannot cancel the other. With a deposit
  // rate of 10, a balance of $36,000, no debt and one beat this adds 10 * 36000 / 360000 = $1. It
  // has to come before the tick, so that one too costly is refused instead of run.
  interestMoved_ += (std::fabs(static_cast<double>(w.depositRate) * w.bankBalance) +
                     std::fabs(static_cast<double>(w.loanRate) * w.debt)) *
                    beats * (1.0 / 360000.0);
  if (interestMoved_ > kMaxInterestMoved) {
    Fail(Format("the interest of this game grows beyond what a replay follows ($%.0f million)",
                kMaxInterestMoved / 1e6));
    return;
  }
  // The time limit is looked at whenever ticks have moved much interest,
  // not only every so many ticks.
  if (interestMoved_ - interestChecked_ > kInterestBetweenChecks) {
    interestChecked_ = interestMoved_;
    CheckCpu();
    if (failed_) return;
  }
  economy_beat::QuietTick(w, clockMs, rng_, economy_);  // inline: it runs for every second
  curve_.Sample(GameSeconds(), NetWorth(w));
}

// Base and clock are added in milliseconds and divided afterwards, so their fractions add up:
// second 90 on a base of 5500 ms is 95,500 ms, or second 95. Load moves the saved time into the
// base and restarts the clock, which keeps this value running on across a load.
int Replay::GameSeconds() {
  return tarnwick::WrapAdd(cursor_ * 1000, W().gameTimeBase) / 1000;
}

// The next event that is not a tick, a travel or a settings change (those
// are applied on the way); false at the end of the record or after a failure.
bool Replay::NextEvent() {
  for (;;) {
    if (failed_) return false;
    // The reader returns false both at the end and for an event it cannot read; only its error
    // text tells them apart. The bad event is not among those read, hence the + 1. Fail is not
    // used here because ev_ does not describe that event.
    if (!reader_.Next(ev_)) {
      if (!reader_.Error().empty() && !failed_) {
        failed_ = true;
        out_.step = reader_.EventsRead() + 1;
        out_.reason = reader_.Error();
      }
      return false;
    }
    kindBefore_ = lastKind_;
    lastKind_ = ev_.kind;
    // Nothing is applied to a world that no new game has set up.
    if (reader_.EventsRead() == 1 && ev_.kind != EventKind::Begin) {
      Fail("the record does not begin with a new game");
      return false;
    }
    // Once every 1024 events, which keeps the clock call cheap for long records.
    if ((reader_.EventsRead() & 1023) == 0) CheckCpu();
    switch (ev_.kind) {
      case EventKind::Tick:
        ApplyTick(ev_.delta);
        break;
      case EventKind::TickRun:
        // A run is played as single one-second ticks, because each has its own beat check and
        // sample. One event can stand for very many ticks, so the CPU limit is looked at inside
        // the loop as well, every 4096 ticks.
        for (std::uint32_t k = 1; k <= ev_.ticks && !failed_; ++k) {
          ApplyTick(1);
          if ((k & 4095) == 0) CheckCpu();
        }
        break;
      case EventKind::Travel:
        if (inWatch_)
          Fail("the player cannot travel while the game watch runs");
        else if (ev_.location >= W().locationCount)
          Fail(Format("the world has no location %d", ev_.location));
        else
          W().currentLocation = ev_.location;
        break;
      case EventKind::Settings:
        if (inWatch_)
          Fail("the settings cannot change while the game watch runs");
        else
          ApplyRecordSettings(ev_.settings);
        break;
      default:
        return true;
    }
  }
}

// Builds the world from the files and starts all replay state from the event. The checksum is
// compared before the generator, settings and markers are taken over, so a record made with other
// files fails here, with that reason, and not at some later step.
void Replay::Begin() {
  GameWorld& w = W();
  std::string error;
  if (!BuildWorld(files_, w, error)) {
    Fail("the world files cannot be used: " + error);
    return;
  }
  SetStartValues(w, 0);
  tarnwick::CopyText(w.nickname, ev_.nickname);
  const int checksum = ProfileChecksum(w);
  if (checksum != ev_.dataChecksum) {
    Fail(Format("the record was made with other world files (checksum %d; these give %d)", ev_.dataChecksum,
                checksum));
    return;
  }
  rng_.SetState(ev_.generator);
  beginGenerator_ = ev_.generator;
  ApplyRecordSettings(ev_.settings);
  // Fresh markers first, then the recorded beats, so nothing else carries over. Both marker sets
  // take the world's origin serial; Load raises that serial and must set them again.
  economy_ = EconomyMarkers{};
  economy_.lastBeat = ev_.lastBeat;
  economy_.origin = w.originSerial;
  watch_ = WatchMarkers{};
  watch_.lastIncidentBeat = ev_.lastIncidentBeat;
  watch_.lastFeeBeat = ev_.lastFeeBeat;
  watch_.healthWarningArmed = ev_.armed;
  watch_.origin = w.originSerial;
  cursor_ = 0;
  curve_.Sample(GameSeconds(), NetWorth(w));
}

// Copies the world at the first moment at which the challenge is over; later calls find the copy
// and return. ApplyTick calls it before the tick and Save before its checksum test, so the copy
// holds what the player had done up to that moment. The time is in milliseconds because a save may
// fall within a second.
void Replay::ChallengeMoment(std::int64_t playMs) {
  if (!out_.isChallenge || out_.challengeWorld) return;
  const GameWorld& w = W();
  const std::int64_t gameMs = std::int64_t{w.gameTimeBase} + playMs;
  if (!tarnwick::challenge::Over(out_.challenge, gameMs)) return;
  out_.challengeWorld = std::make_shared<const GameWorld>(w);
  out_.challengeGameTime = static_cast<int>(gameMs);
}

// A save is placed to the millisecond: at second 120 with a delta of 1500 it lies at 121,500 ms,
// the clock moves to second 121 and the saved game time keeps the other 500 ms.
void Replay::Save() {
  const std::int64_t ms = std::int64_t{cursor_} * 1000 + ev_.delta;
  // AdvanceTo alone would miss one case: at second 0 a delta of -1 divides to second 0 and would
  // pass as no step back.
  if (ev_.delta < 0) {
    Fail(Format("the clock runs backwards: the save at %lld ms of play comes after second %d",
                static_cast<long long>(ms), cursor_));
    return;
  }
  if (!AdvanceTo(ms / 1000, "the save")) return;
  ChallengeMoment(ms);
  GameWorld& w = W();
  const int checksum = ProfileChecksum(w);
  if (checksum != ev_.checksum) {
    Fail(Format("the world saved here is not the one the rules give (cash $%d, bank $%d, debt $%d)", w.cash,
                w.bankBalance, w.debt));
    return;
  }
  saveGameTime_ = tarnwick::WrapAdd(static_cast<std::int32_t>(ms), w.gameTimeBase);
}

// The profile saved by the Save before is loaded again: the world goes
// through its files as LoadProfile reads them.
void Replay::Load() {
  // Load has no file to read; it uses the present world as the saved one, which holds only if
  // nothing happened since the save.
  if (kindBefore_ != EventKind::Save) {
    Fail("a load comes right after the save it loads");
    return;
  }
  GameWorld& w = W();
  // All texts are made before the counts are cleared and the same world is filled again from them.
  // What the files do not carry exactly thus changes here as it does in a real load.
  const std::string list = FormatLocationList(w);
  std::vector<std::string> markets, details;
  for (int i = 0; i < w.locationCount; ++i) {
    markets.push_back(FormatMarketplace(w.locations[i]));
    details.push_back(FormatDetails(w.locations[i]));
  }
  const std::string player = FormatPlayer(w, saveGameTime_, ProfileChecksum(w));
  w.locationCount = 0;
  w.inventoryCount = 0;
  w.unitsCarried = 0;
  std::string error;
  bool ok = ParseLocationList(list, w, error, nullptr);
  // The second bound keeps the index inside the texts made above, should the list read back name
  // more locations than were written.
  for (int i = 0; ok && i < w.locationCount && i < static_cast<int>(markets.size()); ++i)
    ok = ParseMarketplace(markets[static_cast<std::size_t>(i)], w.locations[i], error, nullptr) &&
         ParseDetails(details[static_cast<std::size_t>(i)], w.locations[i], error, nullptr);
  int gameTime = 0, stored = 0;
  ok = ok && ParsePlayer(player, w, gameTime, stored, error);
  // The world read back must give the checksum written into its own player text; otherwise the
  // round trip lost something.
  if (!ok || ProfileChecksum(w) != stored) {
    Fail("the game saved here does not load again: " + (ok ? std::string("the checksum does not match") : error));
    return;
  }
  // The saved time becomes the base and the clock starts again at 0, so kMaxPlaySeconds bounds the
  // play between loads, not the whole game.
  w.gameTimeBase = gameTime;
  w.startClock = 0;
  w.loadCount = tarnwick::SatAdd(w.loadCount, 1);
  ++w.originSerial;
  rng_.SetState(ev_.generator);
  ApplyRecordSettings(ev_.settings);
  economy_ = EconomyMarkers{};
  economy_.origin = w.originSerial;
  watch_.lastIncidentBeat = watch_.lastFeeBeat = 0;
  watch_.healthWarningArmed = ev_.armed;
  watch_.origin = w.originSerial;
  cursor_ = 0;
  dialog_ = Dialog::None;
}

// Compares what the rules did with what the record says, after each step, so a difference shows at
// the step that caused it. The questions come first, since a wrong or missing answer can also
// change the outcome and the world. For incident steps `outcome` means that the encounter closed,
// otherwise that the command was accepted.
void Replay::FinishStep(bool outcome, const ScriptedAnswers& answers) {
  const GameWorld& w = W();
  if (!answers.unanswered.empty())
    Fail(Format("the rules ask \"%s\" here; the record gives no answer", answers.unanswered.c_str()));
  else if (!answers.AllUsed())
    Fail("the record answers a question the rules do not ask");
  else if (outcome != ev_.outcome)
    Fail(IsIncidentStep(ev_.step)
             ? (outcome ? "the rules end the encounter here; the record goes on with it"
                        : "the rules go on with the encounter here; the record ends it")
             : (outcome ? "the rules accept this command; the record says they refused it"
                        : "the rules refuse this command; the record says they accepted it"));
  else if (StepCheck(w) != ev_.check)
    Fail(Format("the world after this step is not the one recorded (cash $%d, bank $%d, debt $%d, health %d)",
                w.cash, w.bankBalance, w.debt, w.health));
}

// Plays one command given outside an incident. What the event claims about dialog, price and
// powerup is checked before the rule runs, the result after it.
void Replay::TopStep() {
  GameWorld& w = W();
  const Step step = ev_.step;
  if (step == Step::ConfirmBuy && dialog_ != Dialog::Buy) {
    Fail("a buy is confirmed while no buy dialog is open");
    return;
  }
  if (step == Step::ConfirmSell && dialog_ != Dialog::Sell) {
    Fail("a sale is confirmed while no sell dialog is open");
    return;
  }
  if (step != Step::ConfirmBuy && step != Step::ConfirmSell) dialog_ = Dialog::None;  // the dialog was closed
  if (StepHasPrice(step)) {
    // Has to be taken before the rule runs, as the step itself may change what the price depends
    // on.
    const std::uint32_t price = RecordedPrice(w, step);
    if (price != ev_.price) {
      Fail(Format("the unit price here is $%u; the record says $%u", price, ev_.price));
      return;
    }
  }
  // Checked here because the argument is cast to Powerup below, where a value outside 0 to 2 would
  // name none.
  if (step == Step::BuyPowerup && (ev_.argument < 0 || ev_.argument > 2)) {
    Fail("there is no such powerup");
    return;
  }
  ScriptedAnswers answers(ev_.answers);
  // These rules take the text of an input field, so the recorded number is turned back into what
  // was typed: 250 becomes "250".
  const std::string typed = std::to_string(ev_.argument);
  bool outcome = false;
  switch (step) {
    case Step::Buy: outcome = rule::BuyCommand(w, ev_.argument, answers); break;
    case Step::ConfirmBuy: outcome = rule::ConfirmBuy(w, typed, answers); break;
    case Step::Sell: outcome = rule::SellCommand(w, ev_.argument, answers); break;
    case Step::ConfirmSell: outcome = rule::ConfirmSell(w, typed, answers); break;
    case Step::Deposit: outcome = rule::Deposit(w, typed, answers); break;
    case Step::Withdraw: outcome = rule::Withdraw(w, typed, answers); break;
    case Step::RequestLoan: outcome = rule::RequestLoan(w, typed, answers); break;
    case Step::PayLoan: outcome = rule::PayLoan(w, typed, answers); break;
    case Step::UseItem: outcome = rule::UseItem(w, ev_.argument, answers); break;
    case Step::BuyPowerup: outcome = rule::BuyPowerup(w, static_cast<Powerup>(ev_.argument), answers); break;
    default: Fail("an incident step while no incident is under way"); return;
  }
  FinishStep(outcome, answers);
  if (failed_) return;
  if (step == Step::Buy) dialog_ = outcome ? Dialog::Buy : Dialog::None;
  if (step == Step::Sell) dialog_ = outcome ? Dialog::Sell : Dialog::None;
  // Only an accepted confirmation closes the dialog. After a refused one it stays open, so the
  // record may hold Buy, a refused ConfirmBuy and then another ConfirmBuy.
  if ((step == Step::ConfirmBuy || step == Step::ConfirmSell) && outcome) dialog_ = Dialog::None;
}

// Called by the rules through ReplayClock. A clock cannot report an error, so after a failure it
// gives the present second and the run goes on until it returns to Watch, which tests failed_. At
// second 60 a reading with a delta of 5 gives 65,000.
int Replay::Reading() {
  if (!NextEvent()) {
    if (!failed_) Fail("the record ends inside a run of the game watch");
    return cursor_ * 1000;
  }
  if (ev_.kind != EventKind::Reading) {
    Fail("the game watch reads the clock here; the record has another step");
    return cursor_ * 1000;
  }
  AdvanceTo(std::int64_t{cursor_} + ev_.delta, "the watch's reading");
  return cursor_ * 1000;
}

// Runs inside RunGameWatch, when the rules show the incident, and reads events until one action
// closes the encounter. The return leads back into the rules, which then finish their run.
void Replay::Incident() {
  GameWorld& w = W();
  if (!NextEvent()) {
    if (!failed_) Fail("the record ends where the rules start an incident");
    return;
  }
  if (ev_.kind != EventKind::Step || ev_.step != Step::IncidentOpen) {
    Fail("the rules start an incident here; the record does not");
    return;
  }
  // Draws from the same generator as the ticks and the actions below; an extra or missing draw
  // anywhere would shift all results after it.
  incident::Encounter e = incident::rule::Open(w, rng_);
  // Opening asks nothing, so an answer recorded with this event counts as unused and fails.
  FinishStep(true, ScriptedAnswers(ev_.answers));
  while (!failed_) {
    if (!NextEvent()) {
      if (!failed_) Fail("the record ends inside an incident");
      return;
    }
    if (ev_.kind != EventKind::Step || !IsIncidentStep(ev_.step) || ev_.step == Step::IncidentOpen) {
      Fail("an incident is under way; the record has another step instead of one of its actions");
      return;
    }
    ScriptedAnswers answers(ev_.answers);
    incident::ActionResult result;
    switch (ev_.step) {
      case Step::Run: result = incident::rule::Run(w, e, rng_, answers); break;
      case Step::Fight: result = incident::rule::Fight(w, e, rng_, answers); break;
      case Step::Bribe: result = incident::rule::Bribe(w, e, rng_, answers); break;
      case Step::DropAndRun: result = incident::rule::DropAndRun(w, e, rng_, answers); break;
      // The test above leaves only the incident actions, of which Surrender is the last. A new
      // incident step needs its own case, or it would be played as a surrender.
      default: result = incident::rule::Surrender(w, e, rng_, answers); break;
    }
    FinishStep(result.close, answers);
    if (result.close) return;
  }
}

// Reached when the watch wants to show the new game dialog. A lost game has to be the end of its
// record, so a watch run that gets this far does not belong there.
void Replay::Lost() {
  Fail("the game is lost here, and the record goes on");
  W().quitRequested = 1;
}

// Runs the rules of the watch once, with host and clock feeding them from the record, then expects
// WatchEnd. Events are read within the call to RunGameWatch, so ev_ is no longer the WatchBegin
// when it returns.
void Replay::Watch() {
  GameWorld& w = W();
  dialog_ = Dialog::None;
  // Serial and fee beat are taken before the run, because WatchChargedFee compares them with the
  // state after it.
  const int origin = w.originSerial;
  const int feeBeat = watch_.lastFeeBeat;
  ReplayHost host(*this);
  ReplayClock clock(*this);
  const std::vector<PromptAnswer> none;
  ScriptedAnswers boxes(none);
  inWatch_ = true;
  rule::RunGameWatch(w, watch_, host, boxes, clock);
  if (failed_) return;
  // A run counts only if it opened an incident or charged a fee; a recorded run without either
  // cannot come from these rules.
  if (!host.incidentShown && !WatchChargedFee(w, watch_, origin, feeBeat)) {
    Fail("this run of the game watch does nothing a record holds");
    return;
  }
  if (!NextEvent()) {
    if (!failed_) Fail("the record ends inside a run of the game watch");
    return;
  }
  // Cleared only now, so travel and settings ahead of the WatchEnd were still refused by
  // NextEvent.
  inWatch_ = false;
  if (ev_.kind != EventKind::WatchEnd) Fail("the game watch ends here by the rules; the record goes on with it");
}

void Replay::Run() {
  if (limits_.maxCpuMs > 0) cpuLimit_ = ThreadCpuMs() + limits_.maxCpuMs;
  if (!reader_.ReadHeader()) {
    out_.step = 0;
    out_.reason = reader_.Error();
    return;
  }
  // Must exist before the first NextEvent, since W() dereferences it. After a bad header it stays
  // null.
  out_.world = std::make_unique<GameWorld>();
  if (!NextEvent()) {
    if (!failed_) {  // a header that counts no events: the first is missing
      out_.step = 1;
      out_.reason = "step 1: the record holds no steps";
    }
    return;
  }
  Begin();  // NextEvent saw to it that the first event is the new game
  // A failed Begin needs no test of its own: NextEvent returns false at once when failed_ is set,
  // and the same ends the loop after a failed handler.
  while (NextEvent()) {
    switch (ev_.kind) {
      case EventKind::Begin: Fail("a second new game inside one record"); break;
      case EventKind::Load: Load(); break;
      case EventKind::Save: Save(); break;
      case EventKind::WatchBegin: Watch(); break;
      case EventKind::Step: TopStep(); break;
      case EventKind::Challenge:
        // Being second means that no tick or command came between, so the challenge starts from
        // the state Begin set up.
        if (reader_.EventsRead() != 2) {
          Fail("a challenge that does not follow its new game");
          break;
        }
        out_.isChallenge = true;
        out_.challenge = {.date = ev_.challengeDate, .generator = beginGenerator_, .seconds = ev_.challengeSeconds};
        break;
      default: Fail("a step of the game watch outside a run of the watch"); break;
    }
  }
  out_.steps = reader_.EventsRead();
  if (failed_) return;
  // The result is the world of the last save, so even one tick after it would leave a world that
  // no save has confirmed.
  if (lastKind_ != EventKind::Save) {
    out_.step = reader_.EventsRead();
    out_.reason = Format("step %u: the record does not end with a save", out_.step);
    return;
  }
  out_.gameTime = saveGameTime_;
  curve_.Finish(saveGameTime_ / 1000, NetWorth(W()));
  out_.netWorth = curve_.Points();
  out_.ok = true;
  // Here the time of the challenge did not run out before the record ended. If the final world is
  // a lost one, that loss ended the challenge; if not, challengeWorld stays null and the challenge
  // is unfinished.
  if (out_.isChallenge && !out_.challengeWorld && IsLost(W())) {
    out_.challengeWorld = std::make_shared<const GameWorld>(W());
    out_.challengeGameTime = saveGameTime_;
    out_.challengeLost = true;
  }
}

// Splits at "\r\n" only; a lone "\n" stays within its line. A break at the very end adds no empty
// line: "a\r\nb\r\n" and "a\r\nb" both give two. The views point into `text`, which must outlive
// them.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find("\r\n");
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 2);
  }
  return lines;
}

}  // namespace

ReplayResult ReplayGame(std::string_view record, const WorldFiles& files, const ReplayLimits& limits) {
  // Lives until the function returns, so the caller's settings come back whatever the record set
  // in between.
  const SettingsKept kept;
  const tarnwick::logfile::ScopedMute quiet;
  ReplayResult out;
  Replay(record, files, limits, out).Run();
  return out;
}

// Empty without a world. The checksum is computed from the world as it is now, not kept from the
// save.
std::string ReplayResult::PlayerFile() const {
  if (!world) return {};
  return FormatPlayer(*world, gameTime, ProfileChecksum(*world));
}

// The bytes decide; the lines are split only to tell the player where the difference is.
std::string CompareWithPlayerFile(const ReplayResult& replay, std::string_view playerFile) {
  if (!replay.ok) return "the game record does not replay: " + replay.reason;
  const std::string mine = replay.PlayerFile();
  if (mine == playerFile) return {};
  const auto saved = Lines(playerFile), replayed = Lines(mine);
  for (std::size_t i = 0; i < saved.size() || i < replayed.size(); ++i) {
    // A line missing on one side counts as empty. The loop therefore finds extra text, but not an
    // extra empty line or a missing last line break; those reach the message at the end.
    const std::string_view a = i < saved.size() ? saved[i] : "", b = i < replayed.size() ? replayed[i] : "";
    if (a != b)
      return Format("the end of the record (step %u): line %zu of the player file is \"%.*s\"; the record gives \"%.*s\"",
                    replay.steps, i + 1, static_cast<int>(a.size() > 80 ? 80 : a.size()), a.data(),
                    static_cast<int>(b.size() > 80 ? 80 : b.size()), b.data());
  }
  return Format("the end of the record (step %u): the player file differs in its line breaks", replay.steps);
}

// Takes the same steps as Begin up to its checksum, apart from the nickname. The two must change
// together, or new records would no longer match. `checksum` is left alone on failure.
bool WorldFilesChecksum(const WorldFiles& files, int& checksum, std::string& error) {
  auto w = std::make_unique<GameWorld>();
  if (!BuildWorld(files, *w, error)) return false;
  SetStartValues(*w, 0);
  checksum = ProfileChecksum(*w);
  return true;
}

bool ReadWorldFiles(const std::string& folder, WorldFiles& files, std::string& error) {
  namespace fileio = tarnwick::fileio;
  // At most 1 MiB for each file, so a wrong or huge file is not read whole into memory.
  constexpr std::size_t kMaxWorldFileBytes = std::size_t{1} << 20;
  files = WorldFiles{};
  auto read = [&](const std::string& path, std::string& out) {
    std::string why;
    if (fileio::ReadFile(path, out, kMaxWorldFileBytes, &why) == fileio::ReadStatus::Ok) return true;
    error = Format("\"%s\" cannot be read%s%s", path.c_str(), why.empty() ? "" : ": ", why.c_str());
    return false;
  };
  if (!read(folder + "/locations.txt", files.locations)) return false;
  // A world used only to learn the location names, which are also the folder names; BuildWorld
  // parses the list again later. The marketplace and details texts are not parsed here, so success
  // means that they could be read, not that they make a world.
  auto names = std::make_unique<GameWorld>();
  if (!ParseLocationList(files.locations, *names, error, nullptr)) {
    error = "\"" + folder + "/locations.txt\": " + error;
    return false;
  }
  for (int i = 0; i < names->locationCount; ++i) {
    WorldFiles::Place place;
    place.name = names->locations[i].name;
    const std::string base = folder + "/" + place.name;
    if (!read(base + "/marketplace.txt", place.marketplace) || !read(base + "/details.txt", place.details))
      return false;
    files.places.push_back(std::move(place));
  }
  return true;
}
