#!/usr/bin/env bash
# End-to-end test of the game's online half: the real game in a real X window
# on its own Xvfb server, pointed with TARNWICK_SERVER at a real
# tarnwick-server (SQLite in a temporary folder, a free port of 127.0.0.1).
#
#  1. With the update check on, the game starts a new game as "Zed", logs
#     "[UPDATECHECK] Game is up to date!", submits its statistics with
#     Statistics > Submit statistics and shows the position the server gave;
#     the player is then on the server's ranking (GET /api/ranking and the
#     ranking page), verified by replay (the server replayed the game's
#     record; the player's page says so) and the key the game made is in ranking.key (0600, 32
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

if [ $# -ne 3 ]; then
  echo "usage: $0 TARNWICK_EXECUTABLE DATA_FOLDER TARNWICK_SERVER_EXECUTABLE" >&2
  exit 2
fi
exe=$(realpath -e "$1") || { echo "FAIL: no game executable at $1"; exit 1; }
data=$(realpath -e "$2") || { echo "FAIL: no data folder at $2"; exit 1; }
server_exe=$(realpath -e "$3") || { echo "FAIL: no server executable at $3"; exit 1; }

readonly NICK=Zed
readonly NEWER=1.0.04
readonly OVERALL_SECONDS=150  # the ctest timeout is 180
HARNESS_NAME=online
HARNESS_TOOLS="curl perl"
. "$(dirname "$0")/harness.sh"
. "$(dirname "$0")/server_harness.sh"

# --- the game -------------------------------------------------------------------

new_game() {  # nickname
  wait_new_game_dialog
  type_nickname "$1"
}

exit_game() {
  menu_pick "" x "Game > Exit"
  answer_box "Exit game?" Return "$main $last_popup" exit
  answer_box "Save current profile?" n "$main $last_popup" save
}

# --- the test -----------------------------------------------------------------

start_xvfb
start_server
make_game_folder
# The settings with the update check on (the fifth number).
printf '// Tarnwick settings file\r\n// Do not manually edit!\r\n0\r\n1\r\n0\r\n100\r\n1\r\n' >"$work/game/Tarnwick.ini"

# 1. Up to date; submit; on the ranking.
start_online_game
new_game "$NICK"
wait_main_window
at "checking the update check's log line"
wait_log "[UPDATECHECK] Game is up to date!" 20
[ -z "$(windows_named Tarnwick)" ] || fail "a message box is open after an update check that found this version"

# A few seconds of play, so that the game's net worth has a curve to draw.
sleep 2.5
menu_pick s s "Statistics > Submit statistics"
answer_box "the submission's result" Return "$main $last_popup" submitted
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
# The server replayed the game's record: the player's page says so and draws its net worth.
player=$(fetch "/ranking/player/$NICK") || fail "GET /ranking/player/$NICK failed"
grep -q ">verified by replay<" <<<"$player" || fail "the player's page does not mark the game verified by replay"
grep -q '<svg class="curve"' <<<"$player" || fail "the player's page draws no net worth curve"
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
start_online_game
new_game "${NICK}2"  # the first run's new game made a profile "$NICK"
answer_box "the update box" Return "" update
wait_main_window
log_has "[UPDATECHECK] Game is up to date!" && fail "the game called itself up to date though $NEWER was announced"
[ "$(tr -d '\r\n ' <"$work/game/tarnwick.tmp")" = "$NEWER" ] || fail "tarnwick.tmp does not hold the announced version"
exit_game
wait_game_end
stop_server

echo "PASS: up to date, submitted as number 1 of 1, update box for $NEWER, in $(( ($(now_ms) - start_ms) / 1000 ))s"
exit 0
