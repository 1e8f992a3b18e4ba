#!/usr/bin/env bash
# The Debian package as a player gets it: made with CPack from an existing
# build, unpacked with dpkg-deb into a temporary root, and checked there: the
# control fields and dependencies, the file list against the source tree,
# the icons' sizes, the desktop entry and the AppStream file through their
# validators, lintian (an error fails), and the unpacked game started
# through its launcher under Xvfb until its first window is shown.
#
#   package_test.sh BUILD_DIR SOURCE_DIR VERSION APPSTREAM_ID
#
# Exit status: 0 passed, 1 failed, 77 skipped (a tool is missing).
# TARNWICK_PACKAGE_KEEP=1 keeps the working folder and prints where it is.
set -u -o pipefail

if [ $# -ne 4 ]; then
  echo "usage: $0 BUILD_DIR SOURCE_DIR VERSION APPSTREAM_ID" >&2
  exit 2
fi
build=$(realpath -e "$1") || exit 1
src=$(realpath -e "$2") || exit 1
version=$3
appstream_id=$4

for tool in cpack dpkg-deb dpkg-shlibdeps desktop-file-validate appstreamcli lintian xvfb-run xdotool file; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool is not installed (scripts/setup installs it)"
    exit 77
  fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/tarnwick-package.XXXXXX")
cleanup() {
  if [ "${TARNWICK_PACKAGE_KEEP:-0}" = 1 ]; then
    echo "working folder kept: $work"
  else
    rm -rf "$work"
  fi
}
trap cleanup EXIT

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
die() { echo "FAIL: $*"; exit 1; }

# --- Make the package --------------------------------------------------------
(cd "$build" && cpack -G DEB -B "$work/cpack") >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; die "cpack -G DEB failed"; }
deb="$work/cpack/tarnwick_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || { ls -l "$work/cpack"; die "cpack made no $deb"; }
root="$work/root"
dpkg-deb -x "$deb" "$root" || die "dpkg-deb -x failed"

# --- Control fields -------------------------------------------------------------
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = tarnwick ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', not $version"
[ "$(field Section)" = games ] || fail "Section is '$(field Section)'"
depends=$(field Depends)
# The libraries the game links to, found by dpkg-shlibdeps.
for lib in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6svg6 libsdl2-mixer-2.0-0 libcurl4; do
  case ", $depends," in *", $lib "*|*", $lib,"*) ;; *) fail "Depends lacks $lib: $depends" ;; esac
done

# --- File list ------------------------------------------------------------------
expected=(
  usr/games/tarnwick
  usr/lib/games/tarnwick/tarnwick
  usr/lib/games/tarnwick/tarnwick-curl.so
  usr/share/games/tarnwick/data/locations.txt
  usr/share/games/tarnwick/tk-audio/game-playlist.txt
  usr/share/games/tarnwick/manual/manual.html
  usr/share/games/tarnwick/manual/manual_de.html
  usr/share/games/tarnwick/manual/manual.css
  usr/share/games/tarnwick/translations/tarnwick_de.qm
  usr/share/applications/tarnwick.desktop
  usr/share/metainfo/$appstream_id.metainfo.xml
  usr/share/icons/hicolor/scalable/apps/tarnwick.svg
  usr/share/man/man6/tarnwick.6.gz
  usr/share/doc/tarnwick/copyright
  usr/share/doc/tarnwick/changelog.gz
)
for size in 16 24 32 48 64 128 256; do
  expected+=("usr/share/icons/hicolor/${size}x${size}/apps/tarnwick.png")
done
for path in "${expected[@]}"; do
  [ -f "$root/$path" ] || fail "the package lacks /$path"
done
# Nothing outside the places the package owns, nothing but files and folders.
(cd "$root" && find . -mindepth 1 ! -type d -printf '%P\n') | sort >"$work/files"
grep -v -E '^usr/(games/tarnwick(-server)?|lib/games/tarnwick/|share/games/tarnwick/|share/applications/tarnwick\.desktop|share/metainfo/|share/icons/hicolor/[^/]+/apps/tarnwick\.(png|svg)|share/man/man6/tarnwick[^/]*\.6\.gz|share/doc/tarnwick/)' \
  "$work/files" >"$work/stray"
[ ! -s "$work/stray" ] || fail "files in unexpected places: $(tr '\n' ' ' <"$work/stray")"
(cd "$root" && find . ! -type d ! -type f) | grep -q . && fail "the package holds something that is not a file or a folder"
# The shipped folders exactly as in the repository.
for shipped in data tk-audio manual; do
  diff -r "$src/$shipped" "$root/usr/share/games/tarnwick/$shipped" >"$work/diff" ||
    fail "/usr/share/games/tarnwick/$shipped differs from $shipped/: $(head -5 "$work/diff")"
done
[ -x "$root/usr/games/tarnwick" ] || fail "the launcher is not executable"
# The installed ranking server replays records with the installed world files.
if [ -x "$root/usr/games/tarnwick-server" ]; then
  "$root/usr/games/tarnwick-server" --help | tr -s ' \n' ' ' | grep -qF "$root/usr/games/../share/games/tarnwick/data" ||
    fail "the installed tarnwick-server does not take the installed data folder as its world"
fi
file "$root/usr/lib/games/tarnwick/tarnwick" | grep -q 'ELF.*executable.*, stripped' ||
  fail "the game is not a stripped executable: $(file -b "$root/usr/lib/games/tarnwick/tarnwick")"
# The network module: libcurl comes with it, so the game itself must not
# link libcurl (it starts without it).
readelf -d "$root/usr/lib/games/tarnwick/tarnwick-curl.so" | grep -q 'NEEDED.*libcurl' ||
  fail "the network module does not bring libcurl"
readelf -d "$root/usr/lib/games/tarnwick/tarnwick" | grep -q 'NEEDED.*libcurl' &&
  fail "the game links libcurl itself"
for size in 16 24 32 48 64 128 256; do
  png="$root/usr/share/icons/hicolor/${size}x${size}/apps/tarnwick.png"
  file -b "$png" | grep -q "^PNG image data, $size x $size," || fail "icon ${size}x${size} is $(file -b "$png")"
done
cmp -s "$src/res/desktop/tarnwick.desktop" "$root/usr/share/applications/tarnwick.desktop" ||
  fail "the desktop entry is not the repository's"
zcat "$root/usr/share/man/man6/tarnwick.6.gz" | cmp -s - "$src/res/man/tarnwick.6" ||
  fail "the manual page is not the repository's"
zcat "$root/usr/share/doc/tarnwick/changelog.gz" | head -1 | grep -q "^tarnwick ($version) " ||
  fail "the changelog does not start with version $version"

# --- Validators ----------------------------------------------------------------
desktop-file-validate "$root/usr/share/applications/tarnwick.desktop" >"$work/dfv" 2>&1 ||
  fail "desktop-file-validate: $(cat "$work/dfv")"
[ ! -s "$work/dfv" ] || fail "desktop-file-validate has remarks: $(cat "$work/dfv")"
metainfo="$root/usr/share/metainfo/$appstream_id.metainfo.xml"
appstreamcli validate --no-net --no-color "$metainfo" >"$work/asv" 2>&1 ||
  fail "appstreamcli validate: $(cat "$work/asv")"
newest=$(grep -o -m1 '<release version="[^"]*"' "$metainfo")
[ "$newest" = "<release version=\"$version\"" ] || fail "the metainfo's newest release is '$newest', not $version"
grep -q '<launchable type="desktop-id">tarnwick.desktop</launchable>' "$metainfo" ||
  fail "the metainfo does not launch tarnwick.desktop"
# Its screenshots are the manual's, which the package ships too.
for shot in $(grep -o '/manual/img/[^<]*' "$metainfo"); do
  [ -f "$root/usr/share/games/tarnwick$shot" ] || fail "screenshot $shot is not in the manual"
done

lintian --fail-on error --tag-display-limit 0 --color never "$deb" >"$work/lintian" 2>&1
lintian_rc=$?
sed 's/^/lintian: /' "$work/lintian"
[ "$lintian_rc" -eq 0 ] || fail "lintian found errors (status $lintian_rc)"
grep -q '^E: ' "$work/lintian" && fail "lintian reports errors"

# --- The unpacked game, through its launcher ------------------------------------
home="$work/home"
mkdir -p "$home" "$work/runtime"
chmod 700 "$work/runtime"
cat >"$work/start.sh" <<'EOF'
#!/usr/bin/env bash
# Under Xvfb: start the launcher, wait for the New game window (its title in
# the language asked for: $3), end the game.
set -u
"$1" >"$2/game.out" 2>&1 &
pid=$!
if ! id=$(timeout 40 xdotool search --sync --onlyvisible --name "^$3\$" 2>/dev/null | head -1) || [ -z "$id" ]; then
  echo "no \"$3\" window within 40 s"
  kill -KILL "$pid" 2>/dev/null
  exit 1
fi
kill -0 "$pid" 2>/dev/null || { echo "the game ended after showing its window"; exit 1; }
kill -TERM "$pid"
for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
kill -KILL "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
exit 0
EOF
chmod +x "$work/start.sh"
env -u XDG_DATA_HOME HOME="$home" XDG_RUNTIME_DIR="$work/runtime" LANG=C LC_ALL=C \
  timeout 90 xvfb-run -a -s "-screen 0 1024x768x24" "$work/start.sh" "$root/usr/games/tarnwick" "$work" "New game" ||
  fail "the unpacked game did not show its New game window: $(tail -5 "$work/game.out" 2>/dev/null)"
# In German it finds its installed translation.
env -u XDG_DATA_HOME -u LC_ALL -u LC_MESSAGES -u LANGUAGE HOME="$home" XDG_RUNTIME_DIR="$work/runtime" LANG=de_DE.UTF-8 \
  timeout 90 xvfb-run -a -s "-screen 0 1024x768x24" "$work/start.sh" "$root/usr/games/tarnwick" "$work" "Neues Spiel" ||
  fail "the unpacked game did not show its window in German: $(tail -5 "$work/game.out" 2>/dev/null)"
folder="$home/.local/share/tarnwick"
for shipped in data tk-audio manual; do
  [ "$(readlink "$folder/$shipped")" = "$(realpath "$root/usr/share/games/tarnwick/$shipped")" ] ||
    fail "the launcher did not link $folder/$shipped to the shipped folder (it is '$(readlink "$folder/$shipped")')"
done
[ -f "$folder/Tarnwick.log" ] || fail "the game did not run in the game folder (no Tarnwick.log there)"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "package $(basename "$deb") passed"
