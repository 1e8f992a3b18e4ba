#!/usr/bin/env bash
# End-to-end test of the game's online half: the real game in a real X window
# on its own Xvfb server, pointed with TARNWICK_SERVER at a real
# tarnwick-server (SQLite in a temporary folder, a free port of 127.0.0.1).
#
#  1. With the update check on, the game starts a new game as "Zed", logs
#     "[UPDATECHECK] Game is up to date!", submits its statistics with
#     Statistics > Submit statistics and shows the position the server gave;
#     the player is then on the server's ranking (GET /api/ranking and the
#     ranking page) and the key the game made is in ranking.key (0600, 32
#     lowercase hex digits, in no log).
#  2. The server is restarted announcing a newer version: the game shows the
#     update box with the server's download page.
#
#   online_test.sh TARNWICK_EXECUTABLE DATA_FOLDER TARNWICK_SERVER_EXECUTABLE
#
# Exit status: 0 passed, 1 failed, 77 skipped (Xvfb, xdotool or curl missing).
# TARNWICK_E2E_KEEP=1 keeps the working folder; TARNWICK_E2E_TRACE=1 prints
# each step; TARNWICK_E2E_SHOTS=FOLDER keeps pictures of the boxes there
# (submitted.png, update.png).
set -u -o pipefail
# The game speaks English here, whatever the caller's language: the texts
# checked are the English ones.
export LANG=C LC_ALL=C
unset LANGUAGE LC_MESSAGES

if [ $# -ne 3 ]; then
  echo "usage: $0 TARNWICK_EXECUTABLE DATA_FOLDER TARNWICK_SERVER_EXECUTABLE" >&2
  exit 2
fi
exe=$(realpath -e "$1") || { echo "FAIL: no game executable at $1"; exit 1; }
data=$(realpath -e "$2") || { echo "FAIL: no data folder at $2"; exit 1; }
server_exe=$(realpath -e "$3") || { echo "FAIL: no server executable at $3"; exit 1; }

for tool in Xvfb xdotool curl perl; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool is not installed"
    exit 77
  fi
done

readonly NICK=Zed
readonly NEWER=1.0.04
readonly OVERALL_SECONDS=150  # the ctest timeout is 180

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }
start_ms=$(now_ms)
work=$(mktemp -d "${TMPDIR:-/tmp}/tarnwick-online.XXXXXX")
xvfb_pid="" game_pid="" game_rc="" server_pid="" watchdog_pid="" display="" step="starting"

at() {
  step=$1
  [ "${TARNWICK_E2E_TRACE:-0}" != 1 ] || echo "[$(( $(now_ms) - start_ms )) ms] $step"
}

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
  kill_and_reap "$server_pid"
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
  if [ -f "$work/server.log" ]; then
    echo "--- the end of the server's log"
    tail -n 15 "$work/server.log"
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

# --- the server --------------------------------------------------------------

# Starts tarnwick-server on a free port with the given options; sets `port`.
start_server() {
  at "starting tarnwick-server $*"
  : >"$work/server.log"
  (cd "$work" && exec "$server_exe" --listen 127.0.0.1:0 \
     --database "sqlite:$work/ranking.db" "$@" 2>>"$work/server.log" >/dev/null) &
  server_pid=$!
  local deadline=$(( $(now_ms) + 15000 ))
  port=""
  while [ -z "$port" ]; do
    port=$(sed -n 's|^tarnwick-server: listening on http://127\.0\.0\.1:\([0-9][0-9]*\) .*|\1|p' "$work/server.log")
    kill -0 "$server_pid" 2>/dev/null || fail "tarnwick-server ended at once"
    [ "$(now_ms)" -lt "$deadline" ] || fail "tarnwick-server did not say where it listens within 15s"
    [ -n "$port" ] || sleep 0.05
  done
}

stop_server() {
  at "stopping tarnwick-server"
  kill -TERM "$server_pid" 2>/dev/null
  local rc
  wait "$server_pid"
  rc=$?
  server_pid=""
  [ "$rc" = 0 ] || fail "tarnwick-server ended with status $rc after SIGTERM"
}

fetch() {  # path -> the body on standard output
  curl --silent --show-error --fail --max-time 10 --noproxy '*' "http://127.0.0.1:$port$1"
}

# --- the X server and the game ------------------------------------------------

start_xvfb() {
  at "starting Xvfb"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  local deadline=$(( $(now_ms) + 15000 ))
  while ! grep -q '^[0-9][0-9]*$' "$work/display" 2>/dev/null; do
    kill -0 "$xvfb_pid" 2>/dev/null || { cat "$work/xvfb.log"; fail "Xvfb did not start"; }
    [ "$(now_ms)" -lt "$deadline" ] || fail "Xvfb reported no display within 15s"
    sleep 0.05
  done
  display=:$(cat "$work/display")
}

start_game() {
  at "starting the game with TARNWICK_SERVER=http://127.0.0.1:$port"
  mkdir -p "$work/runtime" && chmod 700 "$work/runtime"
  (
    cd "$work/game" || exit 1
    exec env DISPLAY="$display" QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work/runtime" SDL_AUDIODRIVER=dummy \
      no_proxy='*' NO_PROXY='*' TARNWICK_SERVER="http://127.0.0.1:$port" "$exe" >>game.out 2>&1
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

wait_window() {  # pattern seconds [ignored ids]: sets `found`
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

wait_new_window() {  # known-ids seconds: sets `found`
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

wait_gone() {
  local id=$1 what=$2 seconds=${3:-10}
  local deadline=$(( $(now_ms) + seconds * 1000 ))
  while X search --onlyvisible --name '' | grep -qx "$id"; do
    [ "$(now_ms)" -lt "$deadline" ] || fail "$what is still open after ${seconds}s"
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

# Dialog units to pixels, in the units of the New game dialog (200 x 100).
dx() { echo $(( ($1 * char_w + 2) / 4 )); }
dy() { echo $(( ($1 * char_h + 4) / 8 )); }

click() { X mousemove --window "$1" "$2" "$3" click 1 || fail "could not click window $1 at $2,$3"; }
position() { X getwindowgeometry "$1" | sed -n 's/^ *Position: \([0-9-]*\),\([0-9-]*\) .*$/\1 \2/p'; }
geometry() { X getwindowgeometry "$1" | sed -n 's/^ *Geometry: \([0-9]*\)x\([0-9]*\)$/\1 \2/p'; }

shot() {  # name id: keeps a picture of the window when TARNWICK_E2E_SHOTS is set
  [ -n "${TARNWICK_E2E_SHOTS:-}" ] || return 0
  command -v import >/dev/null 2>&1 || { echo "note: no import (package imagemagick): no picture $1.png"; return 0; }
  mkdir -p "$TARNWICK_E2E_SHOTS" &&
    DISPLAY=$display timeout 10 import -window "$2" "$TARNWICK_E2E_SHOTS/$1.png" 2>/dev/null ||
    echo "note: could not take the picture $1.png"
}

# Waits for the next message box titled "Tarnwick" (not one of `ignore`),
# keeps its picture as `name` and answers it with `key` (Return: the
# default button; or a button's mnemonic).
answer_box() {
  local what=$1 name=$2 ignore=${3:-} key=${4:-Return} box
  at "waiting for the box: $what"
  wait_window "Tarnwick" 30 "$ignore"
  box=$found
  wait_focus "$box" 12 12
  sleep 0.3  # painted
  shot "$name" "$box"
  X key "$key" || fail "could not press $key"
  wait_gone "$box" "the box \"$what\""
}

new_game() {  # nickname
  local nick=$1
  at "waiting for the New game dialog"
  wait_window "New game" 30
  local newgame=$found w h
  read -r w h <<<"$(geometry "$newgame")"
  char_w=$(( (w * 4 + 100) / 200 ))
  char_h=$(( (h * 8 + 50) / 100 ))
  # The nickname box: 104,40 91x12 in dialog units.
  local x=$(( $(dx 104) + $(dx 91) / 2 )) y=$(( $(dy 40) + $(dy 12) / 2 ))
  at "typing the nickname"
  click "$newgame" "$x" "$y"
  wait_focus "$newgame" "$x" "$y"
  X type --delay 20 "$nick" || fail "could not type the nickname"
  X key Return || fail "could not press Enter"
  wait_gone "$newgame" "the New game dialog"
}

wait_main_window() {
  at "waiting for the main window"
  wait_window "Tarnwick [0-9.]+ \(release\)" 30
  main=$found
  local w h
  read -r w h <<<"$(geometry "$main")"
  menubar=$(( h - $(dy 313) ))
}

# Opens a menu of the main window and picks an item by its mnemonic key: the
# Game menu with a click at the left end of the menu bar (menu ""), any other
# with Alt and the menu's own mnemonic, which needs the keyboard focus on the
# main window (a click on a bare spot between the picture and the frame).
menu_pick() {
  local menu=$1 key=$2 what=$3 known popup="" mx my px py w h
  at "$what"
  read -r w h <<<"$(geometry "$main")"
  known=$(X search --onlyvisible --name '' | tr '\n' ' ')
  if [ -z "$menu" ]; then
    click "$main" 20 $(( menubar / 2 ))
  else
    [ "$(X getwindowfocus)" = "$main" ] || click "$main" "$(dx 128)" $(( menubar + $(dy 40) ))
    wait_focus "$main" "$(dx 128)" $(( menubar + $(dy 40) ))
    X key "alt+$menu" || fail "could not press Alt+$menu"
  fi
  read -r mx my <<<"$(position "$main")"
  while [ -z "$popup" ]; do
    wait_new_window "$known" 5
    read -r px py <<<"$(position "$found")"
    if [ "${px:-0}" -ge "$mx" ] && [ "${px:-0}" -le $(( mx + w )) ] && [ "${py:-0}" -ge "$my" ] &&
       [ "${py:-0}" -le $(( my + menubar + 10 )) ]; then
      popup=$found
    else
      known="$known $found"
    fi
  done
  X key "$key" || fail "could not press $key"
  wait_gone "$popup" "the menu of \"$what\"" 5
  last_popup=$popup
}

exit_game() {
  menu_pick "" x "Game > Exit"
  answer_box "Exit game?" exit "$main $last_popup"
  answer_box "Save current profile?" save "$main $last_popup" n
}

wait_game_end() {
  local deadline=$(( $(now_ms) + 20000 ))
  at "waiting for the game to end"
  while game_running; do
    [ "$(now_ms)" -lt "$deadline" ] || fail "the game did not end within 20s"
    sleep 0.05
  done
  [ "$game_rc" = 0 ] || fail "the game ended with status $game_rc"
}

log_has() { tr -d '\r' <"$work/game/Tarnwick.log" | grep -qF -- "$1"; }

wait_log() {  # text seconds
  local deadline=$(( $(now_ms) + $2 * 1000 ))
  until log_has "$1"; do
    game_running || fail "the game ended (status $game_rc) before logging \"$1\""
    [ "$(now_ms)" -lt "$deadline" ] || fail "Tarnwick.log has no \"$1\" after ${2}s"
    sleep 0.05
  done
}

# --- the test -----------------------------------------------------------------

start_xvfb
start_server
mkdir -p "$work/game"
ln -s "$data" "$work/game/data"
# The settings with the update check on (the fifth number).
printf '// Tarnwick settings file\r\n// Do not manually edit!\r\n0\r\n1\r\n0\r\n100\r\n1\r\n' >"$work/game/Tarnwick.ini"

# 1. Up to date; submit; on the ranking.
start_game
new_game "$NICK"
wait_main_window
at "checking the update check's log line"
wait_log "[UPDATECHECK] Game is up to date!" 20
[ -z "$(windows_named Tarnwick)" ] || fail "a message box is open after an update check that found this version"

menu_pick s s "Statistics > Submit statistics"
answer_box "the submission's result" submitted "$main $last_popup"
at "checking the submission"
log_has "[STATISTICS] Submission accepted: number 1 of 1." ||
  fail "Tarnwick.log does not say the submission was accepted as number 1 of 1"
grep -q "POST /ranking/submit 200" "$work/server.log" || fail "the server logged no accepted POST /ranking/submit"
ranking=$(fetch "/api/ranking?offset=0&limit=10") || fail "GET /api/ranking failed"
perl -MJSON::PP -e '
  my $r = decode_json($ARGV[0]);
  my $e = $r->{entries}[0];
  exit(($r->{players} == 1 && $e->{nickname} eq $ARGV[1] && $e->{position} == 1 && $e->{submissions} == 1) ? 0 : 1);
' "$ranking" "$NICK" || fail "the ranking is not just $NICK at position 1: $ranking"
page=$(fetch "/ranking") || fail "GET /ranking failed"
grep -q ">$NICK<" <<<"$page" || fail "the ranking page does not show $NICK"
key_file="$work/game/ranking.key"
[ -f "$key_file" ] && [ ! -L "$key_file" ] || fail "no ranking.key beside Tarnwick.ini"
[ "$(stat -c %a "$key_file")" = 600 ] || fail "ranking.key has mode $(stat -c %a "$key_file"), not 600"
key=$(cat "$key_file")
[[ "$key" =~ ^[0-9a-f]{32}$ ]] || fail "ranking.key does not hold 32 lowercase hex digits"
! grep -qF -- "$key" "$work/game/Tarnwick.log" "$work/server.log" "$work/game/game.out" || fail "the key was logged"

exit_game
wait_game_end

# 2. A newer version is announced: the update box.
stop_server
start_server --latest-version "$NEWER"
: >"$work/game/game.out"
start_game
new_game "${NICK}2"  # the first run's new game made a profile "$NICK"
answer_box "the update box" update
wait_main_window
log_has "[UPDATECHECK] Game is up to date!" && fail "the game called itself up to date though $NEWER was announced"
[ "$(tr -d '\r\n ' <"$work/game/tarnwick.tmp")" = "$NEWER" ] || fail "tarnwick.tmp does not hold the announced version"
exit_game
wait_game_end
stop_server

echo "PASS: up to date, submitted as number 1 of 1, update box for $NEWER, in $(( ($(now_ms) - start_ms) / 1000 ))s"
exit 0
