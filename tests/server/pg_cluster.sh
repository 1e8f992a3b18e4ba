#!/usr/bin/env bash
# A throwaway PostgreSQL cluster for the tests: started in a folder of its own,
# reachable only through a Unix socket in that folder (no TCP at all), and
# removed again with everything in it.
#
#   pg_cluster.sh start DIR [PORT]
#                             initdb into DIR/data, start the server with its
#                             socket in DIR/socket (named after PORT, a random
#                             one when not given), create the database
#                             "tarnwick" and write its connection URL (as libpq
#                             takes it) to DIR/url; prints the URL
#   pg_cluster.sh restart DIR restart the server (fast: every session ends)
#   pg_cluster.sh stop DIR    stop the server (if it runs) and remove DIR
#
# As root the cluster runs as the "postgres" user (PostgreSQL refuses to run as
# root); as anyone else it runs as that user. Needs Debian's postgresql package
# (scripts/setup installs it); no service of that package has to run.
# DIR's path must stay short: a Unix socket path has room for 107 bytes.
#
# The tests' cluster does not wait for the disk (fsync off): it is thrown
# away. TARNWICK_PG_DURABLE=1 keeps PostgreSQL's durable defaults (for
# benchmarks); TARNWICK_PG_OPTIONS adds server options ("-c name=value ...").
set -euo pipefail

usage() { echo "usage: $0 start DIR [PORT] | restart DIR | stop DIR" >&2; exit 2; }
[ $# -ge 2 ] && [ $# -le 3 ] || usage
action=$1
dir=$2
port=${3:-$((20000 + RANDOM % 20000))}
case "$port" in ''|*[!0-9]*) usage ;; esac
case "$dir" in ''|/|/tmp|/tmp/) echo "pg_cluster: $dir cannot be the cluster's own folder" >&2; exit 2 ;; esac

bindir=""
for candidate in /usr/lib/postgresql/*/bin; do
  [ -x "$candidate/initdb" ] && bindir=$candidate
done
pg_config_bindir=$(pg_config --bindir 2>/dev/null || true)
if [ -z "$bindir" ] && [ -n "$pg_config_bindir" ] && [ -x "$pg_config_bindir/initdb" ]; then
  bindir=$pg_config_bindir
fi

# Runs a command as the cluster's owner.
as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

stop_cluster() {
  if [ -f "$dir/data/postmaster.pid" ] && [ -n "$bindir" ]; then
    # Fast shutdown: open sessions are ended, nothing waits for clients.
    as_owner "$bindir/pg_ctl" -D "$dir/data" -m fast -w -t 30 stop >/dev/null 2>&1 || true
  fi
  if [ -f "$dir/data/postmaster.pid" ]; then
    # pg_ctl could not stop it: end the postmaster by its own pid.
    pid=$(head -n 1 "$dir/data/postmaster.pid" 2>/dev/null || true)
    case "$pid" in
      ''|*[!0-9]*) ;;
      *) kill -QUIT "$pid" 2>/dev/null || true
         for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done ;;
    esac
  fi
  rm -rf -- "$dir"
}

case "$action" in
  start)
    if [ -z "$bindir" ]; then
      echo "pg_cluster: PostgreSQL's programs (initdb, postgres) are missing; run scripts/setup" >&2
      exit 1
    fi
    if [ "$(id -u)" -eq 0 ] && ! id postgres >/dev/null 2>&1; then
      echo "pg_cluster: running as root needs the user \"postgres\" (Debian's postgresql package makes it)" >&2
      exit 1
    fi
    # A cluster left behind by an earlier run that was killed goes first.
    stop_cluster
    mkdir -p -- "$dir/data" "$dir/socket"
    chmod 0700 "$dir" "$dir/data" "$dir/socket"
    if [ "$(id -u)" -eq 0 ]; then
      chown postgres: "$dir" "$dir/data" "$dir/socket"
    fi
    log="$dir/postgres.log"
    as_owner touch "$log"
    if ! as_owner "$bindir/initdb" -D "$dir/data" -U postgres -A trust -E UTF8 --locale=C.UTF-8 \
        --no-sync >"$dir/initdb.log" 2>&1; then
      cat "$dir/initdb.log" >&2
      exit 1
    fi
    # Any port number will do: with no TCP listener it only names the socket
    # file, and the socket folder is this cluster's own.
    options="-c listen_addresses= -k $dir/socket -p $port -c max_connections=200"
    if [ "${TARNWICK_PG_DURABLE:-0}" != 1 ]; then
      options="$options -c fsync=off -c synchronous_commit=off -c full_page_writes=off"
    fi
    options="$options ${TARNWICK_PG_OPTIONS:-}"
    as_owner "$bindir/pg_ctl" -D "$dir/data" -l "$log" -w -t 60 start -o "$options" \
      >/dev/null || { cat "$log" >&2; exit 1; }
    ready=0
    for _ in $(seq 1 100); do
      if "$bindir/pg_isready" -q -h "$dir/socket" -p "$port"; then ready=1; break; fi
      sleep 0.1
    done
    if [ $ready -ne 1 ]; then
      echo "pg_cluster: the server did not become ready" >&2
      cat "$log" >&2
      stop_cluster
      exit 1
    fi
    as_owner "$bindir/createdb" -h "$dir/socket" -p "$port" -U postgres tarnwick
    url="postgresql:///tarnwick?host=$dir/socket&port=$port&user=postgres"
    printf '%s\n' "$url" >"$dir/url"
    printf '%s\n' "$url"
    ;;
  restart)
    # Fast: every session is ended, as in a database server's restart.
    as_owner "$bindir/pg_ctl" -D "$dir/data" -l "$dir/postgres.log" -m fast -w -t 60 restart >/dev/null
    ;;
  stop)
    stop_cluster
    ;;
  *)
    usage
    ;;
esac
