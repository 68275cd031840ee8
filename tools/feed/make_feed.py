#!/usr/bin/env python3
"""Makes the sample banner feed under site/: three apps of the maker, a banner for each in
the five interface languages (drawn as SVG, rasterised by rsvg-convert with the app's own
bundled fonts, at twice the column width so they stay sharp on dense screens), and the feed
naming them with a link for each of the three stores. The feed's addresses start with @BASE@,
which serve.sh replaces with the address it serves on. The outputs are committed; run this
only to change them."""
import os
import subprocess
import sys
import tempfile
from xml.sax.saxutils import escape, quoteattr

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
SITE = os.path.join(HERE, "site")
FONTS = os.path.join(ROOT, "assets", "resource", "fonts")
TALE_ID = "chispa"
W, H = 1432, 480  # pixels: the 716-unit column at twice its width

LANGS = ["es", "en", "fr", "de", "it"]

# (id, keyword, colours (top, bottom, accent), emblem, titles, taglines)
APPS = [
    ("lunalantern", "luna_lantern", ("#2b3a8c", "#5b3fa8", "#ffd66b"), "moon",
     {"es": "El farol de Luna", "en": "Luna's Lantern", "fr": "La lanterne de Luna",
      "de": "Lunas Laterne", "it": "La lanterna di Luna"},
     {"es": "Un cuento para la hora de dormir", "en": "A bedtime tale to read together",
      "fr": "Un conte pour l'heure du coucher", "de": "Eine Gute-Nacht-Geschichte",
      "it": "Una fiaba della buonanotte"}),
    ("puzzlemeadow", "puzzle_meadow", ("#2f8f5b", "#7cc26b", "#fff3a0"), "piece",
     {"es": "Prado de puzles", "en": "Puzzle Meadow", "fr": "Le pré des puzzles",
      "de": "Puzzlewiese", "it": "Il prato dei puzzle"},
     {"es": "Animales del campo, pieza a pieza", "en": "Farm friends, piece by piece",
      "fr": "Les animaux de la ferme, pièce à pièce", "de": "Tiere vom Hof, Teil für Teil",
      "it": "Animali della fattoria, pezzo per pezzo"}),
    ("littleorchestra", "little_orchestra", ("#c4452f", "#f08a3c", "#fff1d6"), "note",
     {"es": "La pequeña orquesta", "en": "Little Orchestra", "fr": "Le petit orchestre",
      "de": "Das kleine Orchester", "it": "La piccola orchestra"},
     {"es": "Toca, escucha y canta", "en": "Tap, listen and sing along",
      "fr": "Touche, écoute et chante", "de": "Tippen, hören, mitsingen",
      "it": "Tocca, ascolta e canta"}),
]

STORES = {
    "googleplaylink": "market://details?id=com.quillabee.%s",
    "applestorelink": "itms-apps://apps.apple.com/app/id%s",
    "amazonstorelink": "amzn://apps/android?p=com.quillabee.%s",
}
APPLE_IDS = {"lunalantern": "6400000101", "puzzlemeadow": "6400000102", "littleorchestra": "6400000103"}


def emblem(kind, accent):
    cx, cy = 240, 240
    if kind == "moon":
        return ('<circle cx="%d" cy="%d" r="120" fill="%s"/>'
                '<circle cx="%d" cy="%d" r="104" fill="#3a3f9e"/>' % (cx, cy, accent, cx + 52, cy - 34))
    if kind == "piece":
        return ('<path d="M150 160 h60 a30 30 0 1 1 60 0 h60 v60 a30 30 0 1 1 0 60 v60 h-180 z" '
                'fill="%s" stroke="#ffffff" stroke-width="10" stroke-linejoin="round"/>' % accent)
    return ('<g fill="%s"><ellipse cx="200" cy="320" rx="56" ry="42"/>'
            '<rect x="244" y="140" width="18" height="180"/>'
            '<path d="M262 140 q70 30 60 110 q-10 -50 -60 -50 z"/></g>' % accent)


def svg(app, lang):
    _, _, (top, bottom, accent), kind, titles, tags = app
    title, tag = escape(titles[lang]), escape(tags[lang])
    return f'''<svg xmlns="http://www.w3.org/2000/svg" width="{W}" height="{H}" viewBox="0 0 {W} {H}">
  <defs><linearGradient id="g" x1="0" y1="0" x2="0" y2="1">
    <stop offset="0" stop-color="{top}"/><stop offset="1" stop-color="{bottom}"/></linearGradient></defs>
  <rect x="8" y="8" width="{W - 16}" height="{H - 16}" rx="56" fill="url(#g)"/>
  <rect x="8" y="8" width="{W - 16}" height="{H - 16}" rx="56" fill="none" stroke="#ffffff" stroke-opacity="0.6" stroke-width="8"/>
  <circle cx="240" cy="240" r="170" fill="#ffffff" fill-opacity="0.16"/>
  {emblem(kind, accent)}
  <text x="460" y="215" font-family="Comfortaa" font-weight="bold" font-size="84" fill="#ffffff">{title}</text>
  <text x="462" y="305" font-family="Quicksand" font-weight="bold" font-size="46" fill="{accent}">{tag}</text>
  <rect x="{W - 330}" y="{H - 120}" width="270" height="68" rx="34" fill="#ffffff" fill-opacity="0.9"/>
  <text x="{W - 195}" y="{H - 73}" text-anchor="middle" font-family="Quicksand" font-weight="bold" font-size="36" fill="{bottom}">Quillabee</text>
</svg>'''


def feed():
    out = ['<?xml version="1.0" encoding="UTF-8"?>', "<banners>"]
    for lang in LANGS:
        out.append('\t<language id="%s">' % lang)
        for app in APPS:
            app_id, keyword = app[0], app[1]
            out.append("\t\t<banner keyword=%s>" % quoteattr(keyword))
            out.append('\t\t\t<img src="@BASE@banners/%s/%s.png"/>' % (lang, app_id))
            for element, pattern in STORES.items():
                target = pattern % (APPLE_IDS[app_id] if element == "applestorelink" else app_id)
                out.append("\t\t\t<%s target=%s/>" % (element, quoteattr(target)))
            out.append("\t\t</banner>")
        out.append("\t</language>")
    out.append("</banners>")
    return "\n".join(out) + "\n"


def main():
    env = dict(os.environ)
    with tempfile.TemporaryDirectory(prefix="fabula-feed-") as tmp:
        conf = os.path.join(tmp, "fonts.conf")
        with open(conf, "w") as fh:
            fh.write('<?xml version="1.0"?><!DOCTYPE fontconfig SYSTEM "fonts.dtd"><fontconfig>'
                     '<dir>%s</dir><cachedir>%s</cachedir></fontconfig>' % (FONTS, tmp))
        env["FONTCONFIG_FILE"] = conf
        for lang in LANGS:
            folder = os.path.join(SITE, "banners", lang)
            os.makedirs(folder, exist_ok=True)
            for app in APPS:
                src = os.path.join(tmp, "banner.svg")
                with open(src, "w", encoding="utf-8") as fh:
                    fh.write(svg(app, lang))
                subprocess.run(["rsvg-convert", src, "-o", os.path.join(folder, app[0] + ".png")],
                               check=True, env=env)
    path = os.path.join(SITE, "quillabee", "morvantas", TALE_ID + ".xml")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as fh:
        fh.write(feed())
    print("feed: %d banners and %s" % (len(LANGS) * len(APPS), os.path.relpath(path, ROOT)))


if __name__ == "__main__":
    sys.exit(main())
