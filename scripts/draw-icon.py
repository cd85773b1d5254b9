#!/usr/bin/env python3
"""Draws Tarvik's application icon and writes it as app/res/Tarvik.ico.

    scripts/draw-icon.py [OUTPUT.ico]

The picture: a blue tile carrying a white label with a small QR symbol (three finder
squares and a few modules), what the station shows. Thirteen images, as the resource
script expects: 48, 32, 24 and 16 pixels square at 32 bits (alpha), 8 bits and 4 bits
per pixel (palette, 1-bit transparency mask), and a 256-pixel image stored as PNG.
Only the standard library: the ICO, BMP and PNG formats are written by hand. The
output is the same bytes on every run.
"""

import os
import struct
import sys
import zlib

SIZES = (48, 32, 24, 16)
SUPERSAMPLE = 4  # samples per pixel along each axis

TILE_TOP = (0x2B, 0x8C, 0xE6)
TILE_BOTTOM = (0x0D, 0x3F, 0x9C)
LABEL = (0xFF, 0xFF, 0xFF)
INK = (0x10, 0x20, 0x40)

# The symbol: 7 x 7 modules; finder squares at three corners, data modules elsewhere.
DATA_MODULES = {(4, 4), (6, 4), (5, 5), (4, 6), (6, 6), (3, 3), (3, 5), (5, 3)}


def in_rounded_rect(x, y, left, top, right, bottom, radius):
    if not (left <= x <= right and top <= y <= bottom):
        return False
    cx = min(max(x, left + radius), right - radius)
    cy = min(max(y, top + radius), bottom - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def symbol_dark(x, y):
    """Whether the point (x, y), in module units of the 7 x 7 symbol, is dark."""
    for fx, fy in ((0, 0), (4, 0), (0, 4)):
        if fx <= x < fx + 3 and fy <= y < fy + 3:
            # A finder square: a ring 0.6 modules wide around a 1.2-module centre.
            dx, dy = x - fx, y - fy
            ring = min(dx, dy, 3 - dx, 3 - dy) < 0.6
            centre = 0.9 <= dx < 2.1 and 0.9 <= dy < 2.1
            return ring or centre
    return (int(x), int(y)) in DATA_MODULES


def sample(u, v):
    """Colour and coverage (r, g, b, a) at unit coordinates u, v in [0, 1)."""
    if not in_rounded_rect(u, v, 0.03, 0.03, 0.97, 0.97, 0.19):
        return (0, 0, 0, 0)
    if in_rounded_rect(u, v, 0.16, 0.16, 0.84, 0.84, 0.07):
        lo, hi = 0.23, 0.77
        if lo <= u < hi and lo <= v < hi and symbol_dark((u - lo) / (hi - lo) * 7, (v - lo) / (hi - lo) * 7):
            return (*INK, 255)
        return (*LABEL, 255)
    colour = tuple(round(a + (b - a) * v) for a, b in zip(TILE_TOP, TILE_BOTTOM))
    return (*colour, 255)


def render(size):
    """Rows top to bottom of (r, g, b, a) pixels, antialiased by supersampling."""
    rows = []
    n = SUPERSAMPLE
    for y in range(size):
        row = []
        for x in range(size):
            acc = [0, 0, 0, 0]
            for sy in range(n):
                for sx in range(n):
                    r, g, b, a = sample((x + (sx + 0.5) / n) / size, (y + (sy + 0.5) / n) / size)
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            if acc[3]:
                pixel = (round(acc[0] / acc[3]), round(acc[1] / acc[3]), round(acc[2] / acc[3]),
                         round(acc[3] / (n * n)))
            else:
                pixel = (0, 0, 0, 0)
            row.append(pixel)
        rows.append(row)
    return rows


def vga_palette():
    base = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
            (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0),
            (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255)]
    return base


def palette_256():
    levels = (0, 51, 102, 153, 204, 255)
    colours = [(r, g, b) for r in levels for g in levels for b in levels]
    colours += [(round(i * 255 / 41),) * 3 for i in range(1, 41)]
    return colours[:256]


def nearest(palette, rgb):
    best, best_d = 0, None
    for i, p in enumerate(palette):
        d = sum((a - b) ** 2 for a, b in zip(p, rgb))
        if best_d is None or d < best_d:
            best, best_d = i, d
    return best


def and_mask(rows, size):
    stride = ((size + 31) // 32) * 4
    out = bytearray()
    for row in reversed(rows):
        line = bytearray(stride)
        for x, (_, _, _, a) in enumerate(row):
            if a < 128:
                line[x // 8] |= 0x80 >> (x % 8)
        out += line
    return bytes(out)


def dib_image(rows, size, bits):
    header_colours = 0
    palette = b""
    xor = bytearray()
    if bits == 32:
        for row in reversed(rows):
            for r, g, b, a in row:
                xor += bytes((b, g, r, a))
    else:
        colours = vga_palette() if bits == 4 else palette_256()
        header_colours = len(colours)
        palette = b"".join(bytes((b, g, r, 0)) for r, g, b in colours)
        stride = ((size * bits + 31) // 32) * 4
        cache = {}
        for row in reversed(rows):
            indices = []
            for r, g, b, a in row:
                if a < 128:
                    indices.append(0)
                    continue
                key = (r, g, b)
                if key not in cache:
                    cache[key] = nearest(colours, key)
                indices.append(cache[key])
            line = bytearray(stride)
            for x, index in enumerate(indices):
                if bits == 8:
                    line[x] = index
                else:
                    line[x // 2] |= index << (4 if x % 2 == 0 else 0)
            xor += line
    mask = and_mask(rows, size)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, bits, 0, len(xor) + len(mask), 0, 0,
                         header_colours if bits < 32 else 0, 0)
    return header + palette + bytes(xor) + mask


def png_image(rows, size):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    raw = b"".join(b"\0" + bytes(v for pixel in row for v in pixel) for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    output = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "app", "res", "Tarvik.ico")

    images = []  # (width byte, colour count, bits, data)
    images.append((0, 0, 32, png_image(render(256), 256)))
    rendered = {size: render(size) for size in SIZES}
    for bits in (32, 8, 4):
        for size in SIZES:
            images.append((size, 16 if bits == 4 else 0, bits, dib_image(rendered[size], size, bits)))

    offset = 6 + 16 * len(images)
    directory = b""
    for width, colours, bits, data in images:
        directory += struct.pack("<BBBBHHII", width, width, colours, 0, 1, bits, len(data), offset)
        offset += len(data)
    with open(output, "wb") as f:
        f.write(struct.pack("<HHH", 0, 1, len(images)) + directory + b"".join(d for *_, d in images))
    print(output)


if __name__ == "__main__":
    main()
