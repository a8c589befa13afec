#!/bin/bash
# Runs a Windows program in the checkout's own Wine prefix, creating the prefix on first use. ORVEX_WINE_PREFIX names
# another prefix, for programs that cannot share a server with the rest.
# With --start, only makes the prefix ready: its display, its server, and the prefix made and booted. The windows
# preset's tests do this once, before any of them runs, so that none of them meets a prefix that is still being made.
# With --stop, ends that prefix's wineserver and its display.
set -euo pipefail
build=$(realpath -m "$(dirname "$0")/../build")
export WINEPREFIX=${ORVEX_WINE_PREFIX:-$build/wine} WINEDEBUG=${WINEDEBUG:--all} LC_ALL=C.UTF-8
# No add-ons or menu entries; and a program that lies beside the simulator's stand-in DLLs gets those.
export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe=;cfgmgr32,hid,powrprof,setupapi,winusb=n,b"
# Wine's desktop takes the display of whichever program starts it, so every program of the prefix draws on one
# private display that lives as long as its server.
display_file=$build/wine.display
# What the display and Wine said as they started, shown only when a start fails.
display_log=$display_file.log start_log=$WINEPREFIX.log

if [[ ${1-} == --stop ]]; then
  # The next run must not meet a server or a display that is still on its way out.
  wineserver --kill 2>/dev/null || true
  wineserver --wait 2>/dev/null || true
  if [[ -f $display_file ]]; then
    if read -r _ pid <"$display_file" && kill "$pid" 2>/dev/null; then
      for _ in {1..50}; do [[ -d /proc/$pid ]] || break; sleep 0.1; done
    fi
    rm -f "$display_file"
  fi
  exit
fi

# start_prefix: makes the display, the server and the prefix ready, if they are not; says on stderr what failed.
start_prefix() {
  if ! { [[ -f $display_file ]] && read -r number pid <"$display_file" && [[ -d /proc/$pid ]] &&
    [[ -S /tmp/.X11-unix/X$number ]]; }; then
    # The display must not hold the lock, or every later program would wait for it.
    exec 8< <(Xvfb -displayfd 7 -nolisten tcp -screen 0 1366x768x24 7>&1 9>&- >/dev/null 2>"$display_log" & echo "pid $!")
    read -r _ pid <&8
    if ! read -r number <&8; then
      echo "wine.sh: the display did not start:" >&2
      cat "$display_log" >&2
      return 1
    fi
    # Written whole, so that a program reading it outside the lock never sees half of it.
    echo "$number $pid" >"$display_file.new"
    mv "$display_file.new" "$display_file"
  fi
  # Started here, the server and its services do not inherit the test's output and keep the test runner waiting.
  if wineserver --persistent=60 9>&- </dev/null &>/dev/null; then
    if ! {
      env DISPLAY=":$(cut -d' ' -f1 "$display_file")" wineboot &&
        # A crash must end the program, not wait in a debugger's dialog.
        wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /d '' /f
    } 9>&- </dev/null &>"$start_log"; then
      echo "wine.sh: the prefix $WINEPREFIX did not start:" >&2
      cat "$start_log" >&2
      # The next try must find no server, or it would take the half-made prefix for a ready one.
      wineserver --kill 2>/dev/null || true
      wineserver --wait 2>/dev/null || true
      return 1
    fi
  fi
}

mkdir -p "$WINEPREFIX"
(
  flock 9
  # No program has run yet, so a start that failed for a reason outside the project can be tried again.
  for try in 1 2 3; do
    start_prefix && exit
    ((try == 3)) || echo "wine.sh: trying again to start Wine" >&2
  done
  exit 1
) 9>"$build/wine.lock"
[[ ${1-} != --start ]] || exit 0
DISPLAY=":$(cut -d' ' -f1 "$display_file")"
export DISPLAY
exec wine "$@"
