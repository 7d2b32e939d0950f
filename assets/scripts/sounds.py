# Synthesises the four sounds: the looping river, the two bleats and the little flock, as PCM WAVE files.
"""Usage: sounds.py OUT_DIR

Standard library only. Every random choice comes from a fixed seed, so the files come out the same
on every run. The lengths are the exact frame counts the game's sounds have always had.
"""
import math
import random
import struct
import sys
from pathlib import Path

BLEAT_RATE = 44100
RIVER_RATE = 22050
RIVER_SAMPLES = 125438          # 5.689 s
MEE_FRAMES = 29952              # 0.679 s
BEE_FRAMES = 30569              # 0.693 s
STADO_FRAMES = 99772            # 2.262 s
BLEAT_PEAK = 0.86               # of full scale: loud, with headroom against clipping
RIVER_RMS = 0.075               # of full scale: a murmur well under the bleats
TWO_PI = 2.0 * math.pi


def chunk(kind, body):
    """A RIFF sub-chunk, padded to an even length as RIFF readers expect."""
    return kind + struct.pack("<I", len(body)) + body + (b"\x00" if len(body) % 2 else b"")


def wave(channels, rate, bits, frames_bytes, info=None):
    block = channels * bits // 8
    fmt = struct.pack("<HHIIHH", 1, channels, rate, rate * block, block, bits)
    body = b"WAVE" + chunk(b"fmt ", fmt) + chunk(b"data", frames_bytes)
    if info:
        entries = b"".join(chunk(k, v.encode("ascii") + b"\x00") for k, v in info)
        body += chunk(b"LIST", b"INFO" + entries)
    return b"RIFF" + struct.pack("<I", len(body)) + body


def pcm16_stereo(left, right):
    out = bytearray()
    for a, b in zip(left, right):
        out += struct.pack("<hh", round(a * 32767), round(b * 32767))
    return bytes(out)


def normalise(signals, peak):
    top = max(abs(v) for s in signals for v in s)
    return [[v * peak / top for v in s] for s in signals]


class Resonator:
    """Two-pole band-pass at a centre frequency and bandwidth (Hz), unity gain at the centre."""

    def __init__(self, rate, freq, bandwidth):
        r = math.exp(-math.pi * bandwidth / rate)
        self.a1 = 2.0 * r * math.cos(TWO_PI * freq / rate)
        self.a2 = -r * r
        self.gain = 1.0 - r
        self.y1 = self.y2 = 0.0

    def __call__(self, x):
        y = self.gain * x + self.a1 * self.y1 + self.a2 * self.y2
        self.y2, self.y1 = self.y1, y
        return y


def vowel_gain(f, formants):
    """Cascade of formant resonances (unity at 0 Hz): the vocal tract shaping the voice into an 'e'."""
    g = 1.0
    for freq, bw in formants:
        q = f / freq
        g /= math.sqrt((1.0 - q * q) ** 2 + (f * bw / (freq * freq)) ** 2)
    return g


def lerp(a, b, t):
    return a + (b - a) * max(0.0, min(1.0, t))


def contour(points, t):
    """Piecewise-linear curve through (time, value) points."""
    for (t0, v0), (t1, v1) in zip(points, points[1:]):
        if t <= t1:
            return lerp(v0, v1, (t - t0) / (t1 - t0))
    return points[-1][1]


def bleat(frames, rng, pitch, formants, onset, quaver_hz, quaver_depth, vibrato, jitter, rough, breath):
    """One sheep's bleat: a harmonic voice shaped by formants, with the fast quaver that makes it a bleat.

    pitch: (time, Hz) points; onset: "m" (nasal murmur opening into the vowel) or "b" (lips closed,
    a voice bar, a release burst, formants rising into the vowel); rough: strength of the
    period-doubling that makes an older, hoarser voice.
    """
    rate = BLEAT_RATE
    length = frames / rate
    closed = 0.075 if onset == "m" else 0.045          # the consonant before the vowel opens
    fade = 0.22
    out = [0.0] * frames
    phase = 0.0
    wobble = 0.0
    amps = []
    env = 0.0
    harmonics = int(6000.0 / (min(f for _, f in pitch) * (1.0 - vibrato - jitter)))
    nasal = [(260.0, 80.0), (900.0, 300.0), (2300.0, 500.0), (3400.0, 600.0)]
    labial = [(300.0, 90.0), (1200.0, 150.0), (2200.0, 250.0), (3300.0, 300.0)]
    noise_bank = [Resonator(rate, f, bw * 2.5) for f, bw in formants[:3]]
    burst_bank = [Resonator(rate, 800.0, 1200.0)]

    for n in range(frames):
        t = n / rate
        if n % 64 == 0:
            wobble += (rng.uniform(-1.0, 1.0) - wobble) * 0.35     # slow random pitch drift
        f0 = contour(pitch, t) * (1.0 + vibrato * math.sin(TWO_PI * quaver_hz * t)) * (1.0 + jitter * wobble)
        phase += TWO_PI * f0 / rate

        if n % 32 == 0:
            opening = (t - closed) / 0.05
            if onset == "m":
                shape = [(lerp(a[0], b[0], opening), lerp(a[1], b[1], opening)) for a, b in zip(nasal, formants)]
                muffle = lerp(0.7, 1.0, opening)
            else:
                shape = [(lerp(a[0], b[0], opening), lerp(a[1], b[1], opening)) for a, b in zip(labial, formants)]
                muffle = lerp(0.12, 1.0, (t - closed) / 0.02)
            # Targets for the end of this block; the voice glides to them sample by sample (no steps).
            targets = []
            for k in range(1, harmonics + 1):
                f = k * f0
                lowpass = muffle / (1.0 + (f / 450.0) ** 2 * (1.0 - muffle) * 4.0)
                top = max(0.0, min(1.0, (6000.0 - f) / 1500.0))      # fade out the highest harmonics
                targets.append(vowel_gain(f, shape) / k ** 0.8 * lowpass * top)
            # Loudness: in over the consonant, a slight sag, out with a breathy tail.
            env_target = (min(1.0, t / 0.02) * lerp(0.5, 1.0, (t - closed * 0.6) / 0.05)
                          * (1.0 - 0.18 * t / length)
                          * max(0.0, min(1.0, (length - t - 0.002) / fade)) ** 1.6)
            if not amps:
                amps = [0.0] * harmonics
            steps = [(g - a) / 32.0 for g, a in zip(targets, amps)]
            env_step = (env_target - env) / 32.0

        amps = [a + d for a, d in zip(amps, steps)]
        env += env_step
        tremolo_env = max(0.0, env)

        quaver = 1.0 - quaver_depth * (0.5 - 0.5 * math.cos(TWO_PI * quaver_hz * t))
        voice = 0.0
        for k, a in enumerate(amps, 1):
            voice += a * math.sin(k * phase)
        if rough:
            voice *= 1.0 + rough * math.sin(0.5 * phase)     # alternate periods differ: a hoarse voice
        sample = voice * tremolo_env * quaver

        # Breath through the same formants, heard most in the fading tail.
        hiss = rng.uniform(-1.0, 1.0)
        breathy = sum(r(hiss) for r in noise_bank)
        tail = max(0.0, (t - (length - fade - 0.08)) / (fade + 0.08))
        sample += breathy * breath * tremolo_env ** 0.6 * (0.35 + 1.6 * tail) * 14.0

        if onset == "b" and closed - 0.006 <= t < closed + 0.004:
            since = t - closed + 0.006
            sample += burst_bank[0](rng.uniform(-1.0, 1.0)) * 2.0 * min(1.0, since / 0.0015) * math.exp(-since / 0.003)
        out[n] = sample
    return out


def stereo_bleat(frames, seed, **voice):
    # One sheep, one voice: the same samples on both channels, so a mono mix loses nothing.
    mono = normalise([bleat(frames, random.Random(seed), **voice)], BLEAT_PEAK)[0]
    return mono, mono


BLACK_VOICE = dict(pitch=[(0.0, 150.0), (0.06, 165.0), (0.16, 205.0), (0.45, 192.0), (0.68, 158.0)],
                   formants=[(540.0, 90.0), (1720.0, 120.0), (2480.0, 170.0), (3400.0, 250.0)],
                   onset="m", quaver_hz=22.0, quaver_depth=0.62, vibrato=0.035, jitter=0.03,
                   rough=0.45, breath=0.05)
WHITE_VOICE = dict(pitch=[(0.0, 270.0), (0.05, 285.0), (0.13, 340.0), (0.48, 326.0), (0.69, 272.0)],
                   formants=[(640.0, 90.0), (2080.0, 130.0), (2880.0, 180.0), (3900.0, 260.0)],
                   onset="b", quaver_hz=27.0, quaver_depth=0.5, vibrato=0.028, jitter=0.012,
                   rough=0.0, breath=0.04)


def flock(frames):
    """Several sheep calling over one another, spread across the stereo field."""
    rng = random.Random(7)
    left, right = [0.0] * frames, [0.0] * frames
    calls = [  # start s, length s, pan -1..1, gain, voice, pitch scale
        (0.00, 0.62, -0.6, 0.9, BLACK_VOICE, 1.00),
        (0.30, 0.55, 0.5, 0.8, WHITE_VOICE, 1.08),
        (0.72, 0.66, -0.1, 1.0, WHITE_VOICE, 0.93),
        (1.05, 0.48, 0.75, 0.6, WHITE_VOICE, 1.35),
        (1.30, 0.64, -0.8, 0.75, BLACK_VOICE, 1.12),
        (1.62, 0.60, 0.25, 0.7, WHITE_VOICE, 1.02),
    ]
    for start, length, pan, gain, voice, scale in calls:
        n = int(length * BLEAT_RATE)
        varied = dict(voice, pitch=[(t * length / 0.68, f * scale) for t, f in voice["pitch"]])
        call = bleat(n, random.Random(rng.randrange(1 << 30)), **varied)
        top = max(abs(v) for v in call)
        gl = gain * math.cos((pan + 1) * math.pi / 4) / top
        gr = gain * math.sin((pan + 1) * math.pi / 4) / top
        at = int(start * BLEAT_RATE)
        for i, v in enumerate(call[:frames - at]):
            left[at + i] += v * gl
            right[at + i] += v * gr
    return normalise([left, right], BLEAT_PEAK)


def river(samples):
    """A brook: soft filtered rush plus bubbles whose pitch glides up as they burst, looped without a seam.

    It is made longer than needed and the overhang is cross-faded into the head, so that the last
    sample leads straight into the first.
    """
    rng = random.Random(2024)
    rate = RIVER_RATE
    overlap = rate // 2
    total = samples + overlap
    out = [0.0] * total

    # The rush: noise through a gentle band-pass, swelling slowly; over it a softer splash band
    # (1.5-4 kHz) that flickers as water tumbles over stones.
    low = hp = 0.0
    bright = brighter = 0.0
    flicker = target = 0.0
    for n in range(total):
        x = rng.uniform(-1.0, 1.0)
        low += (x - low) * 0.18                 # roll off the hiss
        hp += (low - hp) * 0.02                 # and the rumble
        t = n / rate
        swell = 0.75 + 0.15 * math.sin(TWO_PI * 0.23 * t) + 0.1 * math.sin(TWO_PI * 0.61 * t + 1.3)
        y = rng.uniform(-1.0, 1.0)
        bright += (y - bright) * 0.55
        brighter += (bright - brighter) * 0.35
        if n % 441 == 0:
            target = rng.random() ** 2
        flicker += (target - flicker) * 0.002
        out[n] = (low - hp) * swell * 0.9 + (bright - brighter) * flicker * 0.22

    # Bubbles: short decaying tones rising in pitch, in little clusters that drift along.
    t = 0.0
    while t < total / rate:
        t += rng.expovariate(34.0)
        cluster = 0.6 + 0.4 * math.sin(TWO_PI * 0.37 * t) * math.sin(TWO_PI * 0.11 * t + 0.5)
        if rng.random() > cluster:
            continue
        f = rng.uniform(380.0, 1300.0)
        rise = rng.uniform(0.6, 2.2)            # octaves per tenth of a second
        decay = rng.uniform(0.008, 0.03)
        amp = rng.uniform(0.15, 0.5) * cluster
        start = int(t * rate)
        phase = 0.0
        for i in range(int(decay * 6 * rate)):
            if start + i >= total:
                break
            ti = i / rate
            phase += TWO_PI * f * 2.0 ** (rise * ti * 10.0) / rate
            attack = min(1.0, ti / 0.002)
            out[start + i] += amp * attack * math.exp(-ti / decay) * math.sin(phase)

    # Fold the overhang into the head with an equal-power fade.
    loop = out[:samples]
    for i in range(overlap):
        w = i / overlap
        loop[i] = out[i] * math.sqrt(w) + out[samples + i] * math.sqrt(1.0 - w)

    rms = math.sqrt(sum(v * v for v in loop) / samples)
    return [v * RIVER_RMS / rms for v in loop]


def pcm8(signal):
    return bytes(max(1, min(255, round(128 + v * 127))) for v in signal)


def main():
    out = Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    (out / "river.wav").write_bytes(wave(1, RIVER_RATE, 8, pcm8(river(RIVER_SAMPLES))))
    left, right = stereo_bleat(MEE_FRAMES, 11, **BLACK_VOICE)
    (out / "mee.wav").write_bytes(wave(2, BLEAT_RATE, 16, pcm16_stereo(left, right),
                                       info=[(b"IART", "Vusk team"), (b"INAM", "Meeh")]))
    left, right = stereo_bleat(BEE_FRAMES, 23, **WHITE_VOICE)
    (out / "bee.wav").write_bytes(wave(2, BLEAT_RATE, 16, pcm16_stereo(left, right),
                                       info=[(b"IART", "Vusk team"), (b"INAM", "Bee")]))
    left, right = flock(STADO_FRAMES)
    (out / "stado.wav").write_bytes(wave(2, BLEAT_RATE, 16, pcm16_stereo(left, right)))


if __name__ == "__main__":
    main()
