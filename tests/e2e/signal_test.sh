#!/usr/bin/env bash
# End-to-end signal test: the real game in a real X window on its own Xvfb
# server, ended by SIGTERM, SIGINT and SIGHUP as a logout, Ctrl+C in a
# terminal or `kill` would end it. Each run waits for the main window of a
# game in play and then sends the signal:
#   1. a new game "Eve", automatic saving off, SIGTERM: the profile written
#      when the game was created stays byte for byte;
#   2. "Eve" loaded, automatic saving on, SIGTERM: the profile is saved again
#      (its load count one higher) and loads;
#   3. loaded, saving on, SIGINT and at once SIGTERM and SIGHUP (during the
#      save): saved once more, whole;
#   4. loaded, saving off, SIGINT: the profile stays byte for byte.
# Every run must end with status 0 within a few seconds, its log with the
# closing line.
#
#   signal_test.sh TARNWICK_EXECUTABLE PROFILE_PROBE DATA_FOLDER
#
# Exit status: 0 passed, 1 failed, 77 skipped (Xvfb or xdotool missing).
# TARNWICK_E2E_KEEP=1 keeps the working folder; TARNWICK_E2E_TRACE=1 prints
# each step.
set -u -o pipefail
# The game speaks English here, whatever the caller's language: the texts
# checked are the English ones.
export LANG=C LC_ALL=C
unset LANGUAGE LC_MESSAGES

if [ $# -ne 3 ]; then
  echo "usage: $0 TARNWICK_EXECUTABLE PROFILE_PROBE DATA_FOLDER" >&2
  exit 2
fi
exe=$(realpath -e "$1") || { echo "FAIL: no game executable at $1"; exit 1; }
probe=$(realpath -e "$2") || { echo "FAIL: no profile probe at $2"; exit 1; }
data=$(realpath -e "$3") || { echo "FAIL: no data folder at $3"; exit 1; }

for tool in Xvfb xdotool; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool is not installed"
    exit 77
  fi
done

readonly NICK=Eve
readonly OVERALL_SECONDS=150  # the ctest timeout is 180
readonly END_SECONDS=5        # from the signal to the end of the process

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

start_ms=$(now_ms)
work=$(mktemp -d "${TMPDIR:-/tmp}/tarnwick-signal.XXXXXX")
xvfb_pid="" game_pid="" game_rc="" watchdog_pid="" display="" step="starting"

at() {
  step=$1
  [ "${TARNWICK_E2E_TRACE:-0}" != 1 ] || echo "[$(( $(now_ms) - start_ms )) ms] $step"
}

kill_and_reap() {  # pid: KILL (a game that ignored its signal has failed already)
  local pid=$1
  [ -n "$pid" ] || return 0
  kill -KILL "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
}

cleanup() {
  local rc=$?
  trap - EXIT INT TERM
  [ -z "$game_rc" ] && kill_and_reap "$game_pid"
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
  if [ -s "$work/game/game.out" ]; then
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

(
  trap 'kill "$sleeper" 2>/dev/null; exit 0' TERM
  sleep "$OVERALL_SECONDS" &
  sleeper=$!
  wait "$sleeper" && kill -TERM $$
) >/dev/null 2>&1 </dev/null &
watchdog_pid=$!

X() { DISPLAY=$display timeout 10 xdotool "$@" 2>/dev/null; }

at "starting Xvfb"
# -noreset: the server must not reset when one run's game has gone and the
# next one connects.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
deadline=$(( $(now_ms) + 15000 ))
while ! grep -q '^[0-9][0-9]*$' "$work/display" 2>/dev/null; do
  kill -0 "$xvfb_pid" 2>/dev/null || { cat "$work/xvfb.log"; fail "Xvfb did not start"; }
  [ "$(now_ms)" -lt "$deadline" ] || fail "Xvfb reported no display within 15s"
  sleep 0.05
done
display=:$(cat "$work/display")

mkdir -p "$work/game" "$work/runtime" && chmod 700 "$work/runtime"
ln -s "$data" "$work/game/data"

# The settings file with automatic saving on exit on (1) or off (0).
settings() {
  printf '// Tarnwick settings file\r\n// Do not manually edit!\r\n0\r\n1\r\n%s\r\n100\r\n0\r\n' "$1" \
    >"$work/game/Tarnwick.ini"
}

start_game() {
  at "starting the game"
  (
    cd "$work/game" || exit 1
    exec env DISPLAY="$display" QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work/runtime" \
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

windows_named() { X search --onlyvisible --name "^$1\$"; }

wait_window() {
  local pattern=$1 seconds=$2 id
  local deadline=$(( $(now_ms) + seconds * 1000 ))
  found=""
  while :; do
    for id in $(windows_named "$pattern"); do found=$id; return 0; done
    game_running || fail "the game ended (status $game_rc) while waiting for a window \"$pattern\""
    [ "$(now_ms)" -lt "$deadline" ] || fail "no window \"$pattern\" within ${seconds}s"
    sleep 0.05
  done
}

wait_focus() {
  local id=$1 x=$2 y=$3 tries
  for tries in $(seq 40); do
    [ "$(X getwindowfocus)" = "$id" ] && return 0
    [ "$tries" = 20 ] && X mousemove --window "$id" "$x" "$y" click 1
    sleep 0.05
  done
  fail "window $id never got the keyboard focus"
}

click() { X mousemove --window "$1" "$2" "$3" click 1 || fail "could not click window $1 at $2,$3"; }

geometry() {
  X getwindowgeometry "$1" | sed -n 's/^ *Geometry: \([0-9]*\)x\([0-9]*\)$/\1 \2/p'
}
dx() { echo $(( ($1 * char_w + 2) / 4 )); }
dy() { echo $(( ($1 * char_h + 4) / 8 )); }
center() {  # top x y cx cy (dialog units) -> pixel x y
  echo "$(( $(dx "$2") + $(dx "$4") / 2 ))" "$(( $1 + $(dy "$3") + $(dy "$5") / 2 ))"
}

wait_new_game_dialog() {
  at "waiting for the New game dialog"
  wait_window "New game" 30
  newgame=$found
  local w h
  read -r w h <<<"$(geometry "$newgame")"
  [ -n "${w:-}" ] || fail "no geometry for the New game dialog"
  char_w=$(( (w * 4 + 100) / 200 ))
  char_h=$(( (h * 8 + 50) / 100 ))
}

# The main window: the game is in play.
wait_main_window() {
  at "waiting for the main window"
  wait_window "Tarnwick [0-9.]+ \(release\)" 20
}

new_game() {
  wait_new_game_dialog
  at "typing the nickname"
  click "$newgame" $(center 0 104 40 91 12)
  wait_focus "$newgame" $(center 0 104 40 91 12)
  X type --delay 20 "$NICK" || fail "could not type the nickname"
  X key Return || fail "could not press Enter"
  wait_main_window
}

load_game() {
  wait_new_game_dialog
  at "pressing Load game"
  click "$newgame" $(center 0 4 80 61 14)
  wait_window "Load game \(profile\)" 10
  at "pressing Load selected profile"
  click "$found" $(center 0 3 105 77 14)
  wait_main_window
}

# Sends the first signal and, when more are given, the others as soon as
# the log shows that the game is ending (during its save), then waits for
# the end of the game.
end_with() {
  at "sending $*"
  local signal sent_ms
  sent_ms=$(now_ms)
  kill -s "$1" "$game_pid" 2>/dev/null || fail "could not send $1"
  if [ $# -gt 1 ]; then
    while ! tr -d '\r' <"$work/game/Tarnwick.log" | grep -q "^SIG$1 received"; do
      game_running || break
      [ "$(now_ms)" -lt $(( sent_ms + END_SECONDS * 1000 )) ] || fail "the log does not tell of SIG$1"
      sleep 0.002
    done
    for signal in "${@:2}"; do kill -s "$signal" "$game_pid" 2>/dev/null || echo "note: $signal came after the end"; done
  fi
  local deadline=$(( sent_ms + END_SECONDS * 1000 ))
  while game_running; do
    [ "$(now_ms)" -lt "$deadline" ] || fail "the game still runs ${END_SECONDS}s after $*"
    sleep 0.05
  done
  [ "$game_rc" = 0 ] || fail "the game ended with status $game_rc after $*"
  local log
  log=$(tr -d '\r' <"$work/game/Tarnwick.log")
  grep -q "^SIG$1 received: ending the game\.\$" <<<"$log" || fail "the log does not tell of SIG$1"
  [ "$(tail -n 1 <<<"$log")" = "Tarnwick game ended." ] || fail "the log does not end with its closing line"
  echo "ended by $* in $(( $(now_ms) - sent_ms )) ms"
}

snapshot() { rm -rf "$work/before"; cp -a "$work/game/profiles/$NICK" "$work/before"; }
unchanged() { diff -r "$work/before" "$work/game/profiles/$NICK" >/dev/null || fail "the saved profile changed"; }
stored_count() {
  (cd "$work" && "$probe" "$work/game" "$NICK") | sed -n 's/^loadCount=//p'
}
saved_again() {  # the profile was saved with the load of this run counted
  local was=$1 now
  now=$(stored_count) || fail "the profile does not load"
  [ -n "$now" ] || fail "the profile does not load"
  [ "$now" = $(( was + 1 )) ] || fail "the stored load count is $now, expected $(( was + 1 )) (saved on the signal)"
  [ ! -e "$work/game/profiles/.staging" ] || fail "a save was left unfinished"
}

at "run 1: a new game, saving off, SIGTERM"
settings 0
start_game
new_game
snapshot
end_with TERM
unchanged

at "run 2: loaded, saving on, SIGTERM"
settings 1
count=$(stored_count)
start_game
load_game
end_with TERM
saved_again "$count"

at "run 3: loaded, saving on, SIGINT and at once SIGTERM and SIGHUP"
count=$(stored_count)
start_game
load_game
end_with INT TERM HUP
saved_again "$count"

at "run 4: loaded, saving off, SIGINT"
settings 0
start_game
load_game
snapshot
end_with INT
unchanged

echo "PASS: four runs ended by signals in $(( ($(now_ms) - start_ms) / 1000 ))s"
