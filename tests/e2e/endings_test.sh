#!/usr/bin/env bash
# End-to-end test of the game's hard endings, with the real game in a real X
# window on its own Xvfb server:
#   1. a lost game and a signal: with saving on exit on, SIGTERM while the
#      game-over message is open, and SIGHUP while the new game dialog after
#      it is open, end the game without saving the lost game (the profile
#      stays as it was), with the playlist's and the log's closing lines;
#   2. a signal during the start-up update check, against a server that
#      accepts the connection and never answers: the game ends at once, not
#      when the transfer gives up;
#   3. a file-size limit smaller than a save (set on the running game): Save
#      Game is refused with its message, the last save stays, and the game
#      goes on (the limit does not end it);
#   4. a second game in the same game folder says so and ends before it
#      writes anything, its log included; the first goes on;
#   5. the launcher's failure, shown by the game in a window (--launch-error),
#      writes nothing.
#
#   endings_test.sh TARNWICK_EXECUTABLE PROFILE_PROBE DATA_FOLDER
#
# Exit status: 0 passed, 1 failed, 77 skipped (Xvfb, xdotool or python3
# missing). TARNWICK_E2E_KEEP=1 keeps the working folder;
# TARNWICK_E2E_TRACE=1 prints each step.
set -u -o pipefail

if [ $# -ne 3 ]; then
  echo "usage: $0 TARNWICK_EXECUTABLE PROFILE_PROBE DATA_FOLDER" >&2
  exit 2
fi
exe=$(realpath -e "$1") || { echo "FAIL: no game executable at $1"; exit 1; }
probe=$(realpath -e "$2") || { echo "FAIL: no profile probe at $2"; exit 1; }
data=$(realpath -e "$3") || { echo "FAIL: no data folder at $3"; exit 1; }
command -v python3 >/dev/null 2>&1 || { echo "SKIP: python3 missing"; exit 77; }

readonly NICK=Eve
readonly OVERALL_SECONDS=150  # the ctest timeout is 180
readonly END_SECONDS=5        # from the signal to the end of the process
HARNESS_NAME=endings
. "$(dirname "$0")/harness.sh"

start_xvfb
make_game_folder

# The settings file: automatic saving on exit, and the update check.
settings() {  # autosave updatecheck
  printf '// Tarnwick settings file\r\n// Do not manually edit!\r\n0\r\n1\r\n%s\r\n100\r\n%s\r\n' "$1" "$2" \
    >"$work/game/Tarnwick.ini"
}

log_text() { tr -d '\r' <"$work/game/Tarnwick.log"; }

# Sends `signal` and waits for the game to end with status 0; checks the
# log's last lines. Prints the time it took.
end_with() {
  local signal=$1 sent_ms log
  at "sending SIG$signal"
  sent_ms=$(now_ms)
  kill -s "$signal" "$game_pid" 2>/dev/null || fail "could not send SIG$signal"
  while game_running; do
    [ "$(now_ms)" -lt $(( sent_ms + END_SECONDS * 1000 )) ] || fail "the game still runs ${END_SECONDS}s after SIG$signal"
    sleep 0.02
  done
  ended_ms=$(( $(now_ms) - sent_ms ))
  [ "$game_rc" = 0 ] || fail "the game ended with status $game_rc after SIG$signal"
  log=$(log_text)
  grep -q "^SIG$signal received: ending the game\.\$" <<<"$log" || fail "the log does not tell of SIG$signal"
  [ "$(tail -n 2 <<<"$log")" = "$(printf 'bshAudioPlaylist::~bshAudioPlaylist - Shutdown\nTarnwick game ended.')" ] ||
    fail "the log does not end with the playlist's and its own closing lines: $(tail -n 3 <<<"$log")"
  echo "ended by SIG$signal in $ended_ms ms"
}

new_game() {
  wait_new_game_dialog
  type_nickname "$1"
}

# --- 1. a lost game -----------------------------------------------------------
at "1: a profile whose next movement loses the game"
settings 1 0
start_game
new_game "$NICK"
wait_main_window
end_with TERM
"$probe" "$work/game" "$NICK" health=0 >/dev/null || fail "the probe could not set the health"

for signal in TERM HUP; do
  at "1: the lost game, SIG$signal"
  snapshot "$NICK"
  start_game
  load_game
  at "moving the mouse: the game is lost"
  X mousemove --window "$main" 40 $(( menubar + 40 )) mousemove --window "$main" 60 $(( menubar + 60 ))
  wait_window "Tarnwick" 20 "$main"
  lost_box=$found
  if [ "$signal" = HUP ]; then
    # Past the message: the new game dialog that follows it.
    wait_focus "$lost_box"
    keys Return
    wait_new_game_dialog
  fi
  end_with "$signal"
  unchanged "$NICK"
  ! log_text | sed -n '/received: ending the game/,$p' | grep -q "^==Saving game" ||
    fail "SIG$signal saved the lost game"
done

# --- 2. the update check against a silent server ------------------------------
at "2: a server that accepts and never answers"
python3 - "$work/port" "$work/accepted" <<'EOF' &
import socket, sys, time
s = socket.socket()
s.bind(("127.0.0.1", 0))
s.listen(8)
open(sys.argv[1], "w").write(str(s.getsockname()[1]))
held = []
s.settimeout(60)
try:
    while True:
        c, _ = s.accept()
        held.append(c)
        open(sys.argv[2], "a").write("accepted\n")
except Exception:
    pass
EOF
silent_pid=$!
harness_pids+=("$silent_pid")
for i in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.05; done
[ -s "$work/port" ] || fail "the silent server did not start"
settings 0 1
game_env=(TARNWICK_SERVER="http://127.0.0.1:$(cat "$work/port")")
start_game
new_game Ada
at "waiting for the update check to connect"
for i in $(seq 200); do [ -s "$work/accepted" ] && break; sleep 0.05; done
[ -s "$work/accepted" ] || fail "the update check did not connect"
sleep 0.5
end_with TERM
[ "$ended_ms" -lt 3000 ] || fail "the game waited ${ended_ms} ms for the network after SIGTERM"
game_env=()

# --- 3. a file-size limit -----------------------------------------------------
at "3: a file-size limit below a save"
settings 0 0
start_game
new_game Bea
wait_main_window
snapshot Bea
# 512 bytes: every location's marketplace file is larger.
prlimit --pid "$game_pid" --fsize=512:unlimited || fail "could not limit the game's file size"
wait_focus "$main" 40 $(( menubar + 40 ))
keys ctrl+s
answer_box "the game could not be saved" Return "$main"
game_running || fail "the game ended under the file-size limit (status $game_rc)"
unchanged Bea
prlimit --pid "$game_pid" --fsize=unlimited:unlimited || fail "could not lift the limit"
end_with TERM
# The log could not be written under the limit either; it went on after it.
grep -q "^(the disk refused part of this log: messages are missing here)\$" <(log_text) ||
  fail "the log does not mark the messages the limit cost"

# --- 4. a second game in the same folder ---------------------------------------
at "4: a second game in the same game folder"
settings 0 0
start_game
wait_new_game_dialog
first_pid=$game_pid
log_before=$(log_text)
(cd "$work/game" && exec env DISPLAY="$display" QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work/runtime" \
  SDL_AUDIODRIVER=dummy "$exe" >second.out 2>&1) &
second_pid=$!
harness_pids+=("$second_pid")
wait_window "Tarnwick" 20 "$newgame"
second_box=$found
sleep 0.3
shot second-game "$second_box"
grep -q "already running in this game folder" "$work/game/second.out" ||
  fail "the second game did not say why it stops: $(cat "$work/game/second.out")"
wait_focus "$second_box"
keys Return
wait "$second_pid"
second_rc=$?
[ "$second_rc" = 1 ] || fail "the second game ended with status $second_rc, not 1"
# The first game goes on logging; the second made no log of its own.
log_after=$(log_text)
[ "${log_after:0:${#log_before}}" = "$log_before" ] && [ "$(grep -c "^Starting Tarnwick" <<<"$log_after")" = 1 ] ||
  fail "the second game wrote into the first one's log"
game_running || fail "the first game ended"
game_pid=$first_pid
end_with TERM

# --- 5. the launcher's message ----------------------------------------------------
at "5: --launch-error in an empty folder"
mkdir -p "$work/empty"
(cd "$work/empty" && exec env DISPLAY="$display" QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work/runtime" \
  "$exe" --launch-error "the game folder cannot be made" >/dev/null 2>&1) &
game_pid=$!
game_rc=""
wait_window "Tarnwick" 20
sleep 0.3
shot launch-error "$found"
wait_focus "$found"
keys Return
while game_running; do sleep 0.05; done
[ "$game_rc" = 1 ] || fail "--launch-error ended with status $game_rc, not 1"
[ -z "$(ls -A "$work/empty")" ] || fail "--launch-error wrote into its folder: $(ls -A "$work/empty")"

echo "PASS: five hard endings in $(( ($(now_ms) - start_ms) / 1000 ))s"
