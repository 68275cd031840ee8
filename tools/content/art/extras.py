"""The pictures outside the tale's scenes: the mascot's sprite sheets and popup stills, the
splash, the localized logos, and the tale's cover and header image for the home screen.
Every PNG that a screen shows is written at 1x and, with "@2x" in its name, at double size."""

import math
import os
import subprocess
from xml.sax.saxutils import escape

import backdrops as B
import characters as C
import layout
from svg import Doc, f, circle, ellipse, rect, path, g, at, sparkle_path

TAU = 2 * math.pi
FW, FH = layout.MASCOT_FRAME
S = 1.1
# Chispa's origin in a mascot frame, chosen so the middle of the eyes lies EYES_OFFSET from the centre.
EYE_LOCAL_Y = -68          # the eyes' height in Chispa's own drawing
OX = FW / 2
OY = FH / 2 + layout.EYES_OFFSET[1] - EYE_LOCAL_Y * S
EYE_DX = 22 * S

TITLES = {
    "es": ("Chispa", "y la estrella perdida"),
    "en": ("Chispa", "and the Lost Star"),
    "fr": ("Chispa", "et l'étoile perdue"),
    "de": ("Chispa", "und der verlorene Stern"),
    "it": ("Chispa", "e la stella perduta"),
}
FONT = "Comfortaa"
FONT_FILE = "/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf"


def both(jobs, doc, w, h, body, out_png, scales=(1, 2)):
    for sc in scales:
        out = out_png if sc == 1 else out_png[:-4] + "@%dx.png" % sc
        jobs.render(doc.svg(w, h, body, out_w=w * sc, out_h=h * sc), out)


# ------------------------------------------------------------------ the mascot
def idle_frame(doc, seq, i, n):
    b = 0.5 + 0.5 * math.sin(TAU * i / n)
    eyes = {n - 3: "half", n - 2: "closed"}.get(i, "open")
    return C.draw_chispa(doc, OX, OY, S, breath=b, eyes=eyes, wing=10 + 6 * b, tail=math.sin(TAU * i / n),
                    arm_l=20 + 6 * b, arm_r=20 + 6 * b)


def cheer_frame(doc, seq, i, n):
    t = i / (n - 1)
    up = min(1.0, t / 0.25) if t < 0.8 else max(0.0, (1 - t) / 0.2)     # arms go up, then come down
    hop = math.sin(math.pi * min(1.0, t / 0.6)) if t < 0.6 else 0.0
    flap = math.cos(TAU * 2 * t)
    spark = math.sin(math.pi * (t - 0.2) / 0.7) if 0.2 < t < 0.9 else 0.0
    return C.draw_chispa(doc, OX, OY - 18 * hop, S, eyes="happy" if 0.1 < t < 0.9 else "open",
                    mouth="grin" if 0.1 < t < 0.9 else "smile", arm_l=20 + 145 * up, arm_r=20 + 145 * up,
                    wing=10 + 32 * up * (0.6 + 0.4 * flap), spark=spark, smoke=1.0 if 0.45 < t < 0.8 else 0.0,
                    tail=math.sin(TAU * t))


def popup_still(doc):
    return C.draw_chispa(doc, OX, OY, S, arm_r=150, arm_l=25, wing=18, mouth="grin", eyes="open")


def eyeholes_still(doc):
    """The popup still with see-through eye openings; the eyes image below shows through them."""
    ey = OY + EYE_LOCAL_Y * S
    mask = ('<mask id="eyeholes" maskUnits="userSpaceOnUse" x="0" y="0" width="%d" height="%d">'
            '<rect width="%d" height="%d" fill="#fff"/>%s%s</mask>' % (
                FW, FH, FW, FH, ellipse(OX - EYE_DX, ey, 15.5, 18.5, "#000"),
                ellipse(OX + EYE_DX, ey, 15.5, 18.5, "#000")))
    doc.defs["eyeholes"] = mask
    return g(popup_still(doc), extra=' mask="url(#eyeholes)"')


def eyes_image(doc):
    w, h = layout.EYES_SIZE
    cx, cy = w / 2, h / 2
    out = ""
    for sx in (-1, 1):
        out += ellipse(cx + sx * EYE_DX, cy, 22, 24, "#ffffff")
    for sx in (-1, 1):
        x = cx + sx * EYE_DX
        out += ellipse(x, cy, 12.5, 15.5, C.INK)
        out += circle(x - 4, cy - 5.5, 4.8, "#ffffff")
        out += circle(x + 4.3, cy + 5.3, 2, "#ffffff", op=0.9)
    return out


def mascot(jobs, common, make_sheet):
    m = layout.mascot()["dragonanimation"]
    counts = {s["id"]: s["framecount"] for s in m["spritesheets"]}
    for sheet, draw, seq in (("dragon_idle", idle_frame, "idle"), ("dragon_cheer", cheer_frame, "cheer")):
        n = counts["idle" if sheet == "dragon_idle" else "cheer"]
        frames = [(seq, i, n) for i in range(n)]
        make_sheet(jobs, draw, frames, FW, FH, os.path.join(common, sheet + ".png"),
                   os.path.join(common, sheet + ".json"), scales=(1, 2))
    doc = Doc()
    both(jobs, doc, FW, FH, popup_still(doc), os.path.join(common, "dragonpopup.png"))
    doc = Doc()
    both(jobs, doc, FW, FH, eyeholes_still(doc), os.path.join(common, "dragonpopup_eyeholes.png"))
    doc = Doc()
    w, h = layout.EYES_SIZE
    both(jobs, doc, w, h, eyes_image(doc), os.path.join(common, "dragonseyes.png"))


# ------------------------------------------------------------------ splash, logos, cover, header
def title_text(x, y, size, text, fill, anchor="middle", outline=None, weight="bold", spacing=0):
    style = 'font-family="%s" font-weight="%s" font-size="%s" text-anchor="%s"' % (FONT, weight, f(size), anchor)
    if spacing:
        style += ' letter-spacing="%s"' % f(spacing)
    out = ""
    if outline:
        col, w = outline
        out += '<text x="%s" y="%s" %s fill="%s" stroke="%s" stroke-width="%s" stroke-linejoin="round">%s</text>' % (
            f(x), f(y), style, col, col, f(w), escape(text))
    out += '<text x="%s" y="%s" %s fill="%s">%s</text>' % (f(x), f(y), style, fill, escape(text))
    return out


def splash(doc):
    o = B.sky(doc, "dusk", 0, 1332)
    o += B.stars(doc, 7, 120, 0, 960, 0, 700, 0.2)
    o += B.moon(doc, 790, 170, 50)
    o += B.cloud(doc, 170, 560, 0.8, "#c9b6ea", "#a48ac6", op=0.8)
    o += B.cloud(doc, 820, 640, 0.6, "#f3c2d8", "#d99ab8", op=0.8)
    o += B.hill(doc, 1040, [(30, 200), (10, 60)], 1.5, "#8f6aa8", "#6c4f8e")
    o += B.hill(doc, 1130, [(16, 150), (6, 40)], 0.4, "#7fbf6e", "#3f7a4c")
    o += B.flowers(doc, 8, 18, 0, 960, 1180, 1320)
    o += B.glow(doc, 480, 880, 330, "#ffe9a8", 0.5)
    o += C.draw_chispa(doc, 480, 900, 2.1, arm_l=150, arm_r=150, eyes="happy", mouth="grin", wing=35, spark=0.8)
    o += C.draw_lumi(doc, 480, 560, 0.9, eyes="open", mouth="smile", glow=1.0)
    o += title_text(480, 330, 170, "Fabula", "#ffffff", outline=("#5a4290", 26))
    o += title_text(480, 330, 170, "Fabula", "url(#titlefill)")
    doc.defs["titlefill"] = ('<linearGradient id="titlefill" x1="0" y1="0" x2="0" y2="1">'
                             '<stop offset="0" stop-color="#fff6c8"/><stop offset="1" stop-color="#ffc94d"/>'
                             '</linearGradient>')
    return o


_widths = {}


def text_width(text, size):
    """The lettering's width at a font size, measured with the font itself."""
    if text not in _widths:
        out = subprocess.run(["convert", "-font", FONT_FILE, "-pointsize", "100", "label:" + text,
                              "-format", "%w", "info:"], check=True, capture_output=True, text=True)
        _widths[text] = int(out.stdout.strip()) / 100.0
    return _widths[text] * size


def fit(text, size, width):
    return min(size, size * width / text_width(text, size))


def logo(doc, lang):
    big, small = TITLES[lang]
    o = C.draw_lumi(doc, 36, 54, 0.4, eyes="open", mouth="smile", glow=0.3)
    o += title_text(132, 24, 13, "FABULA", "#5a4290", outline=("#ffffff", 5), spacing=3)
    o += title_text(132, 68, fit(big, 42, 140), big, "#2f8f74", outline=("#ffffff", 8))
    o += title_text(105, 100, fit(small, 18, 184), small, "#c24f52", outline=("#ffffff", 5))
    return o


def cover(doc):
    o = B.sky(doc, "night", 0, 180)
    o += B.stars(doc, 9, 40, 0, 181, 0, 120, 0.2, size=0.45)
    o += B.glow(doc, 120, 52, 60, "#ffe27a", 0.6)
    o += B.hill(doc, 150, [(6, 40)], 0.3, "#3f6a6a", "#233f46", step=10, x0=-10, x1=190, bottom_y=200)
    o += C.draw_chispa(doc, 78, 112, 0.5, arm_r=150, arm_l=30, eyes="open", look=(3, -3), mouth="grin", wing=25)
    o += C.draw_lumi(doc, 124, 50, 0.38, eyes="open", mouth="smile", glow=0.9)
    return o


def header(doc):
    o = B.cloud(doc, 118, 170, 0.82, "#ffffff", "#dfe9f7")
    o += C.draw_chispa(doc, 104, 106, 0.52, arm_l=30, arm_r=150, eyes="happy", mouth="grin", wing=30)
    o += C.draw_lumi(doc, 196, 50, 0.4, eyes="open", mouth="smile", glow=0.9)
    o += path(sparkle_path(40, 40, 12), "#ffd54a") + path(sparkle_path(222, 118, 8), "#ffd54a")
    return o


def build(jobs, assets, tale, make_sheet):
    common = os.path.join(assets, "resource", "common")
    mascot(jobs, common, make_sheet)
    doc = Doc()
    both(jobs, doc, 960, 1332, splash(doc), os.path.join(assets, "resource", "splash.png"))
    for lang in TITLES:
        doc = Doc()
        both(jobs, doc, 210, 115, logo(doc, lang), os.path.join(common, "logo_%s.png" % lang))
    doc = Doc()
    both(jobs, doc, 181, 180, cover(doc), os.path.join(tale, "cover.png"))
    doc = Doc()
    both(jobs, doc, 242, 196, header(doc), os.path.join(tale, "headerimage.png"))
