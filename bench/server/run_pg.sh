#!/usr/bin/env bash
# The ranking server's load test on PostgreSQL: starts a throwaway cluster
# with PostgreSQL's durable defaults (tests/server/pg_cluster.sh), lets the
# server create the schema, seeds 1,000,000 players (bench/server/seed_pg.sql),
# and runs wrk against the submission, the ranking page and a player's page.
# For each run it prints the CPU time per request of the server and of the
# database (its backends and background processes): on a shared machine the
# wall-clock figures say more about the neighbours than about the work.
#   bench/server/run_pg.sh [SECONDS]      (default 30)
# Needs build/server/tarnwick-server, wrk, psql and Debian's postgresql.
set -euo pipefail
# The submissions: the one-minute games compare.sh makes once (see README.md).
docs="${WORK:-/tmp/tarnwick-bench}/docs-${DOCS_NEW:-100000}"
[ -f "$docs/done" ] || { echo "no games in $docs: run compare.sh once, or tarnwick-verified-docs --load" >&2; exit 1; }
docs_state="$(mktemp)"
root="$(cd "$(dirname "$0")/../.." && pwd)"
seconds="${1:-30}"
cluster="${PG_BENCH_DIR:-/tmp/tarnwick-pg-bench}"
work="$(mktemp -d /tmp/tarnwick-pg-bench-run.XXXXXX)"
server=""

cleanup() {
  [ -z "$server" ] || { kill -TERM "$server" 2>/dev/null; wait "$server" 2>/dev/null || true; }
  "$root/tests/server/pg_cluster.sh" stop "$cluster"
  rm -rf "$work"
}
trap cleanup EXIT

url="$(TARNWICK_PG_DURABLE=1 TARNWICK_PG_OPTIONS="-c shared_buffers=512MB -c max_wal_size=2GB" \
       "$root/tests/server/pg_cluster.sh" start "$cluster")"
postmaster="$(head -n 1 "$cluster/data/postmaster.pid")"

start_server() {
  TARNWICK_TRUSTED_PROXIES=127.0.0.1 "$root/build/server/tarnwick-server" --listen 127.0.0.1:0 \
    --database "$url" 2>"$work/server.log" &
  server=$!
  for _ in $(seq 1 100); do
    grep -q "listening on" "$work/server.log" && break
    sleep 0.1
  done
  port="$(grep -o 'listening on http://127.0.0.1:[0-9]*' "$work/server.log" | head -1 | sed 's/.*://')"
  base="http://127.0.0.1:$port"
}

start_server  # makes the schema
echo "seeding 1,000,000 players"
psql -q -v players=1000000 -f "$root/bench/server/seed_pg.sql" "$url" >/dev/null

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
# CPU time in ms (user + system) of a process and its children.
cpu_ms() {
  local total=0 pid
  for pid in "$1" $(ps -o pid= --ppid "$1"); do
    [ -r "/proc/$pid/stat" ] && total=$(( total + $(awk '{ print $14 + $15 }' "/proc/$pid/stat") ))
  done
  echo $(( total * 1000 / $(getconf CLK_TCK) ))
}
measure() {
  local name="$1"; shift
  local s0 d0 s1 d1 requests
  s0="$(cpu_ms "$server")" d0="$(cpu_ms "$postmaster")"
  wrk "$@" | tee "$work/wrk.txt"
  s1="$(cpu_ms "$server")" d1="$(cpu_ms "$postmaster")"
  requests="$(awk '/requests in/ { print $1 }' "$work/wrk.txt")"
  requests=$(( requests > 0 ? requests : 1 ))
  echo "$name: CPU per request: server $(( (s1 - s0) * 1000 / requests )) us," \
       "PostgreSQL $(( (d1 - d0) * 1000 / requests )) us"
}

# Warm the server's connections (each runs the database's functions once to
# plan them) before measuring.
wrk -t2 -c16 -d5s -s "$root/bench/server/submit.lua" "$base/ranking/submit" -- "$docs/new.txt" "$docs/seeded.txt" "$docs_state" >/dev/null

echo "== submissions, ${seconds} s"
measure submissions -t2 -c16 -d"${seconds}s" --latency -s "$root/bench/server/submit.lua" "$base/ranking/submit" -- "$docs/new.txt" "$docs/seeded.txt" "$docs_state"
echo "== ranking page (top 50), ${seconds} s"
measure "top 50" -t2 -c16 -d"${seconds}s" --latency "$base/ranking"
echo "== ranking page 10000 (players 499951 .. 500000), ${seconds} s"
measure "page 10000" -t2 -c16 -d"${seconds}s" --latency "$base/ranking?page=10000"
echo "== a player's page, ${seconds} s"
measure "player page" -t2 -c16 -d"${seconds}s" --latency -s "$root/bench/server/player.lua" "$base" -- 1000000
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
