#!/bin/sh
# Builds the Debian package into a folder of its own and checks that it holds the program, its
# desktop entry and its icons.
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
if echo "$contents" | grep -q testupdate; then
    echo "the package holds the test build"
    exit 1
fi
[ "$(dpkg-deb -f "$deb" Package)" = kestrelpad ]
echo "package ok: $deb"
