#!/usr/bin/env bash
# End-to-end keyboard test: the real game in a real X window on its own Xvfb
# server, played with the keyboard alone (the pointer rests in a corner of
# the screen, away from every window). It starts a new game as "Kay";
# opens and closes each menu of the menu bar with Alt and its letter and
# Escape, and after each one presses every key of the main window's key
# table and sees its command answer (a dialog, a box, the manual handed to
# the desktop, another location shown); then it travels to the second location with Ctrl+2, buys two units of its first
# marketplace item (Ctrl+B), sells one back (Ctrl+E), deposits $100 in the
# bank (Ctrl+M), saves (Ctrl+S) and exits (Ctrl+Q) without saving again;
# then it loads the saved profile as the game does and checks what it holds.
#
#   keys_test.sh TARNWICK_EXECUTABLE PROFILE_PROBE DATA_FOLDER
#
# Exit status: 0 passed, 1 failed, 77 skipped (Xvfb, xdotool or ImageMagick
# missing).
# TARNWICK_E2E_KEEP=1 keeps the working folder; TARNWICK_E2E_TRACE=1 prints
# each step; TARNWICK_E2E_SHOTS=FOLDER keeps pictures of the windows there.
set -u -o pipefail

if [ $# -ne 3 ]; then
  echo "usage: $0 TARNWICK_EXECUTABLE PROFILE_PROBE DATA_FOLDER" >&2
  exit 2
fi
exe=$(realpath -e "$1") || { echo "FAIL: no game executable at $1"; exit 1; }
probe=$(realpath -e "$2") || { echo "FAIL: no profile probe at $2"; exit 1; }
data=$(realpath -e "$3") || { echo "FAIL: no data folder at $3"; exit 1; }

readonly NICK=Kay
readonly DEPOSIT=100
readonly OVERALL_SECONDS=150  # the ctest timeout is 180
HARNESS_NAME=keys
HARNESS_TOOLS="import convert"
. "$(dirname "$0")/harness.sh"

# The desktop's handler of addresses, as the game finds it on the PATH:
# it notes what it was asked to open.
mkdir -p "$work/bin"
printf '#!/bin/sh\nprintf "%%s\\n" "$*" >>"%s/opened"\n' "$work" >"$work/bin/xdg-open"
chmod +x "$work/bin/xdg-open"
game_env=("PATH=$work/bin:$PATH")

# The second location and the first good of its marketplace (the line the
# marketplace shows selected after travelling there from the first line).
location=$(tr -d '\r' <"$data/locations.txt" | sed -n 3p)
good=$(tr -d '\r' <"$data/$location/marketplace.txt" | sed -n 2p)
[ -n "$location" ] && [ -n "$good" ] || { echo "FAIL: no second location with goods in $data"; exit 1; }

# Waits for a dialog titled `title` that takes the keyboard focus; sets `dialog`.
focused_dialog() {
  wait_window "$1" 10
  dialog=$found
  wait_focus "$dialog"
}

start_xvfb
X mousemove 0 0 || fail "could not move the pointer out of the way"
start_game

wait_new_game_dialog
at "typing the nickname"
wait_focus "$newgame"  # the nickname box is the dialog's first control to take the focus
X type --delay 20 "$NICK" || fail "could not type the nickname"
keys Return
wait_gone "$newgame" "the New game dialog"
wait_main_window
wait_focus "$main"
shot main "$main"

# --- every key after each menu ------------------------------------------------

# Opens the menu of mnemonic `letter` with Alt and closes it with Escape:
# the keyboard stays in the menu bar.
menu_in_and_out() {
  local letter=$1 known popup
  at "opening and closing the menu of Alt+$letter"
  wait_focus "$main"
  known=$(X search --onlyvisible --name '' | tr '\n' ' ')
  keys "alt+$letter"
  wait_new_window "$known" 5
  popup=$found
  keys Escape
  wait_gone "$popup" "the menu of Alt+$letter" 5
}

# Presses `key` and waits for a window titled `title`, which Escape closes
# (Cancel, No, or the one button of a box; the dialogs' Cancel).
key_opens() {
  local key=$1 title=$2 known id
  at "pressing $key after the menu of Alt+$letter"
  known=$(X search --onlyvisible --name '' | tr '\n' ' ')
  keys "$key"
  wait_new_window "$known" 5
  id=$found
  [ "$(X getwindowname "$id")" = "$title" ] ||
    fail "$key opened \"$(X getwindowname "$id")\", expected \"$title\""
  wait_focus "$id"
  keys Escape
  wait_gone "$id" "the window \"$title\" that $key opened"
  wait_focus "$main"
}

# The pixels of the location's name in the main window (x 137, y 25,
# 106 x 8 dialog units), as a checksum.
location_shown() {
  DISPLAY=$display timeout 10 import -window "$main" rgb:- 2>/dev/null |
    convert -size "$(geometry "$main" | tr ' ' x)" -depth 8 rgb:- \
      -crop "$(dx 106)x$(dy 8)+$(dx 137)+$(( menubar + $(dy 25) ))" +repage rgb:- | md5sum
}

# Presses `key` and waits until the location's name changes.
key_travels() {
  local key=$1 before deadline
  at "pressing $key after the menu of Alt+$letter"
  before=$(location_shown)
  keys "$key"
  deadline=$(( $(now_ms) + 5000 ))
  while [ "$(location_shown)" = "$before" ]; do
    [ "$(now_ms)" -lt "$deadline" ] || fail "$key did not change the location shown"
    sleep 0.05
  done
}

# Presses `key` and waits until the desktop was asked to open the manual.
key_opens_manual() {
  local key=$1 before deadline
  at "pressing $key after the menu of Alt+$letter"
  before=$(cat "$work/opened" 2>/dev/null | wc -l)
  keys "$key"
  deadline=$(( $(now_ms) + 5000 ))
  while [ "$(cat "$work/opened" 2>/dev/null | wc -l)" -le "$before" ]; do
    [ "$(now_ms)" -lt "$deadline" ] || fail "$key did not hand the manual to the desktop"
    sleep 0.05
  done
  tail -n 1 "$work/opened" | grep -q '^file://.*/manual/manual\.html$' ||
    fail "$key opened $(tail -n 1 "$work/opened"), not the manual"
}

# The keys of keys.cpp with what each opens in a new game at the first
# location with an empty inventory; Escape answers each so that nothing
# changes (Ctrl+S saves the new game once more).
for letter in g s a h; do
  menu_in_and_out "$letter"; key_opens ctrl+b "Buy item from Marketplace"
  menu_in_and_out "$letter"; key_opens ctrl+e Tarnwick           # no item selected
  menu_in_and_out "$letter"; key_opens ctrl+u Tarnwick           # no item selected
  menu_in_and_out "$letter"; key_opens ctrl+m "Your bank account"
  menu_in_and_out "$letter"; key_opens ctrl+j "Trade journal"
  menu_in_and_out "$letter"; key_opens F5 Tarnwick               # buy the athletic wear?
  menu_in_and_out "$letter"; key_opens F6 Tarnwick               # not enough money
  menu_in_and_out "$letter"; key_opens F7 Tarnwick               # not enough money
  menu_in_and_out "$letter"; key_opens shift+F5 Tarnwick         # what it does
  menu_in_and_out "$letter"; key_opens shift+F6 Tarnwick
  menu_in_and_out "$letter"; key_opens shift+F7 Tarnwick
  menu_in_and_out "$letter"; key_opens ctrl+p Tarnwick           # paused
  menu_in_and_out "$letter"; key_opens Pause Tarnwick
  menu_in_and_out "$letter"; key_opens ctrl+n Tarnwick           # start a new game?
  menu_in_and_out "$letter"; key_opens ctrl+o Tarnwick           # abandon this game?
  menu_in_and_out "$letter"; key_opens ctrl+s Tarnwick           # saved
  menu_in_and_out "$letter"; key_opens ctrl+q Tarnwick           # exit?
  menu_in_and_out "$letter"; key_opens_manual F1
  for n in 2 3 4 5 6 7 8 1; do
    menu_in_and_out "$letter"; key_travels "ctrl+$n"
  done
done
shot menus-done "$main"

at "travelling to $location with Ctrl+2"
keys ctrl+2

at "buying with Ctrl+B"
keys ctrl+b
focused_dialog "Buy item from Marketplace"
# The focus starts on "Buy!"; Cancel, then the quantity box, follow.
keys Tab Tab ctrl+a 2 Return
answer_box "2 item(s) purchased succesfully!" Return "$main"
wait_gone "$dialog" "the buy dialog (was the quantity refused?)"
wait_focus "$main"

at "selling with Ctrl+E"
known=$(X search --onlyvisible --name '' | tr '\n' ' ')
keys ctrl+e
wait_new_window "$known" 10
if [ -n "$(box_shown "$main")" ]; then
  # The price moved below what was paid in the meantime: a warning first.
  answer_box "the warning of a sale at a loss" Return "$main"
fi
focused_dialog "Sell item"
keys Tab Tab ctrl+a 1 Return
wait_gone "$dialog" "the sell dialog (was the quantity refused?)"
wait_focus "$main"

at "opening the bank with Ctrl+M"
keys ctrl+m
focused_dialog "Your bank account"
shot bank "$dialog"
# The amount box has the focus; Tab leads to Deposit, Space presses it.
X type "$DEPOSIT" || fail "could not type the amount"
keys Tab space
answer_box "You have succesfully deposited \$$DEPOSIT to your bank account." Return "$main $dialog"
at "leaving the bank with Escape"
wait_focus "$dialog"
keys Escape
wait_gone "$dialog" "the bank dialog"
wait_focus "$main"

at "saving with Ctrl+S"
keys ctrl+s
answer_box "Game saved for : $NICK" Return "$main"
wait_focus "$main"
at "exiting with Ctrl+Q"
keys ctrl+q
answer_box "Exit game?" Return "$main"
answer_box "Save current profile?" n "$main"
wait_game_end

at "checking the saved profile"
saved=$(cd "$work" && "$probe" "$work/game" "$NICK") || fail "the saved profile does not load: $saved"
value() { sed -n "s/^$1=//p" <<<"$saved"; }
inventory=$(value inventory)
[ "${inventory%%|*}" = "$good" ] ||
  fail "the inventory holds \"${inventory:-nothing}\", not the first good of $location ($good): no travel?"
units=${inventory#*|}
units=${units%%|*}
[ "$units" = 1 ] || fail "the inventory holds $units units, expected 2 bought and 1 sold"
[ "$(value itemsSold)" = 1 ] || fail "the profile counts $(value itemsSold) units sold, expected 1"
bank=$(value bank)
# $1000 at the start, the deposit and at most a few dollars of interest.
[ "$bank" -ge $(( 1000 + DEPOSIT )) ] && [ "$bank" -le $(( 1000 + DEPOSIT + 10 )) ] ||
  fail "the bank balance is \$$bank, expected \$$(( 1000 + DEPOSIT )) and a little interest"
cash=$(value cash)
[ "$cash" -lt $(( 1000 - DEPOSIT )) ] || fail "the cash is \$$cash: more than was left after buying and the deposit"
[ "$(value loadCount)" = 0 ] || fail "the stored load count is $(value loadCount), expected 0"
[ "$(value record)" = replays ] || fail "the game record does not replay to the saved game: $(value record)"
tr -d '\r' <"$work/game/Tarnwick.log" | grep -qF "Saving game for ($NICK) ... " ||
  fail "the log does not tell of the save"

echo "PASS: travelled, bought, sold, banked, saved (its record replays) and exited by keys in $(( ($(now_ms) - start_ms) / 1000 ))s"
exit 0
