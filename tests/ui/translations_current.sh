#!/usr/bin/env bash
# Every translation file is up to date with the sources: lupdate, run on a
# copy with the build's options, changes nothing (no new text, none vanished).
# After a text changes, `cmake --build build --target update_translations`
# brings the files up to date; a translator then finishes the new entries.
#
# usage: translations_current.sh LUPDATE SOURCE_ROOT -- LUPDATE_OPTIONS...
set -u -o pipefail
[ $# -ge 3 ] && [ "$3" = "--" ] || { echo "usage: $0 LUPDATE SOURCE_ROOT -- OPTIONS..." >&2; exit 2; }
lupdate=$1 root=$2
shift 3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

shopt -s nullglob
sources=("$root"/sourcecode/{game,net,ui}/*.{cpp,h} "$root"/res/*.cpp)
files=("$root"/translations/tarnwick_*.ts)
[ ${#files[@]} -gt 0 ] || { echo "no translation files in $root/translations"; exit 1; }
failed=0
for ts in "${files[@]}"; do
  copy="$work/$(basename "$ts")"
  cp "$ts" "$copy"
  if ! timeout 120 "$lupdate" "$@" "${sources[@]}" -ts "$copy" >"$work/out" 2>&1; then
    echo "lupdate failed on $(basename "$ts"):"; cat "$work/out"; failed=1; continue
  fi
  if ! cmp -s "$ts" "$copy"; then
    echo "$(basename "$ts") is not up to date with the sources (run the update_translations target):"
    diff -u "$ts" "$copy" | head -40
    failed=1
  fi
done
[ "$failed" -eq 0 ] && echo "translations up to date: ${files[*]##*/}"
exit "$failed"
