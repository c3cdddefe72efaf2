#!/usr/bin/env python3
"""Draws the page buttons' sprites (disc, symbols, loader step) as small RGBA PNGs into assets/ui/sprites/buttons.
Run it again after changing a shape; the PNGs are committed."""
import math, os, struct, zlib

SIZE = 128
OUT = os.path.join(os.path.dirname(__file__), "..", "assets", "ui", "sprites", "buttons")


def png(path, pixels):
    raw = b"".join(b"\x00" + bytes(row) for row in pixels)
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)


def draw(name, inside, colour):
    """inside(x, y) -> coverage 0..1 for x, y in -1..1 (y up); 4x4 supersampling for smooth edges."""
    rows = []
    for j in range(SIZE):
        row = []
        for i in range(SIZE):
            cover = 0.0
            for sy in range(4):
                for sx in range(4):
                    x = ((i + (sx + 0.5) / 4) / SIZE) * 2 - 1
                    y = 1 - ((j + (sy + 0.5) / 4) / SIZE) * 2
                    cover += inside(x, y)
            a = int(round(255 * cover / 16))
            row += [colour[0], colour[1], colour[2], a]
        rows.append(row)
    png(os.path.join(OUT, name + ".png"), rows)


def disc(r):
    return lambda x, y: 1.0 if x * x + y * y <= r * r else 0.0


def ring(r0, r1):
    return lambda x, y: 1.0 if r0 * r0 <= x * x + y * y <= r1 * r1 else 0.0


def triangle(x, y):  # play symbol, pointing right
    return 1.0 if x >= -0.3 and x <= 0.45 and abs(y) <= (0.45 - x) * 0.72 else 0.0


def cube(x, y):  # an isometric box outline
    def seg(ax, ay, bx, by, w=0.07):
        dx, dy = bx - ax, by - ay
        t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
        return math.hypot(x - ax - t * dx, y - ay - t * dy) <= w
    c = math.cos(math.radians(30)) * 0.45
    p = [(0, 0.45), (c, 0.225), (0, 0), (-c, 0.225), (c, -0.225), (0, -0.45), (-c, -0.225)]
    edges = [(0, 1), (1, 2), (2, 3), (3, 0), (1, 4), (4, 5), (5, 6), (6, 3), (2, 5)]
    return 1.0 if any(seg(*p[a], *p[b]) for a, b in edges) else 0.0


def link(x, y):  # a shopping bag
    body = -0.38 <= x <= 0.38 and -0.42 <= y <= 0.15
    handle = 0.1 <= y <= 0.45 and 0.16 <= math.hypot(x, (y - 0.15) * 1.0) <= 0.26 and y >= 0.15
    return 1.0 if body or handle else 0.0


def arrow(x, y):  # download arrow
    shaft = abs(x) <= 0.1 and -0.05 <= y <= 0.45
    head = y <= -0.05 and y >= -0.4 and abs(x) <= (y + 0.4) * 1.0
    base = -0.55 <= y <= -0.45 and abs(x) <= 0.4
    return 1.0 if shaft or head or base else 0.0


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    draw("ButtonDisc", disc(0.98), (255, 255, 255))
    draw("ButtonRing", ring(0.86, 0.98), (255, 255, 255))
    draw("SymbolVideo", triangle, (255, 255, 255))
    draw("SymbolApp", link, (255, 255, 255))
    draw("SymbolModel", cube, (255, 255, 255))
    draw("SymbolDownload", arrow, (255, 255, 255))
    draw("LoaderStep", disc(0.9), (255, 255, 255))
