#!/bin/sh
# Builds the Debian package into a folder of its own and checks it: it holds the program, its
# desktop entry, icons, manual page, AppStream metadata, copyright and changelog, and not the
# test build; the program's entry finds the application module through its run path; the
# package, its changelog and its AppStream release name one version; lintian finds no error or
# warning, appstreamcli and desktop-file-validate accept the metadata and the desktop entry.
# usage: check-package.sh <CPackConfig.cmake> <output folder>
set -eu
config=$1
out=$2
here=$(cd "$(dirname "$0")" && pwd)
for tool in lintian appstreamcli desktop-file-validate; do
    command -v $tool >/dev/null || { echo "$tool not found; run scripts/install-deps.sh"; exit 1; }
done
rm -rf "$out"
mkdir -p "$out"
cpack -G DEB --config "$config" -B "$out" >/dev/null
deb=$(ls "$out"/kestrelpad_*.deb)
contents=$(dpkg-deb -c "$deb")
metainfo=./usr/share/metainfo/com.kestrel-pad.app.metainfo.xml
desktop=./usr/share/applications/com.kestrel-pad.app.desktop
for f in ./usr/bin/kestrelpad ./usr/lib/kestrelpad/kestrelpad-app.so "$desktop" "$metainfo" \
    ./usr/share/icons/hicolor/16x16/apps/com.kestrel-pad.app.png \
    ./usr/share/icons/hicolor/256x256/apps/com.kestrel-pad.app.png \
    ./usr/share/icons/hicolor/scalable/apps/com.kestrel-pad.app.svg \
    ./usr/share/man/man1/kestrelpad.1.gz \
    ./usr/share/doc/kestrelpad/copyright ./usr/share/doc/kestrelpad/changelog.gz; do
    echo "$contents" | grep -q " $f\$" || { echo "the package lacks $f"; exit 1; }
done
if echo "$contents" | grep -q testupdate; then
    echo "the package holds the test build"
    exit 1
fi
[ "$(dpkg-deb -f "$deb" Package)" = kestrelpad ]

tree="$out/tree"
dpkg-deb -x "$deb" "$tree"
runpath=$(readelf -d "$tree/usr/bin/kestrelpad" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
found=
for dir in $(echo "$runpath" | tr ':' ' '); do
    dir=$(echo "$dir" | sed "s|\\\$ORIGIN|$tree/usr/bin|")
    [ -f "$dir/kestrelpad-app.so" ] && found=$dir
done
[ -n "$found" ] || { echo "the program's run path ($runpath) leads to no kestrelpad-app.so"; exit 1; }

version=$(dpkg-deb -f "$deb" Version)
logged=$(zcat "$tree/usr/share/doc/kestrelpad/changelog.gz" | dpkg-parsechangelog -l- -SVersion)
released=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$tree/$metainfo" | head -n 1)
if [ "$logged" != "$version" ] || [ "$released" != "$version" ]; then
    echo "the package is $version, its changelog's last entry $logged, its AppStream release $released"
    exit 1
fi

lintian --fail-on error,warning "$deb" || { echo "lintian fails the package"; exit 1; }

# The metadata with what it names in the package (its desktop entry); no network, so the
# screenshots' addresses are not fetched.
report=$(appstreamcli validate-tree --no-net "$tree" 2>&1) ||
    { echo "$report"; echo "appstreamcli rejects the metadata"; exit 1; }
if echo "$report" | grep -q '^ *[EW]:'; then
    echo "$report"
    exit 1
fi
sh "$here/../linux/check-desktop-entry.sh" "$tree/$desktop"
echo "package ok: $deb"
