#!/bin/bash
# ./bench.sh [FILTER]   measures every case whose name contains FILTER against its peer. Use a quiet machine.
set -euo pipefail
source "$(dirname "$0")/scripts/common.sh"

require_packages build sdk simulator viewer bench
build linux orvex-bench
exec "$root/scripts/offline.sh" "$root/build/linux/bin/orvex-bench" "$@"
