#!/usr/bin/env bash
# End-to-end play test: the real game in a real X window on its own Xvfb
# server, played with xdotool as a player would. In a fresh working folder
# it starts a new game as "Eve", moves the mouse over the main window, buys
# one unit of the first marketplace item, goes to The Sluice and moves the
# mouse there until the game watch starts an incident, ends it with Run (and
# Surrender if the player was caught), deposits $100 with Actions > Manage
# bank account, saves with Game > Save Game and exits without saving again;
# then it checks the profile, the log and that no settings file was written,
# and starts the game a second time to load the saved profile (the game
# refuses a profile whose checksum is wrong).
#
#   play_test.sh TARNWICK_EXECUTABLE DATA_FOLDER
#
# Exit status: 0 passed, 1 failed, 77 skipped (Xvfb or xdotool missing).
# TARNWICK_E2E_KEEP=1 keeps the working folder (with a screenshot taken at
# a failure) and prints where it is; TARNWICK_E2E_TRACE=1 prints each step;
# TARNWICK_E2E_SHOTS=FOLDER keeps pictures of the incident dialog
# (incident.png, and incident-caught.png after a caught Run) and of the bank
# dialog (bank.png) there.
set -u -o pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 TARNWICK_EXECUTABLE DATA_FOLDER" >&2
  exit 2
fi
exe=$(realpath -e "$1") || { echo "FAIL: no game executable at $1"; exit 1; }
data=$(realpath -e "$2") || { echo "FAIL: no data folder at $2"; exit 1; }
here=$(cd "$(dirname "$0")" && pwd)
checker=$here/check_saved_game.pl

readonly NICK=Eve
readonly DEPOSIT=100
readonly INCIDENT_LOCATION="The Sluice"  # crime rating 13: an incident after more than 20 beats
readonly OVERALL_SECONDS=150  # the ctest timeout is 180
HARNESS_NAME=e2e
. "$here/harness.sh"
at "starting"

# The game plays in a language whose numbers have a decimal comma, where one
# is installed or can be built: its files and its log must keep the decimal
# point all the same (else it refuses its own saves).
comma_locale() {
  at "preparing a language with a decimal comma"
  game_env=()
  local name
  name=$(locale -a 2>/dev/null | grep -i -m 1 -x 'de_DE\.utf-\?8')
  if [ -z "$name" ] && command -v localedef >/dev/null 2>&1 && [ -f /usr/share/i18n/locales/de_DE ]; then
    mkdir -p "$work/locales"
    if localedef -i de_DE -f UTF-8 "$work/locales/de_DE.UTF-8" >/dev/null 2>&1; then
      name=de_DE.UTF-8
      game_env=(LOCPATH="$work/locales")
    fi
  fi
  if [ -n "$name" ] && [ "$(env "${game_env[@]}" LC_ALL="$name" locale decimal_point 2>/dev/null)" = "," ]; then
    # Only the numbers: the texts stay English.
    game_env+=(LC_NUMERIC="$name")
    echo "the game plays with the numbers of $name (decimal comma)"
  else
    game_env=()
    echo "note: no language with a decimal comma here (package locales); the game plays in the default one"
  fi
}

# Chooses a location in the location box: opens its list with a click and
# types the start of the name (the list jumps to the first match).
choose_location() {
  local prefix=$1 known list
  at "choosing the location \"$prefix...\""
  known=$(X search --onlyvisible --name '' | tr '\n' ' ')
  click "$main" $(center "$menubar" 137 58 121 12)
  wait_new_window "$known" 5
  list=$found
  ignore_boxes="$ignore_boxes $list"
  X type --delay 30 "$prefix" || fail "could not type the location"
  X key Return || fail "could not press Enter"
  wait_gone "$list" "the list of the location box" 5
}

# Moves the mouse to and fro over the main window's bare surface (a gap
# between frames, the news line, the location picture), which runs the game
# watch at each movement, until the incident dialog opens; sets `incident`.
wait_incident() {
  local seconds=$1 spots=("128 40" "200 104" "263 60" "50 60") i=0 x y w h
  local deadline=$(( $(now_ms) + seconds * 1000 ))
  at "moving the mouse until an incident happens"
  incident=""
  while :; do
    incident=$(windows_named '\[An incident has occured\.\.\.\]' | head -n 1)
    [ -z "$incident" ] || break
    game_running || fail "the game ended (status $game_rc) while waiting for an incident"
    [ -z "$(box_shown "$ignore_boxes")" ] || fail "a message box opened instead of the incident dialog"
    [ "$(now_ms)" -lt "$deadline" ] ||
      fail "no incident within ${seconds}s of moving over the main window (is the location The Sluice, crime rating 13?)"
    read -r x y <<<"${spots[i++ % ${#spots[@]}]}"
    X mousemove --window "$main" "$(dx "$x")" $(( menubar + $(dy "$y") )) || fail "could not move the mouse"
    sleep 0.2
  done
  read -r w h <<<"$(geometry "$incident")"
  [ "$w $h" = "$(dx 267) $(dy 206)" ] || fail "the incident dialog is ${w}x${h}, expected $(dx 267)x$(dy 206)"
}

# A fingerprint of the incident's event list as the screen shows it (inside
# its border), or "" where no picture can be taken (no import).
event_list_print() {
  command -v import >/dev/null 2>&1 || return 0
  local crop="$(( $(dx 167) - 6 ))x$(( $(dy 93) - 6 ))+$(( $(dx 9) + 3 ))+$(( $(dy 71) + 3 ))"
  rm -f "$work/list.ppm"
  DISPLAY=$display timeout 10 import -window "$incident" -crop "$crop" "ppm:$work/list.ppm" 2>/dev/null
  [ -s "$work/list.ppm" ] && md5sum <"$work/list.ppm" | cut -d' ' -f1
}

# Ends the encounter: "Run" once (one hit of at most 52% health cannot kill
# at full health), then, if the player was caught and the opponent stayed,
# "Surrender", which always ends it here (half of cash and bank is far above
# the debt, so no bankruptcy warning). Running again and again would kill
# the player in about four encounters of ten at crime rating 13 (fighting is
# no safer), and that ends the game. Every box of Run ends the encounter;
# each is answered with Return. Sets `incident_outcome` to "ran" (got away,
# or the opponent left: solved) or "surrendered".
#
# Caught is told by the event list: it shows the Run's lines once the game
# has handled the click, and a box of the same click is on the screen
# before the list is painted anew (the box's own loop paints it). Without
# import, a Run that shows no box within 2s counts as caught.
resolve_incident() {
  local box since before="" print state=run i
  at "waiting for the incident dialog to be painted"
  for i in $(seq 50); do
    print=$(event_list_print)
    [ -n "$print" ] && [ "$print" = "$before" ] && break
    before=$print
    sleep 0.1
  done
  at "pressing Run"
  click "$incident" $(center 0 183 71 73 16)
  incident_outcome=ran
  since=$(now_ms)
  while X search --onlyvisible --name '' | grep -qx "$incident"; do
    box=$(box_shown "$ignore_boxes")
    if [ -n "$box" ]; then
      [ "$state" != ending ] || fail "a second box after the one that ended the incident"
      at "answering the box of $( [ "$state" = run ] && echo Run || echo Surrender)"
      wait_focus "$box" 12 12  # never Enter on the incident dialog: it refuses it with a box of its own
      X key Return || fail "could not press Enter"
      wait_gone "$box" "a message box of the incident"
      state=ending since=$(now_ms)
      continue
    fi
    game_running || fail "the game ended (status $game_rc) during the incident"
    if [ "$state" = run ]; then
      if [ -n "$before" ]; then
        print=$(event_list_print)
        [ -n "$print" ] && [ "$print" != "$before" ] && state=caught
      elif [ $(( $(now_ms) - since )) -ge 2000 ]; then
        state=caught
      fi
      if [ "$state" = caught ]; then
        box=$(box_shown "$ignore_boxes")
        if [ -n "$box" ]; then
          state=run  # a box after all: answered above, at the next turn
        else
          shot incident-caught "$incident"
          at "pressing Surrender"
          click "$incident" $(center 0 183 147 73 16)
          incident_outcome=surrendered state=surrender since=$(now_ms)
        fi
      fi
    fi
    if [ $(( $(now_ms) - since )) -ge 10000 ]; then
      case $state in
        run) fail "Run showed neither a box nor its lines within 10s" ;;
        surrender) fail "the incident dialog is still open 10s after Surrender, which showed no box" ;;
        *) fail "the incident dialog is still open 10s after the box that ended it" ;;
      esac
    fi
    sleep 0.05
  done
  echo "the incident ended: $incident_outcome"
}

# Actions > Manage bank account: deposits `amount` and leaves.
bank_deposit() {
  local amount=$1 bank w h
  menu_pick a m "Actions > Manage bank account"
  at "waiting for the bank dialog"
  wait_window "Your bank account" 10
  bank=$found
  read -r w h <<<"$(geometry "$bank")"
  [ "$w $h" = "$(dx 235) $(dy 156)" ] || fail "the bank dialog is ${w}x${h}, expected $(dx 235)x$(dy 156)"
  at "typing the amount $amount"
  click "$bank" $(center 0 66 104 69 13)
  wait_focus "$bank" $(center 0 66 104 69 13)
  X type "$amount" || fail "could not type the amount"
  shot bank "$bank"
  at "pressing Deposit"
  click "$bank" $(center 0 5 122 57 13)
  answer_box "You have succesfully deposited \$$amount to your bank account." Return "$main $last_popup $ignore_boxes"
  at "pressing Exit account manager"
  click "$bank" $(center 0 156 99 77 18)
  wait_gone "$bank" "the bank dialog"
}

# --- first run: new game, buy, save, exit -----------------------------------

play() {
  start_game
  wait_new_game_dialog
  type_nickname "$NICK"
  wait_main_window

  at "moving the mouse over the main window"
  local spot
  for spot in "128 40" "263 60" "200 104" "338 200" "380 50" "50 60" "263 20"; do
    set -- $spot
    X mousemove --window "$main" "$(dx "$1")" $(( menubar + $(dy "$2") )) || fail "could not move the mouse"
    sleep 0.1
  done

  at "choosing the first marketplace line"
  click "$main" "$(( $(dx 8) + $(dx 73) / 2 ))" "$(( menubar + $(dy 137) + 8 ))"
  at "pressing Buy"
  click "$main" $(center "$menubar" 160 137 22 19)

  at "waiting for the buy dialog"
  local buy w h
  wait_window "Buy item from Marketplace" 10
  buy=$found
  read -r w h <<<"$(geometry "$buy")"
  [ "$w $h" = "$(dx 199) $(dy 55)" ] || fail "the buy dialog is ${w}x${h}, expected $(dx 199)x$(dy 55)"
  at "setting the quantity to 1"
  click "$buy" $(center 0 43 6 71 12)
  wait_focus "$buy" $(center 0 43 6 71 12)
  X key ctrl+a || fail "could not select the quantity"
  X type 1 || fail "could not type the quantity"
  at "pressing Buy!"
  click "$buy" $(center 0 3 35 50 14)
  answer_box "1 item(s) purchased succesfully!" Return
  at "closing the buy dialog"
  wait_gone "$buy" "the buy dialog (was the quantity refused?)" 5

  # The only location whose name begins with "The".
  ignore_boxes=""
  choose_location The
  wait_incident 60
  shot incident "$incident"
  resolve_incident
  bank_deposit "$DEPOSIT"

  game_menu s "Save Game"
  answer_box "Game saved for : $NICK" Return "$main $last_popup"

  game_menu x "Exit"
  answer_box "Exit game?" Return "$main $last_popup"
  answer_box "Save current profile?" n "$main $last_popup"
  wait_game_end
}

# --- second run: load the saved profile, exit -------------------------------

load() {
  : >"$work/game/game.out"
  start_game
  wait_new_game_dialog
  at "pressing Load game"
  click "$newgame" $(center 0 4 80 61 14)
  at "waiting for the load game dialog"
  local dialog
  wait_window "Load game \(profile\)" 10
  dialog=$found
  at "pressing Load selected profile"
  click "$dialog" $(center 0 3 105 77 14)  # the list's first row, the only profile, is selected
  at "loading the profile"
  local deadline=$(( $(now_ms) + 15000 ))
  while :; do
    main=$(windows_named "Tarnwick [0-9.]+ \(release\)" | head -n 1)
    [ -z "$main" ] || break
    if [ -n "$(windows_named Tarnwick)" ]; then
      fail "the game refused the profile it had saved (a message box instead of the main window)"
    fi
    game_running || fail "the game ended (status $game_rc) instead of loading the profile"
    [ "$(now_ms)" -lt "$deadline" ] || fail "no main window within 15s of loading"
    sleep 0.05
  done
  wait_main_window
  game_menu x "Exit"
  answer_box "Exit game?" Return "$main $last_popup"
  answer_box "Save current profile?" n "$main $last_popup"
  wait_game_end
}

check() {  # what [checker arguments...]
  local what=$1 out
  shift
  if ! out=$(perl "$checker" "$@"); then
    echo "FAIL: $what"
    echo "$out"
    failures=$(( failures + 1 ))
  fi
}

start_xvfb
comma_locale
failures=0

first_start=$(now_ms)
play
first_ms=$(( $(now_ms) - first_start ))
cp -p "$work/game/Tarnwick.log" "$work/first.log"
cp -a "$work/game/profiles/$NICK" "$work/saved-profile"

at "checking the first run"
check "the saved profile" profile "$data" "$work/game/profiles/$NICK" "$first_ms" "$INCIDENT_LOCATION" \
  "$incident_outcome" "$DEPOSIT"
check "the log of the first run" playlog "$work/first.log" "$NICK" "$data" "$INCIDENT_LOCATION"
[ ! -e "$work/game/Tarnwick.ini" ] || { echo "FAIL: Tarnwick.ini was written, though no setting was changed"; failures=$(( failures + 1 )); }
extra=$(cd "$work/game/profiles" && find . -mindepth 1 -maxdepth 1 ! -name "$NICK" | sort)
[ -z "$extra" ] || { echo "FAIL: profiles/ holds more than $NICK: $extra"; failures=$(( failures + 1 )); }

load
at "checking the second run"
check "the log of the run that loaded the profile" loadlog "$work/game/Tarnwick.log" "$NICK"
check "the profile after loading it (loading never writes)" same "$work/saved-profile" "$work/game/profiles/$NICK"
[ ! -e "$work/game/Tarnwick.ini" ] || { echo "FAIL: Tarnwick.ini was written by the second run"; failures=$(( failures + 1 )); }

if [ "$failures" -ne 0 ]; then
  echo "FAIL: $failures check(s) failed"
  exit 1
fi
echo "PASS: played, saved, exited and loaded again in $(( ($(now_ms) - start_ms) / 1000 ))s"
exit 0
