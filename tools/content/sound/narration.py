"""Narration of every tale scene in every language with espeak-ng, cleaned up with sox.

A calm, child-friendly pace (about 145 words a minute), the pitch a little above the
voice's default, a short breath of silence at both ends and the level normalised.
Each sentence is spoken on its own and the scene's narration is put together from them with
a pause between, so that where every sentence begins and ends is known to the sample: the
app lights the sentence being read and can replay one.
"""
import array
import os
import wave

from audio import RATE, run

# the clearest espeak-ng voice per language (Debian ships no mbrola voices)
VOICES = {"es": "es", "en": "en-gb", "fr": "fr-fr", "de": "de", "it": "it"}
SPEED_WPM = 145
PITCH = 60          # espeak's default is 50
WORD_GAP = 2        # a little air between words, in units of 10 ms
PEAK_DB = -3.0

# the heroes' names said the Spanish way in every voice (espeak phonemes in [[ ]]):
# English would say "Kispa", Italian "Kispa", French "Shispa" and "Lya"
PRONOUNCE = {
    "en": {"Chispa": "[[tS'Isp@]]"},
    "fr": {"Chispa": "[[tSisp'a]]", "Lía": "[[l'i;a]]"},
    "de": {"Chispa": "[[tS'IspA:]]"},
    "it": {"Chispa": "[[tS'ispa]]"},
}


def respell(text, lang):
    for word, phonemes in PRONOUNCE.get(lang, {}).items():
        text = text.replace(word, phonemes)
    return text


LEAD_S = 0.3        # silence before the first sentence
TAIL_S = 0.6        # and after the last
GAP_S = 0.45        # between two sentences of a line
BREAK_S = 0.7       # between the last sentence of a line and the next line's first
QUIET = 100         # |sample| at or below this (about -50 dBFS) counts as silence
KEEP_BEFORE_S = 0.01
KEEP_AFTER_S = 0.03  # the fading tail of a last sound


def _voice(text, lang, work, name):
    """One sentence spoken and filtered, its silence at both ends cut off: 16-bit samples."""
    txt = os.path.join(work, name + ".txt")
    raw = os.path.join(work, name + ".espeak.wav")
    wav = os.path.join(work, name + ".wav")
    with open(txt, "w", encoding="utf-8") as f:
        f.write(respell(text, lang))
    run(["espeak-ng", "-v", VOICES[lang], "-s", str(SPEED_WPM), "-p", str(PITCH), "-g", str(WORD_GAP),
         "-b", "1", "-f", txt, "-w", raw])
    # 44.1 kHz mono; rumble and hiss trimmed, a little warmth against the synthetic edge
    run(["sox", "-R", raw, "-b", "16", "-r", str(RATE), "-c", "1", wav,
         "highpass", "70", "lowpass", "9000", "bass", "+2", "180", "treble", "-2", "5000"])
    with wave.open(wav, "rb") as w:
        samples = array.array("h", w.readframes(w.getnframes()))
    first = next((i for i, x in enumerate(samples) if abs(x) > QUIET), None)
    if first is None:
        return array.array("h")
    last = len(samples) - 1 - next(i for i, x in enumerate(reversed(samples)) if abs(x) > QUIET)
    first = max(0, first - int(KEEP_BEFORE_S * RATE))
    last = min(len(samples) - 1, last + int(KEEP_AFTER_S * RATE))
    return samples[first:last + 1]


def render_sentences(parts, lang, work, name):
    """parts: [(speech text, ends a line)]. Writes the scene's narration WAV and gives it with
    each sentence's (start, end) in milliseconds."""
    track = array.array("h", bytes(2 * int(LEAD_S * RATE)))
    spans = []
    for i, (text, line_end) in enumerate(parts):
        clip = _voice(text, lang, work, "%s_s%d" % (name, i + 1))
        if not clip:
            raise RuntimeError("%s: sentence %d is silent: %r" % (name, i + 1, text))
        start = len(track)
        track.extend(clip)
        spans.append((start, len(track)))
        pause = TAIL_S if i + 1 == len(parts) else (BREAK_S if line_end else GAP_S)
        track.extend(array.array("h", bytes(2 * int(pause * RATE))))
    joined = os.path.join(work, name + ".joined.wav")
    with wave.open(joined, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(track.tobytes())
    # gentle fades at the ends, the level normalised: neither moves a sample in time
    wav = os.path.join(work, name + ".wav")
    run(["sox", "-R", joined, "-b", "16", wav, "fade", "t", "0.02", "-0", "0.15",
         "gain", "-n", str(PEAK_DB)])
    ms = lambda n: int(round(n * 1000.0 / RATE))
    return wav, [(ms(a), ms(b)) for a, b in spans]
