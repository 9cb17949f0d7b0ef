#!/usr/bin/env python3
"""Draws the program's own images and writes them into the tree.

The app icon is described once below as a list of shapes; it is written out as the scalable
SVG and rendered (through ImageMagick's vector drawing) into every raster form: the hicolor
PNGs, the bundle icons (.png, .ico, .icns) and the 16 x 16 RGBA default window icon in
src/config/default_icon.cpp. The page images (QR code of the contact address, two
illustrations) and the two small SVG marks live under web/public/.

Needs ImageMagick's `convert` and `qrencode`. The output is deterministic (no time stamps),
so running it again on an unchanged script changes no file.

    python3 scripts/make-artwork.py [--contact ADDRESS]
"""

import argparse
import math
import os
import struct
import subprocess
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
CONTACT = "contact@kestrel-pad.app"

TEAL = "#1b7f74"
TOMATO = "#e8503f"
LEAF = "#6cc04a"
WHITE = "#ffffff"

# The app icon on a 256 x 256 canvas: a tomato clock on a blue-green tile.
ICON_SHAPES = [
    ("rect", {"x": 8, "y": 8, "w": 240, "h": 240, "r": 52, "fill": TEAL}),
    ("circle", {"cx": 128, "cy": 146, "r": 82, "fill": TOMATO}),
    ("path", {"d": "M128 80 Q102 52 72 68 Q100 88 128 80 Z", "fill": LEAF}),
    ("path", {"d": "M128 80 Q154 52 184 68 Q156 88 128 80 Z", "fill": LEAF}),
    ("stroke", {"d": "M128 82 L128 52", "color": LEAF, "width": 10}),
    ("stroke", {"d": "M128 146 L128 100", "color": WHITE, "width": 18}),
    ("stroke", {"d": "M128 146 L162 168", "color": WHITE, "width": 18}),
    ("circle", {"cx": 128, "cy": 146, "r": 13, "fill": WHITE}),
]

HICOLOR_SIZES = [16, 32, 48, 64, 128, 256]
APP_ID = "com.kestrel-pad.app"


def svg_of(shapes, view_box, size):
    parts = []
    for kind, s in shapes:
        if kind == "rect":
            parts.append(
                f'<rect x="{s["x"]}" y="{s["y"]}" width="{s["w"]}" height="{s["h"]}" '
                f'rx="{s["r"]}" fill="{s["fill"]}"/>'
            )
        elif kind == "circle":
            parts.append(f'<circle cx="{s["cx"]}" cy="{s["cy"]}" r="{s["r"]}" fill="{s["fill"]}"/>')
        elif kind == "path":
            parts.append(f'<path d="{s["d"]}" fill="{s["fill"]}"/>')
        elif kind == "stroke":
            parts.append(
                f'<path d="{s["d"]}" fill="none" stroke="{s["color"]}" '
                f'stroke-width="{s["width"]}" stroke-linecap="round"/>'
            )
    body = "".join(parts)
    return (
        f'<svg xmlns="http://www.w3.org/2000/svg" viewBox="{view_box}" '
        f'width="{size[0]}" height="{size[1]}">{body}</svg>\n'
    )


def mvg_of(shapes, scale):
    lines = [f"affine {scale} 0 0 {scale} 0 0"]
    for kind, s in shapes:
        lines.append("push graphic-context")
        if kind == "rect":
            lines += [
                f"fill '{s['fill']}'",
                "stroke none",
                f"roundrectangle {s['x']},{s['y']} {s['x'] + s['w']},{s['y'] + s['h']} "
                f"{s['r']},{s['r']}",
            ]
        elif kind == "circle":
            lines += [
                f"fill '{s['fill']}'",
                "stroke none",
                f"circle {s['cx']},{s['cy']} {s['cx'] + s['r']},{s['cy']}",
            ]
        elif kind == "path":
            lines += [f"fill '{s['fill']}'", "stroke none", f"path '{s['d']}'"]
        elif kind == "stroke":
            lines += [
                "fill none",
                f"stroke '{s['color']}'",
                f"stroke-width {s['width']}",
                "stroke-linecap round",
                f"path '{s['d']}'",
            ]
        lines.append("pop graphic-context")
    return "\n".join(lines)


def run(*args):
    subprocess.run(args, check=True)


def write_png(args, out):
    """Runs convert with `args` and writes `out` without any time-stamp chunks."""
    out.parent.mkdir(parents=True, exist_ok=True)
    run("convert", *args, "-strip", "-depth", "8", "-quality", "95", "-define",
        "png:exclude-chunks=date,time", str(out))


def render_icon(size, out, master):
    write_png(
        [str(master), "-filter", "Lanczos", "-resize", f"{size}x{size}", "-define",
         "png:color-type=6"],
        out,
    )


def rgba_of(png):
    return subprocess.run(
        ["convert", str(png), "-depth", "8", "rgba:-"], check=True, capture_output=True
    ).stdout


def ico_of(images):
    """An .ico: bitmaps (BGRA bottom-up plus an AND mask) below 256 px, PNG at 256 px."""
    entries, blobs = [], []
    for size, png in images:
        if size >= 256:
            blob = png.read_bytes()
        else:
            rgba = rgba_of(png)
            header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
            rows = []
            for y in reversed(range(size)):
                row = bytearray()
                for x in range(size):
                    r, g, b, a = rgba[(y * size + x) * 4 : (y * size + x) * 4 + 4]
                    row += bytes((b, g, r, a))
                rows.append(bytes(row))
            mask_stride = ((size + 31) // 32) * 4
            mask = []
            for y in reversed(range(size)):
                bits = bytearray(mask_stride)
                for x in range(size):
                    if rgba[(y * size + x) * 4 + 3] == 0:
                        bits[x // 8] |= 0x80 >> (x % 8)
                mask.append(bytes(bits))
            blob = header + b"".join(rows) + b"".join(mask)
        entries.append(size)
        blobs.append(blob)
    offset = 6 + 16 * len(blobs)
    out = struct.pack("<HHH", 0, 1, len(blobs))
    for size, blob in zip(entries, blobs):
        dim = 0 if size >= 256 else size
        out += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(blob), offset)
        offset += len(blob)
    return out + b"".join(blobs)


def icns_of(images):
    """An .icns holding PNG images under the types that name their pixel sizes."""
    body = b""
    for kind, png in images:
        data = png.read_bytes()
        body += kind.encode() + struct.pack(">I", len(data) + 8) + data
    return b"icns" + struct.pack(">I", len(body) + 8) + body


def default_icon_cpp(rgba):
    rows = []
    for y in range(16):
        row = rgba[y * 64 : (y + 1) * 64]
        for quarter in range(4):
            chunk = row[quarter * 16 : (quarter + 1) * 16]
            rows.append("    " + " ".join(f"0x{b:02x}," for b in chunk))
    return (
        "// Written by scripts/make-artwork.py from the app icon; do not edit.\n"
        '#include "config/default_icon.hpp"\n\n'
        "namespace kestrel::config {\n\n"
        "// clang-format off\n"
        "const std::array<std::uint8_t, 1024> kDefaultIconRgba = {\n"
        + "\n".join(rows)
        + "\n};\n// clang-format on\n\n"
        "}  // namespace kestrel::config\n"
    )


def make_icons(tmp):
    master = tmp / "icon-1024.png"
    write_png(
        ["-size", "1024x1024", "xc:none", "-draw", mvg_of(ICON_SHAPES, 4), "-define",
         "png:color-type=6"],
        master,
    )
    hicolor = ROOT / "packaging/linux/hicolor"
    scalable = hicolor / "scalable/apps" / f"{APP_ID}.svg"
    scalable.parent.mkdir(parents=True, exist_ok=True)
    scalable.write_text(svg_of(ICON_SHAPES, "0 0 256 256", (256, 256)))

    rendered = {}
    for size in HICOLOR_SIZES:
        out = tmp / f"{size}.png"
        render_icon(size, out, master)
        rendered[size] = out
    for size in HICOLOR_SIZES:
        dest = hicolor / f"{size}x{size}/apps/{APP_ID}.png"
        dest.parent.mkdir(parents=True, exist_ok=True)
        dest.write_bytes(rendered[size].read_bytes())

    icons = ROOT / "packaging/icons"
    icons.mkdir(parents=True, exist_ok=True)
    (icons / "32x32.png").write_bytes(rendered[32].read_bytes())
    (icons / "128x128.png").write_bytes(rendered[128].read_bytes())
    (icons / "128x128@2x.png").write_bytes(rendered[256].read_bytes())
    (icons / "icon.ico").write_bytes(
        ico_of([(16, rendered[16]), (32, rendered[32]), (128, rendered[128]), (256, rendered[256])])
    )
    (icons / "icon.icns").write_bytes(
        icns_of(
            [
                ("icp4", rendered[16]),
                ("icp5", rendered[32]),
                ("ic11", rendered[32]),
                ("ic12", rendered[64]),
                ("ic07", rendered[128]),
                ("ic13", rendered[256]),
                ("ic08", rendered[256]),
            ]
        )
    )

    rgba = rgba_of(rendered[16])
    assert len(rgba) == 1024
    (ROOT / "src/config/default_icon.cpp").write_text(default_icon_cpp(rgba))


def make_page_images(tmp, contact):
    public = ROOT / "web/public"
    public.mkdir(parents=True, exist_ok=True)

    # Page icon: the tomato clock without its tile.
    (public / "vite.svg").write_text(svg_of(ICON_SHAPES[1:], "34 44 188 188", (32, 32)))
    # The shell's mark: a swallow-tailed pennant on a staff.
    (public / "vexil.svg").write_text(
        '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 64 64" width="64" height="64">'
        '<rect x="12" y="6" width="5" height="52" rx="2.5" fill="#37474f"/>'
        f'<path d="M17 9H55L45 21L55 33H17Z" fill="{TEAL}"/>'
        f'<circle cx="30" cy="21" r="5" fill="{TOMATO}"/></svg>\n'
    )

    # Contact QR code: 33 modules of 7 px (29 + quiet zone), centred on a 235 x 231 card.
    qr = tmp / "qr.png"
    run("qrencode", "-l", "M", "-s", "7", "-m", "2", "-o", str(qr), f"mailto:{contact}")
    write_png(
        [str(qr), "-background", "white", "-gravity", "center", "-extent", "235x231",
         "-colorspace", "Gray", "-define", "png:bit-depth=1"],
        public / "qywx.png",
    )

    write_png(
        ["-size", "802x632", "xc:#f4f7f6", "-draw", quadrant_mvg(), "-colors", "64",
         "-define", "png:bit-depth=8"],
        public / "c1.png",
    )
    write_png(
        ["-size", "802x632", "xc:#20343a", "-draw", timer_mvg(), "-colors", "64",
         "-define", "png:bit-depth=8"],
        public / "e1.png",
    )


FONT = "Noto-Sans-CJK-SC"
FONT_BOLD = "Noto-Sans-CJK-SC-Bold"


def text(x, y, size, color, value, font=FONT):
    return [
        "push graphic-context",
        f"font '{font}'",
        f"font-size {size}",
        f"fill '{color}'",
        "stroke none",
        f"text {x},{y} '{value}'",
        "pop graphic-context",
    ]


def quadrant_mvg():
    """The main window's idea: four quadrants of task cards."""
    m = ["stroke none", "fill '#ffffff'", "roundrectangle 24,20 778,76 12,12"]
    m += ["fill '#e8503f'", "circle 56,48 56,36"]
    m += text(80, 58, 26, "#22313a", "青隼台", FONT_BOLD)
    m += ["fill '#1b7f74'", "roundrectangle 648,32 762,64 16,16"]
    m += text(674, 56, 18, "#ffffff", "25:00", FONT_BOLD)
    quadrants = [
        ("重要且紧急", "#ff6b6b", 3),
        ("重要不紧急", "#4ecdc4", 2),
        ("紧急不重要", "#ffe66d", 2),
        ("不紧急不重要", "#95e1d3", 1),
    ]
    for i, (name, color, tasks) in enumerate(quadrants):
        x0 = 24 + (i % 2) * 382
        y0 = 92 + (i // 2) * 268
        m += ["fill '#ffffff'", f"roundrectangle {x0},{y0} {x0 + 372},{y0 + 256} 14,14"]
        m += [f"fill '{color}'", f"roundrectangle {x0},{y0} {x0 + 372},{y0 + 10} 5,5"]
        m += text(x0 + 20, y0 + 48, 22, "#22313a", name, FONT_BOLD)
        for t in range(tasks):
            ty = y0 + 68 + t * 58
            m += ["fill '#f1f4f3'", f"roundrectangle {x0 + 16},{ty} {x0 + 356},{ty + 46} 10,10"]
            m += [f"fill '{color}'", f"circle {x0 + 38},{ty + 23} {x0 + 46},{ty + 23}"]
            width = 120 + ((i * 3 + t * 5) % 4) * 30
            m += ["fill '#c9d3d1'", f"roundrectangle {x0 + 58},{ty + 17} {x0 + 58 + width},{ty + 29} 6,6"]
            m += ["fill '#dfe6e4'", f"roundrectangle {x0 + 296},{ty + 14} {x0 + 344},{ty + 32} 9,9"]
    return "\n".join(m)


def timer_mvg():
    """A countdown ring with the time left in its middle."""
    cx, cy, r, half = 401, 290, 180, 11
    outer, inner = r + half, r - half

    def at(radius, degrees):
        a = math.radians(degrees)
        return cx + radius * math.cos(a), cy + radius * math.sin(a)

    # 70 % of the ring, clockwise from twelve o'clock: a filled sector with the middle cut
    # out again, and round ends.
    ox, oy = at(outer, 162)
    sx, sy = at(r, -90)
    ex, ey = at(r, 162)
    m = ["stroke none", "fill '#35525a'", f"circle {cx},{cy} {cx + outer},{cy}"]
    m += [
        "fill '#ff6b6b'",
        f"path 'M{cx} {cy} L{cx} {cy - outer} A{outer} {outer} 0 1 1 {ox:.2f} {oy:.2f} Z'",
        f"circle {sx:.2f},{sy:.2f} {sx + half:.2f},{sy:.2f}",
        f"circle {ex:.2f},{ey:.2f} {ex + half:.2f},{ey:.2f}",
        "fill '#20343a'",
        f"circle {cx},{cy} {cx + inner},{cy}",
    ]
    m += text(291, 318, 84, "#ffffff", "17:42", FONT_BOLD)
    m += text(353, 374, 26, "#9fb8b4", "专注中", FONT)
    for i, label in enumerate(("暂停", "重置")):
        x = 291 + i * 124
        m += ["fill '#2e4a50'", f"roundrectangle {x},{530} {x + 96},{574} 22,22"]
        m += text(x + 22, 560, 24, "#e6efed", label, FONT)
    m += ["fill '#e8503f'", "circle 60,58 60,44", "fill '#6cc04a'", "circle 60,40 60,36"]
    m += text(84, 68, 26, "#e6efed", "番茄计时", FONT_BOLD)
    return "\n".join(m)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--contact", default=CONTACT, help="address encoded in qywx.png")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as tmp:
        make_icons(Path(tmp))
        make_page_images(Path(tmp), args.contact)


if __name__ == "__main__":
    main()
