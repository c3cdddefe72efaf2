#!/usr/bin/env python3
"""Draws the shell's UI sprites (menu button icons, the hint bar's tap icon, the loading spinner) as white
RGBA PNGs into assets/ui/sprites; images tint them. Run it again after changing a shape; the PNGs are committed."""
import importlib.util, math, os

HERE = os.path.dirname(__file__)
spec = importlib.util.spec_from_file_location("buttons", os.path.join(HERE, "make-button-sprites.py"))
buttons = importlib.util.module_from_spec(spec)
spec.loader.exec_module(buttons)
OUT = os.path.join(HERE, "..", "assets", "ui", "sprites")
WHITE = (255, 255, 255)


def segment(ax, ay, bx, by, w):
    def inside(x, y):
        dx, dy = bx - ax, by - ay
        t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
        return 1.0 if math.hypot(x - ax - t * dx, y - ay - t * dy) <= w else 0.0
    return inside


def union(*shapes):
    return lambda x, y: max(s(x, y) for s in shapes)


def arc(r0, r1, start, sweep):  # degrees, counter-clockwise from +x
    def inside(x, y):
        r = math.hypot(x, y)
        if not r0 <= r <= r1:
            return 0.0
        a = (math.degrees(math.atan2(y, x)) - start) % 360
        return 1.0 if a <= sweep else 0.0
    return inside


def draw(name, shape):
    buttons.OUT = OUT
    buttons.draw(name, shape, WHITE)


if __name__ == "__main__":
    # Three bars: the menu is closed.
    draw("MenuNormal", union(*(segment(-0.55, y, 0.55, y, 0.1) for y in (0.42, 0.0, -0.42))))
    # A cross: the menu is open, this closes it.
    draw("MenuMain", union(segment(-0.5, -0.5, 0.5, 0.5, 0.1), segment(-0.5, 0.5, 0.5, -0.5, 0.1)))
    draw("MenuCheck", union(segment(-0.55, 0.0, -0.15, -0.42, 0.1), segment(-0.15, -0.42, 0.6, 0.45, 0.1)))
    # A fingertip's tap: a dot inside two rings.
    draw("HintTap", union(buttons.disc(0.22), buttons.ring(0.4, 0.5), buttons.ring(0.72, 0.8)))
    draw("Spinner", arc(0.62, 0.9, 90, 270))
