#!/usr/bin/env python3
"""Draws the video player's control sprites (play, pause, exit, timeline handle, fill and track) as small
white RGBA PNGs into assets/ui/sprites/video; the images tint them. Run it again after changing a shape;
the PNGs are committed."""
import math, os, struct, zlib

OUT = os.path.join(os.path.dirname(__file__), "..", "assets", "ui", "sprites", "video")


def png(path, width, height, pixels):
    raw = b"".join(b"\x00" + bytes(row) for row in pixels)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)


def draw(name, inside, width=96, height=96):
    """inside(x, y) -> True for x in -w/h..w/h, y in -1..1 (y up); 4x4 supersampling for smooth edges."""
    rows = []
    aspect = width / height
    for j in range(height):
        row = []
        for i in range(width):
            cover = 0
            for sy in range(4):
                for sx in range(4):
                    x = (((i + (sx + 0.5) / 4) / width) * 2 - 1) * aspect
                    y = 1 - ((j + (sy + 0.5) / 4) / height) * 2
                    cover += 1 if inside(x, y) else 0
            row += [255, 255, 255, int(round(255 * cover / 16))]
        rows.append(row)
    png(os.path.join(OUT, name + ".png"), width, height, rows)


def play(x, y):  # a triangle pointing right, centred by its area
    return -0.42 <= x <= 0.58 and abs(y) <= (0.58 - x) * 0.62


def pause(x, y):  # two upright bars
    return abs(y) <= 0.6 and 0.12 <= abs(x) <= 0.42


def exit_cross(x, y):  # a cross of two bars with round ends
    def bar(ax, ay, bx, by, w=0.12):
        dx, dy = bx - ax, by - ay
        t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
        return math.hypot(x - ax - t * dx, y - ay - t * dy) <= w
    return bar(-0.5, -0.5, 0.5, 0.5) or bar(-0.5, 0.5, 0.5, -0.5)


def handle(x, y):  # a disc
    return x * x + y * y <= 0.9 * 0.9


def bar(x, y):  # a band across the image with soft top and bottom edges; stretched to any length
    return abs(y) <= 0.7


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    draw("Play", play)
    draw("Pause", pause)
    draw("Exit", exit_cross)
    draw("SliderHandle", handle, 64, 64)
    # Fill and track: one image serves both, tinted apart.
    draw("SliderBar", bar, 16, 16)
