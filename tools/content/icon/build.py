"""Draws the app's icon from the mascot: Chispa in a rounded square under a night sky, as a
scalable SVG and as PNGs at the sizes desktops look for. Small sizes show the face alone,
which stays readable at 16 pixels. Usage: build.py OUT_DIR (the hicolor tree is written there)."""

import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "art"))

import characters as C  # noqa: E402
from svg import Doc, circle, g, path, rect, sparkle_path, star_path  # noqa: E402

APP_ID = "com.quillabee.Fabula"
SIZES = (16, 24, 32, 48, 64, 128, 256, 512)
SMALL = 32  # at this size and below only the face is drawn
BOX = 256   # the drawing's own units


def backdrop(doc, radius):
    sky = doc.lin([(0, "#2a2150"), (0.6, "#5a4290"), (1, "#8f6aa8")])
    glow = doc.rad([(0, "#ffe9a8", 0.75), (1, "#ffe9a8", 0)])
    o = rect(0, 0, BOX, BOX, sky, rx=radius)
    o += circle(128, 150, 118, glow)
    return o


def full(doc):
    """Chispa cheering, head and shoulders, with Lumi's star above."""
    o = backdrop(doc, 56)
    o += path(star_path(206, 50, 24, 11), C.GOLD)
    o += path(sparkle_path(44, 62, 12), C.GOLD_L)
    o += C.draw_chispa(doc, 128, 196, 1.18, arm_l=160, arm_r=160, eyes="happy", mouth="grin", wing=34)
    # the figure is cut where the rounded square ends
    doc.defs["iconclip"] = ('<clipPath id="iconclip"><rect width="%d" height="%d" rx="56"/></clipPath>'
                            % (BOX, BOX))
    return g(o, extra=' clip-path="url(#iconclip)"')


def face(doc):
    """The face alone, large, with open eyes: a closed eye is a thin line at 16 pixels."""
    o = backdrop(doc, 48)
    o += C.draw_chispa(doc, 128, 262, 1.95, eyes="open", mouth="grin", wing=-60, blush=0)
    doc.defs["iconclip"] = ('<clipPath id="iconclip"><rect width="%d" height="%d" rx="48"/></clipPath>'
                            % (BOX, BOX))
    return g(o, extra=' clip-path="url(#iconclip)"')


def write(text, name):
    with open(name, "w", encoding="utf-8") as out:
        out.write(text)


def main(out_dir):
    big, small = Doc(), Doc()
    big_svg = big.svg(BOX, BOX, full(big))
    small_svg = small.svg(BOX, BOX, face(small))
    scalable = os.path.join(out_dir, "scalable", "apps")
    os.makedirs(scalable, exist_ok=True)
    write(big_svg + "\n", os.path.join(scalable, APP_ID + ".svg"))
    for size in SIZES:
        folder = os.path.join(out_dir, "%dx%d" % (size, size), "apps")
        os.makedirs(folder, exist_ok=True)
        source = os.path.join(folder, ".icon.svg")
        write(small_svg if size <= SMALL else big_svg, source)
        png = os.path.join(folder, APP_ID + ".png")
        subprocess.run(["rsvg-convert", "-w", str(size), "-h", str(size), "-o", png, source], check=True)
        os.remove(source)


if __name__ == "__main__":
    main(sys.argv[1])
