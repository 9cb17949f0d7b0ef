#!/bin/sh
# Builds the Debian package into a folder of its own and checks that it holds the program, its
# desktop entry and its icons, and that the program's entry finds the application module it
# loads through its run path.
# usage: check-package.sh <CPackConfig.cmake> <output folder>
set -eu
config=$1
out=$2
rm -rf "$out"
mkdir -p "$out"
cpack -G DEB --config "$config" -B "$out" >/dev/null
deb=$(ls "$out"/kestrelpad_*.deb)
contents=$(dpkg-deb -c "$deb")
for f in ./usr/bin/kestrelpad \
    ./usr/share/applications/com.kestrel-pad.app.desktop \
    ./usr/share/icons/hicolor/16x16/apps/com.kestrel-pad.app.png \
    ./usr/share/icons/hicolor/256x256/apps/com.kestrel-pad.app.png \
    ./usr/share/icons/hicolor/scalable/apps/com.kestrel-pad.app.svg; do
    echo "$contents" | grep -q " $f\$" || { echo "the package lacks $f"; exit 1; }
done
tree="$out/tree"
dpkg-deb -x "$deb" "$tree"
runpath=$(readelf -d "$tree/usr/bin/kestrelpad" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
found=
for dir in $(echo "$runpath" | tr ':' ' '); do
    dir=$(echo "$dir" | sed "s|\\\$ORIGIN|$tree/usr/bin|")
    [ -f "$dir/kestrelpad-app.so" ] && found=$dir
done
[ -n "$found" ] || { echo "the program's run path ($runpath) leads to no kestrelpad-app.so"; exit 1; }
if echo "$contents" | grep -q testupdate; then
    echo "the package holds the test build"
    exit 1
fi
[ "$(dpkg-deb -f "$deb" Package)" = kestrelpad ]
echo "package ok: $deb"
