#!/usr/bin/env bash
# Today's daily challenge board at 100,000 players: fills the board through
# the store (tarnwick-fill-challenge), starts the server on it and runs wrk
# against /challenge (the live board page, kept rendered for a moment) and
# /api/challenge/TODAY (the board as JSON, read from the database at every
# request), printing the latency percentiles.
#   bench/server/challenge.sh sqlite|postgresql [SECONDS] [PLAYERS]
# Needs build/server/tarnwick-server, build/bench/server/tarnwick-fill-challenge
# and wrk; for PostgreSQL also Debian's postgresql (a throwaway cluster with
# the durable defaults, tests/server/pg_cluster.sh).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
backend="${1:-sqlite}"
seconds="${2:-20}"
players="${3:-100000}"
work="$(mktemp -d /tmp/tarnwick-challenge-bench.XXXXXX)"
cluster="${PG_BENCH_DIR:-/tmp/tarnwick-pg-challenge-bench}"
server=""
cleanup() {
  [ -z "$server" ] || { kill -TERM "$server" 2>/dev/null; wait "$server" 2>/dev/null || true; }
  [ "$backend" != postgresql ] || "$root/tests/server/pg_cluster.sh" stop "$cluster" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

case "$backend" in
  sqlite) url="sqlite:$work/ranking.db" ;;
  postgresql) url="$(TARNWICK_PG_DURABLE=1 "$root/tests/server/pg_cluster.sh" start "$cluster")" ;;
  *) echo "usage: $0 sqlite|postgresql [SECONDS] [PLAYERS]" >&2; exit 2 ;;
esac

start=$(date +%s)
"$root/build/bench/server/tarnwick-fill-challenge" "$url" "$players"
echo "filled in $(( $(date +%s) - start )) s"

"$root/build/server/tarnwick-server" --listen 127.0.0.1:0 --database "$url" 2>"$work/server.log" &
server=$!
for _ in $(seq 1 100); do
  grep -q "listening on" "$work/server.log" && break
  sleep 0.1
done
port="$(grep -o 'listening on http://127.0.0.1:[0-9]*' "$work/server.log" | head -1 | sed 's/.*://')"
base="http://127.0.0.1:$port"
today="$(date -u +%Y-%m-%d)"
curl -sf "$base/challenge" | grep -q "Challenger" || { echo "the board page shows no player" >&2; exit 1; }
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "== /challenge (today's board, top 50), ${seconds} s, 16 connections (saturating)"
wrk -t2 -c16 -d"${seconds}s" --latency "$base/challenge"
echo "== /challenge, ${seconds} s, 2 connections"
wrk -t1 -c2 -d"${seconds}s" --latency "$base/challenge"
echo "== /api/challenge/$today (100 entries, uncached), ${seconds} s"
wrk -t2 -c16 -d"${seconds}s" --latency "$base/api/challenge/$today"
