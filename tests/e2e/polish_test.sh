#!/usr/bin/env bash
# End-to-end checks of three details of the main window, in the real game on
# its own Xvfb server, driven with xdotool:
#   1. a click on the volume slider's track (not its thumb) sets the volume
#      and writes it to Tarnwick.ini when the button comes up;
#   2. a Buy refused before its dialog ("You don't have enough money") leaves
#      the marketplace and inventory selections where they were;
#   3. the marketplace description line, too short for a long description,
#      has the whole of it in its tooltip.
#
#   polish_test.sh TARNWICK_EXECUTABLE DATA_FOLDER
#
# Exit status: 0 passed, 1 failed, 77 skipped (Xvfb, xdotool or ImageMagick
# missing). TARNWICK_E2E_KEEP=1 keeps the working folder and prints where it
# is; TARNWICK_E2E_SHOTS=FOLDER keeps pictures of the window there.
set -u -o pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 TARNWICK_EXECUTABLE DATA_FOLDER" >&2
  exit 2
fi
exe=$(realpath -e "$1") || { echo "FAIL: no game executable at $1"; exit 1; }
data=$(realpath -e "$2") || { echo "FAIL: no data folder at $2"; exit 1; }

readonly OVERALL_SECONDS=150  # the ctest timeout is 180
HARNESS_NAME=polish
HARNESS_TOOLS="import convert"
. "$(dirname "$0")/harness.sh"

start_xvfb
start_game

# Main-window pixel of a point in dialog units.
mx() { dx "$1"; }
my() { echo $(( menubar + $(dy "$1") )); }

click_main() { X mousemove --window "$main" "$1" "$2" click 1 || fail "could not click at $1,$2"; }
# A bare spot of the background: the pointer rests there between the steps.
rest() { X mousemove --window "$main" "$(mx 128)" "$(my 40)"; sleep 0.3; }

wait_new_game_dialog
type_nickname Eve
wait_main_window
rest
[ ! -e "$work/game/Tarnwick.ini" ] || fail "Tarnwick.ini exists before any setting was changed"
shot start root

# --- 1. a click on the slider's track --------------------------------------------

step="clicking the volume slider's track below the thumb"
# The slider (399,251 19x56) starts at 100 %, its thumb at the top.
click_main "$(( $(mx 399) + $(dx 19) / 2 ))" "$(my 301)"
rest
deadline=$(( $(now_ms) + 5000 ))
until [ -s "$work/game/Tarnwick.ini" ]; do
  [ "$(now_ms)" -lt "$deadline" ] || fail "Tarnwick.ini was not written within 5s of the click"
  sleep 0.05
done
sleep 0.2
mapfile -t ini < <(tr -d '\r' <"$work/game/Tarnwick.ini")
[ "${#ini[@]}" = 7 ] || fail "Tarnwick.ini has ${#ini[@]} lines, expected 7: ${ini[*]}"
[ "${ini[0]}" = "// Tarnwick settings file" ] && [ "${ini[1]}" = "// Do not manually edit!" ] ||
  fail "Tarnwick.ini starts with: ${ini[0]} / ${ini[1]}"
volume=${ini[5]}
case "$volume" in ''|*[!0-9]*) fail "the volume in Tarnwick.ini is \"$volume\"" ;; esac
[ "$volume" -lt 100 ] || fail "the volume is still $volume after a click below the thumb"
grep -q "Saving settings\." "$work/game/Tarnwick.log" || fail "the log shows no saving of the settings"
echo "a click on the track set the volume to $volume % and saved it"
shot slider root

# --- 2. a refused Buy keeps the selections ----------------------------------------

# The highlighted line of a list, from a one-pixel column of the screen
# inside it: "first last" (pixels from the top of the list) of the band
# drawn in the highlight's blue, or nothing.
band() {  # x y height (main-window pixels)
  local x=$1 y=$2 height=$3 ox oy
  read -r ox oy <<<"$(position "$main")"
  DISPLAY=$display timeout 10 import -window root -depth 8 -crop "1x${height}+$(( ox + x ))+$(( oy + y ))" txt:- \
    2>/dev/null | sed -n 's/^[0-9]*,\([0-9]*\): *(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3 \4/p' |
    awk '$4 - $2 > 60 { if (first == "") first = $1; last = $1 } END { if (first != "") print first, last }'
}
# A column near the right edge of each name list, clear of the names.
market_band() { band "$(( $(mx 8) + $(dx 73) - 5 ))" "$(my 137)" "$(dy 147)"; }
inventory_band() { band "$(( $(mx 187) + $(dx 73) - 5 ))" "$(my 137)" "$(dy 111)"; }

buy_one() {  # marketplace line
  step="buying one unit of marketplace line $1"
  click_main "$(( $(mx 8) + 20 ))" "$(row_y "$1")"
  click_main "$(( $(mx 160) + $(dx 22) / 2 ))" "$(( $(my 137) + $(dy 19) / 2 ))"
  wait_window "Buy item from Marketplace" 10
  local buy=$found
  X mousemove --window "$buy" "$(dx 78)" "$(dy 12)" click 1
  X key ctrl+a && X type 1 && X key Return || fail "could not type the quantity"
  answer_box "1 item(s) purchased succesfully!" Return "$main"
  wait_gone "$buy"
  rest
}

# The height of a list line: the highlight of line 0.
step="measuring a list line"
rest
read -r y0 y1 <<<"$(market_band)"
[ -n "${y0:-}" ] || fail "no line is highlighted in the marketplace list"
item_h=$(( y1 - y0 + 1 ))
[ "$item_h" -ge 8 ] && [ "$item_h" -le 40 ] || fail "a list line measures $item_h pixels"
row_y() { echo $(( $(my 137) + y0 + $1 * item_h + item_h / 2 )); }  # the middle of line $1 of a list

buy_one 0
buy_one 1
step="selecting inventory line 1 and the dearest good"
click_main "$(( $(mx 187) + 20 ))" "$(row_y 1)"
# "Uncut Gemstones" never costs less than $2360: more than the cash.
gem_line=$(tr -d '\r' <"$data/Saltmarsh Docks/marketplace.txt" | awk '$0 == "Uncut Gemstones" { print (NR - 2) / 4; exit }')
[ -n "$gem_line" ] || fail "Saltmarsh Docks trades no Uncut Gemstones"
click_main "$(( $(mx 8) + 20 ))" "$(row_y "$gem_line")"
rest
market_before=$(market_band) inventory_before=$(inventory_band)
[ -n "$market_before" ] && [ -n "$inventory_before" ] || fail "no highlighted line to compare"
[ "${market_before% *}" -gt $(( y0 + (gem_line - 1) * item_h )) ] || fail "Uncut Gemstones is not the line highlighted"
[ "${inventory_before% *}" -gt $(( y0 + item_h / 2 )) ] || fail "inventory line 1 is not the line highlighted"
shot refused-before root
step="pressing Buy on a good dearer than the cash"
click_main "$(( $(mx 160) + $(dx 22) / 2 ))" "$(( $(my 137) + $(dy 19) / 2 ))"
# $978 or so in cash and $1000 in the bank against $800 of debt: the
# bankruptcy warning comes first, then the refusal.
answer_box "Warning!\nPurchasing this item can make you bankrupt!" Return "$main"
answer_box "You don't have enough money,\nto buy this item." Return "$main"
sleep 0.3
[ -z "$(X search --onlyvisible --name '^(Tarnwick|Buy item from Marketplace)$')" ] ||
  fail "a box or the buy dialog is still open after the refusal"
rest
market_after=$(market_band) inventory_after=$(inventory_band)
shot refused-after root
[ "$market_after" = "$market_before" ] ||
  fail "the marketplace highlight moved from $market_before to ${market_after:-none}"
[ "$inventory_after" = "$inventory_before" ] ||
  fail "the inventory highlight moved from $inventory_before to ${inventory_after:-none} (line 1 to line 0?)"
echo "after the refusal both selections stayed (marketplace $market_after, inventory $inventory_after)"

# --- 3. the whole description in the tooltip --------------------------------------

step="hovering over the marketplace description"
description=$(awk 'found { print; exit } /^Uncut Gemstones\r?$/ { getline; found = 1 }' \
  "$data/Saltmarsh Docks/marketplace.txt" | tr -d '\r')
[ -n "$description" ] || fail "no description of Uncut Gemstones in the data"
known=" $(X search --onlyvisible --name '' | tr '\n' ' ') "
X mousemove --window "$main" "$(( $(mx 10) + 30 ))" "$(( $(my 287) + $(dy 8) / 2 ))"
sleep 0.2
X mousemove --window "$main" "$(( $(mx 10) + 34 ))" "$(( $(my 287) + $(dy 8) / 2 ))"
tip="" deadline=$(( $(now_ms) + 5000 ))
while [ -z "$tip" ]; do
  for id in $(X search --onlyvisible --name ''); do
    case "$known" in *" $id "*) continue ;; esac
    read -r w h <<<"$(geometry "$id")"
    [ "${h:-99}" -lt $(( 3 * char_h )) ] && tip=$id && break
  done
  [ -n "$tip" ] || [ "$(now_ms)" -lt "$deadline" ] || fail "no tooltip within 5s over the description line"
  [ -n "$tip" ] || sleep 0.1
done
sleep 0.3
shot tooltip root
read -r tip_w tip_h <<<"$(geometry "$tip")"
# The tooltip is one line of the whole text plus its margins: as wide as
# the text set in the game's font (DejaVu Sans 9 pt at 96 dpi) and a few
# pixels more, and far wider than the 143 dialog units of the line itself.
text_w=$(convert -font DejaVu-Sans -pointsize 9 -density 96 label:"$description" -format '%w' info: 2>/dev/null)
[ -n "$text_w" ] || fail "ImageMagick could not measure the description"
label_w=$(dx 143)
[ "$text_w" -gt $(( label_w + 40 )) ] || fail "the description ($text_w px) would fit its line ($label_w px)"
[ "$tip_w" -ge $(( text_w - text_w / 20 )) ] && [ "$tip_w" -le $(( text_w + text_w / 20 + 16 )) ] ||
  fail "the tooltip is $tip_w px wide; the whole description measures $text_w px"
echo "the tooltip is $tip_w px wide for a description of $text_w px on a line of $label_w px"

echo "PASS: slider track, refused buy and description tooltip"
exit 0
