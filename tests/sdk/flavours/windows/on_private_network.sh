#!/bin/sh
# on_private_network.sh SIMULATOR PROGRAM NAME: runs a Windows program beside the simulator's colour network camera, on
# the private network that the simulator makes, in the Wine prefix build/wine-NAME.
#
# Wine's server makes the sockets of its programs, so the program needs a server of its own inside that network, and
# so a prefix of its own, one for each test that may run beside the others: two servers that share a prefix each
# write back their own copy of its registry, and the prefix would lose its settings. A server of this prefix that is still running outside the
# network, left by a run that was cut short, is hidden under an empty folder.
#
# Wine binds a socket that is bound to an adapter's address to the adapter itself, so a command for the camera leaves
# by the adapter and comes back by its other end, from an address of this computer; Linux drops such datagrams unless
# it is told to take them.
set -e
wine=$(dirname "$0")/../../../../scripts/wine.sh
prefix=$(realpath -m "$(dirname "$0")/../../../../build/wine-$3")
if [ -z "${ORVEX_ON_PRIVATE_NETWORK-}" ]; then
  ORVEX_ON_PRIVATE_NETWORK=1 exec "$1" --gige colour --scene chart --flawless -- "$0" "$@"
fi

for adapter in all orvex1; do
  echo 1 >/proc/sys/net/ipv4/conf/$adapter/accept_local
  echo 0 >/proc/sys/net/ipv4/conf/$adapter/rp_filter
done
if [ -f "$prefix/wineserver" ] && [ -d "/tmp/$(cat "$prefix/wineserver")" ]; then
  mount -t tmpfs -o mode=700 none "/tmp/$(cat "$prefix/wineserver")"
fi
export ORVEX_WINE_PREFIX="$prefix"
status=0
"$wine" "$2" || status=$?
# Only this network's server ends here; the display belongs to the whole run.
WINEPREFIX=$prefix wineserver --kill
exit $status
