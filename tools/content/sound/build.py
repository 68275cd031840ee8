"""Builds every sound of the app: the seven app-wide sounds, the tale's music, ambience and
effects, and the narration of each tale scene in each language, plus durations.json.

Run from anywhere; writes into assets/. The same inputs give the same files byte for byte.
A short level check at the end fails the build when a sound is silent, clipped or too long.
"""
import json
import os
import shutil
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", "..", ".."))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "tale"))

import music  # noqa: E402
import narration  # noqa: E402
import sentences  # noqa: E402
import sfx  # noqa: E402
import texts  # noqa: E402
from audio import decode_mp3, read, stat, to_mp3  # noqa: E402

TALE_ID = "chispa"
APP_DIR = os.path.join(ROOT, "assets", "resource", "sound")
TALE_SOUND_DIR = os.path.join(ROOT, "assets", "library", TALE_ID, "sound")

# the tale's own music, ambience and effects: file names as book.xml names them
TALE_MUSIC = {"music_lullaby.mp3": "lullaby", "music_adventure.mp3": "adventure"}
TALE_AMBIENCE = {"amb_%s.mp3" % k: k for k in sfx.AMBIENCE}
TALE_FX = {"fx_%s.mp3" % k: k for k in sfx.TALE_FX}

# effects sit under the narration (which peaks at -3 dBFS); the dense, bright ones lower still
FX_PEAK_DB = {"puff": -6.0, "chirp": -10.0, "hoot": -9.0, "splash": -7.0, "twinkle": -7.0,
              "whoosh": -6.0, "meow": -10.0, "thunder": -8.0}

# (file, kind, longest length in s) for the level check
CHECKS = []


def job_app_music(work, name):
    wav = music.make_loop(name, work, os.path.join(work, name + ".wav"))
    to_mp3(wav, os.path.join(APP_DIR, name + ".mp3"), 96, mono=False)
    CHECKS.append((wav, "loop", 40.0))


def job_jingle(work):
    wav = music.make_jingle(work, os.path.join(work, "quillabee.wav"))
    to_mp3(wav, os.path.join(APP_DIR, "quillabee.mp3"), 96, mono=False)
    CHECKS.append((wav, "effect", 3.0))


def job_app_fx(work, name):
    recipe, db = sfx.APP_SOUNDS[name]
    wav = sfx.make(recipe, work, os.path.join(work, name + ".wav"), db)
    to_mp3(wav, os.path.join(APP_DIR, name + ".mp3"), 96)
    CHECKS.append((wav, "effect", 4.0))


def tale_shared(work, file_name, wav, kbps):
    """The tale reads its sounds from the voice language's folder, so each gets a copy."""
    first = os.path.join(TALE_SOUND_DIR, texts.LANGS[0], file_name)
    to_mp3(wav, first, kbps)
    for lang in texts.LANGS[1:]:
        os.makedirs(os.path.join(TALE_SOUND_DIR, lang), exist_ok=True)
        shutil.copyfile(first, os.path.join(TALE_SOUND_DIR, lang, file_name))


def job_tale_music(work, file_name, tune):
    wav = music.make_loop(tune, work, os.path.join(work, tune + ".wav"))
    tale_shared(work, file_name, wav, 64)
    CHECKS.append((wav, "loop", 40.0))


def job_tale_sfx(work, file_name, recipe, db, kind, kbps):
    wav = sfx.make(recipe, work, os.path.join(work, file_name[:-4] + ".wav"), db)
    tale_shared(work, file_name, wav, kbps)
    CHECKS.append((wav, kind, 20.0))


def job_narration(work, scene, lang):
    """The scene's narration, sentence by sentence, and beside it the sentence timings: for
    each sentence its start and end in ms and its characters [from, to) in the text as shown."""
    name = "%s_%d" % (lang, scene)
    shown = texts.SCENES[scene - 1][lang]
    ranges = sentences.split(shown)
    parts = []
    for a, b in ranges:
        line_end = shown[b:].lstrip(" \u00a0").startswith("\n")
        parts.append((texts.speech_text(shown[a:b], lang), line_end))
    wav, spans = narration.render_sentences(parts, lang, work, name)
    file_name = texts.narration_file(scene)
    mp3 = os.path.join(TALE_SOUND_DIR, lang, file_name)
    to_mp3(wav, mp3, 64)
    CHECKS.append((wav, "speech", 90.0))
    decoded = decode_mp3(mp3, os.path.join(work, name + ".decoded.wav"))
    ms = int(round(stat(decoded)[0] * 1000))
    timings = {
        "narration": file_name,
        "durationMs": ms,
        "sentences": [{"startMs": s0, "endMs": s1, "from": a, "to": b, "text": shown[a:b]}
                      for (s0, s1), (a, b) in zip(spans, ranges)],
    }
    with open(mp3[:-len(".mp3")] + ".json", "w", encoding="utf-8") as f:
        json.dump(timings, f, indent=1, ensure_ascii=False)
        f.write("\n")
    return lang, file_name, ms


def loop_seam_ok(path):
    """The jump from a loop's last sample to its first is no bigger than its usual steps."""
    samples, ch = read(path)
    chans = [samples[c::ch] for c in range(ch)]
    for x in chans:
        steps = sorted(abs(x[i + 1] - x[i]) for i in range(0, len(x) - 1, 7))
        typical = steps[int(len(steps) * 0.999)]
        if abs(x[0] - x[-1]) > max(typical, 0.01):
            return False
    return True


def longest_quiet_gap(path, floor_db=-50.0, window=0.05):
    """Longest stretch (s) whose short-term level stays below the floor, leading and trailing
    silence not counted: a hole where the sound should go on."""
    samples, ch = read(path)
    mono = samples[0::ch]
    n = int(window * 44100)
    floor = 10 ** (floor_db / 20.0)
    quiet = []
    for i in range(0, len(mono) - n, n):
        seg = mono[i:i + n]
        quiet.append((sum(x * x for x in seg) / n) ** 0.5 < floor)
    if False in quiet:
        first, last = quiet.index(False), len(quiet) - 1 - quiet[::-1].index(False)
        quiet = quiet[first:last + 1]
    best = run = 0
    for q in quiet:
        run = run + 1 if q else 0
        best = max(best, run)
    return best * window


def level_check():
    bad = []
    print("%-34s %8s %8s %8s" % ("sound", "seconds", "peak dB", "rms dB"))
    for wav, kind, longest in sorted(CHECKS):
        seconds, peak, rms = stat(wav)
        print("%-34s %8.2f %8.1f %8.1f" % (os.path.basename(wav), seconds, peak, rms))
        if peak > -0.9:
            bad.append("%s: peak %.1f dBFS is too close to full scale" % (wav, peak))
        if rms < -40.0:
            bad.append("%s: rms %.1f dBFS, almost silent" % (wav, rms))
        if seconds <= 0.05 or seconds > longest:
            bad.append("%s: %.2f s is outside 0.05..%.0f s" % (wav, seconds, longest))
        gap = longest_quiet_gap(wav) if kind in ("speech", "loop") else 0.0
        if gap > (1.5 if kind == "speech" else 0.5):
            bad.append("%s: %.1f s of silence inside the sound" % (wav, gap))
        if kind == "loop" and not loop_seam_ok(wav):
            bad.append("%s: the loop point clicks" % wav)
    return bad


def main():
    work = tempfile.mkdtemp(prefix="fabula-sound-")
    try:
        os.makedirs(APP_DIR, exist_ok=True)
        for lang in texts.LANGS:
            os.makedirs(os.path.join(TALE_SOUND_DIR, lang), exist_ok=True)
        jobs = []
        with ThreadPoolExecutor(max_workers=os.cpu_count() or 4) as pool:
            for name in ["mainmusic", "finishpuzzlemusic"]:
                jobs.append(pool.submit(job_app_music, work, name))
            jobs.append(pool.submit(job_jingle, work))
            for name in sfx.APP_SOUNDS:
                jobs.append(pool.submit(job_app_fx, work, name))
            for file_name, tune in TALE_MUSIC.items():
                jobs.append(pool.submit(job_tale_music, work, file_name, tune))
            for file_name, key in TALE_AMBIENCE.items():
                jobs.append(pool.submit(job_tale_sfx, work, file_name, sfx.AMBIENCE[key], -3.0, "loop", 64))
            for file_name, key in TALE_FX.items():
                jobs.append(pool.submit(job_tale_sfx, work, file_name, sfx.TALE_FX[key], FX_PEAK_DB[key], "effect", 80))
            speech = [pool.submit(job_narration, work, k, lang)
                      for k in range(1, len(texts.SCENES) + 1) for lang in texts.LANGS]
            for j in jobs:
                j.result()
            durations = {lang: {} for lang in texts.LANGS}
            for j in speech:
                lang, file_name, ms = j.result()
                durations[lang][file_name] = ms
        for lang in durations:
            durations[lang] = dict(sorted(durations[lang].items(), key=lambda kv: int(kv[0][5:-4])))
        with open(os.path.join(HERE, "durations.json"), "w") as f:
            json.dump(durations, f, indent=1, ensure_ascii=False)
            f.write("\n")
        bad = level_check()
        if bad:
            for b in bad:
                print("sound check: " + b)
            sys.exit(1)
        print("sound: %d files checked" % len(CHECKS))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
