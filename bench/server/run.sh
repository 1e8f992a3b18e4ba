#!/usr/bin/env bash
# The ranking server's load test on SQLite: seeds 1,000,000 players (once,
# kept in $WORK), starts the server on a free port of 127.0.0.1 on a copy of
# that database, and runs wrk against the submission, the ranking page and
# a player's page, sampling the server's memory every 5 s during the
# submissions.
#   bench/server/run.sh [SECONDS]      (default 30; the memory run is 60 s)
# Needs build/server/tarnwick-server and build/bench/server/tarnwick-seed-ranking.
set -euo pipefail
# The submissions: the one-minute games compare.sh makes once (see README.md).
docs="${WORK:-/tmp/tarnwick-bench}/docs-${DOCS_NEW:-100000}"
[ -f "$docs/done" ] || { echo "no games in $docs: run compare.sh once, or tarnwick-verified-docs --load" >&2; exit 1; }
docs_state="$(mktemp)"
root="$(cd "$(dirname "$0")/../.." && pwd)"
seconds="${1:-30}"
work="${WORK:-/tmp/tarnwick-bench}"
mkdir -p "$work"
seed="$work/seed-1m.db"
if [ ! -f "$seed" ]; then
  "$root/build/bench/server/tarnwick-seed-ranking" "$seed" 1000000
fi
rm -f "$work/ranking.db" "$work/ranking.db-wal" "$work/ranking.db-shm"
cp "$seed" "$work/ranking.db"

TARNWICK_TRUSTED_PROXIES=127.0.0.1 "$root/build/server/tarnwick-server" --listen 127.0.0.1:0 \
  --database "sqlite:$work/ranking.db" 2>"$work/server.log" &
server=$!
trap 'kill -TERM $server 2>/dev/null; wait $server 2>/dev/null || true' EXIT
for _ in $(seq 1 100); do
  grep -q "listening on" "$work/server.log" && break
  sleep 0.1
done
port="$(grep -o 'listening on http://127.0.0.1:[0-9]*' "$work/server.log" | head -1 | sed 's/.*://')"
base="http://127.0.0.1:$port"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"

# The server's CPU time so far, in ms (user + system), to give each run's
# CPU cost per request: on a shared machine the wall-clock figures say more
# about the neighbours than about the server.
cpu_ms() { awk -v hz="$(getconf CLK_TCK)" '{ print int(($14 + $15) * 1000 / hz) }' "/proc/$server/stat"; }
# wrk RUN-NAME ARGS...: runs wrk and prints the server's CPU per request.
measure() {
  local name="$1"; shift
  local before after requests
  before="$(cpu_ms)"
  wrk "$@" | tee "$work/wrk.txt"
  after="$(cpu_ms)"
  requests="$(awk '/requests in/ { print $1 }' "$work/wrk.txt")"
  echo "$name: server CPU $(( (after - before) * 1000 / (requests > 0 ? requests : 1) )) us per request"
}

echo "== submissions, 60 s; the server's heap (RssAnon, kB) every 5 s"
# RssAnon: the database file is read through a memory map, whose pages the
# plain RSS counts although the kernel can drop them at any time.
( for _ in $(seq 1 13); do awk '/RssAnon/ { printf "%s ", $2 }' "/proc/$server/status"; sleep 5; done ) \
  > "$work/rss.txt" &
sampler=$!
measure submissions -t2 -c16 -d60s --latency -s "$root/bench/server/submit.lua" "$base/ranking/submit" -- "$docs/new.txt" "$docs/seeded.txt" "$docs_state"
wait $sampler || true
cat "$work/rss.txt"; echo

echo "== ranking page (top 50), ${seconds} s"
measure "top 50" -t2 -c16 -d"${seconds}s" --latency "$base/ranking"
echo "== ranking page 10000 (players 499951 .. 500000), ${seconds} s"
measure "page 10000" -t2 -c16 -d"${seconds}s" --latency "$base/ranking?page=10000"
echo "== a player's page, ${seconds} s"
measure "player page" -t2 -c16 -d"${seconds}s" --latency -s "$root/bench/server/player.lua" "$base" -- 1000000
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
