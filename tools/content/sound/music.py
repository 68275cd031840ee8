"""Our own tunes, written in ABC notation and rendered with abc2midi and fluidsynth (FluidR3 GM).

Each tune is rendered three times in a row and the middle pass is kept: it already starts
with the reverb tail of the pass before it, so its end joins its start without a click.
"""
import os
import tempfile

from audio import RATE, crossfade_loop, normalise, read, run, write

SOUNDFONT = "/usr/share/sounds/sf2/FluidR3_GM.sf2"

# name: (header, seconds per pass, {voice: (program, volume, bars)})
TUNES = {
    # the menu music: a gentle music-box waltz in F
    "mainmusic": {
        "meter": "3/4", "key": "F", "tempo": "1/4=100", "seconds": 16 * 1.8,
        "voices": [
            (10, 96, "c3A2F|G3A2B|A2G2F2|G6|A3c2f|e3d2c|d2c2B2|A6|"
                     "F3A2c|d3c2B|A2G2A2|B6|c3A2G|F3G2E|G3A2G|F6|"),
            (46, 70, "F,CFAcA|C,G,CEGB|F,CFAcA|C,G,CEGE|F,CFAcA|C,G,CEGE|B,,F,B,DFD|F,CFAcA|"
                     "F,CFAcA|B,,F,B,DFD|F,CFAcA|C,G,CEGB|F,CFAcA|C,G,CEGE|C,G,CEGE|F,CFAcA|"),
            (49, 44, "[FAc]6|[EGB]6|[FAc]6|[EGc]6|[FAc]6|[EGc]6|[DFB]6|[FAc]6|"
                     "[FAc]6|[DFB]6|[FAc]6|[EGB]6|[FAc]6|[EGc]6|[EGc]6|[FAc]6|"),
        ],
    },
    # the celebration after a finished puzzle: bright marimba and glockenspiel in G
    "finishpuzzlemusic": {
        "meter": "4/4", "key": "G", "tempo": "1/4=126", "seconds": 16 * 4 * 60 / 126.0,
        "voices": [
            (12, 100, "G2Bd g2d2|e2c2 d4|B2GB d2B2|A2F2 A4|G2Bd g2b2|a2g2 e4|d2B2 A2F2|G6z2|"
                      "c2e2 g2e2|d2B2 G4|c2e2 g2a2|b2a2 g4|e2g2 d2g2|B2d2 G2B2|A2c2 F2A2|G8|"),
            (9, 52, "g2bd' g'2d'2|e'2c'2 d'4|b2gb d'2b2|a2f2 a4|g2bd' g'2b'2|a'2g'2 e'4|d'2b2 a2f2|g6z2|"
                    "c'2e'2 g'2e'2|d'2b2 g4|c'2e'2 g'2a'2|b'2a'2 g'4|e'2g'2 d'2g'2|b2d'2 g2b2|a2c'2 f2a2|g8|"),
            (45, 90, "G,2D,2G,2D,2|C,2G,2D,2A,2|G,2D,2G,2D,2|D,2A,2D,2A,2|G,2D,2G,2D,2|C,2G,2C,2G,2|D,2A,2D,2A,2|G,2D,2G,2D,2|"
                     "C,2G,2C,2G,2|G,2D,2G,2D,2|C,2G,2C,2G,2|G,2D,2G,2D,2|C,2G,2C,2G,2|G,2D,2G,2D,2|D,2A,2D,2A,2|G,2D,2G,2D,2|"),
            (24, 60, "[GBd]4[GBd]4|[CEG]4[DFA]4|[GBd]4[GBd]4|[DFA]4[DFA]4|[GBd]4[GBd]4|[CEG]4[CEG]4|[DFA]4[DFA]4|[GBd]4[GBd]4|"
                     "[CEG]4[CEG]4|[GBd]4[GBd]4|[CEG]4[CEG]4|[GBd]4[GBd]4|[CEG]4[CEG]4|[GBd]4[GBd]4|[DFA]4[DFA]4|[GBd]8|"),
        ],
    },
    # the tale's night theme: a slow 6/8 lullaby on celesta, flute and strings
    "lullaby": {
        "meter": "6/8", "key": "D", "tempo": "3/8=50", "seconds": 12 * 2.4,
        "voices": [
            (8, 92, "F3A2d|c3B2A|B2AG2F|E6|F3A2d|f3e2d|e2dc2e|d6|B3d2B|A3F2D|G2FE2F|D6|"),
            (73, 50, "z6|z6|z6|A,3C3|D6|F6|E3A3|F6|G6|F6|E6|D6|"),
            (46, 64, "D,A,DFAF|A,,E,A,CEC|G,,D,G,B,DB,|A,,E,A,CEC|D,A,DFAF|B,,F,B,DFD|A,,E,A,CEC|D,A,DFAF|"
                     "G,,D,G,B,DB,|D,A,DFAF|A,,E,A,CEC|D,A,DFAF|"),
            (49, 40, "[D,A,D]6|[A,CE]6|[G,B,D]6|[A,CE]6|[D,A,D]6|[B,DF]6|[A,CE]6|[D,A,D]6|[G,B,D]6|[D,A,D]6|[A,CE]6|[D,A,D]6|"),
        ],
    },
    # the tale's journey theme: flute over pizzicato and marimba in C
    "adventure": {
        "meter": "4/4", "key": "C", "tempo": "1/4=132", "seconds": 16 * 4 * 60 / 132.0,
        "voices": [
            (73, 92, "c2G2 E2G2|A2c2 G4|F2A2 c2A2|G2E2 D4|c2G2 E2G2|A2c2 e4|d2c2 B2D2|C6z2|"
                     "E2G2 c2e2|d2c2 A4|B2d2 g2f2|e2d2 c4|A2c2 f2e2|d2B2 G4|E2F2 G2B2|c8|"),
            (45, 84, "C,2G,2C,2G,2|F,2C2C,2G,2|F,2C2F,2C2|G,2D2G,2D2|C,2G,2C,2G,2|A,,2E,2A,,2E,2|G,,2D,2G,,2D,2|C,2G,2C,2G,2|"
                     "C,2G,2C,2G,2|F,2C2F,2C2|G,2D2G,2D2|C,2G,2C,2G,2|F,2C2F,2C2|G,2D2G,2D2|G,2D2G,2F,2|C,2G,2C,4|"),
            (12, 58, "z2[CEG]2z2[CEG]2|z2[FAc]2z2[CEG]2|z2[FAc]2z2[FAc]2|z2[GBd]2z2[GBd]2|z2[CEG]2z2[CEG]2|z2[Ace]2z2[Ace]2|z2[GBd]2z2[GBd]2|z2[CEG]2z2[CEG]2|"
                     "z2[CEG]2z2[CEG]2|z2[FAc]2z2[FAc]2|z2[GBd]2z2[GBd]2|z2[CEG]2z2[CEG]2|z2[FAc]2z2[FAc]2|z2[GBd]2z2[GBd]2|z2[GBd]2z2[GBF]2|z2[CEG]2z2[CEG]2|"),
        ],
    },
}

# the maker's jingle: a quick rising figure and a bright final chord (played once, not looped)
JINGLE = {
    "meter": "4/4", "key": "C", "tempo": "1/4=150",
    "voices": [
        (12, 110, "c/e/g/c'/ e'/g'/e'/g'/ [c'e'g'c'']4|"),
        (9, 70, "z2 g'/a'/b'/c''/ [e''g''c''']4|"),
        (45, 90, "C,2 G,2 C4|"),
    ],
}


def abc_text(tune, passes):
    lines = ["X:1", "T:tune", "M:" + tune["meter"], "L:1/8", "Q:" + tune["tempo"], "K:" + tune["key"]]
    for n, (program, volume, bars) in enumerate(tune["voices"], 1):
        lines += ["V:%d" % n, "%%%%MIDI program %d" % program, "%%%%MIDI control 7 %d" % volume,
                  bars * passes]
    return "\n".join(lines) + "\n"


def render(tune, passes, work, name):
    work = tempfile.mkdtemp(dir=work)
    abc = os.path.join(work, name + ".abc")
    mid = os.path.join(work, name + ".mid")
    wav = os.path.join(work, name + ".raw.wav")
    with open(abc, "w") as f:
        f.write(abc_text(tune, passes))
    run(["abc2midi", abc, "-o", mid, "-silent"])
    run(["fluidsynth", "-ni", "-q", "-g", "0.6", "-r", str(RATE), "-T", "wav", "-O", "s16",
         "-F", wav, SOUNDFONT, mid])
    return wav


def stereo_to_frames(samples):
    return [(samples[i], samples[i + 1]) for i in range(0, len(samples) - 1, 2)]


def make_loop(name, work, out_wav, peak_db=-2.0):
    """Renders a tune and writes one seamless stereo pass of it."""
    tune = TUNES[name]
    raw = render(tune, 3, work, name)
    samples, ch = read(raw)
    assert ch == 2
    left, right = samples[0::2], samples[1::2]
    n = int(round(tune["seconds"] * RATE))
    # the middle pass: [n, 2n) already carries the first pass's tail at its start
    mid_l = left[n:2 * n + RATE]
    mid_r = right[n:2 * n + RATE]
    # a tiny cross-fade on top hides any sample-level offset of the renderer's timing
    loop_l = crossfade_loop(mid_l, tune["seconds"], 0.01)
    loop_r = crossfade_loop(mid_r, tune["seconds"], 0.01)
    inter = [0.0] * (2 * len(loop_l))
    inter[0::2], inter[1::2] = loop_l, loop_r
    write(out_wav, normalise(inter, peak_db), channels=2)
    return out_wav


def bee_buzz(work, seconds=0.75):
    """A little bee zipping past from left to right ahead of the notes: a buzzy tone that
    wobbles and rises, panned across."""
    path = os.path.join(tempfile.mkdtemp(dir=work), "buzz.wav")
    run(["sox", "-R", "-n", "-r", str(RATE), "-c", "1", "-b", "16", path, "synth", str(seconds),
         "sawtooth", "190:300", "tremolo", "31", "55", "lowpass", "2200", "highpass", "150",
         "fade", "t", "0.12", str(seconds), "0.3"])
    mono = read(path)[0]
    n = len(mono)
    out = []
    for i, x in enumerate(mono):
        pan = i / max(1, n - 1)
        out += [x * (1.0 - pan), x * pan]
    return out


def make_jingle(work, out_wav, peak_db=-2.0):
    raw = render(JINGLE, 1, work, "quillabee")
    samples, ch = read(raw)
    assert ch == 2
    # the notes start a moment later so that the bee leads them in
    lead = int(0.35 * RATE) * 2
    samples = [0.0] * lead + samples
    buzz = bee_buzz(work)
    for i, x in enumerate(buzz):
        samples[i] += 0.18 * x
    # keep 2.8 s: the chord rings out, then a short fade
    n = int(2.8 * RATE) * ch
    samples = samples[:n] + [0.0] * max(0, n - len(samples))
    fade = int(0.5 * RATE) * ch
    for i in range(fade):
        samples[n - 1 - i] *= i / fade
    write(out_wav, normalise(samples, peak_db), channels=ch)
    return out_wav
