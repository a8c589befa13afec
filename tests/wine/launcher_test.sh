#!/bin/bash
# launcher_test.sh WINE_SH
# Runs a copy of WINE_SH in a scratch checkout, with stand-ins for wineserver, wineboot and wine, on a real display.
# A start of Wine that fails must say so and be tried again, a program must run once only, and a program that fails
# must fail the launcher.
set -euo pipefail
work=$(mktemp -d)
trap 'PATH=$work/bin:$PATH "$work/scripts/wine.sh" --stop; rm -rf "$work"' EXIT
mkdir -p "$work/scripts" "$work/bin" "$work/state"
cp "$1" "$work/scripts/wine.sh"

# The server runs from --persistent to --kill; wineboot fails as many times as the file boot-failures says; wine counts
# the programs that it runs and ends them with the status in the file status.
cat >"$work/bin/wineserver" <<STUB
#!/bin/bash
case \$1 in
--persistent=*) [[ ! -e $work/state/server ]] && touch $work/state/server || exit 2 ;;
--kill) rm -f $work/state/server ;;
esac
STUB
cat >"$work/bin/wineboot" <<STUB
#!/bin/bash
failures=\$(cat $work/state/boot-failures 2>/dev/null || echo 0)
if ((failures > 0)); then
  echo \$((failures - 1)) >$work/state/boot-failures
  echo "wineboot: could not make the prefix"
  exit 1
fi
STUB
cat >"$work/bin/wine" <<STUB
#!/bin/bash
[[ \$1 == reg ]] && exit 0
echo "\$*" >>$work/state/runs
exit \$(cat $work/state/status 2>/dev/null || echo 0)
STUB
chmod +x "$work/bin/"*

failed=0
# check NAME BOOT_FAILURES PROGRAM_STATUS WANT_STATUS WANT_RUNS WANT_STDERR [ARGUMENT...]: WANT_STDERR is a pattern
# that stderr must hold, or empty for a stderr that must stay empty.
check() {
  local name=$1 status=0 runs
  echo "$2" >"$work/state/boot-failures"
  echo "$3" >"$work/state/status"
  rm -f "$work/state/server" "$work/state/runs"
  PATH=$work/bin:$PATH "$work/scripts/wine.sh" "${@:7}" 2>"$work/stderr" || status=$?
  touch "$work/state/runs"
  runs=$(grep -c . "$work/state/runs" || true)
  if [[ $status != "$4" || $runs != "$5" ]] || { [[ $6 ]] && ! grep -q "$6" "$work/stderr"; } ||
    { [[ ! $6 && -s $work/stderr ]]; }; then
    echo "$name: status $status (want $4), programs run $runs (want $5), and on stderr (want /$6/):" >&2
    cat "$work/stderr" >&2
    failed=1
  fi
}
check "a prefix that starts" 0 0 0 1 '' test.exe
check "a start that fails once" 1 0 0 1 'trying again' test.exe
check "the reason for a failed start" 1 0 0 1 'could not make the prefix' test.exe
check "a start that never succeeds" 5 0 1 0 'could not make the prefix' test.exe
check "a program that fails" 0 3 3 1 '' test.exe
check "only the start" 0 0 0 0 '' --start
exit $failed
