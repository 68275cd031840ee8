"""Rough previews of every screen: each description file's images and texts composed at their
positions on the 960 × 1332 canvas (plus what the screen's code adds: thumbnails, cover, the
popup backdrop, a few pieces) into docs/screens/<screen>.png, with the always-visible part marked.
No engine is involved: this is for judging layout, not a pixel reference."""

import base64
import os
import random
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import build  # noqa: E402

ROOT, ASSETS = build.ROOT, build.ASSETS
OUT = os.path.join(ROOT, "docs", "screens")
TALE = "library/chispa/"
W, H = 960, 1332


def esc(s):
    return s.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace('"', "&quot;")


_CACHE = {}


def href(rel):
    """Images go in as data URIs: rsvg-convert loads no files outside the SVG's own folder."""
    if rel in _CACHE:
        return _CACHE[rel]
    p = os.path.join(ASSETS, rel)
    uri = None
    if os.path.exists(p):
        mime = "image/jpeg" if p.endswith(".jpg") else "image/png"
        with open(p, "rb") as fh:
            uri = "data:%s;base64,%s" % (mime, base64.b64encode(fh.read()).decode("ascii"))
    _CACHE[rel] = uri
    return uri


def font_families():
    """Font names of the description files → installed family names, from fonts.txt."""
    table = {}
    p = os.path.join(ASSETS, "resource/fonts/fonts.txt")
    if os.path.exists(p):
        for line in open(p, encoding="utf-8"):
            if "=" in line and not line.lstrip().startswith("#"):
                name, fn = (s.strip() for s in line.split("=", 1))
                ttf = os.path.join(ASSETS, "resource/fonts", fn)
                try:
                    fam = subprocess.run(["fc-scan", "--format", "%{family[0]}|%{style[0]}", ttf],
                                         capture_output=True, text=True, check=True).stdout.strip()
                    family, _, style = fam.partition("|")
                    table[name] = (family, "bold" if "Bold" in style else "normal")
                except (OSError, subprocess.CalledProcessError):
                    pass
    return table


class Canvas:
    def __init__(self):
        self.parts = []
        self.defs = []
        self.fonts = FONTS
        self.n = 0

    def uid(self):
        self.n += 1
        return "u%d" % self.n

    def img(self, rel, cx, cy, w, h, alpha=1.0, rot=0.0, clip=None, mask=None):
        ref = href(rel)
        if not ref:
            self.parts.append('<rect x="%s" y="%s" width="%s" height="%s" fill="#ff00ff" opacity="0.5"/>'
                              % (cx - w / 2, cy - h / 2, w, h))
            return
        extra = ""
        if clip:
            extra += ' clip-path="url(#%s)"' % clip
        if mask:
            extra += ' mask="url(#%s)"' % mask
        tr = ' transform="rotate(%s %s %s)"' % (rot, cx, cy) if rot else ""
        self.parts.append('<image href="%s" x="%s" y="%s" width="%s" height="%s" opacity="%s" '
                          'preserveAspectRatio="none"%s%s/>' % (esc(ref), cx - w / 2, cy - h / 2, w, h, alpha, extra, tr))

    def text(self, s, x, y, size, font, colour, width, align="center", valign="center", shadow=None):
        fam, bold = self.fonts.get(font, ("DejaVu Sans", "bold" if "Bold" in font else "normal"))
        lines = wrap(s, size * WIDTH_FACTOR.get(font, 0.55) / 0.5, width)
        lh = size * 1.2
        total = lh * len(lines)
        top = {"top": y, "center": y - total / 2, "bottom": y - total}[valign]
        left = {"left": x, "center": x - width / 2, "right": x - width}[align]
        anchor, ax = {"left": ("start", left), "center": ("middle", left + width / 2), "right": ("end", left + width)}[align]
        for i, line in enumerate(lines):
            ty = top + lh * i + size * 0.95
            for dx, dy, col, op in ([(0, shadow, "#000000", 0.3)] if shadow else []) + [(0, 0, colour, 1)]:
                self.parts.append('<text x="%s" y="%s" font-family="%s" font-weight="%s" font-size="%s" fill="%s" '
                                  'opacity="%s" text-anchor="%s">%s</text>'
                                  % (ax + dx, ty + dy, esc(fam), bold, size, col, op, anchor, esc(line)))

    def rect(self, x, y, w, h, fill, alpha=1.0, extra=""):
        self.parts.append('<rect x="%s" y="%s" width="%s" height="%s" fill="%s" opacity="%s" %s/>' % (x, y, w, h, fill, alpha, extra))

    def svg(self, guides=True):
        g = ""
        if guides:
            g = ('<rect x="105" y="0" width="750" height="%d" fill="none" stroke="#ff3b7f" stroke-width="2" '
                 'stroke-dasharray="12 8" opacity="0.8"/>'
                 '<rect x="0" y="26" width="%d" height="1280" fill="none" stroke="#19c3ff" stroke-width="2" '
                 'stroke-dasharray="12 8" opacity="0.8"/>' % (H, W))
        return ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">'
                '<defs>%s</defs><rect width="%d" height="%d" fill="#1c153a"/>%s%s</svg>'
                % (W, H, W, H, "".join(self.defs), W, H, "".join(self.parts), g))


def wrap(s, size, width):
    per = max(1, int(width / (size * 0.5)))
    out = []
    for para in s.split("\n"):
        line = ""
        for word in para.split(" "):
            if line and len(line) + 1 + len(word) > per:
                out.append(line)
                line = word
            else:
                line = (line + " " + word).strip()
        out.append(line)
    return out or [""]


def tr(el, lang="es"):
    for t in el.findall("translation"):
        if t.get("lang") == lang:
            return t.text or ""
    t = el.find("translation")
    return (t.text or "") if t is not None else ""


def num(el, k, d=0.0):
    try:
        return float(el.get(k))
    except (TypeError, ValueError):
        return d


def draw_layer(cv, xml_rel, res=None, overrides=None, skip=(), dy=0.0, lang=None, after=None):
    """Draws one description file's items in document order; returns their positions by id."""
    lang = lang or LANG
    root = ET.parse(os.path.join(ASSETS, xml_rel)).getroot()
    res = res or build.screens.resources_path(xml_rel)
    overrides = overrides or {}
    pos = {}

    def item(el, ox=0.0, oy=0.0):
        iid = el.get("id")
        x, y = num(el, "left") + ox, num(el, "top") + oy + dy
        if iid in overrides:
            x, y = overrides[iid].get("x", x), overrides[iid].get("y", y)
        pos[iid] = (x, y)
        if iid in skip or (el.get("visible") not in (None, "1") and iid not in overrides):
            return
        kind = el.get("type")
        if kind == "image":
            fn = el.findtext("file") or el.text
            cv.img(res + fn.strip(), x, y, num(el, "width"), num(el, "height"), num(el, "alpha", 1.0))
        elif kind == "button":
            w, h = num(el, "width"), num(el, "height")
            if el.findtext("btnimage"):
                cv.img(res + el.findtext("btnimage"), x, y, w, h)
            lab = el.find("btnlabel")
            if lab is not None:
                cv.text(tr(lab, lang), x, y, num(lab, "fontsize", 12), lab.get("font", ""), lab.get("color", "#ffffff"), w)
        elif kind == "simpletext":
            s = overrides.get(iid, {}).get("text", tr(el, lang))
            cv.text(s, x, y, num(el, "fontsize", 14), el.get("font", ""), overrides.get(iid, {}).get("color", el.get("color", "#ffffff")),
                    num(el, "width", 500), el.get("align", "center"), el.get("verticalalign", "top"),
                    num(el, "shadowdistance", 5) if el.get("shadow") == "1" else None)
        elif kind == "group":
            for c in el.findall("item"):
                item(c, 0, 0)
        elif kind == "animation":
            sheet = el.find("spritesheets/spritesheet")
            m = build.read_mascot()
            fw, fh = m.get("frame_w", 300), m.get("frame_h", 340)
            if sheet is not None and href(res + sheet.get("image")):
                # first frame of the sheet: the sheet's JSON names its rectangle
                import json
                try:
                    data = json.load(open(os.path.join(ASSETS, res + sheet.get("sheetdata") + ".json")))
                    fr = data["frames"][0]["frame"]
                    sw, sh = data["meta"]["size"]["w"], data["meta"]["size"]["h"]
                    cid = cv.uid()
                    cv.defs.append('<clipPath id="%s"><rect x="%s" y="%s" width="%s" height="%s"/></clipPath>'
                                   % (cid, x - fw / 2, y - fh / 2, fw, fh))
                    cv.parts.append('<image href="%s" x="%s" y="%s" width="%s" height="%s" clip-path="url(#%s)"/>'
                                    % (esc(href(res + sheet.get("image"))), x - fw / 2 - fr["x"], y - fh / 2 - fr["y"], sw, sh, cid))
                except (OSError, ValueError, KeyError, IndexError):
                    cv.rect(x - fw / 2, y - fh / 2, fw, fh, "#ff00ff", 0.4)
            else:
                cv.rect(x - fw / 2, y - fh / 2, fw, fh, "#ff00ff", 0.4)

    after = after or {}
    for el in root.find("layer").findall("item"):
        item(el)
        if el.get("id") in after:
            after[el.get("id")]()
    return pos


def backdrop(cv):
    cv.rect(-10, -10, W + 20, H + 20, "#000000", 0.8)


# ---------------------------------------------------------------- screens

def choosepuzzle(cv, levels=None):
    levels = levels or {1: 3, 2: 5, 3: 1, 4: 2, 6: 4}
    draw_layer(cv, "resource/choosepuzzle/choosepuzzle.xml", skip={"readbookframe"})
    cid = cv.uid()
    cv.defs.append('<clipPath id="%s"><rect x="122" y="630" width="705" height="639"/></clipPath>' % cid)
    cv.parts.append('<g clip-path="url(#%s)">' % cid)
    for n in range(1, 16):
        col, row = (n - 1) % 3, (n - 1) // 3
        x, y = 122 + 126 + 230 * col, 630 + 20 + 140 + 295 * row
        if y > 1500:
            continue
        cv.img(TALE + "thumbnails/page%d.png" % n, x, y, 181, 257)
        cv.img("resource/choosepuzzle/puzzlelayout.png", x, y, 181, 257, 0.4)
        L = levels.get(n, 0)
        cv.img("resource/choosepuzzle/" + ("framedone%d.png" % L if L else "puzzleframe.png"), x, y, 214, 291)
    cv.parts.append("</g>")
    # scroll bar of the view, drawn from the three frames
    cv.img("resource/common/scrollbar.png", 817, 700, 20, 60)
    cv.img(TALE + "cover.png", 481.5, 457, 181, 180)
    cv.img("resource/choosepuzzle/readbookframe.png", 481.5, 457, 236, 236)
    cv.img("resource/common/logo_es.png", 497, 109, 210, 115)
    cv.img(TALE + "headerimage.png", 203, 117, 242, 196)


def board(cv, placed=6):
    g = build.geometry()
    b = g["board"]
    def stars():  # the star field lies just above the background
        rng = random.Random(4)
        for _ in range(11):
            cv.img("resource/common/star.png", rng.randint(1, 960), rng.randint(101, 220), 20, 21, rng.choice([0.6, 0.8, 1]))
    pos = draw_layer(cv, "resource/puzzle/puzzlescreen.xml", skip={"referencebutton_sel", "puzzleboxoverlay"},
                     after={"background": stars})
    lay = os.path.join(ASSETS, "resource/puzzle/layouts/layout4x4.xml")
    if os.path.exists(lay):
        root = ET.parse(lay).getroot()
        pz = root.find("puzzle")
        ol = pz.find("outlines")
        ax, ay = num(pz, "left") - num(pz, "width") / 2, num(pz, "top") - num(pz, "height") / 2
        items = pz.find("pieces").findall("item")
        N = len(items)
        if ol is not None:
            fn = (ol.findtext("file") or ol.text or "").strip()
            cv.img("resource/puzzle/layouts/" + fn, num(ol, "left"), num(ol, "top"), num(ol, "width"), num(ol, "height"), 0.5)
        for i in range(1, N + 1):
            it = items[N - i]
            cx, cy, w, h = num(it, "left"), num(it, "top"), num(it, "width"), num(it, "height")
            mid = cv.uid()
            cv.defs.append('<mask id="%s" maskUnits="userSpaceOnUse" x="%s" y="%s" width="%s" height="%s">'
                           '<image href="%s" x="%s" y="%s" width="%s" height="%s" preserveAspectRatio="none"/></mask>'
                           % (mid, cx - w / 2 + ax, cy - h / 2 + ay, w, h,
                              esc(href("resource/puzzle/masks/4x4/mask%d.png" % i) or ""), cx - w / 2 + ax, cy - h / 2 + ay, w, h))
            if i <= placed:
                cv.parts.append('<image href="%s" x="%s" y="%s" width="679" height="960" preserveAspectRatio="none" mask="url(#%s)"/>'
                                % (esc(href(TALE + "page1.jpg") or ""), ax, ay, mid))
        # a few pieces lying in the tray at tray scale
        top, left, tw, th = b["tray"]
        tray_clip = cv.uid()
        cv.defs.append('<clipPath id="%s"><rect x="%s" y="%s" width="%s" height="%s"/></clipPath>'
                       % (tray_clip, left + 1, top, tw - 1, th))
        cv.parts.append('<g clip-path="url(#%s)">' % tray_clip)
        s = num(pz, "initscale", 0.3)
        pitch = num(pz, "piecewidth", 120)
        for k, i in enumerate(range(placed + 1, min(N, placed + 6) + 1)):
            it = items[N - i]
            cx, cy, w, h = num(it, "left"), num(it, "top"), num(it, "width"), num(it, "height")
            sx, sy = left + 20 + (k * pitch + pitch / 2), top + th / 2
            mid = cv.uid()
            cv.defs.append('<mask id="%s" maskUnits="userSpaceOnUse" x="%s" y="%s" width="%s" height="%s">'
                           '<image href="%s" x="%s" y="%s" width="%s" height="%s" preserveAspectRatio="none"/></mask>'
                           % (mid, cx - w / 2, cy - h / 2, w, h, esc(href("resource/puzzle/masks/4x4/mask%d.png" % i) or ""),
                              cx - w / 2, cy - h / 2, w, h))
            cv.parts.append('<g transform="translate(%s %s) scale(%s) translate(%s %s)"><image href="%s" x="0" y="0" width="679" '
                            'height="960" preserveAspectRatio="none" mask="url(#%s)"/></g>'
                            % (sx, sy, s, -cx, -cy, esc(href(TALE + "page1.jpg") or ""), mid))
        cv.parts.append("</g>")
    tcx, tcy = pos["puzzleboxoverlay"]
    tw, th = g["tray_frame"]
    cv.img("resource/puzzle/puzzleboxoverlay.png", tcx, tcy, tw, th)


def popup(cv, xml, **kw):
    board(cv) if kw.pop("over_board", False) else choosepuzzle(cv)
    backdrop(cv)
    return draw_layer(cv, "resource/common/" + xml, **kw)


def level(cv):
    f = (503.6 - 314) / 316
    popup(cv, "chooselevelpopup.xml", overrides={"dragonseyes": {"x": 257 + 7 * f, "y": 470 - 3 * f}})


def finished(cv):
    popup(cv, "puzzlefinishedpopup.xml", over_board=True)
    for i in range(1, 4):
        cv.img("resource/common/victorystar.png", 410 + 85 * (i - 1), 430, 96, 93)


def readbook(cv):
    popup(cv, "readbookpopup.xml", overrides={"textbuttonlabel": {"text": "English"}})
    names = ["Español", "English", "Français", "Deutsch", "Italiano"]
    for i, n in enumerate(names):
        y = 339 + 40 * i
        sel = n == "English"
        cv.rect(617 - 75, y - 20, 150, 40, "#872e5a" if sel else "#f4f4f4", 1, 'stroke="#999999" stroke-width="2"')
        cv.text(n, 617, y, 24, "Bariol-Bold", "#ffee09" if sel else "#666666", 150)


def gate(cv):
    choosepuzzle(cv)
    backdrop(cv)
    ov = {"textnumbers": {"text": "tres, siete, uno, nueve"}, "number1": {"text": "3"}, "number2": {"text": "7"}}
    draw_layer(cv, "resource/parentalgate/parentalgate.xml", overrides=ov)


def parents(cv):
    draw_layer(cv, "resource/parentsarea/parentsarea.xml",
               overrides={"credits": {"text": "Chispa y la estrella perdida - Fabula"}})
    # the screen's own rule: each centred label goes in at x 0, then moves to the row's width + 10
    names = ["Español", "English", "Français", "Deutsch", "Italiano"]
    placed = []
    for n in names:
        w = len(n) * 24 * WIDTH_FACTOR["Questrian"]
        lo = min([x - pw / 2 for x, pw, _ in placed] + [-w / 2])
        hi = max([x + pw / 2 for x, pw, _ in placed] + [w / 2])
        placed.append((hi - lo + 10, w, n))
    lo = min(x - w / 2 for x, w, _ in placed)
    hi = max(x + w / 2 for x, w, _ in placed)
    for x, w, n in placed:
        cv.text(n, 480 - (lo + hi) / 2 + x, 280, 24, "Questrian", "#9435b9" if n == "Español" else "#646464", w + 20)


def shop(cv):
    draw_layer(cv, "resource/shop/shop.xml")
    for k in range(3):
        y = 180 + 20 + k * 270
        cv.rect(120, y, 716, 250, "#ffffff", 0.25, 'rx="24"')
        cv.text("banner %d (from the feed)" % (k + 1), 478, y + 125, 28, "", "#ffffff", 600)


def tale(cv):
    draw_layer(cv, "resource/talescreen.xml")
    cv.img(TALE + "scene1/background.jpg", 480, 666, 960, 1332)
    # the scene's text window as book.xml places it (item "text1"), with a line of its text
    cv.rect(482.25 - 345, 1192.5 - 100, 690, 200, "#ffffff", 0.0, 'stroke="#ffffff" stroke-dasharray="6 6"')
    cv.text("En lo alto de la montaña, dentro de una cueva tibia, vivía Chispa, un dragón pequeño y redondo.",
            137 + 20, 1092 + 20, 32, "Andika", "#3d2c55", 640, align="left", valign="top")
    cv.img("resource/talescreenui/scrollline.png", 137 + 719, 1092 + 85, 5, 164)
    cv.img("resource/talescreenui/scrollbutton.png", 137 + 719, 1092 + 16, 11, 38)
    draw_layer(cv, "resource/talescreenui/talescreenui.xml")


def alert(cv):
    popup(cv, "alertpopup.xml", over_board=True)


def camera(cv):
    popup(cv, "camerapopup.xml")


def finishtale(cv):
    tale(cv)
    backdrop(cv)
    draw_layer(cv, "resource/common/finishtalepopup.xml")


PREVIEWS = {
    "choosepuzzle": choosepuzzle, "chooselevelpopup": level, "puzzle": board, "puzzlefinishedpopup": finished,
    "alertpopup": alert, "camerapopup": camera, "readbookpopup": readbook, "finishtalepopup": finishtale,
    "parentalgate": gate, "parentsarea": parents, "shop": shop, "talescreen": tale,
}

FONTS = {}
LANG = "es"
# average glyph width per font size, for the preview's rough line breaking
WIDTH_FACTOR = {"Questrian": 0.62, "Bariol-Bold": 0.53}


def main():
    global FONTS, LANG, OUT
    FONTS = font_families()
    if len(sys.argv) > 2:  # preview.py LANG DIR: the same previews in another language, elsewhere
        LANG, OUT = sys.argv[1], sys.argv[2]
    os.makedirs(OUT, exist_ok=True)
    env = dict(os.environ)
    fdir = os.path.join(ASSETS, "resource/fonts")
    with tempfile.TemporaryDirectory(prefix="fabula-preview-") as tmp:
        if os.path.isdir(fdir):
            conf = os.path.join(tmp, "fonts.conf")
            with open(conf, "w") as fh:
                fh.write('<?xml version="1.0"?><!DOCTYPE fontconfig SYSTEM "fonts.dtd"><fontconfig>'
                         '<include ignore_missing="yes">/etc/fonts/fonts.conf</include><dir>%s</dir>'
                         '<cachedir>%s</cachedir></fontconfig>' % (fdir, tmp))
            env["FONTCONFIG_FILE"] = conf
        for name, fn in PREVIEWS.items():
            cv = Canvas()
            fn(cv)
            src = os.path.join(tmp, name + ".svg")
            with open(src, "w", encoding="utf-8") as fh:
                fh.write(cv.svg())
            png = os.path.join(tmp, name + ".png")
            subprocess.run(["rsvg-convert", src, "-o", png], check=True, env=env)
            with open(png, "rb") as fh:
                build.write_if_changed(os.path.join(OUT, name + ".png"), fh.read())
    print("ui: %d previews in %s" % (len(PREVIEWS), os.path.relpath(OUT, ROOT)))


if __name__ == "__main__":
    main()
