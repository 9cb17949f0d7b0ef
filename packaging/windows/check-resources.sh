#!/bin/sh
# Compiles the resource script with windres (to .res and to a COFF object) and checks, in the
# compiled resources decompiled back to text, the version block, the icon group and the manifest.
# usage: check-resources.sh <windres> <preprocessor> <rc file> <work dir>
set -eu
windres=$1
preprocessor=$2
rc=$3
work=$4
mkdir -p "$work"
cd "$(dirname "$rc")"
name=$(basename "$rc" .rc)

"$windres" --preprocessor="$preprocessor" -i "$name.rc" -O res -o "$work/$name.res"
"$windres" --preprocessor="$preprocessor" -i "$name.rc" -O coff -o "$work/$name.o"
"$windres" -i "$work/$name.res" -O rc -o "$work/$name.dump.rc"
dump="$work/$name.dump.rc"

failed=0
expect() {
    if ! grep -qF -- "$1" "$dump"; then
        printf 'missing from compiled resources: %s\n' "$1" >&2
        failed=1
    fi
}

# Version block: the neutral language with the Unicode code page; 青隼台 is U+9752 U+96BC U+53F0.
expect 'FILEVERSION 1, 0, 0, 0'
expect 'PRODUCTVERSION 1, 0, 0, 0'
expect 'FILETYPE 0x1'
expect 'BLOCK "000004b0"'
expect 'VALUE "CompanyName", "kestrel-pad"'
expect 'VALUE "FileDescription", L"\x9752\x96bc\x53f0"'
expect 'VALUE "FileVersion", "1.0.0"'
expect 'VALUE "ProductName", L"\x9752\x96bc\x53f0"'
expect 'VALUE "ProductVersion", "1.0.0"'
expect 'VALUE "Translation", 0x0, 1200'

# Icon group 32512: 16, 32 and 128 px at 32 bits (width 0 stands for 256).
expect '32512 14 /* RT_GROUP_ICON */'
expect 'Has 4 elements.'
expect '"\020\020\000\000", 1, 32,'
expect '"\040\040\000\000", 1, 32,'
expect '"\200\200\000\000", 1, 32,'
expect '"\000\000\000\000", 1, 32,'

# The first words of each icon image: a 40-byte bitmap header of the right width, twice the
# height (image plus mask), one plane and 32 bits; the 256 px image is a PNG.
first_words() {
    awk -v n="$1" '$0 ~ "^" n " 3 /\\* RT_ICON \\*/" { getline; getline; print; exit }' "$dump"
}
for entry in '1 0x28L 0x10L 0x20L 0x200001L' '2 0x28L 0x20L 0x40L 0x200001L' \
    '3 0x28L 0x80L 0x100L 0x200001L' '4 0x474e5089L'; do
    set -- $entry
    id=$1
    shift
    words=$(first_words "$id" | tr -d ' ,' )
    want=$(echo "$@" | tr -d ' ')
    case "$words" in
        "$want"*) ;;
        *) echo "icon image $id starts with $words, expected $want" >&2; failed=1 ;;
    esac
done

# The application manifest: common controls 6.0.0.0.
expect '1 24 /* RT_MANIFEST */'
expect 'name=""Microsoft.Windows.Common-Controls""'
expect 'version=""6.0.0.0""'

[ -s "$work/$name.o" ] || { echo "windres wrote no object file" >&2; failed=1; }
[ "$failed" = 0 ] && echo "resources ok"
exit "$failed"
