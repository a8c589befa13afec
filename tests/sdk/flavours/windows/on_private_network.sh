#!/bin/sh
# on_private_network.sh SIMULATOR PROGRAM: runs a Windows program beside the simulator's colour network camera, on the
# private network that the simulator makes.
#
# Wine's server makes the sockets of its programs, so the program needs a server of its own inside that network. The
# prefix names the folder where its programs look for their server; inside the network an empty folder hides it, and
# the rest of the checkout's prefix is kept. The server outside is started first, so that the prefix names its folder.
#
# Wine binds a socket that is bound to an adapter's address to the adapter itself, so a command for the camera leaves
# by the adapter and comes back by its other end, from an address of this computer; Linux drops such datagrams unless
# it is told to take them.
set -e
wine=$(dirname "$0")/../../../../scripts/wine.sh
prefix=$(realpath -m "$(dirname "$0")/../../../../build/wine")
if [ -z "${ORVEX_ON_PRIVATE_NETWORK-}" ]; then
  "$wine" cmd /c exit
  ORVEX_ON_PRIVATE_NETWORK=1 exec "$1" --gige colour --scene chart --flawless -- "$0" "$@"
fi

for adapter in all orvex1; do
  echo 1 >/proc/sys/net/ipv4/conf/$adapter/accept_local
  echo 0 >/proc/sys/net/ipv4/conf/$adapter/rp_filter
done
mount -t tmpfs -o mode=700 none "/tmp/$(cat "$prefix/wineserver")"
status=0
"$wine" "$2" || status=$?
# Only this network's server ends here; the prefix's display belongs to the whole run.
WINEPREFIX=$prefix wineserver --kill
exit $status
