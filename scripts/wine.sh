#!/bin/bash
# Runs a Windows program in the checkout's own Wine prefix, creating the prefix on first use. ORVEX_WINE_PREFIX names
# another prefix, for programs that cannot share a server with the rest.
# With --stop, ends that prefix's wineserver and its display.
set -euo pipefail
build=$(realpath -m "$(dirname "$0")/../build")
export WINEPREFIX=${ORVEX_WINE_PREFIX:-$build/wine} WINEDEBUG=${WINEDEBUG:--all} LC_ALL=C.UTF-8
# No add-ons or menu entries; and a program that lies beside the simulator's stand-in DLLs gets those.
export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe=;cfgmgr32,hid,powrprof,setupapi,winusb=n,b"
# Wine's desktop takes the display of whichever program starts it, so every program of the prefix draws on one
# private display that lives as long as its server.
display_file=$build/wine.display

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

mkdir -p "$WINEPREFIX"
(
  flock 9
  if ! { [[ -f $display_file ]] && read -r number pid <"$display_file" && [[ -d /proc/$pid ]] &&
    [[ -S /tmp/.X11-unix/X$number ]]; }; then
    # The display must not hold the lock, or every later program would wait for it.
    exec 8< <(Xvfb -displayfd 7 -nolisten tcp -screen 0 1366x768x24 7>&1 9>&- >/dev/null 2>&1 & echo "pid $!")
    read -r _ pid <&8
    read -r number <&8
    echo "$number $pid" >"$display_file"
  fi
  # Started here, the server and its services do not inherit the test's output and keep the test runner waiting.
  if wineserver --persistent=60; then
    env DISPLAY=":$(cut -d' ' -f1 "$display_file")" wineboot
    # A crash must end the program, not wait in a debugger's dialog.
    wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /d '' /f
  fi 9>&- </dev/null &>/dev/null
) 9>"$build/wine.lock"
DISPLAY=":$(cut -d' ' -f1 "$display_file")"
export DISPLAY
exec wine "$@"
