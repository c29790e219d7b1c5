#!/usr/bin/env bash
# Benchmarks the leaderboard server on loopback with wrk: query, web page,
# JSON API and insert throughput and latency, for SQLite and (when installed)
# PostgreSQL, side by side with nginx serving static files that hold the same
# answer bytes as the query, the board page and the API. A benchmark, not a test: it asserts nothing and prints a table.
#
#   server/bench/run.sh            # 10 s per run, 8 connections
#   BENCH_DURATION=30s BENCH_CONNECTIONS=16 server/bench/run.sh
#   BENCH_POSTGRES=0 server/bench/run.sh   # SQLite only
#
# It builds vantle-server in Release mode in build-bench/ (sanitizer builds
# measure the sanitizers). The machine runs wrk and the servers at once, so
# the figures compare the servers with each other, not with other machines.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
here="$root/server/bench"
duration=${BENCH_DURATION:-10s}
connections=${BENCH_CONNECTIONS:-8}
rows=${BENCH_ROWS:-100000}

for tool in wrk nginx curl sqlite3; do
    command -v "$tool" >/dev/null || { echo "bench: $tool is missing (scripts/setup.sh installs it)" >&2; exit 1; }
done

build="$root/build-bench"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTLE_TESTS=OFF >/dev/null
cmake --build "$build" --target vantle-server >/dev/null

work=$(mktemp -d /tmp/vantle-bench.XXXXXX)
chmod 755 "$work" # nginx workers run as an unprivileged user
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    [[ -f "$work/nginx.pid" ]] && kill -QUIT "$(cat "$work/nginx.pid")" 2>/dev/null || true
    if [[ -n "${vantle_pg_dir:-}" ]]; then
        VANTLE_SCRATCH="$work" source "$root/scripts/test.d/10-postgres.cleanup"
    fi
    rm -rf "$work"
}
trap cleanup EXIT

free_port() {
    local port
    while :; do
        port=$((20000 + RANDOM % 20000))
        ss -Hltn "sport = :$port" | grep -q . || { echo "$port"; return; }
    done
}

query_path="/r7net2/leaderboards/query.php?game=vantle&version=1.2&mode=normal&option=0&limit=10"

# Starts vantle-server on the given database, with any further flags; sets
# $server_port.
start_server() {
    local database=$1 log=$2
    shift 2
    server_port=$(free_port)
    "$build/vantle-server" --port "$server_port" --database "$database" --rate-limit 0 \
        --threads 16 "$@" >"$log" 2>&1 &
    pids+=($!)
    for _ in $(seq 100); do
        curl -fsS "http://127.0.0.1:$server_port/health" >/dev/null 2>&1 && return
        sleep 0.1
    done
    echo "bench: vantle-server did not start:" >&2
    cat "$log" >&2
    exit 1
}

stop_server() {
    local pid=${pids[-1]}
    kill -TERM "$pid"
    wait "$pid" || true
    unset 'pids[-1]'
}

results=()
# run <label> <url> [insert]
run() {
    local label=$1 url=$2 script="$here/report.lua"
    [[ "${3:-}" == insert ]] && script="$here/insert.lua"
    local line
    line=$(wrk -t 2 -c "$connections" -d "$duration" --timeout 10s -s "$script" "$url" | grep '^RESULT')
    read -r _ rps p50 p99 max total errors <<<"$line"
    results+=("$(printf '%-34s %10s %9s %9s %9s %9s %7s' "$label" "$rps" "$p50" "$p99" "$max" "$total" "$errors")")
    echo "bench: $label done" >&2
}

# SQLite, seeded with $rows scores on the queried board.
start_server "$work/bench.sqlite" "$work/server-sqlite.log"
sqlite3 "$work/bench.sqlite" "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $rows)
    INSERT INTO scores (game, version, mode, option, name, score, extra)
    SELECT 'vantle', '1.2', 'normal', '0', 'player' || i, abs(random()) % 100000, '' FROM n;"

# nginx serves the server's own answer as a file at the same path.
mkdir -p "$work/www/r7net2/leaderboards" "$work/nginx-temp"
curl -fsS "http://127.0.0.1:$server_port$query_path" -o "$work/www/r7net2/leaderboards/query.php"
nginx_port=$(free_port)
cat >"$work/nginx.conf" <<CONF
worker_processes 2;
pid $work/nginx.pid;
error_log $work/nginx-error.log;
events { worker_connections 1024; }
http {
    access_log $work/nginx-access.log;
    client_body_temp_path $work/nginx-temp/body;
    proxy_temp_path $work/nginx-temp/proxy;
    fastcgi_temp_path $work/nginx-temp/fastcgi;
    uwsgi_temp_path $work/nginx-temp/uwsgi;
    scgi_temp_path $work/nginx-temp/scgi;
    server {
        listen 127.0.0.1:$nginx_port;
        root $work/www;
        location / { default_type "text/plain; charset=utf-8"; }
    }
}
CONF
nginx -p "$work" -c "$work/nginx.conf"
for _ in $(seq 50); do curl -fsS "http://127.0.0.1:$nginx_port$query_path" >/dev/null 2>&1 && break; sleep 0.1; done
cmp -s "$work/www/r7net2/leaderboards/query.php" <(curl -fsS "http://127.0.0.1:$nginx_port$query_path") ||
    { echo "bench: nginx does not serve the answer file" >&2; exit 1; }

# The board's web page and its JSON API answer (100 rows each) as files too.
page_path="/board?game=vantle&version=1.2&mode=normal&option=0"
api_path="/api/v1/boards/vantle/1.2/normal/0?limit=100"
mkdir -p "$work/www/api/v1/boards/vantle/1.2/normal"
curl -fsS "http://127.0.0.1:$server_port$page_path" -o "$work/www/board"
curl -fsS "http://127.0.0.1:$server_port$api_path" -o "$work/www/api/v1/boards/vantle/1.2/normal/0"

run "nginx static file (same bytes)" "http://127.0.0.1:$nginx_port$query_path"
run "query, SQLite ($rows rows)" "http://127.0.0.1:$server_port$query_path"
run "nginx, board page file" "http://127.0.0.1:$nginx_port$page_path"
run "board page, SQLite" "http://127.0.0.1:$server_port$page_path"
run "board page from rank 10001, SQLite" "http://127.0.0.1:$server_port$page_path&offset=10000"
run "nginx, JSON API file" "http://127.0.0.1:$nginx_port$api_path"
run "JSON API, SQLite" "http://127.0.0.1:$server_port$api_path"
run "insert, SQLite" "http://127.0.0.1:$server_port/" insert
stop_server

# PostgreSQL: a throwaway cluster, as the tests use.
if [[ "${BENCH_POSTGRES:-1}" != 0 ]] && ls /usr/lib/postgresql/*/bin/initdb >/dev/null 2>&1; then
    VANTLE_SCRATCH="$work"
    source "$root/scripts/test.d/10-postgres.sh" >/dev/null
    start_server "$VANTLE_TEST_PG" "$work/server-postgres.log"
    psql -q "$VANTLE_TEST_PG" -c "INSERT INTO scores (game, version, mode, option, name, score, extra)
        SELECT 'vantle', '1.2', 'normal', '0', 'player' || i, (random() * 100000)::bigint, ''
        FROM generate_series(1, $rows) AS i; ANALYZE scores;"
    run "query, PostgreSQL ($rows rows)" "http://127.0.0.1:$server_port$query_path"
    run "board page, PostgreSQL" "http://127.0.0.1:$server_port$page_path"
    run "JSON API, PostgreSQL" "http://127.0.0.1:$server_port$api_path"
    run "insert, PostgreSQL" "http://127.0.0.1:$server_port/" insert
    stop_server
    # The rate limit's buckets live in the database when it is PostgreSQL:
    # what taking a token costs each submission.
    start_server "$VANTLE_TEST_PG" "$work/server-postgres-limited.log" --rate-limit 30 --behind-proxy
    run "insert, PostgreSQL, rate limit on" "http://127.0.0.1:$server_port/" insert
    stop_server
fi

echo
echo "wrk, 2 threads, $connections connections, $duration per run, loopback; latency in ms"
printf '%-34s %10s %9s %9s %9s %9s %7s\n' "run" "req/s" "p50" "p99" "max" "requests" "errors"
printf '%s\n' "${results[@]}"
