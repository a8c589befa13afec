#!/bin/bash
# ./run.sh               starts the viewer with a simulated colour and a simulated monochrome camera attached
# ./run.sh -- COMMAND    runs any program with those cameras attached; build/linux/bin/astrelle is the astronomy edition
# Without a display, ./run.sh saves one picture from the colour camera instead.
set -euo pipefail
source "$(dirname "$0")/scripts/common.sh"
bin=$root/build/linux/bin
with_cameras=("$bin/orvex-sim" --usb 140a --usb 13d4 --)

if (($#)) && [[ $1 != -- || $# == 1 ]]; then
  sed -n '2,4s/^# //p' "$0" >&2
  exit 2
fi

require_packages build sdk simulator viewer
if (($#)); then
  build linux orvex orvex-sim orvex-snap skylarq
  exec "${with_cameras[@]}" "${@:2}"
elif [[ ${DISPLAY-}${WAYLAND_DISPLAY-} ]]; then
  build linux orvex orvex-sim skylarq
  exec "${with_cameras[@]}" "$bin/skylarq"
else
  build linux orvex-sim orvex-snap
  picture=$root/build/picture.bmp
  "${with_cameras[@]}" "$bin/orvex-snap" "$picture"
  echo "There is no display for the viewer, so one picture was saved instead: $picture"
fi
