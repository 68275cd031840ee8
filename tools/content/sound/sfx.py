"""Effects and ambience loops, synthesised with sox and placed in time with the standard library.

Each recipe writes one WAV (44.1 kHz mono). Effects stay a few dB below full scale because
several of them may sound together; loops are cross-faded so that they repeat without a click.
"""
import os
import random
import tempfile

from audio import (RATE, crossfade_loop, fade_edges, normalise, place, place_wrapped, read,
                   silence, sox_fx, sox_synth, write)


class Synth:
    """Makes sox clips in a work folder and returns them as sample lists."""

    def __init__(self, work):
        # a folder of its own, so that recipes can run side by side
        self.work = tempfile.mkdtemp(dir=work)
        self.n = 0

    def clip(self, seconds, synth_args, effects=()):
        self.n += 1
        path = os.path.join(self.work, "clip%04d.wav" % self.n)
        sox_synth(path, seconds, synth_args, effects)
        return read(path)[0]

    def filtered(self, samples, effects):
        self.n += 1
        src = os.path.join(self.work, "clip%04d_in.wav" % self.n)
        dst = os.path.join(self.work, "clip%04d_out.wav" % self.n)
        write(src, samples)
        sox_fx(src, dst, effects)
        return read(dst)[0]


# ---------------------------------------------------------------- app-wide sounds

def tap(s):
    # a soft round "pop": a quick falling sine with a touch of body
    a = s.clip(0.09, ["sine", "1250:520"], ["fade", "h", "0.002", "0.09", "0.08"])
    b = s.clip(0.06, ["sine", "340"], ["fade", "h", "0.002", "0.06", "0.055"])
    return place(a, b, 0.0, 0.5)


def snap(s):
    # a wooden click: a short bright noise tick over a hollow knock
    tick = s.clip(0.015, ["whitenoise"], ["highpass", "2500", "fade", "h", "0", "0.015", "0.013"])
    knock = s.clip(0.09, ["sine", "900:600"], ["fade", "h", "0.001", "0.09", "0.085"])
    body = s.clip(0.07, ["sine", "230"], ["fade", "h", "0.001", "0.07", "0.065"])
    out = place(list(knock), tick, 0.0, 0.6)
    return place(out, body, 0.0, 0.5)


def bell(s, freq, seconds=0.7):
    # a small bell: fundamental and a bright partial with an exponential-like decay
    env = ["fade", "h", "0.002", str(seconds), str(seconds - 0.01)]
    low = s.clip(seconds, ["sine", str(freq)], env)
    high = s.clip(seconds * 0.6, ["sine", "%.1f" % (freq * 2.76)], ["fade", "h", "0.002", str(seconds * 0.6), str(seconds * 0.6 - 0.01)])
    return place(low, high, 0.0, 0.3)


def sparkle(s):
    out = silence(1.0)
    for i, f in enumerate([2093, 2637, 3136, 4186, 5274]):
        place(out, bell(s, f, 0.55), 0.06 * i, 0.7)
    return s.filtered(out, ["echo", "0.8", "0.7", "60", "0.35", "reverb", "30"])


def clap(s, rng):
    centre = rng.choice([1100, 1400, 1800])
    return s.clip(0.045, ["whitenoise"],
                  ["bandpass", str(centre), "700h", "fade", "h", "0.001", "0.045", "0.04"])


def yay(s, base, seconds):
    # a child's "yay": a rising buzzy voice shaped by vowel formants
    v = s.clip(seconds, ["sawtooth", "%d:%d" % (base, int(base * 1.45))],
               ["equalizer", "850", "1.5q", "+14", "equalizer", "1500", "2q", "+10",
                "equalizer", "2800", "3q", "+6", "lowpass", "3800", "highpass", "220",
                "tremolo", "5.5", "12", "fade", "t", "0.08", str(seconds), "0.35"])
    return v


def crowd(s):
    rng = random.Random(7)
    seconds = 2.8
    out = silence(seconds + 0.5)
    claps = [clap(s, rng) for _ in range(6)]
    for i in range(150):  # applause thickens, then thins out
        t = rng.uniform(0.0, seconds)
        g = rng.uniform(0.25, 0.6) * (1.0 if t < 2.0 else (seconds - t) / 0.8 + 0.1)
        place(out, claps[rng.randrange(len(claps))], t, g)
    for base, start in [(300, 0.1), (340, 0.18), (380, 0.05), (420, 0.25), (270, 0.3)]:
        place(out, yay(s, base, 1.1), start, 0.22)
    murmur = s.clip(seconds, ["pinknoise"], ["bandpass", "900", "1.2k", "fade", "t", "0.3", str(seconds), "1.0"])
    place(out, murmur, 0.0, 0.15)
    out = s.filtered(out, ["reverb", "35"])
    return fade_edges(out, 0.005, 0.3)


# ---------------------------------------------------------------- the tale's effects

def puff(s):
    # the dragon's puff of smoke: a warm breathy burst with a little pop in front
    breath = s.clip(0.6, ["pinknoise"], ["lowpass", "1400", "highpass", "120",
                                         "fade", "t", "0.03", "0.6", "0.45"])
    pop = s.clip(0.05, ["sine", "180:90"], ["fade", "h", "0.001", "0.05", "0.045"])
    return place(breath, pop, 0.0, 0.8)


def chirp_call(s, rng, pitch=1.0):
    out = []
    t = 0.0
    for i in range(rng.choice([2, 3, 3, 4])):
        lo, hi = int(2900 * pitch), int(4300 * pitch * rng.uniform(0.95, 1.05))
        c = s.clip(0.065, ["sine", "%d:%d" % (lo, hi)], ["fade", "h", "0.005", "0.065", "0.03"])
        place(out, c, t, 1.0)
        t += rng.uniform(0.09, 0.13)
    tail = s.clip(0.12, ["sine", "%d:%d" % (int(4400 * pitch), int(3000 * pitch))],
                  ["fade", "h", "0.005", "0.12", "0.08"])
    return place(out, tail, t + 0.02, 0.9)


def chirp(s):
    return s.filtered(chirp_call(s, random.Random(3)), ["reverb", "20"])


def hoot(s):
    # "hoo ... hoooo": soft low tones with a slight fall
    a = s.clip(0.28, ["sine", "430:400"], ["tremolo", "7", "25", "fade", "h", "0.06", "0.28", "0.15"])
    b = s.clip(0.6, ["sine", "420:360"], ["tremolo", "6", "30", "fade", "h", "0.08", "0.6", "0.35"])
    out = place(silence(1.3), a, 0.0)
    place(out, b, 0.45)
    return s.filtered(out, ["lowpass", "1200", "reverb", "45"])


def splash(s):
    rng = random.Random(11)
    wash = s.clip(0.7, ["whitenoise"], ["bandpass", "1600", "1.4k", "fade", "p", "0.004", "0.7", "0.65"])
    out = place(silence(0.9), wash, 0.0)
    for i in range(6):  # bubbles
        f = rng.randint(500, 900)
        b = s.clip(0.05, ["sine", "%d:%d" % (f, f * 2)], ["fade", "h", "0.002", "0.05", "0.03"])
        place(out, b, 0.08 + i * rng.uniform(0.05, 0.09), 0.35)
    return out


def twinkle(s):
    out = silence(1.2)
    for i, f in enumerate([3520, 2637, 3951, 3136]):
        place(out, bell(s, f, 0.5), 0.11 * i, 0.6)
    return s.filtered(out, ["tremolo", "11", "30", "reverb", "40"])


def whoosh(s):
    w = s.clip(0.9, ["pinknoise"], ["highpass", "300", "lowpass", "3500", "phaser", "0.8", "0.74", "3", "0.5", "1.2", "-s",
                                     "fade", "h", "0.45", "0.9", "0.45"])
    return w


def meow(s):
    up = s.clip(0.25, ["sawtooth", "520:760"], [])
    down = s.clip(0.45, ["sawtooth", "760:440"], [])
    v = s.filtered(up + down, ["equalizer", "900", "2q", "+12", "equalizer", "2200", "2q", "+8",
                               "lowpass", "3500", "highpass", "300", "tremolo", "6", "15"])
    return fade_edges(v, 0.06, 0.2)


def thunder(s):
    crack = s.clip(0.25, ["whitenoise"], ["highpass", "900", "fade", "p", "0", "0.25", "0.22"])
    rumble = s.clip(3.0, ["brownnoise"], ["lowpass", "260", "tremolo", "7", "45",
                                          "fade", "p", "0.03", "3.0", "2.6"])
    out = place(list(rumble), crack, 0.0, 0.35)
    return s.filtered(out, ["reverb", "60"])


# ---------------------------------------------------------------- ambience loops

def loop_from(s, take, loop_seconds, fade=1.5):
    return crossfade_loop(take, loop_seconds, fade)


def crickets(s):
    rng = random.Random(5)
    L = 12.0
    bed = s.clip(L + 1.5, ["brownnoise"], ["lowpass", "400", "tremolo", "0.2", "40"])
    out = [x * 0.25 for x in bed]
    out = loop_from(s, out, L)
    for pitch, rate in [(4400, 0.9), (5100, 1.3), (4700, 1.7)]:
        t = rng.uniform(0, 0.5)
        while t < L:
            n = rng.choice([2, 3, 3])
            c = s.clip(0.06 * n + 0.04 * (n - 1), ["sine", str(pitch)],
                       ["tremolo", "55", "100", "fade", "h", "0.01", str(0.06 * n + 0.04 * (n - 1)), "0.02"])
            place_wrapped(out, c, t, 0.22)
            t += rate * rng.uniform(0.8, 1.25)
    return out


def forest(s):
    rng = random.Random(9)
    L = 16.0
    leaves = s.clip(L + 1.5, ["pinknoise"], ["highpass", "1200", "lowpass", "6000", "tremolo", "0.25", "60"])
    wind = s.clip(L + 1.5, ["brownnoise"], ["lowpass", "500", "tremolo", "0.12", "50"])
    take = [0.22 * a + 0.3 * b for a, b in zip(leaves, wind)]
    out = loop_from(s, take, L)
    for t in [1.2, 4.7, 7.9, 11.3, 14.1]:
        place_wrapped(out, chirp_call(s, rng, rng.uniform(0.85, 1.15)), t + rng.uniform(-0.3, 0.3), 0.3)
    return out


def river(s):
    L = 12.0
    flow = s.clip(L + 1.5, ["brownnoise"], ["lowpass", "900", "tremolo", "0.3", "20"])
    babble = s.clip(L + 1.5, ["pinknoise"], ["bandpass", "900", "700h", "tremolo", "3.1", "45"])
    glint = s.clip(L + 1.5, ["whitenoise"], ["bandpass", "3200", "1.5k", "tremolo", "7.3", "70"])
    take = [0.5 * a + 0.35 * b + 0.1 * c for a, b, c in zip(flow, babble, glint)]
    return loop_from(s, take, L)


def rain(s):
    L = 16.0
    drops = s.clip(L + 1.5, ["whitenoise"], ["highpass", "900", "lowpass", "6500", "tremolo", "13", "25"])
    bed = s.clip(L + 1.5, ["pinknoise"], ["lowpass", "1200"])
    take = [0.3 * a + 0.3 * b for a, b in zip(drops, bed)]
    out = loop_from(s, take, L)
    rumble = s.clip(4.0, ["brownnoise"], ["lowpass", "220", "tremolo", "5", "50",
                                          "fade", "t", "0.4", "4.0", "3.0"])
    place_wrapped(out, rumble, 8.5, 0.9)
    return out


def wind(s):
    L = 16.0
    gusts = s.clip(L + 1.5, ["brownnoise"], ["bandpass", "450", "350h", "tremolo", "0.14", "70"])
    air = s.clip(L + 1.5, ["pinknoise"], ["bandpass", "1300", "900h", "tremolo", "0.23", "60"])
    take = [0.6 * a + 0.2 * b for a, b in zip(gusts, air)]
    return loop_from(s, take, L)


APP_SOUNDS = {"tap": (tap, -6.0), "snap": (snap, -5.0), "sparkle": (sparkle, -4.0), "crowd": (crowd, -3.0)}
TALE_FX = {"puff": puff, "chirp": chirp, "hoot": hoot, "splash": splash, "twinkle": twinkle,
           "whoosh": whoosh, "meow": meow, "thunder": thunder}
AMBIENCE = {"crickets": crickets, "forest": forest, "river": river, "rain": rain, "wind": wind}


def make(recipe, work, out_wav, peak_db):
    samples = recipe(Synth(work))
    if recipe not in AMBIENCE.values():
        samples = fade_edges(samples, 0.002, 0.02)
    return write(out_wav, normalise(samples, peak_db))
