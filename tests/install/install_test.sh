#!/bin/bash
# install_test.sh BUILD SOURCE ORVEX_SIM LIBDIR SONAME CC
# Installs BUILD into a fresh prefix, checks what lands there, builds the examples against the installed copy with
# pkg-config and with find_package, and runs them with a simulated camera attached.
set -euo pipefail
build=$1 source=$2 sim=$3 libdir=$4 soname=$5 cc=$6
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

fail() {
  echo "install test: $*" >&2
  exit 1
}

cmake --install "$build" --prefix "$prefix" >/dev/null
files=(include/orvex/orvex.h "$libdir/$soname" "$libdir/liborvex.so" "$libdir/pkgconfig/orvex.pc"
  "$libdir/cmake/orvex/orvex-config.cmake" "$libdir/cmake/orvex/orvex-config-version.cmake"
  lib/udev/rules.d/70-orvex.rules)
if [[ -e $build/bin/skylarq ]]; then
  files+=(bin/skylarq bin/astrelle bin/skylarq.xml bin/astrelle.xml bin/skylarq.dye bin/astrelle.dye
    share/applications/skylarq.desktop share/applications/astrelle.desktop
    share/icons/hicolor/scalable/apps/skylarq.svg share/icons/hicolor/scalable/apps/astrelle.svg)
fi
for file in "${files[@]}"; do
  [[ -e $prefix/$file ]] || fail "$file is not installed"
done
objdump -p "$prefix/$libdir/liborvex.so" | grep >/dev/null "SONAME *$soname\$" || fail "the library's SONAME is not $soname"
# A colour camera, its twin on a slower port, and the boot loader of a camera without firmware.
for ids in '"0547".*"140a"' '"0547".*"140b"' '"04b4".*"00e1"'; do
  grep -q "$ids" "$prefix/lib/udev/rules.d/70-orvex.rules" || fail "the udev rules miss $ids"
done
if [[ -e $build/bin/skylarq ]]; then
  desktop-file-validate "$prefix"/share/applications/*.desktop || fail "a desktop entry is not valid"
fi

export PKG_CONFIG_PATH=$prefix/$libdir/pkgconfig
read -ra flags <<<"$(pkg-config --cflags --libs orvex)"
"$cc" -std=c99 -Wall -Werror -pedantic "$source/examples/snap.c" "${flags[@]}" \
  -Wl,-rpath,"$(pkg-config --variable=libdir orvex)" -o "$work/snap-pkgconfig"

CC=$cc cmake -S "$source/examples" -B "$work/examples" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
  -DORVEX_VERSION="${soname##*.}" >/dev/null
cmake --build "$work/examples" >/dev/null
cp "$work/examples/orvex-snap" "$work/snap-cmake"

for program in snap-pkgconfig snap-cmake examples/orvex-trigger; do
  ldd "$work/$program" | grep >/dev/null "$soname => $prefix/" || fail "$program does not load the installed library"
done
for program in snap-pkgconfig snap-cmake; do
  "$sim" --usb 140a -- "$work/$program" "$work/$program.bmp"
  # A header, then 3 bytes a pixel at the least.
  (($(stat -c %s "$work/$program.bmp") > 54 + 3 * 640 * 480)) || fail "$program saved no picture"
done
output=$("$sim" --usb 13d4 -- "$work/examples/orvex-trigger" 3)
grep -q "^frame 2: " <<<"$output" || fail "orvex-trigger took no frames"

# The README's example too.
sed -n '/^```c$/,/^```$/{/^```/d;p}' "$source/README.md" >"$work/readme.c"
"$cc" -std=c11 -Wall -Werror -pedantic "$work/readme.c" "${flags[@]}" -Wl,-rpath,"$prefix/$libdir" -o "$work/readme"
output=$("$sim" --usb 140a -- "$work/readme")
[[ $output == "a frame of 2448 x 2048 pixels" ]] || fail "the README's example took no frame"
