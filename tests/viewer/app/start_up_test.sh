#!/bin/bash
# start_up_test.sh PLATFORM PROGRAM
# Starts the viewer on a Qt platform with an image to open, waits until it has opened it, then ends it as `kill` does
# and expects it to exit by itself, as through Exit. For Wayland it runs a headless weston of its own; without one
# the test is skipped (exit status 77).
set -euo pipefail
platform=$1 program=$2
readonly kSkipped=77 kPatience=300 # tenths of a second

work=$(mktemp -d)
pids=() # what is left to end
trap 'kill "${pids[@]}" 2>/dev/null || true; wait || true; rm -rf "$work"' EXIT
export HOME=$work/home XDG_RUNTIME_DIR=$work/runtime QT_QPA_PLATFORM=$platform
mkdir -p "$HOME" && mkdir -m 700 "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY
# In a sanitised build the leak report would stand for the exit status; the test programs look for leaks.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0

# wait_for CONDITION...: true once the command succeeds, false after the patience has run out.
wait_for() {
  for ((i = 0; i < kPatience; ++i)); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

if [[ $platform == wayland ]]; then
  if ! command -v weston >/dev/null; then
    echo "Skipped: weston is not installed (see packages.txt)."
    exit $kSkipped
  fi
  export WAYLAND_DISPLAY=wayland-test
  weston --backend=headless-backend.so --socket=$WAYLAND_DISPLAY --idle-time=0 >"$work/weston.log" 2>&1 &
  pids+=($!)
  if ! wait_for test -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY"; then
    echo "Skipped: weston did not start:"
    cat "$work/weston.log"
    exit $kSkipped
  fi
fi

# The smallest BMP: two by two pixels, 24 bits, rows padded to four bytes.
image=$work/tiny.bmp
printf 'BM\x46\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0\x02\0\0\0\x02\0\0\0\x01\0\x18\0\0\0\0\0\x10\0\0\0' >"$image"
printf '\x13\x0b\0\0\x13\x0b\0\0\0\0\0\0\0\0\0\0' >>"$image"
printf '\xff\0\0\0\xff\0\0\0\0\0\xff\xff\xff\xff\0\0' >>"$image"

"$program" "$image" 2>"$work/program.log" &
viewer=$!
pids=($viewer "${pids[@]}")
# The recent files reach the settings file shortly after the image has opened.
has_opened() { grep -rqs "tiny.bmp" "$HOME/.config"; }
if ! wait_for has_opened; then
  echo "The viewer did not open the image on $platform:"
  cat "$work/program.log"
  exit 1
fi

kill -TERM $viewer
status=0
wait $viewer || status=$?
pids=("${pids[@]:1}")
cat "$work/program.log"
if ((status != 0)); then
  echo "The viewer exited with status $status on $platform."
  exit 1
fi
echo "The viewer started, opened an image and exited on $platform."
