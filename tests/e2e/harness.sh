# The common part of the end-to-end tests: the real game in a real X window
# on its own Xvfb server, driven with xdotool. A test sets these and then
# sources this file:
#
#   HARNESS_NAME      the prefix of its working folder (tarnwick-NAME.XXXXXX)
#   OVERALL_SECONDS   the watchdog's limit (below the ctest timeout)
#   HARNESS_TOOLS     the programs it needs (skipped, 77, where one is missing)
#
# and may define harness_cleanup (runs first at the end, e.g. to stop a
# server) and harness_fail (runs when a step fails, to show more output).
# It gets a working folder `work` (kept with TARNWICK_E2E_KEEP=1, with a
# picture of the screen at a failure), `at STEP` (printed with
# TARNWICK_E2E_TRACE=1), `fail`, a watchdog, the X server, the game, and
# helpers to find windows, press keys, click in dialog units and answer the
# game's message boxes. TARNWICK_E2E_SHOTS=FOLDER keeps the pictures a test
# takes with `shot` there.
#
# The game's environment: `game_env` (NAME=VALUE words) comes first; a test
# may run the game through `game_prefix` (a command that ends by running its
# arguments, e.g. to set a limit first). The game
# speaks English here whatever the caller's language (the texts checked are
# the English ones); a test may still give it the numbers of another locale
# with LC_NUMERIC in `game_env`.
export LANG=C LC_ALL=C
unset LANGUAGE LC_MESSAGES

for tool in Xvfb xdotool ${HARNESS_TOOLS:-}; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool is not installed"
    exit 77
  fi
done

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

start_ms=$(now_ms)
work=$(mktemp -d "${TMPDIR:-/tmp}/tarnwick-$HARNESS_NAME.XXXXXX")
xvfb_pid="" game_pid="" game_rc="" watchdog_pid="" display="" step="starting"
game_env=()
game_prefix=()
# Other processes of a test (a second game, a server), ended at the end.
harness_pids=()

# The step under way, for the messages; TARNWICK_E2E_TRACE=1 prints each.
at() {
  step=$1
  [ "${TARNWICK_E2E_TRACE:-0}" != 1 ] || echo "[$(( $(now_ms) - start_ms )) ms] $step"
}

kill_and_reap() {  # pid: TERM, then KILL if it lingers
  local pid=$1 i
  [ -n "$pid" ] || return 0
  kill -TERM "$pid" 2>/dev/null || { wait "$pid" 2>/dev/null; return 0; }
  for i in $(seq 40); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
  kill -KILL "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
}

harness_cleanup_all() {
  local rc=$?
  trap - EXIT INT TERM
  if [ $rc -ne 0 ] && [ -n "$display" ] && command -v import >/dev/null 2>&1; then
    DISPLAY=$display timeout 10 import -window root "$work/failure.png" 2>/dev/null
  fi
  ! declare -F harness_cleanup >/dev/null || harness_cleanup
  [ -n "$game_rc" ] || kill_and_reap "$game_pid"
  local pid
  for pid in "${harness_pids[@]}"; do kill_and_reap "$pid"; done
  kill_and_reap "$xvfb_pid"
  kill_and_reap "$watchdog_pid"
  if [ "${TARNWICK_E2E_KEEP:-0}" = 1 ]; then
    echo "working folder kept: $work"
  else
    rm -rf "$work"
  fi
  exit $rc
}
trap harness_cleanup_all EXIT
trap 'echo "FAIL: interrupted during: $step"; exit 1' INT
trap 'echo "FAIL: no result after ${OVERALL_SECONDS}s; stuck during: $step"; exit 1' TERM

fail() {
  echo "FAIL: $step: $*"
  if [ -s "$work/game/game.out" ]; then
    echo "--- the game's output"
    tail -n 20 "$work/game/game.out"
  fi
  if [ -f "$work/game/Tarnwick.log" ]; then
    echo "--- the end of Tarnwick.log"
    tail -n 15 "$work/game/Tarnwick.log" | tr -d '\r'
    echo
  fi
  ! declare -F harness_fail >/dev/null || harness_fail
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

# --- the X server --------------------------------------------------------------

# Xvfb picks a free display itself and reports it (-displayfd), so several
# tests can start servers at the same time without racing for a number.
# -noreset: the server must not reset when one run's game has gone and the
# next one connects. XVFB_SCREEN sets the screen's size (1280x1024x24).
start_xvfb() {
  at "starting Xvfb"
  Xvfb -displayfd 3 -screen 0 "${XVFB_SCREEN:-1280x1024x24}" -nolisten tcp -noreset 3>"$work/display" \
    >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  local deadline=$(( $(now_ms) + 15000 ))
  while ! grep -q '^[0-9][0-9]*$' "$work/display" 2>/dev/null; do
    kill -0 "$xvfb_pid" 2>/dev/null || { cat "$work/xvfb.log"; fail "Xvfb did not start"; }
    [ "$(now_ms)" -lt "$deadline" ] || fail "Xvfb reported no display within 15s"
    sleep 0.05
  done
  display=:$(cat "$work/display")
}

# --- the game ------------------------------------------------------------------

# A game folder in $work/game with the data linked in.
make_game_folder() {
  mkdir -p "$work/game" "$work/runtime" && chmod 700 "$work/runtime"
  [ -e "$work/game/data" ] || ln -s "$data" "$work/game/data"
}

start_game() {
  at "starting the game"
  make_game_folder
  (
    cd "$work/game" || exit 1
    exec "${game_prefix[@]}" env -u LC_ALL "${game_env[@]}" DISPLAY="$display" QT_QPA_PLATFORM=xcb \
      XDG_RUNTIME_DIR="$work/runtime" SDL_AUDIODRIVER=dummy "$exe" >>game.out 2>&1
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

wait_game_end() {  # [seconds]: the game must end with status 0
  local seconds=${1:-20}
  local deadline=$(( $(now_ms) + seconds * 1000 ))
  at "waiting for the game to end"
  while game_running; do
    if [ "$(now_ms)" -ge "$deadline" ]; then
      kill_and_reap "$game_pid"
      game_pid=""
      fail "the game did not end within ${seconds}s after the exit was confirmed (killed)"
    fi
    sleep 0.05
  done
  [ "$game_rc" = 0 ] || fail "the game ended with status $game_rc"
}

# --- windows -------------------------------------------------------------------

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
  local id=$1 what=${2:-window $1} seconds=${3:-10}
  local deadline=$(( $(now_ms) + seconds * 1000 ))
  while X search --onlyvisible --name '' | grep -qx "$id"; do
    [ "$(now_ms)" -lt "$deadline" ] || fail "$what is still open after ${seconds}s"
    sleep 0.05
  done
}

# Waits until `id` has the keyboard focus (the game gives it to every window
# it opens); clicks at `x y` inside it if it does not (a test of keys alone
# passes no point: it fails instead).
wait_focus() {
  local id=$1 x=${2:-} y=${3:-} tries
  for tries in $(seq 40); do
    [ "$(X getwindowfocus)" = "$id" ] && return 0
    [ "$tries" = 20 ] && [ -n "$x" ] && X mousemove --window "$id" "$x" "$y" click 1
    sleep 0.05
  done
  fail "window $id never got the keyboard focus"
}

# Moves the pointer to window pixel (x, y) and clicks there.
click() { X mousemove --window "$1" "$2" "$3" click 1 || fail "could not click window $1 at $2,$3"; }

# Presses keys in the window that has the focus.
keys() { X key --delay 30 "$@" || fail "could not press $*"; }

geometry() {  # id -> "width height"
  X getwindowgeometry "$1" | sed -n 's/^ *Geometry: \([0-9]*\)x\([0-9]*\)$/\1 \2/p'
}

position() {  # id -> "x y" on the screen
  X getwindowgeometry "$1" | sed -n 's/^ *Position: \([0-9-]*\),\([0-9-]*\) .*$/\1 \2/p'
}

# Dialog units to pixels: x = (du * avgCharWidth + 2) / 4, y = (du * charHeight + 4) / 8,
# in the units the New game dialog measured (wait_new_game_dialog).
dx() { echo $(( ($1 * char_w + 2) / 4 )); }
dy() { echo $(( ($1 * char_h + 4) / 8 )); }
# The centre of a control at x,y of size cx,cy in dialog units; `top` is
# the height of the menu bar (main window) or 0.
center() {
  local top=$1 x=$2 y=$3 cx=$4 cy=$5
  echo "$(( $(dx "$x") + $(dx "$cx") / 2 )) $(( top + $(dy "$y") + $(dy "$cy") / 2 ))"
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

# Answers the next message box titled "Tarnwick" (not one of `ignore`) with a
# key: Return for its default button (OK, Yes), or a button's mnemonic. With
# `picture`, keeps a picture of it (shot).
answer_box() {
  local what=$1 key=${2:-Return} ignore=${3:-} picture=${4:-} box
  at "answering \"$what\""
  wait_window "Tarnwick" 30 "$ignore"
  box=$found
  wait_focus "$box" 12 12
  if [ -n "$picture" ]; then
    sleep 0.3  # painted
    shot "$picture" "$box"
  fi
  X key "$key" || fail "could not press $key"
  wait_gone "$box" "the message box \"$what\""
}

# --- the game's windows --------------------------------------------------------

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

# Types `nick` into the New game dialog's nickname box (clicked) and starts
# the game with Enter ("Start new game" is the default button).
type_nickname() {
  local nick=$1
  at "typing the nickname"
  click "$newgame" $(center 0 104 40 91 12)
  wait_focus "$newgame" $(center 0 104 40 91 12)
  X type --delay 20 "$nick" || fail "could not type the nickname"
  X key Return || fail "could not press Enter"
  wait_gone "$newgame" "the New game dialog"
}

# The main window; sets `main` and `menubar` (the menu bar's height).
wait_main_window() {
  at "waiting for the main window"
  wait_window "Tarnwick [0-9.]+ \(release\)" 30
  main=$found
  local w h
  read -r w h <<<"$(geometry "$main")"
  [ "${w:-}" = "$(dx 425)" ] || fail "the main window is ${w:-?} pixels wide, expected 425 dialog units = $(dx 425)"
  menubar=$(( h - $(dy 313) ))
  [ "$menubar" -ge 10 ] && [ "$menubar" -le 60 ] ||
    fail "the main window is $h pixels high: 313 dialog units leave $menubar pixels for the menu bar"
}

# From the New game dialog: Load game, then the first profile of the list.
load_game() {
  wait_new_game_dialog
  at "pressing Load game"
  click "$newgame" $(center 0 4 80 61 14)
  wait_window "Load game \(profile\)" 10
  at "pressing Load selected profile"
  click "$found" $(center 0 3 105 77 14)
  wait_main_window
}

# A copy of profile `nick` as it is now, and the check that it still is.
snapshot() { rm -rf "$work/before"; cp -a "$work/game/profiles/$1" "$work/before"; }
unchanged() { diff -r "$work/before" "$work/game/profiles/$1" >/dev/null || fail "the saved profile $1 changed"; }

# Opens a menu of the main window and picks an item by its mnemonic key.
# The Game menu opens with a click at the left end of the menu bar (menu
# ""), any other with Alt and the menu's own mnemonic (`menu`), which needs
# the main window to have the keyboard focus. Sets `last_popup`.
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
