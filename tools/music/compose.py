#!/usr/bin/env python3
"""Composes and renders the Tarnwick soundtrack.

Every note, drum hit and instrument voice is written and synthesised here with
the Python standard library; sox adds the rain, the room (reverb, tape echo),
mixes the parts and masters them; oggenc encodes the result.

    python3 tools/music/compose.py            # all tracks into tk-audio/
    python3 tools/music/compose.py --only 2   # one track (1-based)

The output is deterministic: fixed random seeds here, repeatable mode in sox.
"""

import argparse
import math
import operator
import os
import random
import shutil
import subprocess
import sys
import tempfile
from array import array
from concurrent.futures import ProcessPoolExecutor
from functools import lru_cache
from itertools import repeat

SR = 44100
TAU = 2.0 * math.pi
sin = math.sin
exp = math.exp

BAND = "Low Tide Syndicate"
ALBUM = "Tarnwick Original Soundtrack"
MAX_BYTES = 1_900_000          # keep every file safely under 2 MB
PEAK_DB = -1.0                 # master peak level in dBFS

# ---------------------------------------------------------------- harmony ---

PITCH = {"C": 0, "C#": 1, "Db": 1, "D": 2, "D#": 3, "Eb": 3, "E": 4, "F": 5,
         "F#": 6, "Gb": 6, "G": 7, "G#": 8, "Ab": 8, "A": 9, "A#": 10,
         "Bb": 10, "B": 11}

QUALITY = {
    "": (0, 4, 7), "m": (0, 3, 7), "m7": (0, 3, 7, 10), "m9": (0, 3, 7, 10, 14),
    "maj7": (0, 4, 7, 11), "maj9": (0, 4, 7, 11, 14), "7": (0, 4, 7, 10),
    "7sus4": (0, 5, 7, 10), "7b9": (0, 4, 7, 10, 13), "13": (0, 4, 7, 10, 14, 21),
    "m7b5": (0, 3, 6, 10), "mM9": (0, 3, 7, 11, 14),
}

# scale (relative to the chord root) that a soloist uses over each quality
MODE = {
    "m": (0, 2, 3, 5, 7, 8, 10), "m7": (0, 2, 3, 5, 7, 9, 10),
    "m9": (0, 2, 3, 5, 7, 9, 10), "m7b5": (0, 1, 3, 5, 6, 8, 10),
    "7b9": (0, 1, 4, 5, 7, 8, 10), "7": (0, 2, 4, 5, 7, 9, 10),
    "13": (0, 2, 4, 6, 7, 9, 10), "maj7": (0, 2, 4, 5, 7, 9, 11),
    "maj9": (0, 2, 4, 5, 7, 9, 11), "mM9": (0, 2, 3, 5, 7, 9, 11),
    "": (0, 2, 4, 5, 7, 9, 11), "7sus4": (0, 2, 5, 7, 9, 10),
}


def midi(name):
    """'C#5' -> 73"""
    return 12 * (int(name[-1]) + 1) + PITCH[name[:-1]]


def mtof(m):
    return 440.0 * 2.0 ** ((m - 69) / 12.0)


def parse_chord(sym):
    root = sym[:2] if len(sym) > 1 and sym[1] in "b#" else sym[:1]
    return PITCH[root], QUALITY[sym[len(root):]], sym[len(root):]


def voicing(sym, low, rootless=False):
    """Close voicing of the chord folded into the octave starting at `low`."""
    root, ivs, _ = parse_chord(sym)
    if rootless and len(ivs) > 3:
        ivs = ivs[1:]
    pcs = {(root + iv) % 12 for iv in ivs}
    return sorted(low + (pc - low) % 12 for pc in pcs)


def plain(sym):
    """The chord without its ninth, for pads that sit low."""
    return sym.replace("m9", "m7").replace("7b9", "7")


def bass_tone(sym, code, low=33):
    """Chord tone for a bass line: R, 3, 5, 5- (fifth below), b7, 8 (octave)."""
    root, ivs, _ = parse_chord(sym)
    r = low + (root - low) % 12
    return r + {"R": 0, "3": ivs[1], "5": ivs[2], "5-": ivs[2] - 12,
                "b7": ivs[3] if len(ivs) > 3 else 12, "8": 12}[code]


def scale_pitches(sym, lo, hi):
    root, _, q = parse_chord(sym)
    pcs = {(root + d) % 12 for d in MODE[q]}
    return [m for m in range(lo, hi + 1) if m % 12 in pcs]


def chord_pitches(sym, lo, hi):
    root, ivs, _ = parse_chord(sym)
    pcs = {(root + iv) % 12 for iv in ivs}
    return [m for m in range(lo, hi + 1) if m % 12 in pcs]

# ------------------------------------------------------------ instruments ---
# Each returns a mono list of samples; identical calls are cached.


def lowpass(x, fc):
    a = 1.0 - exp(-TAU * fc / SR)
    y = 0.0
    out = [0.0] * len(x)
    for i, v in enumerate(x):
        y += a * (v - y)
        out[i] = y
    return out


def highpass(x, fc):
    return [v - w for v, w in zip(x, lowpass(x, fc))]


def noise(n, seed):
    r = random.Random(seed).random
    return [2.0 * r() - 1.0 for _ in range(n)]


@lru_cache(maxsize=None)
def epiano(m, dur, vel=0.7, bright=1.0):
    """Electric piano: two-operator FM with a decaying index and a tine."""
    f = mtof(m)
    w = TAU * f / SR
    nd = int(dur * SR)
    n = nd + int(0.5 * SR)
    ka = exp(-1.0 / (max(0.7, 2.8 - (m - 48) * 0.045) * SR))
    ki = exp(-1.0 / (0.3 * SR))
    kt = exp(-1.0 / (0.025 * SR))
    kr = exp(-1.0 / (0.09 * SR))
    i0, i1 = 1.5 * vel * bright, 0.2 * bright
    tine_amp = 0.09 * vel * bright
    att = 0.004 * SR
    amp = idx = tine = rel = 1.0
    out = [0.0] * n
    for i in range(n):
        ph = w * i
        s = sin(ph + (i1 + i0 * idx) * sin(ph)) + tine_amp * tine * sin(14.0 * ph)
        out[i] = s * amp * rel * (i / att if i < att else 1.0)
        amp *= ka
        idx *= ki
        tine *= kt
        if i >= nd:
            rel *= kr
            if rel < 1e-3:
                return out[:i]
    return out


@lru_cache(maxsize=None)
def pad_note(m, dur, cutoff=1200.0, attack=1.0, release=1.5):
    """Three detuned saws through a 12 dB low-pass, slow swell."""
    f = mtof(m)
    i0, i1, i2 = f * 0.9965 / SR, f * 1.0035 / SR, f * 1.0012 / SR
    p0, p1, p2 = 0.0, 0.37, 0.71
    a = 1.0 - exp(-TAU * cutoff / SR)
    y1 = y2 = 0.0
    nd = int(dur * SR)
    n = nd + int(release * SR)
    na = max(1, int(attack * SR))
    nr = n - nd
    out = [0.0] * n
    for i in range(n):
        p0 += i0
        p1 += i1
        p2 += i2
        if p0 >= 1.0:
            p0 -= 1.0
        if p1 >= 1.0:
            p1 -= 1.0
        if p2 >= 1.0:
            p2 -= 1.0
        x = (p0 + p1 + p2) * (2.0 / 3.0) - 1.0
        y1 += a * (x - y1)
        y2 += a * (y1 - y2)
        e = i / na if i < na else 1.0
        if i >= nd:
            e *= 1.0 - (i - nd) / nr
        out[i] = y2 * e
    return out


@lru_cache(maxsize=None)
def string_note(m, dur, cutoff=2400.0):
    """Ensemble string line: detuned saws with a delayed vibrato."""
    f = mtof(m)
    p0 = p1 = 0.0
    a = 1.0 - exp(-TAU * cutoff / SR)
    y1 = y2 = 0.0
    nd = int(dur * SR)
    n = nd + int(0.6 * SR)
    na = int(0.3 * SR)
    out = [0.0] * n
    for i in range(n):
        t = i / SR
        v = 1.0 + 0.005 * sin(TAU * 5.1 * t) * min(1.0, t / 0.8)
        p0 += f * v * 0.997 / SR
        p1 += f * v * 1.003 / SR
        if p0 >= 1.0:
            p0 -= 1.0
        if p1 >= 1.0:
            p1 -= 1.0
        x = p0 + p1 - 1.0
        y1 += a * (x - y1)
        y2 += a * (y1 - y2)
        e = i / na if i < na else 1.0
        if i >= nd:
            e *= exp(-(i - nd) / (0.15 * SR))
        out[i] = y2 * e
    return out


@lru_cache(maxsize=None)
def sub_bass(m, dur, drop=0.06, fall=0.5):
    """Round dub bass: sine and octave, gently saturated, small pitch dip."""
    f = mtof(m)
    nd = int(dur * SR)
    n = nd + int(0.08 * SR)
    ph = 0.0
    norm = math.tanh(1.6)
    out = [0.0] * n
    for i in range(n):
        t = i / SR
        ph += TAU * f * (1.0 + drop * exp(-t * 30.0)) / SR
        x = math.tanh(1.6 * (sin(ph) + 0.25 * sin(2.0 * ph))) / norm
        e = min(1.0, i / (0.006 * SR)) * exp(-t * fall)
        if i >= nd:
            e *= exp(-(i - nd) / (0.02 * SR))
        out[i] = x * e
    return out


@lru_cache(maxsize=None)
def upright(m, dur, seed=7):
    """Plucked upright bass (Karplus-Strong) with a little body thump."""
    f = mtof(m)
    period = max(2, int(round(SR / f - 0.5)))
    buf = noise(period, seed + m)
    for _ in range(4):
        buf = [0.5 * (buf[i] + buf[i - 1]) for i in range(period)]
    nd = int(dur * SR)
    n = nd + int(0.1 * SR)
    y = buf + [0.0] * n
    g_hold, g_rel = 0.997, 0.93
    for k in range(period, period + n):
        g = g_hold if k - period < nd else g_rel
        y[k] = g * 0.5 * (y[k - period] + y[k - period - 1])
    out = y[period:]
    w = TAU * f / SR
    for i in range(min(n, int(0.6 * SR))):
        out[i] += 0.35 * sin(w * i) * exp(-i / (0.12 * SR))
    out = lowpass(out, 1100.0)
    peak = max(max(out), -min(out)) or 1.0
    return [v / peak for v in out]


@lru_cache(maxsize=None)
def vibes(m, dur, vel=0.8):
    """Vibraphone: bar partials with motor tremolo, damped after the note."""
    f = mtof(m)
    w = TAU * f / SR
    nd = int((dur + 0.4) * SR)
    n = nd + int(0.25 * SR)
    k1, k2, k3 = exp(-1 / (2.2 * SR)), exp(-1 / (0.5 * SR)), exp(-1 / (0.1 * SR))
    a1, a2, a3 = 1.0, 0.22 * vel, 0.07 * vel
    wt = TAU * 5.5 / SR
    kr = exp(-1 / (0.08 * SR))
    rel = 1.0
    out = [0.0] * n
    for i in range(n):
        s = a1 * sin(w * i) + a2 * sin(3.98 * w * i) + a3 * sin(9.9 * w * i)
        trem = 1.0 - 0.28 * (0.5 - 0.5 * math.cos(wt * i))
        out[i] = s * trem * rel * min(1.0, i / 40.0)
        a1 *= k1
        a2 *= k2
        a3 *= k3
        if i >= nd:
            rel *= kr
    return out


@lru_cache(maxsize=None)
def reed(m, dur, cutoff=2200.0, pw=0.4, vib=0.005, breath=0.04, attack=0.04):
    """Melodica / muted clarinet: band-limited pulse and saw with breath."""
    f = mtof(m)
    r = random.Random(m).random
    a = 1.0 - exp(-TAU * cutoff / SR)
    y1 = y2 = 0.0
    p = 0.0
    nd = int(dur * SR)
    n = nd + int(0.15 * SR)
    out = [0.0] * n
    for i in range(n):
        t = i / SR
        dt = f * (1.0 + vib * sin(TAU * 5.2 * t) * min(1.0, t / 0.5)) / SR
        p += dt
        if p >= 1.0:
            p -= 1.0
        # pulse = saw(p) - saw(p - pw); polyBLEP on both edges
        saw = 2.0 * p - 1.0
        if p < dt:
            u = p / dt
            saw -= u + u - u * u - 1.0
        elif p > 1.0 - dt:
            u = (p - 1.0) / dt
            saw -= u * u + u + u + 1.0
        q = p - pw
        if q < 0.0:
            q += 1.0
        saw2 = 2.0 * q - 1.0
        if q < dt:
            u = q / dt
            saw2 -= u + u - u * u - 1.0
        elif q > 1.0 - dt:
            u = (q - 1.0) / dt
            saw2 -= u * u + u + u + 1.0
        x = 0.6 * (saw - saw2) + 0.35 * saw + breath * (2.0 * r() - 1.0)
        y1 += a * (x - y1)
        y2 += a * (y1 - y2)
        e = min(1.0, t / attack)
        if i >= nd:
            e *= exp(-(i - nd) / (0.035 * SR))
        out[i] = y2 * e
    return out


@lru_cache(maxsize=None)
def acid(m, dur, cutoff, accent, reso=0.45):
    """Pulse bass: polyBLEP saw into a state-variable filter with envelope."""
    f = mtof(m)
    dt = f / SR
    p = 0.0
    low = band = 0.0
    q = reso * (0.7 if accent else 1.0)
    depth = 3.0 if accent else 1.4
    kf = exp(-1.0 / (0.07 * SR))
    fenv = 1.0
    nd = int(dur * SR)
    n = nd + int(0.02 * SR)
    out = [0.0] * n
    for i in range(n):
        p += dt
        if p >= 1.0:
            p -= 1.0
        x = 2.0 * p - 1.0
        if p < dt:
            u = p / dt
            x -= u + u - u * u - 1.0
        elif p > 1.0 - dt:
            u = (p - 1.0) / dt
            x -= u * u + u + u + 1.0
        fc = min(6500.0, cutoff * (1.0 + depth * fenv))
        fenv *= kf
        F = 2.0 * sin(math.pi * fc / SR)
        low += F * band
        band += F * (x - low - q * band)
        e = min(1.0, i / 80.0)
        if i >= nd:
            e *= 1.0 - (i - nd) / (n - nd)
        out[i] = low * e
    return out


@lru_cache(maxsize=None)
def bell(m, dur, tail=1.5, index=2.0):
    """FM bell (ratio 3.5)."""
    w = TAU * mtof(m) / SR
    n = int((dur + tail) * SR)
    ka, ki = exp(-1 / (1.0 * SR)), exp(-1 / (0.35 * SR))
    amp = idx = 1.0
    out = [0.0] * n
    for i in range(n):
        ph = w * i
        out[i] = sin(ph + index * idx * sin(3.5 * ph)) * amp * min(1.0, i / 60.0)
        amp *= ka
        idx *= ki
    return out


@lru_cache(maxsize=None)
def foghorn(low_m, high_m, dur):
    """Distant harbour horn: two low saw tones, heavily low-passed."""
    f1, f2 = mtof(low_m), mtof(high_m)
    p1 = p2 = 0.0
    a = 1.0 - exp(-TAU * 320.0 / SR)
    y1 = y2 = 0.0
    n = int((dur + 1.8) * SR)
    nd = int(dur * SR)
    out = [0.0] * n
    for i in range(n):
        t = i / SR
        droop = 1.0 - 0.025 * max(0.0, (t - dur + 0.6)) / 2.4
        p1 += f1 * droop / SR
        p2 += f2 * droop / SR
        p1 -= int(p1)
        p2 -= int(p2)
        x = p1 + 0.8 * p2 - 0.9
        y1 += a * (x - y1)
        y2 += a * (y1 - y2)
        e = min(1.0, t / 0.7)
        if i >= nd:
            e *= exp(-(i - nd) / (0.45 * SR))
        out[i] = y2 * e
    return out


@lru_cache(maxsize=None)
def kick(f0=110.0, f1=45.0, decay=0.42):
    n = int(decay * 3.0 * SR)
    click = noise(int(0.01 * SR), 11)
    ph = 0.0
    out = [0.0] * n
    for i in range(n):
        t = i / SR
        ph += TAU * (f1 + (f0 - f1) * exp(-t * 32.0)) / SR
        s = sin(ph) * exp(-t / decay)
        if i < len(click):
            s += 0.25 * click[i] * exp(-t * 500.0)
        out[i] = math.tanh(1.4 * s)
    return out


@lru_cache(maxsize=None)
def snare(tone=185.0, decay=0.16, body=0.5, bright=7000.0, seed=3):
    n = int(max(0.45, decay * 4) * SR)
    nz = highpass(lowpass(noise(n, seed), bright), 900.0)
    out = [0.0] * n
    for i in range(n):
        t = i / SR
        out[i] = (2.2 * nz[i] * exp(-t / decay)
                  + body * (sin(TAU * tone * t) * exp(-t / 0.05)
                            + 0.5 * sin(TAU * tone * 1.63 * t) * exp(-t / 0.03)))
    return out


@lru_cache(maxsize=None)
def metal(decay, hp=6500.0, noise_mix=0.6, length=None, seed=5):
    """Hi-hat / ride: six detuned square waves plus noise, high-passed."""
    n = int((length or decay * 6.0) * SR)
    freqs = (205.3, 304.4, 369.6, 522.7, 540.0, 800.0)
    incs = [f * 3.3 / SR for f in freqs]
    ph = [0.1 * k for k in range(6)]
    nz = noise(n, seed)
    raw = [0.0] * n
    for i in range(n):
        s = 0.0
        for k in range(6):
            v = ph[k] + incs[k]
            v -= int(v)
            ph[k] = v
            s += 1.0 if v < 0.5 else -1.0
        raw[i] = (1.0 - noise_mix) * s / 6.0 + noise_mix * nz[i]
    x = highpass(highpass(raw, hp), hp)
    return [v * exp(-i / (decay * SR)) * min(1.0, i / 20.0) for i, v in enumerate(x)]


@lru_cache(maxsize=None)
def clap(seed=9):
    n = int(0.35 * SR)
    nz = highpass(lowpass(noise(n, seed), 3200.0), 700.0)
    out = [0.0] * n
    for i in range(n):
        t = i / SR
        e = exp(-t / 0.12)
        for start in (0.0, 0.011, 0.022):
            if t >= start:
                e += 1.5 * exp(-(t - start) / 0.004) if start < 0.03 else 0.0
        out[i] = 2.0 * nz[i] * e
    return out


@lru_cache(maxsize=None)
def tick(f=2400.0):
    """Clock tick / wood block."""
    n = int(0.06 * SR)
    return [sin(TAU * f * i / SR) * exp(-i / (0.008 * SR))
            + 0.5 * sin(TAU * f * 1.47 * i / SR) * exp(-i / (0.005 * SR))
            for i in range(n)]


@lru_cache(maxsize=None)
def swish(dur, seed=21):
    """Brush sweep on the snare head."""
    n = int(dur * SR)
    nz = highpass(lowpass(noise(n, seed), 5500.0), 1400.0)
    return [v * (sin(math.pi * i / n) ** 2) for i, v in enumerate(nz)]


@lru_cache(maxsize=None)
def riser(dur, seed=31):
    """Noise swell with an opening filter, leading into a section."""
    n = int(dur * SR)
    nz = noise(n, seed)
    y1 = y2 = 0.0
    out = [0.0] * n
    for i in range(n):
        x = i / n
        a = 1.0 - exp(-TAU * (200.0 * 40.0 ** x) / SR)
        y1 += a * (nz[i] - y1)
        y2 += a * (y1 - y2)
        out[i] = y2 * x * x * (2.0 - x)
    return out


@lru_cache(maxsize=None)
def droplet(f):
    n = int(0.03 * SR)
    return [sin(TAU * f * (1.0 + 0.8 * i / n) * i / SR) * exp(-i / (0.004 * SR))
            for i in range(n)]


@lru_cache(maxsize=None)
def chord(instrument, notes, dur, strum=0.0, **kw):
    """The notes of a chord summed into one signal, optionally strummed upwards."""
    parts = [instrument(m, dur, **kw) for m in notes]
    off = int(strum * SR)
    out = [0.0] * max(len(p) + k * off for k, p in enumerate(parts))
    for k, p in enumerate(parts):
        o = k * off
        out[o:o + len(p)] = map(operator.add, out[o:o + len(p)], p)
    return out


def spread_chord(song, stem, t, instrument, notes, dur, gain, width=0.35, strum=0.0, **kw):
    """Lower half of the chord to the left, upper half to the right."""
    half = len(notes) // 2
    song.add(stem, t, chord(instrument, tuple(notes[:half]), dur, strum, **kw), gain, -width)
    song.add(stem, t + half * strum, chord(instrument, tuple(notes[half:]), dur, strum, **kw),
             gain, width)


@lru_cache(maxsize=None)
def crackle_pop(seed):
    n = int(0.004 * SR)
    nz = noise(n, seed)
    return [v * exp(-i / 25.0) for i, v in enumerate(nz)]

# ------------------------------------------------------------------ score ---


class Song:
    """A timeline of stereo stems plus a bar/step clock (16 steps a bar)."""

    def __init__(self, title, bpm, bars, tail, seed, swing=0.5, fade=8.0):
        self.title = title
        self.fade = fade
        self.bar = 240.0 / bpm
        self.step = self.bar / 16.0
        self.bars = bars
        self.length = bars * self.bar + tail
        self.n = int(self.length * SR)
        self.swing = swing
        self.rng = random.Random(seed)
        self.stems = {}

    def t(self, bar, step=0.0):
        beat, frac = divmod(step, 4.0)
        f = frac / 4.0
        if self.swing != 0.5:
            f = f / 0.5 * self.swing if f < 0.5 else self.swing + (f - 0.5) / 0.5 * (1.0 - self.swing)
        return (bar * 16 + beat * 4 + f * 4) * self.step

    def d(self, steps):
        """Duration of `steps` sixteenths, rounded so that notes are cached."""
        return round(steps * self.step, 4)

    def add(self, stem, t, sig, gain=1.0, pan=None):
        """Mixes sig into a stem at time t; a stem whose parts never give a pan stays mono."""
        if stem not in self.stems:
            self.stems[stem] = (array("f", bytes(4 * self.n)),
                                None if pan is None else array("f", bytes(4 * self.n)))
        left, right = self.stems[stem]
        if (pan is None) != (right is None):
            raise ValueError("stem %s mixes mono and panned parts" % stem)
        o = int(round(t * SR))
        if o < 0:
            sig, o = sig[-o:], 0
        m = min(len(sig), self.n - o)
        if m <= 0:
            return
        src = sig if m == len(sig) else sig[:m]
        if pan is None:
            gains = ((left, gain),)
        else:
            a = (pan + 1.0) * math.pi / 4.0
            gains = ((left, gain * math.cos(a) * math.sqrt(2)),
                     (right, gain * math.sin(a) * math.sqrt(2)))
        for buf, g in gains:
            buf[o:o + m] = array("f", map(operator.add, buf[o:o + m],
                                          map(operator.mul, src, repeat(g))))

    def at(self, stem, bar, step, sig, gain=1.0, pan=None, jitter=0.0):
        t = self.t(bar, step)
        if jitter:
            t += self.rng.uniform(-jitter, jitter)
        self.add(stem, max(0.0, t), sig, gain, pan)


def segments(entry):
    """A bar's harmony: 'Dm9' or [(step, 'A7sus4'), (8, 'A7')] -> [(start, end, sym)]."""
    segs = [(0, entry)] if isinstance(entry, str) else entry
    ends = [s for s, _ in segs[1:]] + [16]
    return [(s, e, sym) for (s, sym), e in zip(segs, ends)]


def play_line(song, stem, instrument, bar0, line, gain=1.0, pan=None, transpose=0, **kw):
    """line: one list per bar of (step, note name, length in steps)."""
    for b, notes in enumerate(line):
        for step, name, length in notes:
            sig = instrument(midi(name) + transpose, song.d(length), **kw)
            song.at(stem, bar0 + b, step, sig, gain, pan)

# ------------------------------------------------- 1: dub in the rain ---


def rain_on_the_cargo_cranes():
    s = Song("Rain On The Cargo Cranes", bpm=78, bars=40, tail=9.0, seed=101, fade=9.0)
    prog_a = ["Dm9", "Dm9", "Bbmaj7", [(0, "A7sus4"), (8, "A7")]]
    prog_b = ["Gm9", "Ebmaj7", "Bbmaj7", [(0, "A7sus4"), (8, "A7b9")]]

    def harmony(bar):
        if bar >= 38:
            return segments("Dm9")
        return segments((prog_b if 24 <= bar < 32 else prog_a)[bar % 4])

    intro, brk, outro = range(0, 4), range(20, 24), range(38, 40)

    # pad and electric piano
    for bar in range(s.bars):
        for start, end, sym in harmony(bar):
            length = end - start
            if bar == 38:
                length = 32 + 4.0 / s.step
            pg = 0.55 if bar in intro or bar in brk or bar >= 38 else 0.38
            if bar != 39:
                s.at("pad", bar, start, chord(pad_note, tuple(voicing(plain(sym), 50)), s.d(length),
                                              cutoff=1100.0, attack=1.2, release=2.5), pg / 4)
            if bar == 39:
                continue
            if bar in intro or bar in brk:
                hits = [(start, length, 0.5, 0.8)]
            elif bar >= 38:
                hits = [(0, 24, 0.5, 0.8)]
            elif length == 16:
                hits = [(0, 7, 0.7, 1.0), (10, 4, 0.45, 0.6)]
            else:
                hits = [(start, length - 1, 0.65, 1.0)]
            for hs, hl, vel, g in hits:
                spread_chord(s, "keys", s.t(bar, hs), epiano, voicing(sym, 53, rootless=True),
                             s.d(hl), 0.32 * g, strum=0.009, vel=vel)

    # dub bass
    p_main = [(0, "R", 6), (6, "3", 2), (8, "5", 4), (14, "R", 2)]
    p_fill = [(0, "R", 4), (4, "R", 2), (7, "5", 3), (10, "3", 2), (12, "5-", 4)]
    for bar in range(4, 39):
        if bar in (20, 21):
            continue
        for start, end, sym in harmony(bar):
            if bar in (4, 5, 22, 23) or bar == 38:
                pattern = [(0, "R", 14)]
            elif end - start == 16:
                pattern = p_fill if bar % 8 == 5 else p_main
            else:
                pattern = [(0, "R", 5), (6, "5-", 2)]
            for st, code, ln in pattern:
                s.at("bass", bar, start + st, sub_bass(bass_tone(sym, code), s.d(ln)), 0.9)

    # drums
    for bar in range(4, 38):
        if bar in brk:
            for st in range(0, 16, 2):
                s.at("hats", bar, st, metal(0.03), 0.18 if st % 4 else 0.28, pan=0.3)
            for st in (4, 12):
                s.at("snare", bar, st, tick(1700.0), 0.25, pan=-0.2)
            if bar == 23:
                for st in range(8, 16):
                    s.at("snare", bar, st, snare(), 0.15 + 0.05 * (st - 8), pan=-0.1)
            continue
        kicks = [(0, 1.0), (7, 0.55), (10, 0.85)] + ([(14, 0.5)] if bar % 4 == 3 else [])
        for st, g in kicks:
            s.at("kick", bar, st, kick(), g)
        if bar >= 6:
            for st in (4, 12):
                s.at("snare", bar, st, snare(), 0.75, pan=-0.1)
            if bar % 8 == 7:
                s.at("snare", bar, 15, snare(), 0.25, pan=-0.1)
        for st in range(16):
            if st % 2 == 0:
                g = 0.45 if st % 4 == 2 else 0.3
            elif s.rng.random() < 0.3:
                g = 0.12
            else:
                continue
            s.at("hats", bar, st, metal(0.03), g, pan=0.3, jitter=0.004)
        if bar % 2 == 1:
            s.at("hats", bar, 14, metal(0.22), 0.22, pan=0.3)
    for bar in (6, 24, 32):
        s.at("hats", bar, 0, metal(1.4, hp=3500.0), 0.35, pan=-0.3)

    # melodica tune, with a bell an octave above on the last pass
    tune_a = [
        [(0, "A4", 6), (6, "G4", 2), (8, "F4", 4), (12, "E4", 4)],
        [(0, "D4", 10), (12, "F4", 2), (14, "A4", 2)],
        [(0, "D5", 6), (6, "C5", 2), (8, "A4", 8)],
        [(0, "G4", 4), (4, "E4", 4), (8, "C#5", 8)],
        [(0, "D5", 6), (6, "E5", 2), (8, "F5", 6), (14, "E5", 2)],
        [(0, "D5", 4), (4, "C5", 4), (8, "A4", 8)],
        [(0, "F4", 4), (4, "G4", 4), (8, "A4", 4), (12, "Bb4", 4)],
        [(0, "E5", 6), (6, "D5", 2), (8, "C#5", 8)],
    ]
    tune_b = [
        [(0, "Bb4", 6), (6, "A4", 2), (8, "G4", 4), (12, "D5", 4)],
        [(0, "D5", 8), (8, "Bb4", 4), (12, "G4", 4)],
        [(0, "F4", 4), (4, "A4", 4), (8, "C5", 6), (14, "D5", 2)],
        [(0, "E5", 8), (8, "C#5", 4), (12, "Bb4", 4)],
        [(0, "A4", 6), (6, "Bb4", 2), (8, "D5", 8)],
        [(0, "G5", 4), (4, "F5", 4), (8, "D5", 8)],
        [(0, "D5", 4), (4, "C5", 4), (8, "Bb4", 4), (12, "A4", 4)],
        [(0, "G4", 6), (6, "A4", 2), (8, "C#5", 8)],
    ]
    ending = tune_a[:6] + [[(0, "D5", 16)]]
    play_line(s, "lead", reed, 12, tune_a, 0.5, pan=0.1)
    play_line(s, "lead", reed, 24, tune_b, 0.5, pan=0.1)
    play_line(s, "lead", reed, 32, ending, 0.5, pan=0.1)
    play_line(s, "bells", bell, 32, ending, 0.12, pan=-0.3, transpose=12)

    # intro bells and the horn across the water
    intro_bells = [[], [(0, "A5", 8), (8, "F5", 8)], [(0, "E5", 8), (8, "D5", 8)],
                   [(8, "C#5", 8)]]
    play_line(s, "bells", bell, 0, intro_bells, 0.3, pan=-0.3)
    play_line(s, "bells", bell, 20, intro_bells[1:], 0.22, pan=0.3)
    s.at("horn", 0, 4, foghorn(midi("A1"), midi("C2"), 3.5), 0.6)
    s.at("horn", 38, 8, foghorn(midi("A1"), midi("D2"), 4.0), 0.5)

    # drips off the roofs
    for _ in range(int(s.length * 4)):
        s.add("drops", s.rng.uniform(0, s.length), droplet(round(s.rng.uniform(1800, 5200), -1)),
              s.rng.uniform(0.03, 0.12), pan=s.rng.uniform(-0.9, 0.9))

    echo = ["echos", "0.8", "0.8", "577", "0.45", "1154", "0.25", "1731", "0.12"]
    mix = {
        "pad": (0.8, ["reverb", "80", "50", "100", "100", "30"]),
        "keys": (1.6, ["tremolo", "3.5", "30", "reverb", "45", "50", "80", "100", "15"]),
        "bass": (0.7, ["lowpass", "700"]),
        "kick": (0.9, []),
        "snare": (0.8, echo + ["reverb", "50"]),
        "hats": (1.4, ["reverb", "20"]),
        "lead": (0.9, echo + ["reverb", "55"]),
        "bells": (0.8, echo + ["reverb", "80"]),
        "horn": (0.9, ["reverb", "90", "40", "100", "100", "50"]),
        "drops": (2.0, ["reverb", "40"]),
        "@rain": (2.75, ["highpass", "500", "lowpass", "6500", "tremolo", "0.07", "35"]),
        "@harbour": (0.5, ["lowpass", "150"]),
    }
    return s, mix

# ------------------------------------------------ 2: tense synth pulse ---


def midnight_tally_at_pier_nine():
    s = Song("Midnight Tally At Pier Nine", bpm=112, bars=56, tail=6.0, seed=202, fade=5.0)
    prog = ["Em9", "Em", "Fmaj7", "Em", "Cmaj7", "Am9", [(0, "B7sus4"), (8, "B7")], "B7b9"]

    def harmony(bar):
        if bar >= 52:
            return segments("Em9")
        return segments(prog[bar % 8])

    def cutoff(bar):
        if bar < 8:
            c = 300 + 40 * bar
        elif bar < 16:
            c = 600 + 65 * (bar - 8)
        elif bar < 32:
            c = 1100 + 45 * (bar - 16)
        elif bar < 40:
            c = 400 + 90 * (bar - 32)
        elif bar < 52:
            c = 2100
        else:
            c = 1500 - 300 * (bar - 52)
        return float(round(c, -2))

    full = set(range(16, 32)) | set(range(40, 52))
    brk = range(32, 40)

    # pulse bass: constant sixteenths, octave jumps, accents on the off-beats
    octave = [0, 0, 12, 0, 0, 12, 0, 0, 0, 0, 12, 0, 0, 12, 0, 12]
    for bar in range(55):
        if 32 <= bar < 36:
            continue
        for start, end, sym in harmony(bar):
            root = bass_tone(sym, "R", low=28)
            for st in range(start, end):
                acc = st % 4 == 2
                sig = acid(root + octave[st], s.d(0.7), cutoff(bar), acc)
                s.at("bass", bar, st, sig, 0.55 if acc else 0.42)
    s.at("bass", 55, 0, acid(bass_tone("Em", "R", 28), s.d(8), 400.0, True), 0.6)

    # the clock
    for bar in range(55):
        for st in range(0, 16, 2):
            if st % 4 and bar in full:
                continue
            g = 0.3 if st == 0 else (0.2 if st % 4 == 0 else 0.1)
            s.at("ticks", bar, st, tick(2400.0 if st == 0 else 1800.0), g, pan=0.45)

    # drums
    for bar in range(8, 56):
        if bar == 55:
            s.at("kick", bar, 0, kick(90.0, 41.0, 1.2), 1.0)
            continue
        if bar in full:
            for st in (0, 4, 8, 12):
                s.at("kick", bar, st, kick(120.0, 46.0, 0.3), 0.85)
        elif bar < 16 or 36 <= bar < 40:
            s.at("kick", bar, 0, kick(100.0, 44.0, 0.35), 0.8)
            s.at("kick", bar, 3, kick(100.0, 44.0, 0.35), 0.5)
        if bar in (16, 40):
            s.at("kick", bar, 0, kick(90.0, 41.0, 1.2), 0.9)
        if bar in full:
            for st in range(16):
                g = 0.42 if st % 4 == 2 else 0.16 + 0.04 * s.rng.random()
                s.at("hats", bar, st, metal(0.028), g, pan=-0.25)
            if bar % 2 == 1 and (24 <= bar < 32 or bar >= 40):
                s.at("hats", bar, 14, metal(0.16), 0.25, pan=-0.25)
        elif bar < 16:
            for st in (2, 6, 10, 14):
                s.at("hats", bar, st, metal(0.028), 0.3, pan=-0.25)
        if 24 <= bar < 32 or 40 <= bar < 52:
            for st in (4, 12):
                s.at("clap", bar, st, clap(), 0.45, pan=0.05)
    for bar in (16, 40):
        s.at("hats", bar, 0, metal(1.6, hp=3000.0), 0.35, pan=0.25)
    s.at("fx", 14, 0, riser(s.d(32)), 0.5)
    s.at("fx", 38, 0, riser(s.d(32)), 0.55)

    # pads
    for bar in range(s.bars):
        for start, end, sym in harmony(bar):
            length = end - start
            if bar >= 52:
                if bar != 52:
                    continue
                length = 64 + 3.0 / s.step
            bright = bar in brk
            s.at("pad", bar, start, chord(pad_note, tuple(voicing(plain(sym), 52)), s.d(length),
                                          cutoff=1500.0 if bright else 850.0, attack=0.6,
                                          release=1.5), (0.32 if bright else 0.22) / 3)
    s.at("drone", 32, 0, sub_bass(28, s.d(128), 0.0, 0.04), 0.5)

    # glassy arpeggio
    shape = [0, 1, 2, 3, 2, 1, 3, 4]
    for bar in sorted(full | set(brk)):
        for start, end, sym in harmony(bar):
            notes = voicing(sym, 64)
            notes = notes + [notes[0] + 12, notes[1] + 12]
            for st in range(start, end):
                if bar in brk and st % 2:
                    continue
                m = notes[shape[st % 8] % len(notes)]
                g = (0.2 if st % 4 == 0 else 0.13) * (1.2 if bar in brk else 1.0)
                s.at("arp", bar, st, bell(m, s.d(1), 0.35, 1.3), g, pan=-0.45 if st % 2 else 0.45)

    # string line
    line = [
        [(0, "B4", 16)], [(0, "G4", 8), (8, "A4", 8)], [(0, "C5", 16)], [(0, "B4", 16)],
        [(0, "E5", 8), (8, "D5", 8)], [(0, "C5", 16)], [(0, "E5", 8), (8, "A4", 8)],
        [(0, "D#5", 16)],
    ]
    answer = [
        [(0, "G5", 12), (12, "F#5", 4)], [(0, "E5", 16)], [(0, "F5", 8), (8, "E5", 8)],
        [(0, "B4", 16)], [(0, "C5", 8), (8, "E5", 8)], [(0, "G5", 8), (8, "E5", 8)],
        [(0, "F#5", 8), (8, "A5", 8)], [(0, "F#5", 16)],
    ]
    play_line(s, "strings", string_note, 24, line, 0.3, pan=-0.15)
    play_line(s, "strings", string_note, 40, line, 0.3, pan=-0.15)
    play_line(s, "strings", string_note, 40, line, 0.12, pan=0.3, transpose=-12)
    play_line(s, "strings", string_note, 48, answer[:4], 0.3, pan=-0.15)
    play_line(s, "strings", string_note, 52, [[(0, "G5", 16)], [(0, "F#5", 16)], [(0, "E5", 32)]],
              0.24, pan=-0.15)
    s.at("arp", 55, 0, bell(midi("E5"), 3.0, 2.0, 1.3), 0.35, pan=0.0)

    dotted = str(round(s.step * 3 * 1000))
    echo = ["echos", "0.8", "0.8", dotted, "0.4", str(2 * int(dotted)), "0.2"]
    mix = {
        "bass": (1.0, []),
        "ticks": (1.2, ["reverb", "25", "50", "60"]),
        "kick": (0.8, []),
        "hats": (1.35, ["reverb", "15"]),
        "clap": (0.8, ["reverb", "50", "50", "80"]),
        "fx": (0.9, ["reverb", "60"]),
        "pad": (0.9, ["reverb", "75", "50", "100", "100", "20"]),
        "drone": (0.9, []),
        "arp": (0.7, echo + ["reverb", "60"]),
        "strings": (0.9, ["reverb", "70", "50", "100", "100", "20"]),
        "@harbour": (0.35, ["lowpass", "120"]),
    }
    return s, mix

# -------------------------------------------- 3: lounge, walking bass ---


def last_call_at_the_lamplight():
    s = Song("Last Call At The Lamplight", bpm=92, bars=48, tail=6.0, seed=303, swing=0.64,
             fade=5.0)
    prog_a = ["Cm9", "Fm9", "Dm7b5", "G7b9", "Cm9", "Ab13", [(0, "Dm7b5"), (8, "G7b9")], "Cm9"]
    prog_b = ["Ebmaj7", "Abmaj7", "Fm9", "G7b9", "Ebmaj7", "Abmaj7", "Dm7b5", "G7b9"]
    prog_end = ["Cm9", "Fm9", "CmM9", "CmM9"]
    # intro 0-3, head 4-11, head again 12-19, bridge 20-27, solo 28-35, head 36-43, end 44-47

    def harmony(bar):
        if bar < 4:
            return segments(prog_a[bar])
        if bar >= 44:
            return segments(prog_end[bar - 44])
        if 20 <= bar < 28:
            return segments(prog_b[bar - 20])
        return segments(prog_a[(bar - 4) % 8])

    # walking bass (two-feel until the second head)
    seq = [(bar, st, en, sym) for bar in range(48) for st, en, sym in harmony(bar)]
    prev = None
    for i, (bar, st, en, sym) in enumerate(seq):
        root = bass_tone(sym, "R", low=31)
        if prev is not None and abs(root - 12 - prev) < abs(root - prev):
            root -= 12
        nxt = seq[i + 1][3] if i + 1 < len(seq) else sym
        target = bass_tone(nxt, "R", low=31)
        if bar >= 46:
            if bar == 46:
                s.at("bass", bar, 0, upright(root, s.d(30)), 0.9)
            continue
        if bar < 12 or bar >= 44:
            beats = [(0, root, 7), (8, bass_tone(sym, "5", 31) if en - st == 16 else root, 7)]
            if en - st < 16:
                beats = [(0, root, 7)]
        else:
            cand = chord_pitches(sym, 31, 50)
            beats = [(0, root, 3.6)]
            count = (en - st) // 4
            cur = root
            for k in range(1, count):
                if k == count - 1:
                    m = target + (1 if cur > target else -1) * s.rng.choice([1, 1, 1, 2])
                else:
                    m = s.rng.choice([c for c in cand if 0 < abs(c - cur) <= 7] or cand)
                beats.append((4 * k, m, 3.6))
                cur = m
        for off, m, ln in beats:
            s.at("bass", bar, st + off, upright(m, s.d(ln)), 0.8 if off == 0 else 0.7,
                 jitter=0.004)
        prev = root

    # rhodes comping
    comps = [[(0, 3)], [(0, 2), (6, 2)], [(2, 2), (10, 3)], [(6, 2), (12, 2)],
             [(0, 6), (10, 2)], [(4, 2), (10, 4)]]
    for bar in range(48):
        for st, en, sym in harmony(bar):
            if bar >= 46:
                if bar == 46:
                    spread_chord(s, "keys", s.t(bar, 0), epiano,
                                 voicing(sym, 53, rootless=True), s.d(28), 0.3, 0.3,
                                 strum=0.03, vel=0.55)
                continue
            pattern = s.rng.choice(comps)
            if en - st < 16:
                pattern = [(0, 3), (6, 1)] if s.rng.random() < 0.5 else [(2, 3)]
            for off, ln in pattern:
                if off >= en - st:
                    continue
                vel = 0.45 + 0.2 * s.rng.random()
                spread_chord(s, "keys", s.t(bar, st + off) + s.rng.uniform(-0.008, 0.008),
                             epiano, voicing(sym, 53, rootless=True), s.d(ln),
                             0.22 * vel / 0.55, 0.3, strum=0.006, vel=0.5, bright=0.8)

    # brushes, ride and hi-hat
    for bar in range(47):
        if bar == 46:
            s.at("ride", bar, 0, metal(1.6, hp=4500.0, noise_mix=0.4, seed=6), 0.3, pan=0.35)
            continue
        for beat in range(4):
            s.at("brush", bar, beat * 4, swish(round(s.step * 3.5, 4)), 0.22, pan=-0.2)
        for st in (4, 12):
            s.at("brush", bar, st, snare(200.0, 0.09, 0.15, 4500.0, seed=8), 0.25, pan=-0.2)
            s.at("hihat", bar, st, metal(0.02, hp=5000.0), 0.18, pan=0.3)
        if bar >= 12 and not 20 <= bar < 28:
            for st, g in ((0, 0.28), (4, 0.36), (6, 0.2), (8, 0.28), (12, 0.36), (14, 0.2)):
                s.at("ride", bar, st, metal(0.9, hp=4500.0, noise_mix=0.4, seed=6), g,
                     pan=0.35, jitter=0.003)
        if 28 <= bar < 36:
            for st in range(2, 16, 2):
                if s.rng.random() < 0.15:
                    s.at("brush", bar, st, snare(200.0, 0.06, 0.2, 4500.0, seed=8),
                         0.12, pan=-0.2)
        if bar % 4 == 0 or bar >= 12:
            s.at("kick", bar, 0, kick(80.0, 48.0, 0.25), 0.3)

    # the tune: vibes first, then a muted clarinet, the bridge on vibes
    head = [
        [(2, "G4", 2), (4, "C5", 4), (8, "D5", 2), (10, "Eb5", 6)],
        [(0, "C5", 6), (6, "Ab4", 2), (8, "G4", 8)],
        [(0, "F4", 4), (4, "Ab4", 4), (8, "C5", 6), (14, "D5", 2)],
        [(0, "B4", 8), (8, "Ab4", 4), (12, "G4", 4)],
        [(0, "G4", 2), (2, "C5", 2), (4, "Eb5", 4), (8, "G5", 6), (14, "F5", 2)],
        [(0, "Eb5", 6), (6, "C5", 2), (8, "F5", 8)],
        [(0, "D5", 4), (4, "C5", 4), (8, "B4", 4), (12, "Ab4", 4)],
        [(0, "G4", 12)],
    ]
    bridge = [
        [(0, "Bb4", 4), (4, "D5", 4), (8, "G5", 8)],
        [(0, "G5", 4), (4, "Eb5", 4), (8, "C5", 8)],
        [(0, "Ab4", 4), (4, "C5", 4), (8, "Eb5", 4), (12, "G5", 4)],
        [(0, "F5", 8), (8, "D5", 4), (12, "B4", 4)],
        [(0, "Eb5", 6), (6, "D5", 2), (8, "Bb4", 8)],
        [(0, "C5", 6), (6, "Eb5", 2), (8, "G5", 8)],
        [(0, "F5", 4), (4, "Eb5", 4), (8, "D5", 4), (12, "C5", 4)],
        [(0, "B4", 8), (8, "D5", 4), (12, "F5", 4)],
    ]
    clarinet = dict(cutoff=1500.0, pw=0.5, vib=0.004, breath=0.03, attack=0.06)
    play_line(s, "vibes", vibes, 4, head, 0.45, pan=0.2)
    play_line(s, "reed", reed, 12, head, 0.5, pan=-0.1, **clarinet)
    play_line(s, "vibes", vibes, 12, head, 0.15, pan=0.2, transpose=12)
    play_line(s, "vibes", vibes, 20, bridge, 0.45, pan=0.2)
    play_line(s, "reed", reed, 36, head, 0.45, pan=-0.1, **clarinet)
    play_line(s, "vibes", vibes, 36, head, 0.3, pan=0.2)
    play_line(s, "vibes", vibes, 44, [[], [], [(0, "C5", 2), (2, "Eb5", 2), (4, "G5", 2),
                                               (6, "B5", 2), (8, "D6", 24)]], 0.4, pan=0.2)

    # vibes solo over the head's changes
    rhythms = [[(0, 4), (4, 2), (6, 2), (8, 4), (12, 4)],
               [(2, 2), (4, 2), (6, 2), (8, 2), (10, 6)],
               [(0, 6), (6, 2), (8, 2), (10, 2), (12, 2), (14, 2)],
               [(0, 2), (2, 2), (4, 4), (10, 2), (12, 4)]]
    endings = [[(0, 12)], [(4, 4), (8, 8)]]
    cur = 67
    for bar in range(28, 36):
        pattern = s.rng.choice(endings if bar % 4 == 3 else rhythms)
        for st, ln in pattern:
            sym = [x for x in harmony(bar) if x[0] <= st][-1][2]
            pool = chord_pitches(sym, 60, 82) if st % 8 == 0 else scale_pitches(sym, 60, 82)
            idx = min(range(len(pool)), key=lambda k: abs(pool[k] - cur))
            idx = max(0, min(len(pool) - 1, idx + s.rng.choice([-2, -1, -1, 1, 1, 2, 3, -3])))
            cur = pool[idx]
            s.at("vibes", bar, st, vibes(cur, s.d(ln)), 0.38 + 0.08 * s.rng.random(), pan=0.2)

    # vinyl crackle under the whole side
    for _ in range(int(s.length * 9)):
        s.add("crackle", s.rng.uniform(0, s.length), crackle_pop(s.rng.randrange(40)),
              s.rng.uniform(0.02, 0.15), pan=s.rng.uniform(-0.7, 0.7))

    mix = {
        "bass": (1.0, ["reverb", "20", "50", "40", "100", "0", "-6"]),
        "keys": (1.35, ["tremolo", "4", "20", "reverb", "35", "50", "60"]),
        "brush": (0.55, ["reverb", "25", "50", "50"]),
        "hihat": (1.2, ["reverb", "25", "50", "50"]),
        "ride": (0.7, ["reverb", "30", "50", "60"]),
        "kick": (0.5, []),
        "vibes": (0.8, ["reverb", "45", "50", "70", "100", "10"]),
        "reed": (0.85, ["reverb", "45", "50", "70", "100", "10"]),
        "crackle": (1.0, ["lowpass", "5000"]),
        "@rain": (0.27, ["highpass", "900", "lowpass", "5000"]),
    }
    return s, mix


TRACKS = [rain_on_the_cargo_cranes, midnight_tally_at_pier_nine, last_call_at_the_lamplight]

# ------------------------------------------------------------- rendering ---


def sox(*args):
    res = subprocess.run(["sox", "-R", "-V2"] + [str(a) for a in args],
                         capture_output=True, text=True)
    if res.returncode != 0:
        raise RuntimeError("sox failed: %s\n%s" % (" ".join(map(str, args)), res.stderr))
    if "clip" in res.stderr:
        raise RuntimeError("sox clipped: %s\n%s" % (" ".join(map(str, args)), res.stderr))


STEM_PEAK = 0.25   # stems are written at this peak so that effects cannot clip


def rms_db(path):
    res = subprocess.run(["sox", path, "-n", "stat"], capture_output=True, text=True)
    for line in res.stderr.splitlines():
        if line.startswith("RMS     amplitude"):
            return 20 * math.log10(max(1e-9, float(line.split(":")[1])))
    raise RuntimeError("no level for " + path)


def write_stem(path, left, right):
    """Writes a stem as raw stereo float at STEM_PEAK; returns its peak before scaling."""
    right = left if right is None else right
    peak = max(max(left), -min(left), max(right), -min(right))
    if peak <= 0.0:
        return 0.0
    k = STEM_PEAK / peak
    out = array("f", bytes(8 * len(left)))
    out[0::2] = array("f", map(operator.mul, left, repeat(k)))
    out[1::2] = out[0::2] if right is left else array("f", map(operator.mul, right, repeat(k)))
    if sys.byteorder != "little":
        out.byteswap()
    with open(path, "wb") as fh:
        out.tofile(fh)
    return peak


def noise_stem(path, seconds, kind):
    """Rain (pink noise) or harbour rumble (brown noise), decorrelated left/right."""
    mono = path + ".mono.wav"
    sox("-n", "-r", SR, "-c", "1", "-e", "floating-point", "-b", "32", mono,
        "synth", "%.3f" % seconds, kind, "vol", STEM_PEAK * 0.7)
    rev = path + ".rev.wav"
    sox(mono, rev, "reverse")
    sox("-M", mono, rev, "-e", "floating-point", "-b", "32", path)


def render(index, out_dir, work):
    song, mix = TRACKS[index]()
    name = "%s-%s" % (BAND, song.title)
    inputs, weights = [], []
    for stem, (level, effects) in mix.items():
        fx = os.path.join(work, "%d-%s.wav" % (index, stem.strip("@")))
        if stem.startswith("@"):
            src = fx + ".src.wav"
            noise_stem(src, song.length, "pinknoise" if stem == "@rain" else "brownnoise")
            sox(src, "-e", "floating-point", "-b", "32", fx, *effects)
            weight = level
        else:
            if stem not in song.stems:
                continue
            raw = os.path.join(work, "%d-%s.f32" % (index, stem))
            peak = write_stem(raw, *song.stems.pop(stem))
            sox("-t", "raw", "-r", SR, "-e", "floating-point", "-b", "32", "-c", "2", "-L", raw,
                "-e", "floating-point", "-b", "32", fx, *effects)
            weight = level * peak / STEM_PEAK
        inputs.append(fx)
        weights.append(weight)
    # worst-case scaling keeps the sum below full scale; the master is normalised afterwards
    scale = 1.0 / sum(weights)
    args = ["-m"]
    for fx, w in zip(inputs, weights):
        args += ["-v", "%.6f" % (w * scale), fx]
    mixed = os.path.join(work, "%d-mix.wav" % index)
    sox(*args, "-e", "floating-point", "-b", "32", mixed)
    if os.environ.get("TK_MUSIC_BALANCE"):
        # print each stem's loudness relative to the whole mix, for balancing
        total = rms_db(mixed)
        for fx, w in zip(inputs, weights):
            level = rms_db(fx) + 20 * math.log10(w * scale)
            print("%s %-10s %6.1f dB" % (song.title[:12], os.path.basename(fx)[2:-4],
                                          level - total), file=sys.stderr)
    master = os.path.join(work, "%d-master.wav" % index)
    sox(mixed, "-b", "16", master, "trim", "0", "%.3f" % song.length, "highpass", "25",
        "fade", "h", "1.5", "%.3f" % song.length, "%.1f" % song.fade, "norm", PEAK_DB)
    ogg = os.path.join(out_dir, name + ".ogg")
    for quality in ("3", "2.5", "2", "1.5", "1", "0"):
        res = subprocess.run(["oggenc", "-Q", "-q", quality, "-a", BAND, "-t", song.title,
                              "-l", ALBUM, "-d", "2026",
                              "-c", "COPYRIGHT=(c) 2026 the Tarnwick developers",
                              "-c", "LICENSE=CC BY 4.0", "-o", ogg, master],
                             capture_output=True, text=True)
        if res.returncode != 0:
            raise RuntimeError("oggenc failed: " + res.stderr)
        if os.path.getsize(ogg) < MAX_BYTES:
            break
    else:
        raise RuntimeError("%s stays over %d bytes" % (ogg, MAX_BYTES))
    return name + ".ogg", song.title, song.length, os.path.getsize(ogg), quality


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--out", default=os.path.join(here, "..", "..", "tk-audio"),
                    help="sound folder to write into (default: tk-audio of the repository)")
    ap.add_argument("--only", type=int, help="render only this track (1-based); "
                    "the playlist and credits are then left alone")
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    opts = ap.parse_args()
    for tool in ("sox", "oggenc"):
        if not shutil.which(tool):
            sys.exit("compose.py: %s is missing (apt-get install sox vorbis-tools)" % tool)
    out_dir = os.path.abspath(opts.out)
    os.makedirs(out_dir, exist_ok=True)
    indices = [opts.only - 1] if opts.only else list(range(len(TRACKS)))
    work = tempfile.mkdtemp(prefix="tarnwick-music-")
    try:
        with ProcessPoolExecutor(max_workers=max(1, opts.jobs)) as pool:
            results = list(pool.map(render, indices, [out_dir] * len(indices),
                                    [work] * len(indices)))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for file_name, _, length, size, quality in results:
        print("%-55s %6.1f s %8d bytes  q%s" % (file_name, length, size, quality))
    if opts.only:
        return
    names = [r[0] for r in results]
    # playlist: count, then one file name a line, CR LF between lines, nothing after the last
    with open(os.path.join(out_dir, "game-playlist.txt"), "wb") as fh:
        fh.write(("%d\r\n" % len(names) + "\r\n".join(names)).encode("ascii"))
    with open(os.path.join(out_dir, "CREDITS.txt"), "w", encoding="ascii", newline="\n") as fh:
        for _, title, _, _, _ in results:
            fh.write('"%s" by %s, (c) 2026 the Tarnwick developers, licence CC BY 4.0, '
                     "made with tools/music.\n" % (title, BAND))


if __name__ == "__main__":
    main()
