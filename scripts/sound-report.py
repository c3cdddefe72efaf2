#!/usr/bin/env python3
"""Listens to a recording by numbers: a WAV written by `catalive --record-audio` (or any PCM/float WAV).

Prints peak and RMS per side in dBFS, the number of clipped samples, the level per window, the sound
events (onsets after silence or a jump in level) with their length, peak, balance and main frequencies,
and clicks (steps between neighbouring samples far above the signal's own slope).
    scripts/sound-report.py REC.wav [--window 0.1] [--levels] [--log RUN.log]
With --log, the "[sound] T s ..." lines of a run with --trace-sounds are printed with their app time,
to tell which sound each event belongs to.
Plain Python, no NumPy needed.
"""
import argparse
import cmath
import math
import re
import struct
import sys


def read_wav(path):
    data = open(path, "rb").read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        sys.exit(f"{path}: not a WAV file")
    pos, fmt, frames = 12, None, None
    while pos + 8 <= len(data):
        cid, size = data[pos:pos + 4], struct.unpack_from("<I", data, pos + 4)[0]
        body = data[pos + 8:pos + 8 + size]
        if cid == b"fmt ":
            tag, channels, rate = struct.unpack_from("<HHI", body)
            bits = struct.unpack_from("<H", body, 14)[0]
            if tag == 0xFFFE:
                tag = struct.unpack_from("<H", body, 24)[0]
            fmt = (tag, channels, rate, bits)
        elif cid == b"data":
            frames = body
        pos += 8 + size + (size & 1)
    tag, channels, rate, bits = fmt
    if tag == 3 and bits == 32:
        samples = struct.unpack(f"<{len(frames) // 4}f", frames[:len(frames) // 4 * 4])
    elif tag == 1 and bits == 16:
        samples = [v / 32768.0 for v in struct.unpack(f"<{len(frames) // 2}h", frames[:len(frames) // 2 * 2])]
    else:
        sys.exit(f"{path}: unsupported sample format {tag}/{bits}")
    sides = [samples[c::channels] for c in range(channels)]
    if channels == 1:
        sides.append(sides[0])
    return rate, sides[0], sides[1]


def db(v):
    return 20 * math.log10(v) if v > 1e-10 else -200.0


def rms(x):
    return math.sqrt(sum(v * v for v in x) / len(x)) if x else 0.0


def fft(x):
    n = len(x)
    if n == 1:
        return list(x)
    even, odd = fft(x[0::2]), fft(x[1::2])
    tw = [cmath.exp(-2j * math.pi * k / n) * odd[k] for k in range(n // 2)]
    return [even[k] + tw[k] for k in range(n // 2)] + [even[k] - tw[k] for k in range(n // 2)]


def main_frequencies(x, rate, count=3):
    n = 4096
    while n > len(x) and n > 256:
        n //= 2
    if len(x) < n:
        return []
    mid = (len(x) - n) // 2
    seg = [x[mid + i] * (0.5 - 0.5 * math.cos(2 * math.pi * i / n)) for i in range(n)]
    mags = [abs(v) for v in fft(seg)[:n // 2]]
    peaks = [k for k in range(2, n // 2 - 1) if mags[k] >= mags[k - 1] and mags[k] >= mags[k + 1]]
    peaks.sort(key=lambda k: -mags[k])
    out = []
    for k in peaks:
        f = k * rate / n
        if all(abs(f - g) > rate / n * 3 for g, _ in out):
            out.append((f, mags[k]))
        if len(out) == count:
            break
    top = (out[0][1] if out else 1) or 1
    return [(round(f), round(db(m / top), 1)) for f, m in out]


def clicks(x, rate):
    """Samples where the signal breaks off its own course: the second difference far above the local one
    (a cut or a jump, not a sound; a steady tone or noise has a smooth second difference)."""
    found = []
    span = rate // 200  # 5 ms either side
    d2 = [0.0, 0.0] + [abs(x[i] - 2 * x[i - 1] + x[i - 2]) for i in range(2, len(x))]
    # a running sum makes the local mean cheap
    acc = [0.0]
    for v in d2:
        acc.append(acc[-1] + v)
    i = span
    while i < len(d2) - span:
        if d2[i] > 0.05:
            local = (acc[i + span] - acc[i - span] - d2[i] - d2[i - 1] - d2[min(i + 1, len(d2) - 1)]) / (2 * span - 3)
            if d2[i] > 10 * max(local, 2e-3):
                found.append((i / rate, d2[i]))
                i += span
                continue
        i += 1
    return found


def loop_step(x):
    """How far the wrap from the last sample to the first jumps, against the clip's usual sample step."""
    steps = [abs(x[i] - x[i - 1]) for i in range(1, len(x))]
    usual = sorted(steps)[len(steps) * 99 // 100] if steps else 0
    return abs(x[0] - x[-1]), usual


def log_marks(path):
    pat = re.compile(r"\[sound\] ([0-9.]+) s (.*)")
    marks = []
    for line in open(path, errors="replace"):
        m = pat.search(line)
        if m:
            marks.append((float(m.group(1)), m.group(2).strip()[:100]))
    return marks


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("wav")
    ap.add_argument("--window", type=float, default=0.1)
    ap.add_argument("--log")
    ap.add_argument("--loop", action="store_true", help="a loop clip: report the step at its wrap")
    ap.add_argument("--levels", action="store_true", help="print every window's level")
    a = ap.parse_args()
    rate, left, right = read_wav(a.wav)
    n = len(left)
    print(f"{a.wav}: {n / rate:.2f} s, {rate} Hz")
    for name, x in (("left", left), ("right", right)):
        peak = max((abs(v) for v in x), default=0)
        clipped = sum(1 for v in x if abs(v) >= 0.9999)
        print(f"  {name:5s} peak {db(peak):6.1f} dBFS  RMS {db(rms(x)):6.1f} dBFS  clipped samples {clipped}")
    w = max(1, int(a.window * rate))
    levels = []
    for s in range(0, n - w + 1, w):
        levels.append((s / rate, db(rms(left[s:s + w])), db(rms(right[s:s + w])),
                       db(max(max(abs(v) for v in left[s:s + w]), max(abs(v) for v in right[s:s + w])))))
    if a.levels:
        print("  window  L rms  R rms   peak")
        for t, l, r, p in levels:
            print(f"  {t:6.1f} {l:6.1f} {r:6.1f} {p:6.1f}")
    # Events: runs of windows above -60 dBFS; a new event also where the level jumps by 9 dB.
    events, cur = [], None
    for i, (t, l, r, p) in enumerate(levels):
        loud = max(l, r) > -60
        jump = cur is not None and i > 0 and max(l, r) - max(levels[i - 1][1], levels[i - 1][2]) > 9
        if loud and (cur is None or jump):
            if cur is not None:
                cur[1] = i
                events.append(cur)
            cur = [i, None]
        elif not loud and cur is not None:
            cur[1] = i
            events.append(cur)
            cur = None
    if cur is not None:
        cur[1] = len(levels)
        events.append(cur)
    print(f"  events ({len(events)}):")
    for a0, a1 in events:
        s, e = a0 * w, a1 * w
        l, r = left[s:e], right[s:e]
        mono = [(x + y) * 0.5 for x, y in zip(l, r)]
        peak = max(max(abs(v) for v in l), max(abs(v) for v in r))
        bal = db(rms(r)) - db(rms(l))
        print(f"    {s / rate:7.2f}-{e / rate:7.2f} s  peak {db(peak):6.1f}  RMS L {db(rms(l)):6.1f} R {db(rms(r)):6.1f}"
              f" (R-L {bal:+.1f} dB)  freqs {main_frequencies(mono, rate)}")
    cl = clicks(left, rate) + clicks(right, rate)
    print(f"  clicks ({len(cl)}): " + ", ".join(f"{t:.3f}s ({d:.2f})" for t, d in sorted(cl)[:30]))
    if a.loop:
        wrap, usual = loop_step(left)
        print(f"  loop wrap step {wrap:.3f} (99th percentile of the clip's steps {usual:.3f})")
    if a.log:
        print("  log:")
        for t, text in log_marks(a.log):
            print(f"    {t:7.2f} s  {text}")


if __name__ == "__main__":
    main()
