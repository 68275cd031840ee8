"""Narration of every tale scene in every language with espeak-ng, cleaned up with sox.

A calm, child-friendly pace (about 145 words a minute), the pitch a little above the
voice's default, a short breath of silence at both ends and the level normalised.
"""
import os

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


def render(text, lang, work, name):
    txt = os.path.join(work, name + ".txt")
    raw = os.path.join(work, name + ".espeak.wav")
    wav = os.path.join(work, name + ".wav")
    with open(txt, "w", encoding="utf-8") as f:
        f.write(respell(text, lang))
    run(["espeak-ng", "-v", VOICES[lang], "-s", str(SPEED_WPM), "-p", str(PITCH), "-g", str(WORD_GAP),
         "-b", "1", "-f", txt, "-w", raw])
    # 44.1 kHz mono; rumble and hiss trimmed, a little warmth against the synthetic edge,
    # gentle fades, a pause before and after
    run(["sox", "-R", raw, "-b", "16", "-r", str(RATE), "-c", "1", wav,
         "highpass", "70", "lowpass", "9000", "bass", "+2", "180", "treble", "-2", "5000",
         "pad", "0.3", "0.6",
         "fade", "t", "0.02", "-0", "0.15", "gain", "-n", str(PEAK_DB)])
    return wav
