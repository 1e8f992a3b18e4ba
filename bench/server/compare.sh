#!/usr/bin/env bash
# The ranking server against its floor (tarnwick-floor-server: the same parts,
# as plainly as they go), side by side on the same machine and back end, in
# interleaved rounds: for each load (submissions, the top page, page 10000, a
# player's page) every round runs wrk on one server and then the other, the
# order alternating, and the table gives the median of the rounds and the
# ratio project / floor (requests per second; p99 latency).
#   bench/server/compare.sh [sqlite|postgresql] [SECONDS] [ROUNDS]   (default sqlite 10 3)
# LOADS="top player" limits the loads (default: submit top deep player);
# LOADS=verified adds games of 24 game days (verified.lua), every one
# replayed by both servers.
# The submissions are games of about one minute that both servers replay
# (submit.lua): two in three from new players, each document posted once per
# server, one in three updating a seeded player. tarnwick-verified-docs
# --load makes them once into $WORK/docs-NEW (DOCS_NEW new-player documents,
# default 100000: enough for the rounds at a few thousand a second; a run
# that needs more says so).
# Each server has a copy of the same 1,000,000 seeded players. Also measured:
# the project under 200 slowloris connections (normal requests as a share of
# those without), and its memory. Needs build/server/tarnwick-server,
# build/bench/server/tarnwick-floor-server, tarnwick-seed-ranking and
# tarnwick-verified-docs, wrk;
# for postgresql Debian's postgresql and psql.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
backend="${1:-sqlite}"
seconds="${2:-10}"
rounds="${3:-3}"
work="${WORK:-/tmp/tarnwick-bench}"
mkdir -p "$work"
run="$(mktemp -d "$work/run.XXXXXX")"
cluster="${PG_BENCH_DIR:-/tmp/tarnwick-pg-cmp}"
# SERVER=path measures another build of the project's server.
server_bin="${SERVER:-$root/build/server/tarnwick-server}"
pids=()

cleanup() {
  for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  [ "$backend" != postgresql ] || "$root/tests/server/pg_cluster.sh" stop "$cluster" || true
  rm -rf "$run"
}
trap cleanup EXIT

docs_new="${DOCS_NEW:-100000}"
docs="$work/docs-$docs_new"
if [ ! -f "$docs/done" ]; then
  echo "making $docs_new one-minute games of new players and 3000 of seeded ones (once) ..." >&2
  # The games are played in a temporary folder: in memory where there is one.
  TMPDIR="$([ -d /dev/shm ] && echo /dev/shm || echo "${TMPDIR:-/tmp}")" nice -n 10 \
    "$root/build/bench/server/tarnwick-verified-docs" --load "$docs" "$docs_new" 3000 60 1000000
  touch "$docs/done"
fi
if [[ " ${LOADS:-} " == *" verified "* ]] && [ ! -f "$work/verified-24.txt" ]; then
  TMPDIR="$([ -d /dev/shm ] && echo /dev/shm || echo "${TMPDIR:-/tmp}")" nice -n 10 \
    "$root/build/bench/server/tarnwick-verified-docs" "$work/verified-24.txt" 16 24
fi

case "$backend" in
  sqlite)
    seed="$work/seed-1m.db"
    [ -f "$seed" ] || "$root/build/bench/server/tarnwick-seed-ranking" "$seed" 1000000
    cp "$seed" "$run/project.db"
    cp "$seed" "$run/floor.db"
    project_db="sqlite:$run/project.db"
    floor_db="sqlite:$run/floor.db"
    ;;
  postgresql)
    url="$(TARNWICK_PG_DURABLE=1 TARNWICK_PG_OPTIONS="-c shared_buffers=512MB -c max_wal_size=2GB" \
           "$root/tests/server/pg_cluster.sh" start "$cluster")"
    socket="$cluster/socket"
    port="$(echo "$url" | sed 's/.*port=\([0-9]*\).*/\1/')"
    runuser -u postgres -- createdb -h "$socket" -p "$port" floor
    project_db="$url"
    floor_db="${url/\/tarnwick\?//floor?}"
    for db in "$project_db" "$floor_db"; do
      # The real server makes the schema; then the seed fills it.
      "$server_bin" --listen 127.0.0.1:0 --database "$db" 2>"$run/schema.log" &
      pid=$!
      for _ in $(seq 1 100); do grep -q "listening on" "$run/schema.log" && break; sleep 0.1; done
      kill -TERM "$pid"; wait "$pid" || true
      psql -q -v players=1000000 -f "$root/bench/server/seed_pg.sql" "$db" >/dev/null
    done
    ;;
  *) echo "usage: $0 [sqlite|postgresql] [SECONDS] [ROUNDS]" >&2; exit 2 ;;
esac

TARNWICK_TRUSTED_PROXIES=127.0.0.1 "$server_bin" --listen 127.0.0.1:0 \
  --database "$project_db" 2>"$run/project.log" &
project=$!
pids+=("$project")
floor_port=$((20000 + RANDOM % 20000))
"$root/build/bench/server/tarnwick-floor-server" "$floor_port" "$floor_db" 2>"$run/floor.log" &
floor=$!
pids+=("$floor")
for _ in $(seq 1 600); do
  grep -q "listening on" "$run/project.log" && grep -q "listening on" "$run/floor.log" && break
  sleep 0.1
done
project_port="$(grep -o 'listening on http://127.0.0.1:[0-9]*' "$run/project.log" | head -1 | sed 's/.*://')"
base_project="http://127.0.0.1:$project_port"
base_floor="http://127.0.0.1:$floor_port"

# wrk_run NAME BASE LOAD: one wrk run; prints "requests/s p99-ms".
wrk_run() {
  local base="$2" load="$3" out wal_before=""
  case "$load" in
    submit) [ "$backend" != postgresql ] || wal_before="$(psql -At -c "SELECT pg_current_wal_lsn()" "$project_db")"
            out="$(wrk -t2 -c16 -d"${seconds}s" --latency -s "$root/bench/server/submit.lua" "$base/ranking/submit" \
                   -- "$docs/new.txt" "$docs/seeded.txt" "$run/state-$(server_of "$base")" 2>&1)" ;;
    verified) out="$(wrk -t2 -c16 -d"${seconds}s" --latency -s "$root/bench/server/verified.lua" "$base/ranking/submit" \
                     -- "$work/verified-24.txt" 2>&1)" ;;
    top) out="$(wrk -t2 -c16 -d"${seconds}s" --latency "$base/ranking")" ;;
    deep) out="$(wrk -t2 -c16 -d"${seconds}s" --latency "$base/ranking?page=10000")" ;;
    player) out="$(wrk -t2 -c16 -d"${seconds}s" --latency -s "$root/bench/server/player.lua" "$base" -- 1000000)" ;;
  esac
  echo "$out" >>"$run/wrk-$1-$load.txt"
  if [ -n "${wal_before:-}" ]; then
    # PostgreSQL: the log written during the run per request (both servers'
    # databases share the cluster's log; the runs do not overlap).
    local wal_after requests
    wal_after="$(psql -At -c "SELECT pg_current_wal_lsn()" "$project_db")"
    requests="$(echo "$out" | awk '/requests in/ { print $1 }')"
    psql -At -c "SELECT round(pg_wal_lsn_diff('$wal_after', '$wal_before') / GREATEST($requests, 1))" "$project_db" \
      >>"$run/wal-$1-$load"
  fi
  local rps p99
  rps="$(echo "$out" | awk '/^Requests\/sec/ { print $2 }')"
  p99="$(echo "$out" | awk '$1 == "99%" { v = $2; u = v; gsub(/[0-9.]/, "", u); sub(/[a-z]+$/, "", v);
         if (u == "us") v /= 1000; else if (u == "s") v *= 1000; else if (u == "m") v *= 60000; print v }')"
  echo "${rps:-0} ${p99:-0}"
}
# Which server a base address is (each keeps its own count of the
# new-player documents it has had).
server_of() { [ "$1" = "$base_project" ] && echo project || echo floor; }
median() { sort -g | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }

echo "backend $backend, wrk -t2 -c16, ${seconds} s per run, $rounds interleaved rounds; load average $(cut -d' ' -f1-3 /proc/loadavg)"
# Warm both (caches, prepared statements, connections).
for load in top player submit; do
  seconds_saved=$seconds; seconds=3
  wrk_run warm "$base_project" "$load" >/dev/null
  wrk_run warm "$base_floor" "$load" >/dev/null
  seconds=$seconds_saved
done

printf '%-8s %14s %10s %14s %10s %8s %8s\n' load "project req/s" "p99 ms" "floor req/s" "p99 ms" ratio "p99 x"
for load in ${LOADS:-submit top deep player}; do
  : >"$run/p-$load" ; : >"$run/f-$load"
  for r in $(seq 1 "$rounds"); do
    if [ $((r % 2)) -eq 1 ]; then
      wrk_run project "$base_project" "$load" >>"$run/p-$load"
      wrk_run floor "$base_floor" "$load" >>"$run/f-$load"
    else
      wrk_run floor "$base_floor" "$load" >>"$run/f-$load"
      wrk_run project "$base_project" "$load" >>"$run/p-$load"
    fi
  done
  pr="$(cut -d' ' -f1 "$run/p-$load" | median)"; pl="$(cut -d' ' -f2 "$run/p-$load" | median)"
  fr="$(cut -d' ' -f1 "$run/f-$load" | median)"; fl="$(cut -d' ' -f2 "$run/f-$load" | median)"
  printf '%-8s %14.0f %10.2f %14.0f %10.2f %8.2f %8.2f\n' "$load" "$pr" "$pl" "$fr" "$fl" \
    "$(awk -v a="$pr" -v b="$fr" 'BEGIN { print (b > 0 ? a / b : 0) }')" \
    "$(awk -v a="$pl" -v b="$fl" 'BEGIN { print (b > 0 ? a / b : 0) }')"
done
if [ "$backend" = postgresql ]; then
  for who in project floor; do
    [ -f "$run/wal-$who-submit" ] && echo "$who: WAL per submission (bytes, median of the rounds): $(median <"$run/wal-$who-submit")"
  done
fi
# Refusals (every document should be accepted by both) and documents used up.
for who in project floor; do
  for load in submit verified; do
    [ -f "$run/wrk-$who-$load.txt" ] || continue
    grep -h "status \|ran out" "$run/wrk-$who-$load.txt" | sort | uniq -c | head -5 | sed "s/^/$who $load: /" || true
  done
done

# The project under 200 slowloris connections: the top page's rate as a
# share of the rate without them, and the memory meanwhile.
python3 "$root/bench/server/slowloris.py" "$project_port" "$((seconds + 2))" 200 >"$run/slow.txt" 2>&1 &
slow=$!
sleep 1
read -r with _ < <(wrk_run slow "$base_project" top)
# RssAnon: the database file is read through a memory map, whose pages the
# plain RSS counts although the kernel can drop them at any time.
echo "project heap under slowloris (RssAnon): $(awk '/RssAnon/ { print $2 }' "/proc/$project/status") kB"
wait "$slow" 2>/dev/null || true
cat "$run/slow.txt"
read -r without _ < <(wrk_run plain "$base_project" top)
echo "top page under 200 slowloris connections: $with req/s, $(awk -v a="$with" -v b="$without" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }') of the $without req/s without them"
echo "project heap (RssAnon) at the end: $(awk '/RssAnon/ { print $2 }' "/proc/$project/status") kB"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
