#!/usr/bin/env python3
"""Draws the Settings list icon of the settings bundle: a rounded square in
deep blue with a white calendar sheet, its red top band and three event
lines, edges smoothed.

Run from the repository root; writes resources/DayvaneSettings/icon.png
(29 x 29) and icon@2x.png (58 x 58), the size of a Settings list icon.
"""
import struct
import zlib
from pathlib import Path

SUBSAMPLES = 6
BLUE = (28, 74, 140)
WHITE = (255, 255, 255)
RED = (214, 48, 49)
LINE = (120, 132, 150)


def inside_rounded(x, y, left, top, right, bottom, radius):
    if not (left <= x <= right and top <= y <= bottom):
        return False
    cx = min(max(x, left + radius), right - radius)
    cy = min(max(y, top + radius), bottom - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def colour_at(u, v):
    """The colour at (u, v) in a unit square, or none outside the icon."""
    if not inside_rounded(u, v, 0, 0, 1, 1, 0.22):
        return None
    if inside_rounded(u, v, 0.2, 0.18, 0.8, 0.84, 0.07):
        if v < 0.34:
            return RED
        for line in (0.47, 0.6, 0.73):
            if abs(v - line) < 0.035 and 0.3 <= u <= 0.7:
                return LINE
        return WHITE
    return BLUE


def png(size):
    rows = b""
    for py in range(size):
        rows += b"\x00"  # filter: none
        for px in range(size):
            total = [0, 0, 0]
            covered = 0
            for sy in range(SUBSAMPLES):
                for sx in range(SUBSAMPLES):
                    colour = colour_at((px + (sx + 0.5) / SUBSAMPLES) / size, (py + (sy + 0.5) / SUBSAMPLES) / size)
                    if colour:
                        covered += 1
                        total = [t + c for t, c in zip(total, colour)]
            if covered:
                pixel = tuple(round(t / covered) for t in total) + (round(255 * covered / SUBSAMPLES ** 2),)
            else:
                pixel = (0, 0, 0, 0)
            rows += bytes(pixel)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9))
            + chunk(b"IEND", b""))


def main():
    folder = Path("resources/DayvaneSettings")
    (folder / "icon.png").write_bytes(png(29))
    (folder / "icon@2x.png").write_bytes(png(58))


if __name__ == "__main__":
    main()
