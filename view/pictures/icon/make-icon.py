#!/usr/bin/env python3
"""Draws the program icon and writes it in the three forms the program and its package carry.

    view/pictures/Velkara.ico          32x32, 16 colours: embedded in the program (window icon)
    view/pictures/icon/velkara-32.png  the same pixels, for the desktop's 32x32 icon theme slot
    view/pictures/icon/velkara.svg     the same design as vectors, for menus at any size

The design: a black square with "Velk" across its middle, in white with light grey where a
letter covers only part of a pixel. The letters are drawn the way a sub-pixel (LCD) text renderer
draws them: each pixel is treated as three vertical stripes, red, green and blue from left to
right, so a letter edge that ends inside a pixel lights only some of its stripes. On black this
gives bluish fringes (navy, teal) on the left edges of strokes and reddish ones (dark red, olive)
on the right edges. Every colour is then snapped to the classic 16-colour palette, which is what
a 4-bit icon can hold.

The letters are polygons in pixel units (x to the right, y downwards, the icon spanning 0..32),
so the raster icon and the vector one come from the same outlines. Cap height and ascenders run
from y = 9 to y = 19, i.e. pixel rows 9 to 18; the x-height starts at y = 12.

Run with python3 from anywhere; it needs only the standard library and writes into this
repository. The outputs are committed; run it again only when the design changes.
"""

import math
import os
import struct
import zlib

SIZE = 32  # [pixels] the icon's width and height

HERE = os.path.dirname(os.path.abspath(__file__))
ICO_PATH = os.path.join(HERE, "..", "Velkara.ico")
PNG_PATH = os.path.join(HERE, "velkara-32.png")
SVG_PATH = os.path.join(HERE, "velkara.svg")

# The standard 16-colour palette in its classic order (index = colour number in the bitmap).
PALETTE = [
    (0, 0, 0),        # 0 black
    (128, 0, 0),      # 1 dark red (maroon)
    (0, 128, 0),      # 2 green
    (128, 128, 0),    # 3 olive
    (0, 0, 128),      # 4 navy
    (128, 0, 128),    # 5 purple
    (0, 128, 128),    # 6 teal
    (192, 192, 192),  # 7 silver (light grey)
    (128, 128, 128),  # 8 grey
    (255, 0, 0),      # 9 red
    (0, 255, 0),      # 10 lime
    (255, 255, 0),    # 11 yellow
    (0, 0, 255),      # 12 blue
    (255, 0, 255),    # 13 fuchsia
    (0, 255, 255),    # 14 aqua
    (255, 255, 255),  # 15 white
]
BLACK, MAROON, OLIVE, NAVY, TEAL, SILVER, WHITE = 0, 1, 3, 4, 6, 7, 15

# The colours a letter pixel may snap to. Leaving out the saturated and the mid colours keeps the
# fringes dark and thin, as on a real LCD rendering of light text on black.
INK = [BLACK, MAROON, OLIVE, NAVY, TEAL, SILVER, WHITE]

# ---------------------------------------------------------------------------------------------
# The letters


def arc(cx, cy, rx, ry, start_deg, end_deg, steps):
    """Points on an ellipse from start to end angle (degrees, 0 = right, 90 = down)."""
    points = []
    for i in range(steps + 1):
        t = math.radians(start_deg + (end_deg - start_deg) * i / steps)
        points.append((cx + rx * math.cos(t), cy + ry * math.sin(t)))
    return points


def letter_v():
    # Two slanted strokes meeting in a flat foot two thirds of a pixel wide, so that the foot
    # still reads at 32x32 instead of vanishing into a grey dot.
    return [[(2.5, 9.0), (5.0, 9.0), (6.85, 15.8), (8.7, 9.0), (11.2, 9.0),
             (8.0, 19.0), (5.7, 19.0)]]


def letter_e():
    # A ring open at the lower right, and a bar across its middle. The ring's outline is drawn
    # as one polygon (outer arc out, inner arc back) so that a plain fill gives the opening.
    cx, cy = 15.1, 15.5  # [pixels] centre of the bowl
    outer_rx, outer_ry = 3.25, 3.5  # top and bottom strokes one pixel row thick
    inner_rx, inner_ry = 1.6, 2.5
    opening_start, opening_end = 12.0, 50.0  # [degrees] the gap below the bar on the right
    ring = arc(cx, cy, outer_rx, outer_ry, opening_end, opening_start + 360.0, 64)
    ring += arc(cx, cy, inner_rx, inner_ry, opening_start + 360.0, opening_end, 64)
    bar = [(cx - outer_rx + 0.5, 15.0), (cx + outer_rx, 15.0), (cx + outer_rx, 16.0),
           (cx - outer_rx + 0.5, 16.0)]
    return [ring, bar]


def letter_l():
    return [[(20.0, 9.0), (22.0, 9.0), (22.0, 19.0), (20.0, 19.0)]]


def letter_k():
    stem = [(24.0, 9.0), (26.0, 9.0), (26.0, 19.0), (24.0, 19.0)]
    arm = [(25.4, 15.0), (28.2, 12.0), (30.5, 12.0), (26.8, 16.4), (25.4, 16.4)]
    leg = [(26.6, 14.9), (30.8, 19.0), (28.5, 19.0), (25.7, 16.1)]
    return [stem, arm, leg]


def letters():
    return letter_v() + letter_e() + letter_l() + letter_k()


# ---------------------------------------------------------------------------------------------
# Rasterising with sub-pixel stripes


def inside(polygon, x, y):
    """Even-odd point-in-polygon test."""
    result = False
    n = len(polygon)
    for i in range(n):
        x0, y0 = polygon[i]
        x1, y1 = polygon[(i + 1) % n]
        if (y0 > y) != (y1 > y):
            if x < x0 + (y - y0) * (x1 - x0) / (y1 - y0):
                result = not result
    return result


def coverage_stripes(shapes):
    """Coverage 0..1 of every third-of-a-pixel stripe: rows of 3 * SIZE values."""
    samples = 6  # per stripe in each direction; 36 samples resolve every edge to 1/36
    stripes = []
    for y in range(SIZE):
        row = []
        for s in range(3 * SIZE):
            hits = 0
            for j in range(samples):
                sy = y + (j + 0.5) / samples
                for i in range(samples):
                    sx = (s + (i + 0.5) / samples) / 3.0
                    if any(inside(p, sx, sy) for p in shapes):
                        hits += 1
            row.append(hits / (samples * samples))
        stripes.append(row)
    return stripes


def render(shapes):
    """The icon as rows of palette indices."""
    stripes = coverage_stripes(shapes)
    # An LCD text renderer smears each stripe's coverage over its neighbours (here 1/4, 1/2,
    # 1/4) so that the colour fringes stay faint rather than pure red or blue.
    weights = (0.25, 0.5, 0.25)
    image = []
    for y in range(SIZE):
        row = stripes[y]
        filtered = []
        for s in range(3 * SIZE):
            total = 0.0
            for k, w in enumerate(weights):
                t = s + k - 1
                if 0 <= t < 3 * SIZE:
                    total += w * row[t]
            filtered.append(total)
        indices = []
        for x in range(SIZE):
            # Light on black: the stripes' coverage is their brightness. Gamma 1/1.45 lifts the
            # partly covered stripes as the eye expects of anti-aliased light text.
            rgb = [255.0 * filtered[3 * x + c] ** (1 / 1.45) for c in range(3)]
            indices.append(nearest(rgb))
        image.append(indices)
    return image


def nearest(rgb):
    def distance(index):
        return sum((a - b) ** 2 for a, b in zip(rgb, PALETTE[index]))

    return min(INK, key=distance)


# ---------------------------------------------------------------------------------------------
# Writing the files


def ico_bytes(image):
    """One 32x32 4-bit BMP entry: header with doubled height, palette, colour rows bottom-up,
    then an all-zero AND mask (every pixel opaque)."""
    xor_stride = (SIZE * 4 + 31) // 32 * 4  # [bytes] rows padded to 4 bytes
    and_stride = (SIZE * 1 + 31) // 32 * 4
    xor = bytearray()
    for y in reversed(range(SIZE)):
        row = bytearray(xor_stride)
        for x in range(SIZE):
            row[x // 2] |= image[y][x] << (4 if x % 2 == 0 else 0)
        xor += row
    mask = bytes(and_stride * SIZE)
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE)
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, 2 * SIZE, 1, 4, 0, len(xor) + len(mask),
                         0, 0, 16, 0)
    bitmap = header + palette + bytes(xor) + mask
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 16, 0, 1, 4, len(bitmap), 6 + 16)
    return directory + entry + bitmap


def png_bytes(image):
    def chunk(kind, data):
        crc = zlib.crc32(kind + data) & 0xFFFFFFFF
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", crc)

    raw = bytearray()
    for row in image:
        raw.append(0)  # filter type: none
        for index in row:
            raw += bytes(PALETTE[index])
    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 2, 0, 0, 0)  # 8-bit RGB
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def svg_text(shapes):
    """The same letters as vectors. At menu sizes there is room for what the pixels can only
    hint at: the coloured fringes become thin offset copies of the letters behind the white."""

    def path(polygon):
        return "M" + " L".join("%.3f,%.3f" % p for p in polygon) + " Z"

    d = " ".join(path(p) for p in shapes)
    return f"""<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink"
     width="256" height="256" viewBox="0 0 32 32">
  <title>Velkara</title>
  <defs>
    <path id="letters" d="{d}"/>
    <linearGradient id="ink" x1="0" y1="9" x2="0" y2="19" gradientUnits="userSpaceOnUse">
      <stop offset="0" stop-color="#ffffff"/>
      <stop offset="1" stop-color="#c0c0c0"/>
    </linearGradient>
  </defs>
  <rect x="0" y="0" width="32" height="32" rx="4" ry="4" fill="#000000"/>
  <use xlink:href="#letters" transform="translate(-0.22,0)" fill="#008080"/>
  <use xlink:href="#letters" transform="translate(-0.12,0.1)" fill="#000080"/>
  <use xlink:href="#letters" transform="translate(0.22,0)" fill="#808000"/>
  <use xlink:href="#letters" transform="translate(0.12,0.1)" fill="#800000"/>
  <use xlink:href="#letters" fill="url(#ink)"/>
</svg>
"""


def main():
    shapes = letters()
    image = render(shapes)
    with open(ICO_PATH, "wb") as f:
        f.write(ico_bytes(image))
    with open(PNG_PATH, "wb") as f:
        f.write(png_bytes(image))
    with open(SVG_PATH, "w", encoding="utf-8") as f:
        f.write(svg_text(shapes))
    # A text picture of the icon, for checking the letters by eye.
    glyphs = {BLACK: ".", WHITE: "#", SILVER: "+", NAVY: "n", TEAL: "t", MAROON: "m", OLIVE: "o"}
    for y, row in enumerate(image):
        print("%2d %s" % (y, "".join(glyphs.get(i, "?") for i in row)))


if __name__ == "__main__":
    main()
