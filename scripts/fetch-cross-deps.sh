#!/bin/bash
# Usage: fetch-cross-deps.sh windows|android FOLDER
# Unpacks what a cross build needs from the machine's own Debian sources into FOLDER: source packages for Windows,
# armhf packages for Android. Uses private package lists, so it needs no root and changes nothing on the machine.
set -euo pipefail
flavour=$1
target=$2

stamp=$(cksum <"$0")
[[ -f $target/stamp && $(<"$target/stamp") == "$stamp" ]] && exit 0
echo "Fetching the dependencies of the $flavour build"
rm -rf "$target"
mkdir -p "$target"/{include,apt/lists/partial,apt/cache/archives/partial,apt/download}
: >"$target/apt/status"  # an empty list of installed packages: nothing of the machine's own counts
cd "$target/apt/download"

# shellcheck disable=SC2016  # apt expands these fields itself
repositories=$(apt-get indextargets --format '$(REPO_URI) $(RELEASE)' 'Created-By: Packages' 'Component: main' |
  grep -E ' (bookworm|oldstable|stable)(-updates|-security)?$' | sort -u)
[[ $repositories ]] || { echo "apt knows no Debian 12 repository; run apt-get update" >&2; exit 1; }

private_apt() {
  apt-get -qq -o Dir::Etc::SourceList="$target/apt/sources.list" -o Dir::Etc::SourceParts=- \
    -o Dir::State::Lists="$target/apt/lists" -o Dir::State::Status="$target/apt/status" -o Dir::Cache="$target/apt/cache" \
    -o APT::Architecture=armhf -o APT::Architectures=armhf -o Acquire::Languages=none -o Acquire::Retries=3 \
    -o APT::Sandbox::User="$(id -un)" "$@"
}

use_repositories() {
  sed "s|.*|$1 [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] & main|" <<<"$repositories" \
    >"$target/apt/sources.list"
  private_apt update
}

case $flavour in
windows)
  use_repositories deb-src
  for package in bzip2 minizip highway; do
    private_apt source --only-source --download-only $package
    dpkg-source --no-check -x "${package}"_*.dsc "$target/$package" >/dev/null
  done
  ln -s ../minizip "$target/include/minizip"
  ;;
android)
  use_repositories deb
  private_apt download libbz2-1.0 libbz2-dev libhwy1 libhwy-dev libminizip1 libminizip-dev libudev1 libusb-1.0-0 \
    libusb-1.0-0-dev zlib1g zlib1g-dev
  for package in *.deb; do dpkg-deb -x "$package" "$target"; done
  # Gather the libraries in one folder; their links point at absolute paths, which would leave it.
  mv "$target"/{,usr/}lib/arm-linux-gnueabihf/*.so* "$target/lib"
  find "$target/lib" -maxdepth 1 -type l | while read -r link; do
    ln -sfn "$(basename "$(readlink "$link")")" "$link"
  done
  ;;
*)
  echo "$flavour is not a cross build" >&2
  exit 1
  ;;
esac

# Boost is used as headers only. The rest of /usr/include must stay out of a cross compiler's sight.
ln -s /usr/include/boost "$target/include/boost"
rm -rf "$target/apt"
echo "$stamp" >"$target/stamp"
