#!/bin/sh
# postgres_cluster.sh start|stop FOLDER
# A throwaway PostgreSQL cluster that listens only on a Unix socket in FOLDER. The server refuses to run as root,
# and the tests run as root of their own user namespace, so it runs as nobody in a namespace nested inside.
# When it cannot start, it fails, and so do the tests that need it.
set -u
folder=$2
bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
as_nobody() { unshare --user --map-user=65534 --map-group=65534 "$@"; }

case $1 in
start)
  rm -rf "$folder" && mkdir -p "$folder" && chmod 777 "$folder"
  if [ -z "$bin" ]; then
    echo "no PostgreSQL server is installed (packages.txt, [test])" >&2
    exit 1
  fi
  as_nobody "$bin/initdb" -D "$folder/data" -A trust -U postgres -E UTF8 --locale=C.UTF-8 >"$folder/initdb.log" 2>&1 &&
    as_nobody "$bin/pg_ctl" -D "$folder/data" -l "$folder/server.log" -w -t 60 \
      -o "-k $folder -c listen_addresses='' -c fsync=off" start >/dev/null 2>&1 || {
    echo "the PostgreSQL server did not start; see $folder" >&2
    cat "$folder/initdb.log" "$folder/server.log" >&2 2>/dev/null
    exit 1
  }
  ;;
stop)
  [ -n "$bin" ] && [ -d "$folder/data" ] && as_nobody "$bin/pg_ctl" -D "$folder/data" -m fast -w stop >/dev/null 2>&1
  ;;
esac
exit 0
