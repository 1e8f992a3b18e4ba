// A scripted player: plays games through the rules library as the game's
// window would call it (ticks, runs of the game watch, the commands, the
// incident dialog, pauses, saves and loads), choosing its moves from a
// seeded generator of its own, with the game's record attached. Used by the
// record's tests, its fuzz corpus and its benchmarks. Plain C++ (no test
// framework); the caller runs it in a working folder holding "data".
#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <string>

#include "bank.h"
#include "economy.h"
#include "gameworld.h"
#include "incident.h"
#include "items.h"
#include "record.h"
#include "services.h"
#include "textutil.h"
#include "trading.h"
#include "watch.h"
#include "worldfiles.h"

namespace playerbot {

class BotClock final : public Clock {
 public:
  int NowMs() override { return now; }
  int now = 1000;
};

// Shows nothing; answers questions from the bot's generator (or Yes when told).
class BotPrompter final : public Prompter {
 public:
  explicit BotPrompter(std::mt19937& choice) : choice_(choice) {}
  void Inform(const std::string&, PromptIcon, const std::string&) override { ++boxes; }
  PromptAnswer Ask(const std::string&, const std::string&, PromptIcon, PromptButtons buttons) override {
    ++boxes;
    const bool first = alwaysFirst || choice_() % 3 != 0;
    if (buttons == PromptButtons::YesNo) return first ? PromptAnswer::Yes : PromptAnswer::No;
    return first ? PromptAnswer::Ok : PromptAnswer::Cancel;
  }
  bool alwaysFirst = false;
  long boxes = 0;

 private:
  std::mt19937& choice_;
};

struct Style {
  bool reckless = false;    // fights every incident, never heals: loses by health
  bool continuous = false;  // ticks and watches every second, trades now and then (the long game)
  bool savesAndLoads = true;
};

class Bot final : public WatchHost {
 public:
  Bot(std::uint32_t seed, Style style) : choice_(seed), prompter_(choice_), style_(style) {
    w_->record = &record_;
    random_.Seed(seed * 2654435761u + 17u);
  }

  GameWorld& World() { return *w_; }
  GameRecord& Record() { return record_; }
  BotClock& GameClock() { return clock_; }
  Services ServicesOf() { return {&clock_, &random_, &prompter_}; }

  // A new game of `nickname`, saved at once as the new game dialog does.
  void StartGame(const std::string& nickname) {
    nickname_ = nickname;
    tarnwick::CopyText(w_->nickname, nickname);
    w_->NewGame();
    w_->SaveProfile(w_->nickname);
    saved_ = true;
  }

  // A daily challenge of `nickname`: the generator set to the challenge's
  // state, a new game, saved at once.
  void StartChallenge(const std::string& nickname, const tarnwick::challenge::Start& challenge) {
    random_.SetState(challenge.generator);
    nickname_ = nickname;
    tarnwick::CopyText(w_->nickname, nickname);
    w_->NewGame();
    record_.MarkChallenge(challenge);
    w_->SaveProfile(w_->nickname);
    saved_ = true;
  }
  std::uint64_t GeneratorState() const {
    std::uint64_t state = 0;
    random_.GetState(state);
    return state;
  }

  // `moves` moves of play.
  void Play(int moves) {
    for (int i = 0; i < moves && !quit_; ++i) Move();
  }
  // Continuous play for `seconds` seconds: a tick and a watch every second,
  // a trade every half minute or so.
  // It stays at the safest location and pays the (small) bribes there, and
  // goes elsewhere for a minute now and then.
  void PlayContinuously(int seconds) {
    for (int s = 0; s < seconds && !quit_; ++s) {
      if (s % 3600 == 0 && w_->debt > 0) PayLoan(*w_, std::to_string(w_->debt), prompter_);
      if (s % 1200 == 0) w_->currentLocation = Safest();
      if (s % 1200 == 600 && w_->cash >= 150) w_->currentLocation = Quiet(3);
      Second();
      if (choice_() % 30 == 0) Trade();
    }
  }
  SaveResult Save() {
    saved_ = true;
    return w_->SaveProfile(w_->nickname);
  }

  // The host of the game watch.
  void SetPowerupControls() override {}
  void UpdatePlaylist() override {}
  void RecordLostGame() override {
    if (lostGames++ > 0) return;  // the first lost game is kept
    const int t = w_->GameTime();
    lostRecord = record_.Close(*w_, t);
    lostPlayer = FormatPlayer(*w_, t, ProfileChecksum(*w_));
  }
  void ShowNewGameDialog() override {
    // After a lost game: a new game under another name, played carefully.
    style_.reckless = false;
    StartGame(nickname_ + "-again");
  }
  void CloseWindow() override { quit_ = true; }
  void RefreshAll() override {}
  void UpdateEconomy() override { Tick(); }
  void ShowIncidentDialog() override { Incident(); }
  void RefreshStatus() override {}
  void RefreshInventory() override {}

  int lostGames = 0;
  std::string lostRecord, lostPlayer;
  int incidents = 0;

 private:
  int Pick(int n) { return n > 0 ? static_cast<int>(choice_() % static_cast<unsigned>(n)) : 0; }
  void Elapse(int ms) { clock_.now = tarnwick::WrapAdd(clock_.now, ms); }
  void Tick() { EconomyTick(*w_, clock_.now, random_, economy_, view_); }
  void Watch() { RunGameWatch(*w_, watch_, *this, prompter_, clock_); }
  // One second of play with the mouse moving over the window.
  void Second() {
    Elapse(900 + Pick(200));
    Tick();
    Watch();
  }
  std::string Typed(int maximum) {
    switch (Pick(8)) {
      case 0: return "";
      case 1: return std::to_string(maximum + 1 + Pick(5));
      case 2: return "-3";
      case 3: return " 2x";
      default: return std::to_string(maximum > 0 ? 1 + Pick(maximum) : 1);
    }
  }

  void Trade() {
    if (Pick(2) == 0) {
      const int row = Pick(w_->locations[w_->currentLocation].itemCount + 1) - (Pick(10) == 0 ? 1 : 0);
      if (!BuyCommand(*w_, row, prompter_)) return;
      for (int tries = 0; tries < 3; ++tries) {
        Elapse(Pick(2500));
        Tick();
        if (ConfirmBuy(*w_, Typed(BuyDialogMaximum(*w_)), prompter_)) return;
      }
    } else {
      const int row = Pick(w_->inventoryCount + 1);
      if (!SellCommand(*w_, row, prompter_)) return;
      for (int tries = 0; tries < 3; ++tries) {
        Elapse(Pick(2500));
        Tick();
        if (ConfirmSell(*w_, Typed(SellDialogMaximum(*w_)), prompter_)) return;
      }
    }
  }

  void Incident() {
    ++incidents;
    incident::Encounter e = incident::Open(*w_, random_);
    for (int round = 0;; ++round) {
      Elapse(300 + Pick(1500));
      Tick();
      incident::ActionResult r;
      if (round >= 12) {
        prompter_.alwaysFirst = true;
        r = incident::DropAndRun(*w_, e, random_, prompter_);
        prompter_.alwaysFirst = false;
      } else if (style_.continuous) {  // pays when it can, else drops its goods
        prompter_.alwaysFirst = true;
        if (w_->cash >= 50 * w_->locations[w_->currentLocation].crimeRating)
          r = incident::Bribe(*w_, e, random_, prompter_);
        else
          r = incident::DropAndRun(*w_, e, random_, prompter_);
        prompter_.alwaysFirst = false;
      } else if (style_.reckless) {
        r = incident::Fight(*w_, e, random_, prompter_);
      } else {
        switch (Pick(5)) {
          case 0: r = incident::Run(*w_, e, random_, prompter_); break;
          case 1: r = incident::Fight(*w_, e, random_, prompter_); break;
          case 2: r = incident::Bribe(*w_, e, random_, prompter_); break;
          case 3: r = incident::DropAndRun(*w_, e, random_, prompter_); break;
          default: r = incident::Surrender(*w_, e, random_, prompter_); break;
        }
      }
      if (r.close) return;
    }
  }

  // A location of crime rating `most` at most, other than the safest (the
  // safest when there is none).
  int Quiet(int most) {
    const int safest = Safest();
    for (int tries = 0; tries < 20; ++tries) {
      const int i = Pick(w_->locationCount);
      if (i != safest && w_->locations[i].crimeRating <= most) return i;
    }
    return safest;
  }
  int Safest() const {
    int best = 0;
    for (int i = 0; i < w_->locationCount; ++i)
      if (w_->locations[i].crimeRating < w_->locations[best].crimeRating) best = i;
    return best;
  }

  void Move() {
    if (style_.reckless) {
      // To the most dangerous place, and wait there with the mouse moving.
      int worst = 0;
      for (int i = 0; i < w_->locationCount; ++i)
        if (w_->locations[i].crimeRating > w_->locations[worst].crimeRating) worst = i;
      w_->currentLocation = worst;
      for (int s = 0; s < 20 && !quit_; ++s) Second();
      return;
    }
    switch (Pick(16)) {
      case 0:
      case 1:
      case 2: {
        const int seconds = 1 + Pick(25);
        for (int s = 0; s < seconds && !quit_; ++s) Second();
        break;
      }
      case 3:  // the window left alone: beats go by without a tick
        Elapse(30000 + Pick(200000));
        Tick();
        break;
      case 4:
      case 5:
      case 6:
        Trade();
        break;
      case 7: {
        static const char* const kAmounts[] = {"100", "250", "1000", "5000", "", "-5", "99999999999"};
        const std::string amount = kAmounts[Pick(7)];
        switch (Pick(4)) {
          case 0: Deposit(*w_, amount, prompter_); break;
          case 1: Withdraw(*w_, amount, prompter_); break;
          case 2: RequestLoan(*w_, amount, prompter_); break;
          default: PayLoan(*w_, amount, prompter_); break;
        }
        break;
      }
      case 8:
        UseItem(*w_, Pick(w_->inventoryCount + 1) - 1, prompter_);
        break;
      case 9:
        BuyPowerup(*w_, static_cast<Powerup>(Pick(3)), prompter_);
        break;
      case 10:
      case 11:
        w_->currentLocation = Pick(w_->locationCount);
        break;
      case 12: {  // a pause: the game clock stands still
        const int pause = 5000 + Pick(60000);
        Elapse(pause);
        w_->startClock = tarnwick::WrapAdd(w_->startClock, pause);
        break;
      }
      case 13:
        if (style_.savesAndLoads) Save();
        break;
      case 14:
        if (style_.savesAndLoads && saved_) w_->LoadProfile(w_->nickname);
        break;
      default:
        if (Pick(2) == 0)
          ini_SIDP = ini_SIDP ? 0 : 1;
        else
          ini_Warning = ini_Warning == 1 ? 0 : 1;
        break;
    }
  }

  std::unique_ptr<GameWorld> w_ = std::make_unique<GameWorld>();
  GameRecord record_;
  std::mt19937 choice_;
  BotClock clock_;
  GameRandom random_;
  BotPrompter prompter_;
  Style style_;
  EconomyMarkers economy_;
  EconomyView view_;
  WatchMarkers watch_;
  std::string nickname_;
  bool saved_ = false;
  bool quit_ = false;
};

}  // namespace playerbot
