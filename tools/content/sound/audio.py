"""Small audio toolbox for the sound generators: sox for synthesis and filtering, the Python
standard library for placing events in time, cross-faded loops and reading levels.

Everything is 16-bit PCM WAV at 44.1 kHz until the final MP3 step. sox runs with -R so that
its noise generators repeat exactly, which keeps `make content` deterministic.
"""
import array
import math
import os
import subprocess
import wave

RATE = 44100


def run(cmd):
    r = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if r.returncode != 0:
        raise RuntimeError("command failed: %s\n%s" % (" ".join(cmd), r.stderr))
    return r.stdout + r.stderr


def sox_synth(out, seconds, synth_args, effects=(), channels=1):
    """sox -n out synth SECONDS ARGS... EFFECTS..."""
    run(["sox", "-R", "-n", "-r", str(RATE), "-c", str(channels), "-b", "16", out,
         "synth", "%.4f" % seconds] + list(synth_args) + list(effects))
    return out


def sox_fx(src, out, effects):
    run(["sox", "-R", src, "-b", "16", out] + list(effects))
    return out


def read(path):
    """Mono samples as floats in -1..1 (a stereo file is read interleaved; see read_frames)."""
    with wave.open(path, "rb") as w:
        assert w.getsampwidth() == 2, path
        data = array.array("h", w.readframes(w.getnframes()))
    return [s / 32768.0 for s in data], w.getnchannels()


def write(path, samples, channels=1):
    peak = max(1e-9, max(abs(s) for s in samples))
    scale = 1.0 if peak <= 0.999 else 0.999 / peak
    data = array.array("h", (int(round(max(-1.0, min(1.0, s * scale)) * 32767)) for s in samples))
    with wave.open(path, "wb") as w:
        w.setnchannels(channels)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(data.tobytes())
    return path


def silence(seconds):
    return [0.0] * int(round(seconds * RATE))


def place(track, clip, at_seconds, gain=1.0):
    """Adds clip into track starting at the given time, growing the track when needed."""
    start = int(round(at_seconds * RATE))
    end = start + len(clip)
    if end > len(track):
        track.extend([0.0] * (end - len(track)))
    for i, s in enumerate(clip):
        track[start + i] += gain * s
    return track


def place_wrapped(track, clip, at_seconds, gain=1.0):
    """Like place, but a clip running past the end continues at the start (for loops)."""
    n = len(track)
    start = int(round(at_seconds * RATE))
    for i, s in enumerate(clip):
        track[(start + i) % n] += gain * s
    return track


def crossfade_loop(samples, loop_seconds, fade_seconds):
    """Cuts a loop of loop_seconds out of a longer take: the take's material after the loop end
    is faded into the loop's start, so the last sample flows into the first without a click."""
    n = int(round(loop_seconds * RATE))
    x = int(round(fade_seconds * RATE))
    assert len(samples) >= n + x, "take too short for the loop"
    out = samples[:n]
    for i in range(x):
        a = math.sin(0.5 * math.pi * i / x) ** 2  # equal-power-ish fade
        out[i] = out[i] * a + samples[n + i] * (1.0 - a)
    return out


def fade_edges(samples, fade_in=0.005, fade_out=0.02):
    n_in = max(1, int(fade_in * RATE))
    n_out = max(1, int(fade_out * RATE))
    for i in range(min(n_in, len(samples))):
        samples[i] *= i / n_in
    for i in range(min(n_out, len(samples))):
        samples[-1 - i] *= i / n_out
    return samples


def normalise(samples, peak_db):
    peak = max(1e-9, max(abs(s) for s in samples))
    g = (10 ** (peak_db / 20.0)) / peak
    return [s * g for s in samples]


def to_mp3(wav, mp3, kbps, mono=True):
    os.makedirs(os.path.dirname(mp3), exist_ok=True)
    cmd = ["lame", "--quiet", "--noreplaygain", "-b", str(kbps), "--cbr"]
    cmd += ["-m", "m"] if mono else ["-m", "j"]
    run(cmd + [wav, mp3])
    return mp3


def decode_mp3(mp3, wav):
    run(["lame", "--quiet", "--decode", mp3, wav])
    return wav


def stat(path):
    """Length (s), peak (dBFS) and RMS (dBFS) as sox measures them."""
    out = run(["sox", path, "-n", "stat"])
    vals = {}
    for line in out.splitlines():
        if ":" in line:
            k, v = line.split(":", 1)
            try:
                vals[k.strip()] = float(v.split()[0])
            except (ValueError, IndexError):
                pass
    peak = max(abs(vals.get("Maximum amplitude", 0.0)), abs(vals.get("Minimum amplitude", 0.0)))
    rms = vals.get("RMS     amplitude", vals.get("RMS amplitude", 0.0))
    db = lambda v: 20 * math.log10(v) if v > 0 else -120.0
    return vals.get("Length (seconds)", 0.0), db(peak), db(rms)
