#!/bin/sh
# Runs a command in a network namespace that has only the loopback adapter, so that camera discovery can neither reach
# the machine's real network nor find a real camera there.
PATH=$PATH:/usr/sbin:/sbin exec unshare --user --map-root-user --net sh -c 'ip link set lo up && exec "$@"' offline "$@"
