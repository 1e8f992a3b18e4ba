#!/usr/bin/env bash
# End-to-end test of the daily challenge: the real game in a real X window on
# its own Xvfb server against a real tarnwick-server (SQLite in a temporary
# folder) whose challenge lasts 20 seconds of play.
#
#  1. A normal game as "Ida"; Game > Daily challenge asks, opens the New game
#     dialog with Ida's nickname and the challenge as its default button,
#     and starts today's challenge (its log line, the caption counting down).
#  2. The mouse keeps the city alive until the challenge's time is up: the
#     game shows the score and offers the submission; Yes submits it.
#  3. The server verified the game: Ida is on today's board (/api/challenge/
#     DATE and the /challenge page) and on the ranking.
#
#   challenge_test.sh TARNWICK_EXECUTABLE DATA_FOLDER TARNWICK_SERVER_EXECUTABLE
#
# Exit status: 0 passed, 1 failed, 77 skipped (Xvfb, xdotool or curl missing).
# TARNWICK_E2E_KEEP=1 keeps the working folder; TARNWICK_E2E_TRACE=1 prints
# each step; TARNWICK_E2E_SHOTS=FOLDER keeps pictures (challenge.png, over.png).
set -u -o pipefail

if [ $# -ne 3 ]; then
  echo "usage: $0 TARNWICK_EXECUTABLE DATA_FOLDER TARNWICK_SERVER_EXECUTABLE" >&2
  exit 2
fi
exe=$(realpath -e "$1") || { echo "FAIL: no game executable at $1"; exit 1; }
data=$(realpath -e "$2") || { echo "FAIL: no data folder at $2"; exit 1; }
server_exe=$(realpath -e "$3") || { echo "FAIL: no server executable at $3"; exit 1; }

readonly NICK=Ida
readonly SECONDS_OF_PLAY=20
readonly OVERALL_SECONDS=150  # the ctest timeout is 180
HARNESS_NAME=challenge
HARNESS_TOOLS="curl perl"
. "$(dirname "$0")/harness.sh"
. "$(dirname "$0")/server_harness.sh"
server_env=(TARNWICK_CHALLENGE_SECONDS=$SECONDS_OF_PLAY)

start_xvfb
start_server
make_game_folder
challenge=$(fetch /api/challenge) || fail "GET /api/challenge failed"
date=$(perl -MJSON::PP -e 'print decode_json($ARGV[0])->{date}' "$challenge")
[[ "$date" =~ ^[0-9]{4}-[0-9]{2}-[0-9]{2}$ ]] || fail "the challenge names no date: $challenge"

# 1. A normal game, then Game > Daily challenge.
start_online_game
wait_new_game_dialog
type_nickname "$NICK"
wait_main_window
game_menu d "Daily challenge"
answer_box "Start today's daily challenge as a new game?" Return "$main $last_popup"
wait_new_game_dialog
at "starting the challenge with Enter (its button is the default)"
wait_focus "$newgame" $(center 0 104 40 91 12)
X key Return || fail "could not press Enter"
answer_box "A profile with this name already exists" y "$main $newgame"
wait_gone "$newgame" "the New game dialog"
wait_log "[CHALLENGE] The daily challenge of $date begins ($SECONDS_OF_PLAY seconds)." 20
caption=$(X getwindowname "$main")
[[ "$caption" == "Tarnwick "*" (release) — daily challenge of $date: 0:"*" left" ]] ||
  fail "the caption does not count the challenge down: $caption"
shot challenge "$main"

# 2. Play on until its time is up.
at "moving the mouse over the window until the challenge is over"
deadline=$(( $(now_ms) + (SECONDS_OF_PLAY + 30) * 1000 ))
wiggle=0
while [ -z "$(box_shown "$main")" ]; do
  game_running || fail "the game ended (status $game_rc) during the challenge"
  [ "$(now_ms)" -lt "$deadline" ] || fail "no box at the end of the challenge"
  wiggle=$(( (wiggle + 1) % 2 ))
  X mousemove --window "$main" "$(dx $(( 300 + 20 * wiggle )))" $(( menubar + $(dy 40) )) || true
  sleep 0.2
done
answer_box "The daily challenge of $date is over." y "$main" over
answer_box "the submission's result" Return "$main"
log_has "[CHALLENGE] The daily challenge of $date is over: score" || fail "the end of the challenge is not logged"
log_has "[STATISTICS] Submission accepted" || fail "Tarnwick.log does not say the submission was accepted"

# 3. On the day's board.
at "checking the day's board"
board=$(fetch "/api/challenge/$date") || fail "GET /api/challenge/$date failed"
perl -MJSON::PP -e '
  my $d = decode_json($ARGV[0]);
  my @b = @{$d->{board} // []};
  exit((@b == 1 && $b[0]{nickname} eq $ARGV[1]) ? 0 : 1);
' "$board" "$NICK" || fail "the board of $date is not just $NICK: $board"
page=$(fetch /challenge) || fail "GET /challenge failed"
grep -qF "$NICK" <<<"$page" || fail "the /challenge page does not show $NICK"
[[ "$(X getwindowname "$main")" == *"daily challenge of $date: over" ]] || fail "the caption does not say the challenge is over"

game_menu x "Exit"
answer_box "Exit game?" Return "$main $last_popup"
answer_box "Save current profile?" n "$main $last_popup"
wait_game_end

echo "PASS: the challenge of $date started, ended, was submitted and is on its board, in $(( ($(now_ms) - start_ms) / 1000 ))s"
exit 0
