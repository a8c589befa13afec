#!/bin/bash
# Runs a Windows program in the checkout's own Wine prefix, creating the prefix on first use.
# With --stop, ends that prefix's wineserver.
set -euo pipefail
build=$(realpath -m "$(dirname "$0")/../build")
export WINEPREFIX=$build/wine WINEDEBUG=${WINEDEBUG:--all} LC_ALL=C.UTF-8
# No add-ons or menu entries; and a program that lies beside the simulator's stand-in DLLs gets those.
export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe=;cfgmgr32,hid,powrprof,setupapi,winusb=n,b"

if [[ ${1-} == --stop ]]; then
  wineserver --kill 2>/dev/null || true
  exit
fi

mkdir -p "$WINEPREFIX"
(
  flock 9
  # Started here, the server and its services do not inherit the test's output and keep the test runner waiting.
  if wineserver --persistent=60; then
    env -u DISPLAY wineboot
    # A crash must end the program, not wait in a debugger's dialog.
    env -u DISPLAY wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /d '' /f
  fi 9>&- </dev/null &>/dev/null
) 9>"$build/wine.lock"
exec wine "$@"
