#!/bin/bash
# ./test.sh                  checks the formatting, then builds and tests every preset
# ./test.sh PRESET [LABEL]   builds one preset and runs its tests, or those of one folder: ./test.sh linux kernels
# ./test.sh tidy [FILE...]   runs clang-tidy over the linux preset's sources, or the named ones (scripts/tidy.sh);
#                            TIDY_PRESET=windows, android, macos or fuzz checks that preset's instead
set -euo pipefail
source "$(dirname "$0")/scripts/common.sh"
cd "$root"

check_format() {
  git ls-files -z '*.c' '*.cpp' '*.h' | xargs -0 -n 50 -P "$(nproc)" clang-format --dry-run --Werror
}

# test_preset PRESET [LABEL]
test_preset() {
  local status=0
  build "$1" || return
  if [[ $1 == linux && ! ${2-} ]]; then build linux orvex-bench || return; fi
  if [[ $1 == windows ]]; then scripts/wine.sh --stop; fi
  scripts/offline.sh ctest --preset "$1" --parallel "$(nproc)" ${2:+--label-regex "^$2\$"} || status=$?
  if [[ $1 == windows ]]; then scripts/wine.sh --stop; fi
  return $status
}

if [[ ${1-} == tidy ]]; then
  exec scripts/tidy.sh "${@:2}"
fi

packages=(build sdk simulator viewer test bench)
case ${1-} in
"") packages+=(cross fuzz) ;;
windows | android) packages+=(cross) ;;
fuzz) packages+=(fuzz) ;;
esac
require_packages "${packages[@]}"

if (($#)); then
  test_preset "$@"
  exit
fi

failed=()
check_format || failed+=(format)
for preset in linux asan tsan windows android macos fuzz; do
  echo "=== $preset (after ${SECONDS} s)"
  test_preset $preset || failed+=("$preset")
done
if ((${#failed[@]})); then
  echo "FAILED: ${failed[*]}"
  exit 1
fi
echo "Every preset passed in ${SECONDS} s."
