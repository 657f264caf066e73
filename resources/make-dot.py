#!/usr/bin/env python3
"""Draws the calendar dot: a round black disc on transparent, edges smoothed.

Black so that tinting (a screen blend with the calendar's colour) gives the
calendar's colour exactly. Run from the repository root; writes the same
10 x 10 dot into both bundles: resources/Dayvane/dot.png (the lock-screen
rows) and resources/DayvaneSettings/dot.png (the calendar pane's rows).
"""
import struct
import zlib
from pathlib import Path

SUBSAMPLES = 8


def coverage(px, py, size):
    # Share of the pixel inside the disc, by an even grid of samples.
    radius = size / 2.0
    inside = 0
    for sy in range(SUBSAMPLES):
        for sx in range(SUBSAMPLES):
            x = px + (sx + 0.5) / SUBSAMPLES - radius
            y = py + (sy + 0.5) / SUBSAMPLES - radius
            if x * x + y * y <= radius * radius:
                inside += 1
    return inside / (SUBSAMPLES * SUBSAMPLES)


def png(size):
    rows = b""
    for py in range(size):
        rows += b"\x00"  # filter: none
        for px in range(size):
            rows += bytes((0, 0, 0, round(255 * coverage(px, py, size))))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9))
            + chunk(b"IEND", b""))


def main():
    dot = png(10)
    for bundle in ("Dayvane", "DayvaneSettings"):
        Path("resources", bundle, "dot.png").write_bytes(dot)


if __name__ == "__main__":
    main()
