"""Builds the tale's texts and everything that goes with them: taleId.txt, book.xml, the
text panel picture, the bundled fonts with their table and licences, strings.lan, and the
preview sheet docs/tale_scenes.png.
Run by tools/content/tale/build.sh (part of `make content`)."""
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import book  # noqa: E402
import fonts  # noqa: E402
import preview  # noqa: E402
import strings  # noqa: E402
import texts  # noqa: E402

ROOT = book.ROOT
ASSETS = os.path.join(ROOT, "assets")
ANALYTICS_KEY = "fabula-chispa-2026"

PANEL_SVG = """<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" viewBox="0 0 744 218">
  <defs>
    <linearGradient id="g" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="#fffaf0" stop-opacity="0.93"/>
      <stop offset="1" stop-color="#fdf1dc" stop-opacity="0.93"/>
    </linearGradient>
  </defs>
  <rect x="3" y="3" width="738" height="212" rx="30" ry="30" fill="url(#g)" stroke="#e8cfa6" stroke-width="3"/>
  <rect x="12" y="12" width="720" height="194" rx="23" ry="23" fill="none" stroke="#f3e2c4" stroke-width="2" stroke-dasharray="2 9" stroke-linecap="round"/>
</svg>
"""


def write_tale_id():
    path = os.path.join(ASSETS, "taleId.txt")
    with open(path, "w") as f:
        f.write("\n".join([book.TALE_ID, ANALYTICS_KEY] + texts.LANGS) + "\n")
    return path


def write_panel():
    folder = os.path.join(ASSETS, "library", book.TALE_ID, "text")
    os.makedirs(folder, exist_ok=True)
    for suffix, scale in [("", 1), ("@2x", 2)]:
        svg = PANEL_SVG.format(w=744 * scale, h=218 * scale)
        png = os.path.join(folder, "panel%s.png" % suffix)
        subprocess.run(["rsvg-convert", "-o", png], input=svg.encode(), check=True)


def main():
    for lang in texts.LANGS:
        for k, scene in enumerate(texts.SCENES, 1):
            n = texts.word_count(scene[lang])
            assert 40 <= n <= 90, "scene %d in %s has %d words" % (k, lang, n)
    print("tale: wrote " + os.path.relpath(write_tale_id(), ROOT))
    print("tale: wrote " + os.path.relpath(book.build(), ROOT))
    write_panel()
    fonts.build(ASSETS)
    strings.build(ASSETS)
    print("tale: wrote " + os.path.relpath(preview.build("en"), ROOT))


if __name__ == "__main__":
    main()
