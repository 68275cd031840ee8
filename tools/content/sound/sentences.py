"""Splits a tale scene's text into the sentences the narration reads one by one.

A sentence ends at a line break, or after . ! ? (and any closing quotes) when a space and the
start of a new sentence follow: a capital letter, perhaps behind an opening quote, a dash, or
Spanish ¡ ¿. So a quote followed by "said Chispa" stays in one sentence with it.
Ranges count characters (code points) of the text exactly as the app shows it.
"""

ENDS = ".!?…"
CLOSERS = "”»“\"’)\u00a0"  # German closes with “; French puts a no-break space before »
OPENERS = "«„“\"‘¡¿—–(\u00a0 "


def _starts_sentence(text, i):
    while i < len(text) and text[i] in OPENERS:
        i += 1
    return i < len(text) and text[i].isupper()


def split(text):
    """[(from, to)] ranges of the sentences, without the spaces and line breaks between them."""
    out = []
    start = None
    i = 0
    n = len(text)
    while i < n:
        c = text[i]
        if c == "\n":
            if start is not None:
                out.append((start, _trim_end(text, start, i)))
                start = None
            i += 1
            continue
        if start is None:
            if c.isspace():
                i += 1
                continue
            start = i
        if c in ENDS:
            j = i + 1
            while j < n and (text[j] in ENDS or text[j] in CLOSERS):
                j += 1
            if j < n and text[j] == " " and _starts_sentence(text, j + 1):
                out.append((start, _trim_end(text, start, j)))
                start = None
                i = j
                continue
            i = j
            continue
        i += 1
    if start is not None:
        out.append((start, _trim_end(text, start, n)))
    return [r for r in out if r[1] > r[0]]


def _trim_end(text, start, end):
    while end > start and text[end - 1] in " \u00a0\t":
        end -= 1
    return end


if __name__ == "__main__":
    import sys
    import os
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tale"))
    import texts
    for k, scene in enumerate(texts.SCENES, 1):
        for lang in texts.LANGS:
            t = scene[lang]
            print(k, lang, " | ".join(t[a:b] for a, b in split(t)))
