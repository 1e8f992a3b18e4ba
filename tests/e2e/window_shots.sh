#!/usr/bin/env bash
# Pictures of every window in English and German at scales 1, 1.5 and 2,
# taken offscreen by tarnwick-window-shots, in OUTPUT_FOLDER/LANGUAGE-SCALE/.
#
#   window_shots.sh BUILD_FOLDER DATA_FOLDER OUTPUT_FOLDER
set -euo pipefail
if [ $# -ne 3 ]; then
  echo "usage: $0 BUILD_FOLDER DATA_FOLDER OUTPUT_FOLDER" >&2
  exit 2
fi
shots=$1/tests/e2e/tarnwick-window-shots data=$2 out=$3
# A screen of 1280 x 1024, as the end-to-end tests have (the platform's own
# is 800 x 600, smaller than the windows open on a desktop).
screen=$(mktemp)
trap 'rm -f "$screen"' EXIT
cat >"$screen" <<'END'
{"screens": [{"name": "shots", "x": 0, "y": 0, "width": 1280, "height": 1024,
              "logicalDpiX": 96, "logicalDpiY": 96, "dpr": 1}]}
END
for language in en de; do
  for scale in 1 1.5 2; do
    rm -rf "${out:?}/$language-$scale"
    env LANG=C LC_ALL=C QT_QPA_PLATFORM=offscreen:configfile=$screen QT_SCALE_FACTOR=$scale SDL_AUDIODRIVER=dummy \
      "$shots" "$data" "$out/$language-$scale" "$language"
  done
done
