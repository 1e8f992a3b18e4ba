#!/usr/bin/env bash
# The installed launcher, in a copy of the installed layout whose game is a
# stand-in that records where it ran and with which arguments: which game
# folder it picks, what it links there, what it leaves alone, and how it
# refuses when it has nowhere to go.
#
#   launcher_test.sh INSTALLED_LAUNCHER
#
# Exit status: 0 passed, 1 failed.
set -u -o pipefail

if [ $# -ne 1 ]; then
  echo "usage: $0 INSTALLED_LAUNCHER" >&2
  exit 2
fi
launcher=$(realpath -e "$1") || exit 1

work=$(mktemp -d "${TMPDIR:-/tmp}/tarnwick-launcher.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# An installed tree: games/tarnwick, lib/games/tarnwick/tarnwick (the
# stand-in) and share/games/tarnwick with data/ and manual/ but no tk-audio/.
prefix="$work/prefix"
mkdir -p "$prefix/games" "$prefix/lib/games/tarnwick" "$prefix/share/games/tarnwick/data" \
         "$prefix/share/games/tarnwick/manual"
cp "$launcher" "$prefix/games/tarnwick"
cat >"$prefix/lib/games/tarnwick/tarnwick" <<EOF
#!/bin/sh
pwd -P >"$work/ran-in"
printf '%s\n' "\$@" >"$work/args"
EOF
chmod +x "$prefix/games/tarnwick" "$prefix/lib/games/tarnwick/tarnwick"
shipped=$(realpath "$prefix/share/games/tarnwick")
# Started through a link elsewhere, as a menu or a PATH entry may do.
ln -s "$prefix/games/tarnwick" "$work/tarnwick-link"

run() {  # HOME XDG_DATA_HOME (- for unset) -> the launcher's status
  rm -f "$work/ran-in" "$work/args"
  local -a env_args=(env -u HOME -u XDG_DATA_HOME)
  [ "$1" = - ] || env_args+=("HOME=$1")
  [ "$2" = - ] || env_args+=("XDG_DATA_HOME=$2")
  "${env_args[@]}" "$work/tarnwick-link" --first "two words" >"$work/out" 2>&1
}

expect_game_in() {  # case folder
  local what=$1 folder=$2 name
  [ -f "$work/ran-in" ] || { fail "$what: the game did not run: $(cat "$work/out")"; return; }
  [ "$(cat "$work/ran-in")" = "$(realpath "$folder")" ] ||
    fail "$what: the game ran in $(cat "$work/ran-in"), not in $folder"
  [ "$(cat "$work/args")" = "$(printf '%s\n' --first "two words")" ] ||
    fail "$what: the arguments reached the game as: $(cat "$work/args")"
  for name in data manual; do
    [ -L "$folder/$name" ] && [ "$(readlink "$folder/$name")" = "$shipped/$name" ] ||
      fail "$what: $folder/$name does not link to $shipped/$name"
  done
  [ ! -e "$folder/tk-audio" ] && [ ! -L "$folder/tk-audio" ] ||
    fail "$what: a link to the missing tk-audio/ was made"
}

# The folders of the base-directory rules.
mkdir -p "$work/h1" "$work/xdg"
run "$work/h1" "$work/xdg" || fail "absolute XDG_DATA_HOME: status $?"
expect_game_in "absolute XDG_DATA_HOME" "$work/xdg/tarnwick"
[ ! -e "$work/h1/.local" ] || fail "absolute XDG_DATA_HOME: something was made under HOME"

for xdg in - "" "relative/share"; do
  home="$work/home-${#xdg}"
  mkdir -p "$home"
  (cd "$work" && run "$home" "$xdg") || fail "XDG_DATA_HOME '$xdg': status $?"
  expect_game_in "XDG_DATA_HOME '$xdg'" "$home/.local/share/tarnwick"
  [ ! -e "$work/relative" ] || fail "XDG_DATA_HOME '$xdg': a relative folder was made"
done

# A second start keeps what the player has: a real data/ folder stays as it
# is; a link that points elsewhere (an earlier install) is replaced.
folder="$work/xdg/tarnwick"
rm "$folder/data" "$folder/manual"
mkdir "$folder/data"
echo mine >"$folder/data/locations.txt"
ln -s /nonexistent/manual "$folder/manual"
echo keep >"$folder/Tarnwick.ini"
run "$work/h1" "$work/xdg" || fail "second start: status $?"
[ -d "$folder/data" ] && [ ! -L "$folder/data" ] && [ "$(cat "$folder/data/locations.txt")" = mine ] ||
  fail "second start: the player's own data/ folder was touched"
[ ! -e "$folder/data/data" ] || fail "second start: a link was made inside the player's data/ folder"
[ "$(readlink "$folder/manual")" = "$shipped/manual" ] || fail "second start: the old manual link was not replaced"
[ "$(cat "$folder/Tarnwick.ini")" = keep ] || fail "second start: the settings file was touched"
[ "$(cat "$work/ran-in" 2>/dev/null)" = "$(realpath "$folder")" ] || fail "second start: the game did not run in $folder"

# A failure is said on standard error and also handed to the game, which
# shows it in a window (started from a menu, nobody reads standard error).
expect_refused() {  # case message
  local what=$1 message=$2
  [ "$status" -eq 1 ] || fail "$what: status $status, not 1"
  grep -qF "$message" "$work/out" || fail "$what: no message on standard error: $(cat "$work/out")"
  [ "$(head -n 1 "$work/args" 2>/dev/null)" = --launch-error ] && grep -qF "$message" "$work/args" ||
    fail "$what: the game was not asked to show the message, but ran with: $(cat "$work/args" 2>/dev/null)"
}

# Nowhere to go: no HOME and no absolute XDG_DATA_HOME.
(cd "$work" && run - relative/share)
status=$?
expect_refused "without HOME" "neither HOME nor an absolute XDG_DATA_HOME is set"
[ ! -e "$work/relative" ] || fail "without HOME: a relative folder was made"

# XDG_DATA_HOME naming a file or a pipe: nothing is made, and it is said.
echo text >"$work/a-file"
mkfifo "$work/a-pipe"
for bad in a-file a-pipe; do
  run "$work/h1" "$work/$bad"
  status=$?
  expect_refused "XDG_DATA_HOME at $bad" "$work/$bad is not a folder"
  [ "$(cat "$work/a-file")" = text ] || fail "XDG_DATA_HOME at $bad: the file was changed"
done

# A game folder the player cannot write (its links already right): the game
# starts, and the links stay as they are.
readonly_case() {
  chmod a-w "$folder"
  if [ "$(id -u)" -eq 0 ]; then
    # root writes anywhere: run as nobody, in folders nobody can read.
    chmod -R a+rX "$work"
    chmod a+w "$work"
    setpriv --reuid=65534 --regid=65534 --clear-groups \
      env -u XDG_DATA_HOME HOME="$work/h1" XDG_DATA_HOME="$work/xdg" "$work/tarnwick-link" --first "two words" \
      >"$work/out" 2>&1
  else
    run "$work/h1" "$work/xdg"
  fi
}
rm -rf "$folder/data"
run "$work/h1" "$work/xdg" || fail "relinking data/: status $?"
rm -f "$work/ran-in" "$work/args"
readonly_case
status=$?
chmod u+w "$folder"
[ "$status" -eq 0 ] || fail "read-only game folder: status $status: $(cat "$work/out")"
expect_game_in "read-only game folder" "$folder"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "launcher passed"
