#!/usr/bin/env python3
"""Writes small glTF models for the tests into tests/fixtures/render. Run it again after changing one;
the files are committed.

Windmill.glb: a root "Windmill" with a "Tower" (grey box) and a "Rotor" (red cross of two bars) in front
of its top, and two animations:
  "Spin": the rotor turns about +Z, 90 degrees every 0.5 s (keys at 0, 0.5, 1, 1.5, 2 s; linear);
  "Bob":  the windmill moves to (0, 0.5, -1) at 0.5 s and back at 1 s (cubic spline, flat tangents),
          and the tower's scale jumps to 2 at 0.5 s (step).
Positions are glTF's (right-handed); the engine mirrors Z."""
import json, math, os, struct

OUT = os.path.join(os.path.dirname(__file__), "..", "tests", "fixtures", "render")


class Buffer:
    def __init__(self):
        self.data = bytearray()
        self.views, self.accessors = [], []

    def add(self, fmt, values, kind, component, count, target=None, minmax=None):
        while len(self.data) % 4:
            self.data.append(0)
        offset = len(self.data)
        self.data += struct.pack("<" + fmt * len(values), *values)
        view = {"buffer": 0, "byteOffset": offset, "byteLength": len(self.data) - offset}
        if target:
            view["target"] = target
        self.views.append(view)
        acc = {"bufferView": len(self.views) - 1, "componentType": component, "count": count, "type": kind}
        if minmax:
            acc["min"], acc["max"] = minmax
        self.accessors.append(acc)
        return len(self.accessors) - 1


def box(parts):
    """Boxes given as (centre, size) -> positions, normals, indices of one mesh."""
    pos, nrm, idx = [], [], []
    faces = [((1, 0, 0), (0, 1, 0), (0, 0, 1)), ((-1, 0, 0), (0, 0, 1), (0, 1, 0)),
             ((0, 1, 0), (0, 0, 1), (1, 0, 0)), ((0, -1, 0), (1, 0, 0), (0, 0, 1)),
             ((0, 0, 1), (1, 0, 0), (0, 1, 0)), ((0, 0, -1), (0, 1, 0), (1, 0, 0))]
    for centre, size in parts:
        for n, u, v in faces:
            base = len(pos) // 3
            for su, sv in ((-1, -1), (1, -1), (1, 1), (-1, 1)):
                for a in range(3):
                    pos.append(centre[a] + size[a] / 2 * (n[a] + su * u[a] + sv * v[a]))
                nrm += n
            idx += [base, base + 1, base + 2, base, base + 2, base + 3]
    return pos, nrm, idx


def mesh(buf, parts):
    pos, nrm, idx = box(parts)
    count = len(pos) // 3
    lo = [min(pos[a::3]) for a in range(3)]
    hi = [max(pos[a::3]) for a in range(3)]
    p = buf.add("f", pos, "VEC3", 5126, count, 34962, (lo, hi))
    n = buf.add("f", nrm, "VEC3", 5126, count, 34962)
    i = buf.add("H", idx, "SCALAR", 5123, len(idx), 34963)
    return p, n, i


def quat_z(deg):
    h = math.radians(deg) / 2
    return [0.0, 0.0, math.sin(h), math.cos(h)]


def windmill():
    buf = Buffer()
    tp, tn, ti = mesh(buf, [((0, 0.5, 0), (0.2, 1.0, 0.2))])
    rp, rn, ri = mesh(buf, [((0, 0, 0), (1.0, 0.1, 0.02)), ((0, 0, 0), (0.1, 1.0, 0.02))])
    spin_t = buf.add("f", [0, 0.5, 1, 1.5, 2], "SCALAR", 5126, 5, minmax=([0], [2]))
    spin_v = buf.add("f", sum((quat_z(a) for a in (0, 90, 180, 270, 360)), []), "VEC4", 5126, 5)
    bob_t = buf.add("f", [0, 0.5, 1], "SCALAR", 5126, 3, minmax=([0], [1]))
    flat = [0, 0, 0]
    bob_v = buf.add("f", flat + [0, 0, 0] + flat + flat + [0, 0.5, -1] + flat + flat + [0, 0, 0] + flat, "VEC3", 5126, 9)
    grow_t = buf.add("f", [0, 0.5], "SCALAR", 5126, 2, minmax=([0], [0.5]))
    grow_v = buf.add("f", [1, 1, 1, 2, 2, 2], "VEC3", 5126, 2)
    doc = {
        "asset": {"version": "2.0", "generator": "catalive scripts/make-test-models.py"},
        "scene": 0,
        "scenes": [{"nodes": [0]}],
        "nodes": [
            {"name": "Windmill", "children": [1, 2]},
            {"name": "Tower", "mesh": 0},
            {"name": "Rotor", "mesh": 1, "translation": [0, 1, 0.15]},
        ],
        "meshes": [
            {"primitives": [{"attributes": {"POSITION": tp, "NORMAL": tn}, "indices": ti, "material": 0}]},
            {"primitives": [{"attributes": {"POSITION": rp, "NORMAL": rn}, "indices": ri, "material": 1}]},
        ],
        "materials": [
            {"name": "Stone", "pbrMetallicRoughness": {"baseColorFactor": [0.6, 0.6, 0.6, 1]}},
            {"name": "Sail", "pbrMetallicRoughness": {"baseColorFactor": [0.9, 0.1, 0.1, 1]}},
        ],
        "animations": [
            {"name": "Spin", "samplers": [{"input": spin_t, "output": spin_v, "interpolation": "LINEAR"}],
             "channels": [{"sampler": 0, "target": {"node": 2, "path": "rotation"}}]},
            {"name": "Bob",
             "samplers": [{"input": bob_t, "output": bob_v, "interpolation": "CUBICSPLINE"},
                          {"input": grow_t, "output": grow_v, "interpolation": "STEP"}],
             "channels": [{"sampler": 0, "target": {"node": 0, "path": "translation"}},
                          {"sampler": 1, "target": {"node": 1, "path": "scale"}}]},
        ],
        "buffers": [{"byteLength": 0}],
        "bufferViews": buf.views,
        "accessors": buf.accessors,
    }
    while len(buf.data) % 4:
        buf.data.append(0)
    doc["buffers"][0]["byteLength"] = len(buf.data)
    text = json.dumps(doc, separators=(",", ":")).encode()
    text += b" " * (-len(text) % 4)
    body = struct.pack("<II", len(text), 0x4E4F534A) + text + struct.pack("<II", len(buf.data), 0x004E4942) + bytes(buf.data)
    return struct.pack("<III", 0x46546C67, 2, 12 + len(body)) + body


if __name__ == "__main__":
    os.makedirs(OUT, exist_ok=True)
    with open(os.path.join(OUT, "Windmill.glb"), "wb") as f:
        f.write(windmill())
