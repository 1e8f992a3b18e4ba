# The part of the end-to-end harness that runs a real tarnwick-server beside
# the game: sourced after harness.sh by the tests of the game's online half.
# Needs `server_exe`; `server_env` (an array of NAME=VALUE) goes into the
# server's environment. Sets `port` and `server_pid`.

server_pid=""
server_env=()

# Starts tarnwick-server on a free port with the given options (SQLite in
# the working folder); sets `port`.
start_server() {
  at "starting tarnwick-server $*"
  : >"$work/server.log"
  (cd "$work" && exec env "${server_env[@]}" "$server_exe" --listen 127.0.0.1:0 \
     --database "sqlite:$work/ranking.db" "$@" 2>>"$work/server.log" >/dev/null) &
  server_pid=$!
  local deadline=$(( $(now_ms) + 15000 ))
  port=""
  while [ -z "$port" ]; do
    port=$(sed -n 's|^tarnwick-server: listening on http://127\.0\.0\.1:\([0-9][0-9]*\) .*|\1|p' "$work/server.log")
    kill -0 "$server_pid" 2>/dev/null || fail "tarnwick-server ended at once"
    [ "$(now_ms)" -lt "$deadline" ] || fail "tarnwick-server did not say where it listens within 15s"
    [ -n "$port" ] || sleep 0.05
  done
}

stop_server() {
  at "stopping tarnwick-server"
  kill -TERM "$server_pid" 2>/dev/null
  local rc
  wait "$server_pid"
  rc=$?
  server_pid=""
  [ "$rc" = 0 ] || fail "tarnwick-server ended with status $rc after SIGTERM"
}

fetch() {  # path -> the body on standard output
  curl --silent --show-error --fail --max-time 10 --noproxy '*' "http://127.0.0.1:$port$1"
}

# The game, pointed at the server.
start_online_game() {
  at "starting the game with TARNWICK_SERVER=http://127.0.0.1:$port"
  game_env=(no_proxy='*' NO_PROXY='*' TARNWICK_SERVER="http://127.0.0.1:$port")
  start_game
}

log_has() { tr -d '\r' <"$work/game/Tarnwick.log" | grep -qF -- "$1"; }

wait_log() {  # text seconds
  local deadline=$(( $(now_ms) + $2 * 1000 ))
  until log_has "$1"; do
    game_running || fail "the game ended (status $game_rc) before logging \"$1\""
    [ "$(now_ms)" -lt "$deadline" ] || fail "Tarnwick.log has no \"$1\" after ${2}s"
    sleep 0.05
  done
}

harness_cleanup() { kill_and_reap "$server_pid"; }
harness_fail() {
  if [ -f "$work/server.log" ]; then
    echo "--- the end of the server's log"
    tail -n 15 "$work/server.log"
  fi
}
