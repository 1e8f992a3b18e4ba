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
# The game speaks English here, whatever the caller's language: the texts
# checked are the English ones.
export LANG=C LC_ALL=C
unset LANGUAGE LC_MESSAGES

if [ $# -ne 2 ]; then
  echo "usage: $0 TARNWICK_EXECUTABLE DATA_FOLDER" >&2
  exit 2
fi
exe=$(realpath -e "$1") || { echo "FAIL: no game executable at $1"; exit 1; }
data=$(realpath -e "$2") || { echo "FAIL: no data folder at $2"; exit 1; }
here=$(cd "$(dirname "$0")" && pwd)
checker=$here/check_saved_game.pl

for tool in Xvfb xdotool; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool is not installed"
    exit 77
  fi
done

readonly NICK=Eve
readonly DEPOSIT=100
readonly INCIDENT_LOCATION="The Sluice"  # crime rating 13: an incident after more than 20 beats
readonly OVERALL_SECONDS=150  # the ctest timeout is 180
readonly EXIT_SECONDS=20      # from the last answer to the end of the process

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

start_ms=$(now_ms)
work=$(mktemp -d "${TMPDIR:-/tmp}/tarnwick-e2e.XXXXXX")
xvfb_pid="" game_pid="" game_rc="" watchdog_pid="" display=""

# The step under way, for the messages; TARNWICK_E2E_TRACE=1 prints each.
at() {
  step=$1
  [ "${TARNWICK_E2E_TRACE:-0}" != 1 ] || echo "[$(( $(now_ms) - start_ms )) ms] $step"
}
at "starting"

kill_and_reap() {  # pid: TERM, then KILL if it lingers
  local pid=$1 i
  [ -n "$pid" ] || return 0
  kill -TERM "$pid" 2>/dev/null || return 0
  for i in $(seq 40); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
  kill -KILL "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
}

cleanup() {
  local rc=$?
  trap - EXIT INT TERM
  if [ $rc -ne 0 ] && [ -n "$display" ] && command -v import >/dev/null 2>&1; then
    DISPLAY=$display timeout 10 import -window root "$work/failure.png" 2>/dev/null
  fi
  kill_and_reap "$game_pid"
  kill_and_reap "$xvfb_pid"
  kill_and_reap "$watchdog_pid"
  if [ "${TARNWICK_E2E_KEEP:-0}" = 1 ]; then
    echo "working folder kept: $work"
  else
    rm -rf "$work"
  fi
  exit $rc
}
trap cleanup EXIT
trap 'echo "FAIL: interrupted during: $step"; exit 1' INT
trap 'echo "FAIL: no result after ${OVERALL_SECONDS}s; stuck during: $step"; exit 1' TERM

fail() {
  echo "FAIL: $step: $*"
  if [ -f "$work/game/game.out" ] && [ -s "$work/game/game.out" ]; then
    echo "--- the game's output"
    tail -n 20 "$work/game/game.out"
  fi
  if [ -f "$work/game/Tarnwick.log" ]; then
    echo "--- the end of Tarnwick.log"
    tail -n 15 "$work/game/Tarnwick.log" | tr -d '\r'
    echo
  fi
  exit 1
}

# A watchdog, so that nothing can hang the test. It takes its sleep along
# when it is stopped, and holds no output open (ctest reads to the end).
(
  trap 'kill "$sleeper" 2>/dev/null; exit 0' TERM
  sleep "$OVERALL_SECONDS" &
  sleeper=$!
  wait "$sleeper" && kill -TERM $$
) >/dev/null 2>&1 </dev/null &
watchdog_pid=$!

# xdotool against our display; no call may hang.
X() { DISPLAY=$display timeout 10 xdotool "$@" 2>/dev/null; }

# --- the X server -----------------------------------------------------------

# Xvfb picks a free display itself and reports it (-displayfd), so several
# tests can start servers at the same time without racing for a number.
start_xvfb() {
  at "starting Xvfb"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
}

wait_xvfb() {
  at "waiting for Xvfb"
  local deadline=$(( $(now_ms) + 15000 ))
  while ! grep -q '^[0-9][0-9]*$' "$work/display" 2>/dev/null; do
    kill -0 "$xvfb_pid" 2>/dev/null || { cat "$work/xvfb.log"; fail "Xvfb did not start"; }
    [ "$(now_ms)" -lt "$deadline" ] || fail "Xvfb reported no display within 15s"
    sleep 0.05
  done
  display=:$(cat "$work/display")
}

# --- the game ---------------------------------------------------------------

# The game plays in a language whose numbers have a decimal comma, where one
# is installed or can be built: its files and its log must keep the decimal
# point all the same (else it refuses its own saves).
comma_locale() {
  at "preparing a language with a decimal comma"
  game_locale=()
  local name
  name=$(locale -a 2>/dev/null | grep -i -m 1 -x 'de_DE\.utf-\?8')
  if [ -z "$name" ] && command -v localedef >/dev/null 2>&1 && [ -f /usr/share/i18n/locales/de_DE ]; then
    mkdir -p "$work/locales"
    if localedef -i de_DE -f UTF-8 "$work/locales/de_DE.UTF-8" >/dev/null 2>&1; then
      name=de_DE.UTF-8
      game_locale=(LOCPATH="$work/locales")
    fi
  fi
  if [ -n "$name" ] && [ "$(env "${game_locale[@]}" LC_ALL="$name" locale decimal_point 2>/dev/null)" = "," ]; then
    # Only the numbers: the texts stay English.
    game_locale+=(LC_NUMERIC="$name")
    echo "the game plays with the numbers of $name (decimal comma)"
  else
    game_locale=()
    echo "note: no language with a decimal comma here (package locales); the game plays in the default one"
  fi
}

start_game() {
  at "starting the game"
  mkdir -p "$work/runtime" && chmod 700 "$work/runtime"
  (
    cd "$work/game" || exit 1
    exec env -u LC_ALL "${game_locale[@]}" DISPLAY="$display" QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work/runtime" \
      SDL_AUDIODRIVER=dummy "$exe" >>game.out 2>&1
  ) &
  game_pid=$!
  game_rc=""
}

game_running() {
  [ -z "$game_rc" ] || return 1
  kill -0 "$game_pid" 2>/dev/null && return 0
  wait "$game_pid"
  game_rc=$?
  return 1
}

# Visible top-level windows whose title matches the pattern exactly.
windows_named() { X search --onlyvisible --name "^$1\$"; }

# Waits for a visible window titled `pattern` that is not among `ignore`
# (ids separated by blanks) and sets `found` to its id.
wait_window() {
  local pattern=$1 seconds=$2 ignore=" ${3:-} " id
  local deadline=$(( $(now_ms) + seconds * 1000 ))
  found=""
  while :; do
    for id in $(windows_named "$pattern"); do
      case "$ignore" in *" $id "*) ;; *) found=$id; return 0 ;; esac
    done
    game_running || fail "the game ended (status $game_rc) while waiting for a window \"$pattern\""
    [ "$(now_ms)" -lt "$deadline" ] || fail "no window \"$pattern\" within ${seconds}s"
    sleep 0.05
  done
}

# Waits for a visible window that is not among `known` (the ids shown
# before) and sets `found` to its id.
wait_new_window() {
  local known=" $1 " seconds=$2 id
  local deadline=$(( $(now_ms) + seconds * 1000 ))
  found=""
  while :; do
    for id in $(X search --onlyvisible --name ''); do
      case "$known" in *" $id "*) ;; *) found=$id; return 0 ;; esac
    done
    game_running || fail "the game ended (status $game_rc) while waiting for a new window"
    [ "$(now_ms)" -lt "$deadline" ] || fail "no new window within ${seconds}s"
    sleep 0.05
  done
}

# Waits until window `id` is no longer shown.
wait_gone() {
  local id=$1 what=$2 seconds=${3:-10}
  local deadline=$(( $(now_ms) + seconds * 1000 ))
  while X search --onlyvisible --name '' | grep -qx "$id"; do
    [ "$(now_ms)" -lt "$deadline" ] || fail "$what is still open after ${seconds}s"
    sleep 0.05
  done
}

# Waits until `id` has the keyboard focus (the game gives it to every window
# it opens); clicks at `x y` inside it if it does not.
wait_focus() {
  local id=$1 x=$2 y=$3 tries
  for tries in $(seq 40); do
    [ "$(X getwindowfocus)" = "$id" ] && return 0
    [ "$tries" = 20 ] && X mousemove --window "$id" "$x" "$y" click 1
    sleep 0.05
  done
  fail "window $id never got the keyboard focus"
}

# Moves the pointer to window pixel (x, y) and clicks there.
click() { X mousemove --window "$1" "$2" "$3" click 1 || fail "could not click window $1 at $2,$3"; }

# Dialog units to pixels: x = (du * avgCharWidth + 2) / 4, y = (du * charHeight + 4) / 8.
dx() { echo $(( ($1 * char_w + 2) / 4 )); }
dy() { echo $(( ($1 * char_h + 4) / 8 )); }
# The centre of a control at x,y of size cx,cy in dialog units; `top` is
# the height of the menu bar (main window) or 0.
center() {
  local top=$1 x=$2 y=$3 cx=$4 cy=$5
  echo "$(( $(dx "$x") + $(dx "$cx") / 2 )) $(( top + $(dy "$y") + $(dy "$cy") / 2 ))"
}

geometry() {  # id -> "width height"
  X getwindowgeometry "$1" | sed -n 's/^ *Geometry: \([0-9]*\)x\([0-9]*\)$/\1 \2/p'
}

position() {  # id -> "x y" on the screen
  X getwindowgeometry "$1" | sed -n 's/^ *Position: \([0-9-]*\),\([0-9-]*\) .*$/\1 \2/p'
}

# Answers the next message box titled "Tarnwick" (not one of `ignore`) with a
# key: Return for its default button (OK, Yes), or a button's mnemonic.
answer_box() {
  local what=$1 key=$2 ignore=${3:-} box
  at "answering \"$what\""
  wait_window "Tarnwick" 10 "$ignore"
  box=$found
  wait_focus "$box" 12 12
  X key "$key" || fail "could not press $key"
  wait_gone "$box" "the message box \"$what\""
}

# Opens a menu of the main window and picks an item by its mnemonic key.
# The Game menu opens with a click at the left end of the menu bar, any
# other with Alt and the menu's own mnemonic (`menu`), which needs the main
# window to have the keyboard focus.
menu_pick() {
  local menu=$1 key=$2 what=$3 popup="" known mx my px py left right w h
  at "$what"
  known=$(X search --onlyvisible --name '' | tr '\n' ' ')
  read -r mx my <<<"$(position "$main")"
  if [ -z "$menu" ]; then
    click "$main" 20 $(( menubar / 2 ))
    left=$mx right=$(( mx + 40 ))
  else
    # A closed dialog may leave the keyboard focus nowhere: a click on a bare
    # spot between the picture and the frame gives it back.
    [ "$(X getwindowfocus)" = "$main" ] || click "$main" "$(dx 128)" $(( menubar + $(dy 40) ))
    wait_focus "$main" "$(dx 128)" $(( menubar + $(dy 40) ))
    X key "alt+$menu" || fail "could not press Alt+$menu"
    read -r w h <<<"$(geometry "$main")"
    left=$mx right=$(( mx + w ))
  fi
  # The menu is a window without a title of its own, opening just below the
  # menu bar under its title (any other new window, a tooltip, is passed over).
  while [ -z "$popup" ]; do
    wait_new_window "$known" 5
    read -r px py <<<"$(position "$found")"
    if [ "${px:-0}" -ge "$left" ] && [ "${px:-0}" -le "$right" ] &&
       [ "${py:-0}" -ge "$my" ] && [ "${py:-0}" -le $(( my + menubar + 10 )) ]; then
      popup=$found
    else
      known="$known $found"
    fi
  done
  X key "$key" || fail "could not press $key"
  wait_gone "$popup" "the menu of \"$what\"" 5
  last_popup=$popup
}

game_menu() { menu_pick "" "$1" "Game > $2"; }

wait_game_end() {
  local deadline=$(( $(now_ms) + EXIT_SECONDS * 1000 ))
  at "waiting for the game to end"
  while game_running; do
    if [ "$(now_ms)" -ge "$deadline" ]; then
      kill_and_reap "$game_pid"
      game_pid=""
      fail "the game did not end within ${EXIT_SECONDS}s after the exit was confirmed (killed)"
    fi
    sleep 0.05
  done
  [ "$game_rc" = 0 ] || fail "the game ended with status $game_rc"
}

# The first window of the game: the New game dialog. Its size (200 x 100
# dialog units) gives the font's units, which place every other control.
wait_new_game_dialog() {
  at "waiting for the New game dialog"
  wait_window "New game" 30
  newgame=$found
  local w h
  read -r w h <<<"$(geometry "$newgame")"
  [ -n "${w:-}" ] || fail "no geometry for the New game dialog"
  char_w=$(( (w * 4 + 100) / 200 ))
  char_h=$(( (h * 8 + 50) / 100 ))
  [ "$(dx 200) $(dy 100)" = "$w $h" ] ||
    fail "the New game dialog is ${w}x${h} pixels: not 200 x 100 dialog units of any font"
}

wait_main_window() {
  at "waiting for the main window"
  wait_window "Tarnwick [0-9.]+ \(release\)" 20
  main=$found
  local w h
  read -r w h <<<"$(geometry "$main")"
  [ "${w:-}" = "$(dx 425)" ] || fail "the main window is ${w:-?} pixels wide, expected 425 dialog units = $(dx 425)"
  menubar=$(( h - $(dy 313) ))
  [ "$menubar" -ge 10 ] && [ "$menubar" -le 60 ] ||
    fail "the main window is $h pixels high: 313 dialog units leave $menubar pixels for the menu bar"
}

# TARNWICK_E2E_SHOTS=FOLDER keeps a picture of window `id` there as NAME.png.
shot() {
  local name=$1 id=$2
  [ -n "${TARNWICK_E2E_SHOTS:-}" ] || return 0
  command -v import >/dev/null 2>&1 || { echo "note: no import (package imagemagick): no picture $name.png"; return 0; }
  mkdir -p "$TARNWICK_E2E_SHOTS" &&
    DISPLAY=$display timeout 10 import -window "$id" "$TARNWICK_E2E_SHOTS/$name.png" 2>/dev/null ||
    echo "note: could not take the picture $name.png"
}

# A visible message box titled "Tarnwick" that is not among `ignore`, or "".
box_shown() {
  local ignore=" $1 " id
  for id in $(windows_named Tarnwick); do
    case "$ignore" in *" $id "*) ;; *) echo "$id"; return ;; esac
  done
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
  mkdir -p "$work/game"
  ln -s "$data" "$work/game/data"
  start_game
  wait_new_game_dialog

  at "typing the nickname"
  click "$newgame" $(center 0 104 40 91 12)  # the nickname box
  wait_focus "$newgame" $(center 0 104 40 91 12)
  X type --delay 20 "$NICK" || fail "could not type the nickname"
  X key Return || fail "could not press Enter"  # "Start new game" is the default button
  wait_gone "$newgame" "the New game dialog"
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
wait_xvfb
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
