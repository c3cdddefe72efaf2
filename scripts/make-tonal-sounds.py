#!/usr/bin/env python3
"""Synthesises the scenario sounds that sox's one-line synth does badly: loops that must not have a seam
(every periodic part has a whole number of cycles in the loop, noise is cross-faded from the loop's end
into its start) and tunes whose notes need their own envelopes. 22.05 kHz, 16-bit mono WAV,
deterministic (a seeded generator). Called by scripts/make-sounds.
    scripts/make-tonal-sounds.py OUT_DIR
"""
import math
import os
import random
import struct
import sys
import wave

RATE = 22050


def write(path, samples, peak_db, rms_db=None):
    """Scaled to the peak level, or to the RMS level when one is given (the peak then stays below it)."""
    top = max(abs(v) for v in samples) or 1.0
    gain = 10 ** (peak_db / 20) / top
    if rms_db is not None:
        rms = math.sqrt(sum(v * v for v in samples) / len(samples)) or 1.0
        gain = min(gain, 10 ** (rms_db / 20) / rms)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(round(v * gain * 32767))) for v in samples))
    print(path)


def lowpass(x, hz):
    a = 1 - math.exp(-2 * math.pi * hz / RATE)
    y, out = 0.0, []
    for v in x:
        y += a * (v - y)
        out.append(y)
    return out


def seamless_noise(n, hz, rnd):
    """Low-passed noise of n samples whose end runs into its start: made longer, then its tail is
    cross-faded (equal power) over its head."""
    fade = RATE // 5
    x = lowpass([rnd.uniform(-1, 1) for _ in range(n + fade + RATE // 10)], hz)[RATE // 10:]
    out = x[:n]
    for i in range(fade):
        t = i / fade
        out[i] = x[n + i] * math.cos(t * math.pi / 2) + x[i] * math.sin(t * math.pi / 2)
    return out


def rotor(rnd):
    """A helicopter: the main rotor's blade slap (14 a second: a low thump and a burst of air on each),
    a bed of rushing air and a faint turbine whine. Two seconds, 28 slaps."""
    n = 2 * RATE
    slaps = 28
    air = seamless_noise(n, 700, rnd)
    hiss = seamless_noise(n, 3000, rnd)
    out = []
    for i in range(n):
        t = i / RATE
        phase = (i * slaps / n) % 1.0  # place within the current blade pass
        # each slap rises in 5 ms (no click) and dies away before the next
        rise = 0.07
        env = (math.sin(math.pi / 2 * phase / rise) ** 2 if phase < rise else 1.0) * math.exp(-phase * 9)
        thump = math.sin(2 * math.pi * 62 * t) * env  # 62 Hz: 124 whole cycles in the loop
        whine = 0.015 * math.sin(2 * math.pi * 1150 * t) + 0.008 * math.sin(2 * math.pi * 2300 * t)
        out.append(0.55 * thump + 1.6 * air[i] * (0.35 + 0.65 * env) + 0.25 * hiss[i] * env + whine)
    return out


def alarm():
    """A siren: a tone with a few harmonics gliding 650 -> 1100 -> 650 Hz, twice in 2.4 s, its phase
    carried on so the glide and the loop have no seam."""
    n = int(2.4 * RATE)
    freq = [650 + 450 * (0.5 - 0.5 * math.cos(2 * math.pi * 2 * i / n)) for i in range(n)]
    cycles = sum(freq) / RATE
    scale = round(cycles) / cycles  # a whole number of cycles over the loop
    phase, out = 0.0, []
    for f in freq:
        s = math.sin(phase) + 0.35 * math.sin(2 * phase) + 0.15 * math.sin(3 * phase)
        out.append(s)
        phase += 2 * math.pi * f * scale / RATE
    return out


def fanfare():
    """The capture: three brassy notes (880, 660, 990 Hz), each with a soft attack and release."""
    out = []
    for hz, seconds in ((880, 0.18), (660, 0.18), (990, 0.35)):
        n = int(seconds * RATE)
        for i in range(n):
            t = i / RATE
            env = min(1.0, t / 0.008) * min(1.0, (n - i) / (0.04 * RATE))
            ph = 2 * math.pi * hz * t
            out.append(env * (math.sin(ph) + 0.5 * math.sin(2 * ph) + 0.25 * math.sin(3 * ph) + 0.12 * math.sin(4 * ph)))
    return out


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "samples", "bundles")
    rnd = random.Random(7)
    write(os.path.join(out, "prisoner-search/sounds/rotor.wav"), rotor(rnd), -3, rms_db=-15)
    write(os.path.join(out, "prisoner-search/sounds/alarm.wav"), alarm(), -8)
    write(os.path.join(out, "prisoner-search/sounds/busted.wav"), fanfare(), -6)


if __name__ == "__main__":
    main()
