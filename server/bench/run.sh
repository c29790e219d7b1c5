#!/usr/bin/env bash
# Benchmarks the leaderboard server on loopback with wrk, each figure beside
# its physical limit in the same run:
#   - query throughput and latency at several connection counts, each run
#     right after nginx serving a static file with the same answer bytes;
#   - a normal client's query latency from 127.0.0.1, alone and then while
#     idle keep-alive connections and header drippers from 127.0.0.2 and up
#     hold the server, right after the same on nginx, with the server's
#     memory (RSS) under that load: with wrk, and with each query timed on
#     its own (one_client.c);
#   - the board's web page and its JSON API, each right after nginx serving
#     the same bytes as a static file;
#   - a player's rounds (a score, then the board's top ten) from one client,
#     and a visitor's board pages from another address, each alone and while
#     64 connections load the board's web page from a different depth each
#     time (no page twice: none is cached);
#   - score inserts at 1 and 64 connections, each right after measuring the
#     disk's fdatasync rate (the floor for one sync per insert), at 1 also
#     beside the database committing the same inserts one at a time on its
#     own (sqlite_probe.c, pgbench) and beside the bound that this and
#     nginx's loopback round trip set together, and on PostgreSQL with the
#     rate limit on (its buckets live in the database);
# for SQLite and (when installed) PostgreSQL. A benchmark, not a test: it
# asserts nothing and prints a table of figures and ratios.
#
#   server/bench/run.sh                      # 5 s per run
#   BENCH_DURATION=10s server/bench/run.sh
#   BENCH_POSTGRES=0 server/bench/run.sh     # SQLite only
#   BENCH_SERVER=/path/to/vantle-server server/bench/run.sh   # another build
#
# BENCH_CONNECTIONS (query connection counts, "8 64 256"; empty skips them),
# BENCH_INSERT_CONNECTIONS ("1 64"), BENCH_IDLE and BENCH_DRIP (500 each),
# BENCH_ROWS (100000) and BENCH_THREADS (the server's --threads, 16) adjust
# it; BENCH_PARTS picks the runs ("query web slow flood insert" by default: any of
# them, in any order).
# It builds vantle-server in Release mode in build-bench/ (sanitizer builds
# measure the sanitizers). wrk, nginx and the server share the machine's
# cores, so the figures compare the servers with each other in the same run,
# not with other machines; nginx runs interleaved with the server so both
# see the same background load.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
here="$root/server/bench"
duration=${BENCH_DURATION:-5s}
query_connections=${BENCH_CONNECTIONS-"8 64 256"}
insert_connections=${BENCH_INSERT_CONNECTIONS-"1 64"}
idle_clients=${BENCH_IDLE:-500}
drip_clients=${BENCH_DRIP:-500}
rows=${BENCH_ROWS:-100000}
parts=${BENCH_PARTS:-"query web slow flood insert"}
# The abusive clients come from this many addresses (127.0.0.2 and up), so
# each stays under the server's per-address connection cap.
slow_addresses=20

for tool in wrk nginx curl sqlite3 cc; do
    command -v "$tool" >/dev/null || { echo "bench: $tool is missing (scripts/setup.sh installs it)" >&2; exit 1; }
done

server_binary=${BENCH_SERVER:-}
if [[ -z "$server_binary" ]]; then
    build="$root/build-bench"
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVANTLE_TESTS=OFF >/dev/null
    cmake --build "$build" --target vantle-server >/dev/null
    server_binary="$build/vantle-server"
fi
# wrk's connections all come from 127.0.0.1: let them past the per-address
# cap (a build without the cap has no such option).
server_flags=(--rate-limit 0 --threads "${BENCH_THREADS:-16}")
if "$server_binary" --help | grep -q -- --max-client-connections; then
    server_flags+=(--max-client-connections 1024)
fi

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

cc -O2 -Wall -Wextra -o "$work/fsync_probe" "$here/fsync_probe.c"
cc -O2 -Wall -Wextra -o "$work/slow_clients" "$here/slow_clients.c"
cc -O2 -Wall -Wextra -o "$work/sqlite_probe" "$here/sqlite_probe.c" -lsqlite3
cc -O2 -Wall -Wextra -o "$work/one_client" "$here/one_client.c" -lm

wants() { [[ " $parts " == *" $1 "* ]]; }

# A port below the kernel's range for outgoing connections (32768 and up),
# where wrk's and curl's own sockets never sit, and with no socket on it now.
free_port() {
    local port
    while :; do
        port=$((20000 + RANDOM % 12000))
        ss -Htan "sport = :$port" | grep -q . || { echo "$port"; return; }
    done
}

query_path="/r7net2/leaderboards/query.php?game=vantle&version=1.2&mode=normal&option=0&limit=10"

# Starts vantle-server on the given database, with any further flags; sets
# $server_port and $server_pid.
start_server() {
    local database=$1 log=$2
    shift 2
    server_port=$(free_port)
    "$server_binary" --port "$server_port" --database "$database" "${server_flags[@]}" "$@" >"$log" 2>&1 &
    server_pid=$!
    pids+=("$server_pid")
    for _ in $(seq 100); do
        curl -fsS "http://127.0.0.1:$server_port/health" >/dev/null 2>&1 && return
        sleep 0.1
    done
    echo "bench: vantle-server did not start:" >&2
    cat "$log" >&2
    exit 1
}

# Untimed load before a backend's first figure: the server opens database
# connections as the load asks for them, and a new PostgreSQL connection
# takes milliseconds to start, so the first figure would otherwise measure
# the start-up of the pool.
warm_up() {
    wrk_run 64 "http://127.0.0.1:$server_port$query_path" "" 2s
}

stop_server() {
    local pid=${pids[-1]}
    kill -TERM "$pid"
    wait "$pid" || true
    unset 'pids[-1]'
}

results=()
row() { results+=("$(printf '%-40s %8s %8s %9s %9s %6s  %s' "$@")"); }

# wrk_run <connections> <url> [script] [duration]: sets rps p50 p99 max errors.
wrk_run() {
    local connections=$1 url=$2 script=${3:-$here/report.lua} time=${4:-$duration}
    local threads=$((connections < 2 ? connections : 2)) line total
    line=$(wrk -t "$threads" -c "$connections" -d "$time" --timeout 10s -s "$script" "$url" | grep '^RESULT' || true)
    if [[ -z "$line" ]]; then
        rps=0 p50=- p99=- max=- errors=all
    else
        read -r _ rps p50 p99 max total errors <<<"$line"
        # No request answered: there is no latency to show.
        if [[ "$total" == 0 ]]; then p50=- p99=- max=-; fi
    fi
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b + 0 > 0 && a != "-") printf "%.2f", a / b; else printf "-" }'; }

# Query throughput: nginx, then the server, at each connection count.
query_runs() {
    local backend=$1 c nginx_rps nginx_p99
    for c in $query_connections; do
        wrk_run "$c" "http://127.0.0.1:$nginx_port$query_path"
        nginx_rps=$rps nginx_p99=$p99
        row "nginx static, $c conn" "$rps" "$p50" "$p99" "$max" "$errors" ""
        wrk_run "$c" "http://127.0.0.1:$server_port$query_path"
        row "query $backend, $c conn" "$rps" "$p50" "$p99" "$max" "$errors" \
            "req/s $(ratio "$rps" "$nginx_rps")x nginx, p99 $(ratio "$p99" "$nginx_p99")x nginx"
        echo "bench: query $backend at $c connections done" >&2
    done
}

page_path="/board?game=vantle&version=1.2&mode=normal&option=0"
api_path="/api/v1/boards/vantle/1.2/normal/0?limit=100"

# The board's web page and its JSON API (100 rows each), each right after
# nginx serving the same bytes, at the first query connection count.
web_runs() {
    local backend=$1 c=${query_connections%% *} path name nginx_rps nginx_p99
    [[ -n "$c" ]] || c=8
    for path in "$page_path" "$api_path"; do
        [[ "$path" == "$page_path" ]] && name="board page" || name="JSON API"
        wrk_run "$c" "http://127.0.0.1:$nginx_port$path"
        nginx_rps=$rps nginx_p99=$p99
        row "nginx static $name, $c conn" "$rps" "$p50" "$p99" "$max" "$errors" ""
        wrk_run "$c" "http://127.0.0.1:$server_port$path"
        row "$name $backend, $c conn" "$rps" "$p50" "$p99" "$max" "$errors" \
            "req/s $(ratio "$rps" "$nginx_rps")x nginx, p99 $(ratio "$p99" "$nginx_p99")x nginx"
    done
    wrk_run "$c" "http://127.0.0.1:$server_port$page_path&offset=10000"
    row "board page from rank 10001 $backend" "$rps" "$p50" "$p99" "$max" "$errors" ""
    echo "bench: web $backend done" >&2
}

# The database's own rate of single-row commits, one at a time, from its own
# client with nothing in between: the most one HTTP client inserting one score
# after another could get. The rows go to a board of their own. pgbench sits
# beside the cluster's programs that test.d/10-postgres.sh found.
engine_floor() {
    local backend=$1
    if [[ "$backend" == SQLite ]]; then
        "$work/sqlite_probe" "$work/bench.sqlite" 2 | awk '/^SQLITE/ { print $2 }'
    else
        printf '%s\n' '\set s random(0, 100000)' \
            "INSERT INTO scores (game, version, mode, option, name, score, extra) VALUES ('vantle', '1.2', 'probe', '0', 'probe', :s, '');" \
            >"$work/pgbench.sql"
        "$vantle_pg_bin/pgbench" -n -c 1 -T 2 -f "$work/pgbench.sql" \
            "$VANTLE_TEST_PG" 2>/dev/null | awk '/^tps/ { printf "%.0f\n", $3; exit }'
    fi
}

# Inserts, each right after the disk's fdatasync rate is measured; at one
# connection also beside the database's own one-at-a-time rate.
insert_runs() {
    local backend=$1 c floor engine bound versus
    for c in $insert_connections; do
        engine="" versus=""
        if [[ "$c" == 1 ]]; then
            engine=$(engine_floor "$backend")
            row "$backend alone, one insert at a time" "$engine" "" "" "" "" "commits/s"
            # One client waits for each answer before it sends the next
            # score: the best any HTTP server could do is nginx's round trip
            # on loopback plus the database's own commit, one after the other.
            wrk_run 1 "http://127.0.0.1:$nginx_port$query_path"
            row "nginx static, 1 conn" "$rps" "$p50" "$p99" "$max" "$errors" ""
            bound=$(awk -v a="$rps" -v b="$engine" 'BEGIN { if (a > 0 && b > 0) printf "%.0f", 1 / (1 / a + 1 / b); else print 0 }')
        fi
        floor=$("$work/fsync_probe" "$work" 2 | awk '/^FSYNC/ { print $2 }')
        row "fdatasync floor (disk)" "$floor" "" "" "" "" "syncs/s"
        if [[ -n "$engine" ]]; then
            row "  bound: nginx RTT + $backend alone" "$bound" "" "" "" "" \
                "inserts/s, $(ratio "$bound" "$floor")x fdatasync rate"
        fi
        wrk_run "$c" "http://127.0.0.1:$server_port/" "$here/insert.lua"
        [[ -n "$engine" ]] && versus=", $(ratio "$rps" "$engine")x $backend alone, $(ratio "$rps" "$bound")x bound"
        row "insert $backend, $c conn" "$rps" "$p50" "$p99" "$max" "$errors" \
            "$(ratio "$rps" "$floor")x fdatasync rate$versus"
        echo "bench: insert $backend at $c connections done" >&2
    done
}

# one_client <port>: one client's queries from 127.0.0.1, each timed on its
# own (one_client.c); sets one_p50, one_p99, one_max and one_errors.
one_client() {
    local line
    line=$("$work/one_client" "$1" "$query_path" "${duration%s}" | grep '^ONE' || true)
    read -r _ _ one_p50 one_p99 one_max one_errors <<<"${line:-ONE 0 - - - all}"
}

# A normal client's query from 127.0.0.1 to port $1, alone and then beside
# idle and dripping connections from other addresses, which run in the
# background meanwhile: with wrk, and then each query timed on its own.
# Sets quiet_p50 and quiet_p99, quiet_one_p50 and quiet_one_p99 (alone), rps,
# p50, p99, max and errors, one_p50, one_p99, one_max and one_errors (beside
# them), and slow_pid.
beside_slow_clients() {
    local port=$1 slow_seconds
    wrk_run 1 "http://127.0.0.1:$port$query_path"
    quiet_p50=$p50 quiet_p99=$p99
    one_client "$port"
    quiet_one_p50=$one_p50 quiet_one_p99=$one_p99
    slow_seconds=$(( 2 * ${duration%s} + 6 ))
    "$work/slow_clients" "$port" "$idle_clients" "$drip_clients" "$slow_addresses" "$slow_seconds" \
        >"$work/slow.out" &
    slow_pid=$!
    sleep 3 # let every slow connection open
    wrk_run 1 "http://127.0.0.1:$port$query_path"
    one_client "$port"
}

# The normal client beside the slow ones, on nginx (with the server's idle
# and header time-outs) and then on the server; the server's memory under
# that load. Every event the slow clients cause takes its turn on a core
# that the normal client's request may be waiting for, on either server: the
# tail latency is read against nginx's under the same load, not only
# against its own unloaded one.
slow_client_runs() {
    local quiet_p50 quiet_p99 quiet_one_p50 quiet_one_p99 one_p50 one_p99 one_max one_errors
    local slow_pid rss peak nginx_p99 nginx_one_p99
    beside_slow_clients "$nginx_port"
    nginx_p99=$p99 nginx_one_p99=$one_p99
    row "nginx static, one client, unloaded" "" "$quiet_p50" "$quiet_p99" "" "" ""
    row "nginx static, 1 client + slow ones" "$rps" "$p50" "$p99" "$max" "$errors" \
        "p50 $(ratio "$p50" "$quiet_p50")x, p99 $(ratio "$p99" "$quiet_p99")x unloaded"
    row "  each query timed, unloaded" "" "$quiet_one_p50" "$quiet_one_p99" "" "" ""
    row "  each query timed, + slow ones" "" "$one_p50" "$one_p99" "$one_max" "$one_errors" \
        "p50 $(ratio "$one_p50" "$quiet_one_p50")x, p99 $(ratio "$one_p99" "$quiet_one_p99")x unloaded"
    wait "$slow_pid" || true
    beside_slow_clients "$server_port"
    rss=$(awk '/^VmRSS/ { print $2 }' "/proc/$server_pid/status")
    peak=$(awk '/^VmHWM/ { print $2 }' "/proc/$server_pid/status")
    row "one client, unloaded" "" "$quiet_p50" "$quiet_p99" "" "" ""
    row "one client, $idle_clients idle + $drip_clients drip" "$rps" "$p50" "$p99" "$max" "$errors" \
        "$([[ "$p50" == - ]] && echo "no answer in $duration" ||
           echo "p50 $(ratio "$p50" "$quiet_p50")x, p99 $(ratio "$p99" "$quiet_p99")x unloaded, p99 $(ratio "$p99" "$nginx_p99")x nginx's")"
    row "  each query timed, unloaded" "" "$quiet_one_p50" "$quiet_one_p99" "" "" ""
    row "  each query timed, + slow ones" "" "$one_p50" "$one_p99" "$one_max" "$one_errors" \
        "$([[ "$one_p50" == - ]] && echo "no answer in $duration" ||
           echo "p50 $(ratio "$one_p50" "$quiet_one_p50")x, p99 $(ratio "$one_p99" "$quiet_one_p99")x unloaded, p99 $(ratio "$one_p99" "$nginx_one_p99")x nginx's")"
    wait "$slow_pid" || true
    # Unloaded once more: on a shared machine the background load drifts,
    # and the loaded figure should be read against both.
    wrk_run 1 "http://127.0.0.1:$server_port$query_path"
    row "one client, unloaded again" "$rps" "$p50" "$p99" "$max" "$errors" ""
    row "  server memory under that load" "" "" "" "" "" "RSS $((rss / 1024)) MiB, peak $((peak / 1024)) MiB; slow clients: $(cat "$work/slow.out")"
    echo "bench: slow clients done" >&2
}

# A visitor's board pages from 127.0.0.2, one at a time, each from a depth
# no one asked for before (from $1 on): 20 of them, or as many as are done
# while process $2 (a load) still runs. Sets p50 and max (ms) and errors.
visitor_pages() {
    local base=$1 load=${2:-} i times
    times=$(for i in $(seq 20); do
        curl -fsS -o /dev/null --interface 127.0.0.2 --max-time 30 -w '%{time_total}\n' \
            "http://127.0.0.1:$server_port$page_path&offset=$((base + i * 89))" || echo fail
        if [[ -n "$load" ]] && ! kill -0 "$load" 2>/dev/null; then break; fi
    done)
    errors=$(grep -c fail <<<"$times" || true)
    times=$(grep -v fail <<<"$times" | sort -n || true)
    p50=$(awk '{ t[NR] = $1 } END { if (NR) printf "%.3f", t[int((NR + 1) / 2)] * 1000 }' <<<"$times")
    max=$(awk 'END { if (NR) printf "%.3f", $1 * 1000 }' <<<"$times")
    p50=${p50:--} max=${max:--}
}

# A player's rounds from one client, alone and then while 64 connections
# load the board's web page as fast as they can, each from another depth,
# the costliest pages to make: a crowd on the web pages must not hold up
# the game. Then a visitor's own pages, alone and beside the same flood: the
# flood's queue of pages must not stand before them either.
flood_runs() {
    local backend=$1 quiet_p50 quiet_p99 visitor_p50 flood_pid pages
    wrk_run 1 "http://127.0.0.1:$server_port/" "$here/round.lua"
    quiet_p50=$p50 quiet_p99=$p99
    row "player's rounds $backend, unloaded" "$rps" "$p50" "$p99" "$max" "$errors" ""
    visitor_pages $((rows / 4))
    visitor_p50=$p50
    row "a visitor's pages $backend, unloaded" "" "$p50" "" "$max" "$errors" "from 127.0.0.2"
    BENCH_ROWS=$rows wrk -t 2 -c 64 -d "$(( ${duration%s} + 5 ))s" -s "$here/deep_pages.lua" \
        "http://127.0.0.1:$server_port/" >"$work/flood.out" &
    flood_pid=$!
    sleep 1 # let the flood's connections open
    wrk_run 1 "http://127.0.0.1:$server_port/" "$here/round.lua"
    row "player's rounds $backend, page flood" "$rps" "$p50" "$p99" "$max" "$errors" \
        "p50 $(ratio "$p50" "$quiet_p50")x, p99 $(ratio "$p99" "$quiet_p99")x unloaded"
    visitor_pages $((rows / 2)) "$flood_pid"
    row "a visitor's pages $backend, page flood" "" "$p50" "" "$max" "$errors" \
        "p50 $(ratio "$p50" "$visitor_p50")x unloaded"
    wait "$flood_pid" || true
    # The pages still queued in the server are made before the next runs, so
    # those do not share the machine with them: one more waits behind them.
    curl -fsS -o /dev/null --max-time 120 "http://127.0.0.1:$server_port$page_path&offset=1" || true
    pages=$(awk '/^RESULT/ { print $2 }' "$work/flood.out")
    row "  the flood: deep board pages, 64 conn" "${pages:-0}" "" "" "" "" ""
    echo "bench: page flood $backend done" >&2
}

# SQLite, seeded with $rows scores on the queried board.
start_server "$work/bench.sqlite" "$work/server-sqlite.log"
sqlite3 "$work/bench.sqlite" "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $rows)
    INSERT INTO scores (game, version, mode, option, name, score, extra)
    SELECT 'vantle', '1.2', 'normal', '0', 'player' || i, abs(random()) % 100000, '' FROM n;"

# nginx serves the server's own answer as a file at the same path.
mkdir -p "$work/www/r7net2/leaderboards" "$work/nginx-temp"
curl -fsS "http://127.0.0.1:$server_port$query_path" -o "$work/www/r7net2/leaderboards/query.php"
mkdir -p "$work/www/api/v1/boards/vantle/1.2/normal"
curl -fsS "http://127.0.0.1:$server_port$page_path" -o "$work/www/board"
curl -fsS "http://127.0.0.1:$server_port$api_path" -o "$work/www/api/v1/boards/vantle/1.2/normal/0"
nginx_port=$(free_port)
cat >"$work/nginx.conf" <<CONF
worker_processes 2;
worker_rlimit_nofile 8192;
pid $work/nginx.pid;
error_log $work/nginx-error.log;
events { worker_connections 4096; }
http {
    access_log $work/nginx-access.log;
    # The server's own idle and header time-outs, so that the slow clients
    # are cut off at the same times on both.
    keepalive_timeout 5s;
    client_header_timeout 10s;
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
warm_up

wants query && query_runs SQLite
wants web && web_runs SQLite
wants slow && slow_client_runs
wants flood && flood_runs SQLite
wants insert && insert_runs SQLite
stop_server

# PostgreSQL: a throwaway cluster, as the tests use.
if [[ "${BENCH_POSTGRES:-1}" != 0 ]] && ls /usr/lib/postgresql/*/bin/initdb >/dev/null 2>&1; then
    VANTLE_SCRATCH="$work"
    source "$root/scripts/test.d/10-postgres.sh" >/dev/null
    start_server "$VANTLE_TEST_PG" "$work/server-postgres.log"
    psql -q "$VANTLE_TEST_PG" -c "INSERT INTO scores (game, version, mode, option, name, score, extra)
        SELECT 'vantle', '1.2', 'normal', '0', 'player' || i, (random() * 100000)::bigint, ''
        FROM generate_series(1, $rows) AS i; ANALYZE scores;"
    warm_up
    wants query && query_runs PostgreSQL
    wants web && web_runs PostgreSQL
    wants flood && flood_runs PostgreSQL
    wants insert && insert_runs PostgreSQL
    stop_server
    # The rate limit's buckets live in the database when it is PostgreSQL:
    # what taking a token costs each submission.
    if wants insert; then
        start_server "$VANTLE_TEST_PG" "$work/server-postgres-limited.log" --rate-limit 30 --behind-proxy
        wrk_run 64 "http://127.0.0.1:$server_port/" "$here/insert.lua"
        row "insert PostgreSQL, rate limit on, 64 conn" "$rps" "$p50" "$p99" "$max" "$errors" ""
        stop_server
    fi
fi

echo
echo "wrk on loopback, $duration per run (2 threads, 1 for one connection); latency in ms;"
echo "nginx and the fdatasync probe run right before the figure they are compared with;"
echo "wrk's percentiles count, after a stalled answer, the requests its connection would"
echo "have sent meanwhile as late too; 'each query timed' rows time one client's queries alone"
printf '%-40s %8s %8s %9s %9s %6s  %s\n' "run" "req/s" "p50" "p99" "max" "errors" "ratio"
printf '%s\n' "${results[@]}"
