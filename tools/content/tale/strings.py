"""Writes strings.lan: every Spanish interface text the code translates at run time, and the
texts of the description files, with English, French, German and Italian translations.
The Spanish text is the key itself.
"""
import glob
import os
import re
from xml.sax.saxutils import escape

NB = "\u00a0"

# key (Spanish, exactly as the code writes it) -> en, fr, de, it
STRINGS = [
    ("¿Seguro que quieres salir?",
     "Are you sure you want to leave?", "Veux-tu vraiment partir" + NB + "?",
     "Möchtest du wirklich gehen?", "Vuoi davvero uscire?"),
    ("Parece que hay algún problema con la conexión a Internet.",
     "There seems to be a problem with the Internet connection.",
     "Il semble y avoir un problème de connexion à Internet.",
     "Es scheint ein Problem mit der Internetverbindung zu geben.",
     "Sembra che ci sia un problema con la connessione a Internet."),
    # the parental gate's number words
    ("uno", "one", "un", "eins", "uno"),
    ("dos", "two", "deux", "zwei", "due"),
    ("tres", "three", "trois", "drei", "tre"),
    ("cuatro", "four", "quatre", "vier", "quattro"),
    ("cinco", "five", "cinq", "fünf", "cinque"),
    ("seis", "six", "six", "sechs", "sei"),
    ("siete", "seven", "sept", "sieben", "sette"),
    ("ocho", "eight", "huit", "acht", "otto"),
    ("nueve", "nine", "neuf", "neun", "nove"),
]
LANGS = ["en", "fr", "de", "it"]


def code_keys(root):
    """Texts the app's code passes to t() as literals."""
    keys = set()
    for path in glob.glob(os.path.join(root, "src", "app", "**", "*.cpp"), recursive=True):
        with open(path, encoding="utf-8", errors="replace") as f:
            keys.update(re.findall(r'(?:\.|->)t\(\s*"((?:[^"\\]|\\.)*)"', f.read()))
    return keys


def screen_texts(root):
    """The Spanish texts of the description files with the translations they carry inline
    (written by the screens generator), so that strings.lan can translate them too."""
    path = os.path.join(root, "tools", "content", "ui", "translations.tsv")
    if not os.path.exists(path):
        return []
    with open(path, encoding="utf-8") as f:
        rows = [line.rstrip("\n").split("\t") for line in f if line.strip()]
    header, rows = rows[0], rows[1:]
    cols = [header.index(lang) for lang in ["es"] + LANGS]
    return [tuple(row[c] for c in cols) for row in rows if len(row) == len(header)]


def build(assets):
    out = ['<?xml version="1.0" encoding="UTF-8"?>\n', '<strings originallanguage="es">\n']
    entries = list(STRINGS)
    known = {e[0] for e in entries}
    for row in screen_texts(os.path.dirname(assets)):
        if row[0] not in known and all(row):
            entries.append(row)
            known.add(row[0])
    for key, *tr in entries:
        out.append("\t<string>\n\t\t<original>%s</original>\n\t\t<translations>\n" % escape(key))
        out.append('\t\t\t<translation lang="es">%s</translation>\n' % escape(key))
        for lang, text in zip(LANGS, tr):
            out.append('\t\t\t<translation lang="%s">%s</translation>\n' % (lang, escape(text)))
        out.append("\t\t</translations>\n\t</string>\n")
    out.append("</strings>\n")
    with open(os.path.join(assets, "strings.lan"), "w", encoding="utf-8") as f:
        f.write("".join(out))
    missing = code_keys(os.path.dirname(assets)) - known
    for key in sorted(missing):
        print('strings: the code translates "%s", which strings.lan does not hold yet' % key)
    print("strings: %d keys (%d from the code, %d from the screens)" % (len(entries), len(STRINGS), len(entries) - len(STRINGS)))
