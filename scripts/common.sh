# Shared by run.sh, test.sh and bench.sh.

root=$(realpath "$(dirname "${BASH_SOURCE[0]}")/..")

# Installs whatever is missing of the named sections of packages.txt.
require_packages() {
  local section package missing=() as_root=()
  for section in "$@"; do
    for package in $(sed -n "/^\[$section\]/,/^$/{/^[a-z]/p}" "$root/packages.txt"); do
      [[ $(dpkg-query -Wf '${db:Status-Status}' "$package" 2>/dev/null) == installed ]] || missing+=("$package")
    done
  done
  ((${#missing[@]})) || return 0
  echo "Installing: ${missing[*]}" >&2
  ((EUID == 0)) || as_root=(sudo)
  "${as_root[@]}" apt-get -qq update >&2
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -qq install --no-install-recommends "${missing[@]}" >&2
}

# build PRESET [TARGET...]
build() {
  local preset=$1
  shift
  (cd "$root" && cmake --preset "$preset" --log-level=WARNING >/dev/null &&
    cmake --build --preset "$preset" ${1:+--target "$@"}) >&2
}
