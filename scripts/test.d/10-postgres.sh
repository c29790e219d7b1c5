# Sourced by scripts/test.sh: starts a throwaway PostgreSQL cluster for the
# leaderboard server's tests and exports VANTLE_TEST_PG, its connection URI.
# The cluster lives in $VANTLE_SCRATCH and listens only on a unix socket there,
# so it cannot clash with any other PostgreSQL on the machine.
# 10-postgres.cleanup stops it. Without PostgreSQL installed the variable stays
# unset and the PostgreSQL tests say they were skipped.

vantle_pg_bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1 || true)
if [[ -z "$vantle_pg_bin" || ! -x "$vantle_pg_bin/initdb" ]] || ! id postgres >/dev/null 2>&1; then
    echo "test.d/10-postgres: PostgreSQL is not installed; the PostgreSQL tests will be skipped" >&2
else
    vantle_pg_dir="$VANTLE_SCRATCH/postgres"
    vantle_pg_port=5432
    # PostgreSQL refuses to run as root: the cluster belongs to the postgres
    # user, who must be able to reach it inside the root-owned scratch dir.
    chmod 711 "$VANTLE_SCRATCH"
    mkdir -p "$vantle_pg_dir"
    chown postgres: "$vantle_pg_dir"
    vantle_pg_as_postgres() { runuser -u postgres -- "$@"; }
    if vantle_pg_as_postgres "$vantle_pg_bin/initdb" -D "$vantle_pg_dir/data" -U postgres -A trust \
            -E UTF8 --locale=C.UTF-8 >"$vantle_pg_dir/initdb.log" 2>&1 &&
        vantle_pg_as_postgres "$vantle_pg_bin/pg_ctl" -D "$vantle_pg_dir/data" -l "$vantle_pg_dir/server.log" \
            -o "-c listen_addresses='' -k $vantle_pg_dir -p $vantle_pg_port -c fsync=on" -w -t 60 start \
            >/dev/null &&
        vantle_pg_as_postgres "$vantle_pg_bin/createdb" -h "$vantle_pg_dir" -p "$vantle_pg_port" vantle_test; then
        export VANTLE_TEST_PG="postgresql://postgres@/vantle_test?host=$vantle_pg_dir&port=$vantle_pg_port"
        echo "test.d/10-postgres: PostgreSQL ready at $VANTLE_TEST_PG"
    else
        echo "test.d/10-postgres: could not start PostgreSQL; see $vantle_pg_dir/*.log:" >&2
        cat "$vantle_pg_dir"/*.log >&2 || true
        return 1
    fi
fi
