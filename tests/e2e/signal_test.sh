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

if [ $# -ne 3 ]; then
  echo "usage: $0 TARNWICK_EXECUTABLE PROFILE_PROBE DATA_FOLDER" >&2
  exit 2
fi
exe=$(realpath -e "$1") || { echo "FAIL: no game executable at $1"; exit 1; }
probe=$(realpath -e "$2") || { echo "FAIL: no profile probe at $2"; exit 1; }
data=$(realpath -e "$3") || { echo "FAIL: no data folder at $3"; exit 1; }

readonly NICK=Eve
readonly OVERALL_SECONDS=150  # the ctest timeout is 180
readonly END_SECONDS=5        # from the signal to the end of the process
HARNESS_NAME=signal
. "$(dirname "$0")/harness.sh"

start_xvfb
make_game_folder

# The settings file with automatic saving on exit on (1) or off (0).
settings() {
  printf '// Tarnwick settings file\r\n// Do not manually edit!\r\n0\r\n1\r\n%s\r\n100\r\n0\r\n' "$1" \
    >"$work/game/Tarnwick.ini"
}


new_game() {
  wait_new_game_dialog
  type_nickname "$NICK"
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
snapshot "$NICK"
end_with TERM
unchanged "$NICK"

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
snapshot "$NICK"
end_with INT
unchanged "$NICK"

echo "PASS: four runs ended by signals in $(( ($(now_ms) - start_ms) / 1000 ))s"
