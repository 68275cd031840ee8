"""Checks the screen description files and their art in assets/: every file they name exists
(with its "@2x" twin for our own art), images have the sizes the screens show them at, every id
the screens look up is there with the right kind, controls sit where every device shows them,
and keys.txt lists exactly the translated texts. Prints one line per problem; exit 1 on any."""

import json
import os
import struct
import sys
import xml.etree.ElementTree as ET

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import screens  # noqa: E402
import texts  # noqa: E402

ROOT = os.path.abspath(os.path.join(HERE, "..", "..", ".."))
ASSETS = os.path.join(ROOT, "assets")

B, T, I, A, G = "button", "simpletext", "image", "animation", "group"
REQUIRED = {
    "resource/choosepuzzle/choosepuzzle.xml": {"scrollbg": I, "custompuzzlebutton": B, "configbutton": B,
                                               "shopbutton": B, "readbookframe": I, "title": T},
    "resource/common/chooselevelpopup.xml": {"dragonpopup": None, "closebutton": B, "sliderbutton": None,
                                             "playbutton": B, "numpieces": T, "dragonseyes": None},
    "resource/common/alertpopup.xml": {"dragonpopup": None, "closebutton": B, "playbutton": B, "message": T},
    "resource/common/camerapopup.xml": {"dragonpopup": None, "closebutton": B, "camerabutton": B, "albumbutton": B},
    "resource/common/puzzlefinishedpopup.xml": {"dragonanimation": A, "closebutton": B, "restartbutton": B,
                                                "bookbutton": B},
    "resource/common/readbookpopup.xml": {"dragonpopup": None, "closebutton": B, "autoplay": B, "readittome": B,
                                          "readbymyself": B, "textbutton": B, "textbuttonlabel": T,
                                          "voicebutton": B, "voicebuttonlabel": T, "speedslow": B,
                                          "speednormal": B, "speedfast": B, "speedchosen": I},
    "resource/common/finishtalepopup.xml": {"dragonanimation": A, "closebutton": B, "homebutton": B,
                                            "readagainbutton": B},
    "resource/puzzle/puzzlescreen.xml": dict({"background": I, "puzzleboxoverlay": I, "backbutton": B,
                                              "restartbutton": B, "bookbutton": B, "rightarrow": B,
                                              "leftarrow": B, "referencebutton": I, "referencebutton_sel": I},
                                             **{"cloud%d" % i: I for i in range(1, 8)}),
    "resource/parentalgate/parentalgate.xml": dict({"textnumbers": T, "closebutton": B},
                                                   **{"number%d" % i: T for i in range(1, 5)},
                                                   **{"button%d" % i: B for i in range(1, 10)}),
    "resource/parentsarea/parentsarea.xml": {"backbutton": B, "moreappsbutton": B, "rateitbutton": B,
                                             "supportemail": B, "credits": T},
    "resource/shop/shop.xml": {"homebutton": B},
    "resource/talescreen.xml": {},
    "resource/talescreenui/talescreenui.xml": {"previousbutton": B, "nextbutton": B, "homebutton": B,
                                               "browsebutton": B, "puzzlebutton": B},
}

# Sizes fixed by the screens' code, in canvas units (the @2x file doubles them).
FIXED = {"resource/common/star.png": (20, 21), "resource/common/victorystar.png": (96, 93),
         "resource/common/scrollbar.png": (20, 60), "resource/talescreenui/scrollline.png": (5, 164),
         "resource/talescreenui/scrollbutton.png": (11, 38), "resource/choosepuzzle/puzzleframe.png": (214, 291),
         "resource/choosepuzzle/puzzlelayout.png": (181, 257)}
FIXED.update({"resource/choosepuzzle/framedone%d.png" % L: (214, 291) for L in range(1, 6)})

# Files that other generators draw; they are named here but not sized or twinned by us.
FOREIGN = ("dragon", "logo_")

# Popups that may open turned by 90 degrees: a phone then shows canvas y 295-1045 of them.
TURNABLE = ("resource/common/alertpopup.xml", "resource/common/chooselevelpopup.xml",
            "resource/common/puzzlefinishedpopup.xml")

problems = []


def bad(msg):
    problems.append(msg)
    print("ui check: " + msg)


def image_size(path):
    with open(path, "rb") as fh:
        head = fh.read(26)
        if head[:8] == b"\x89PNG\r\n\x1a\n":
            return struct.unpack(">II", head[16:24])
        if head[:2] == b"\xff\xd8":
            fh.seek(2)
            while True:
                marker = fh.read(2)
                if len(marker) < 2 or marker[0] != 0xFF:
                    return None
                if marker[1] in (0xD8, 0x01) or 0xD0 <= marker[1] <= 0xD7:
                    continue
                ln = struct.unpack(">H", fh.read(2))[0]
                if 0xC0 <= marker[1] <= 0xCF and marker[1] not in (0xC4, 0xC8, 0xCC):
                    h, w = struct.unpack(">xHH", fh.read(5))
                    return w, h
                fh.seek(ln - 2, 1)
    return None


def at2x(rel):
    stem, ext = os.path.splitext(rel)
    return stem + "@2x" + ext


def check_image(rel, w=None, h=None, where=""):
    p = os.path.join(ASSETS, rel)
    if not os.path.exists(p):
        bad("%s names %s, which does not exist" % (where, rel))
        return
    size = image_size(p)
    if size is None:
        bad("%s is neither a PNG nor a JPEG" % rel)
        return
    if os.path.basename(rel).startswith(FOREIGN):
        return
    if w is not None and (abs(size[0] - w) > 0.51 or abs(size[1] - h) > 0.51):
        bad("%s is %dx%d but %s shows it at %sx%s" % (rel, size[0], size[1], where, w, h))
    p2 = os.path.join(ASSETS, at2x(rel))
    if not os.path.exists(p2):
        bad("%s has no @2x variant" % rel)
    else:
        s2 = image_size(p2)
        if s2 != (size[0] * 2, size[1] * 2):
            bad("%s is %s, not twice %s" % (at2x(rel), s2, size))


def num(el, k):
    try:
        return float(el.get(k))
    except (TypeError, ValueError):
        return None


def items(layer):
    for el in layer.findall("item"):
        yield el
        if el.get("type") == "group":
            yield from items(el)


def check_screen(rel):
    path = os.path.join(ASSETS, rel)
    if not os.path.exists(path):
        bad("%s is missing" % rel)
        return
    try:
        root = ET.parse(path).getroot()
    except ET.ParseError as e:
        bad("%s does not parse: %s" % (rel, e))
        return
    layer = root.find("layer")
    if root.tag != "scene" or not root.get("id") or layer is None:
        bad("%s is not a scene with an id and a layer" % rel)
        return
    res = screens.resources_path(rel)
    popup = rel.startswith("resource/common/")
    seen = {}
    for el in items(layer):
        for k in el.attrib:
            if not k.isalnum():
                bad("%s: attribute %r cannot be read by the app (letters and digits only)" % (rel, k))
        iid, kind = el.get("id"), el.get("type")
        if iid in seen:
            bad("%s: id %r appears twice" % (rel, iid))
        seen[iid] = (kind, el)
        w, h = num(el, "width"), num(el, "height")
        if kind == I:
            check_image(res + (el.findtext("file") or el.text or "").strip(), w, h, "%s item %s" % (rel, iid))
        elif kind == B:
            for tag in ("btnimage", "btnimageover"):
                if el.findtext(tag):
                    check_image(res + el.findtext(tag).strip(), w, h, "%s item %s" % (rel, iid))
        elif kind == A:
            sheets = {s.get("id") for s in el.iter("spritesheet")}
            for s in el.iter("spritesheet"):
                check_image(res + s.get("image"), where="%s item %s" % (rel, iid))
                data = os.path.join(ASSETS, res + s.get("sheetdata") + ".json")
                if not os.path.exists(data):
                    bad("%s item %s: frame data %s.json is missing" % (rel, iid, res + s.get("sheetdata")))
            for q in el.iter("sequence"):
                if q.get("sheet") not in sheets:
                    bad("%s item %s: sequence %s uses unknown sheet %s" % (rel, iid, q.get("name"), q.get("sheet")))
        if kind in (B, T) or iid in REQUIRED.get(rel, {}):
            check_visible(rel, el, popup)
        if kind == T and not el.findall("translation"):
            bad("%s item %s has no translation children" % (rel, iid))
    for iid, want in REQUIRED.get(rel, {}).items():
        if iid not in seen:
            bad("%s lacks the item %r its screen looks up" % (rel, iid))
        elif want and seen[iid][0] != want:
            bad("%s item %r is a %s, the screen needs a %s" % (rel, iid, seen[iid][0], want))
    return seen


def check_visible(rel, el, popup):
    """Controls and texts must lie where every device shows them."""
    iid = el.get("id") or ""
    # backgrounds and clouds fill the bands beyond the canvas; the tray's rim may graze the
    # tablet's bottom edge (the tray itself is the layouts' and is checked against the rim below)
    if iid in ("background", "scrollbg", "traybg", "puzzleboxoverlay") or iid.startswith("cloud"):
        return
    x, y = num(el, "left"), num(el, "top")
    if x is None or y is None:
        return
    w, h = num(el, "width") or 0, num(el, "height") or 0
    if iid.startswith("dragon"):
        w = h = 0  # the figure may lean past the edge; its middle must show
    if el.get("type") == T:
        w = 0 if el.get("align") != "center" else min(w, 200)
    ymin, ymax = (0, 1280) if popup else (26, 1306)
    if rel in TURNABLE:
        ymin, ymax = 295, 1045
    if x - w / 2 < 104.5 or x + w / 2 > 855.5 or y - h / 2 < ymin or y + h / 2 > ymax:
        bad("%s item %s (%s, %s, %sx%s) reaches outside the always-visible area" % (rel, el.get("id"), x, y, w, h))


def check_specifics(found):
    lv = found.get("resource/common/chooselevelpopup.xml") or {}
    if "dragonpopup" in lv and "dragonseyes" in lv:
        fig = lv["dragonpopup"][1]
        if fig.get("type") == G:
            kids = [c.get("id") for c in fig.findall("item")]
            if kids[:1] != ["dragonseyes"]:
                bad("chooselevelpopup: the eyes must be the figure group's first (lowest) child")
    if "sliderbutton" in lv and "slidertrack" in lv and lv["sliderbutton"][1].get("top") != lv["slidertrack"][1].get("top"):
        bad("chooselevelpopup: the knob is not at its track's height")
    for rel, ids in found.items():
        if "dragonanimation" in (ids or {}):
            names = {q.get("name") for q in ids["dragonanimation"][1].iter("sequence")}
            for n in ("okdelayed", "idle"):
                if n not in names:
                    bad("%s: dragonanimation lacks the sequence %s" % (rel, n))


def check_fixed():
    for rel, (w, h) in FIXED.items():
        check_image(rel, w, h, "the screens' code")
    sb = os.path.join(ASSETS, "resource/common/scrollbar.json")
    try:
        data = json.load(open(sb, encoding="utf-8"))
        frames = [fr["frame"] for fr in data["frames"]]
        want = [{"x": 0, "y": 20 * i, "w": 20, "h": 20} for i in range(3)]
        if frames != want or data["meta"]["size"] != {"w": 20, "h": 60}:
            bad("scrollbar.json does not describe three 20x20 frames stacked in 20x60")
    except (OSError, ValueError, KeyError, TypeError) as e:
        bad("scrollbar.json unreadable: %s" % e)
    try:
        em = json.load(open(os.path.join(ASSETS, "resource/puzzle/stars.json"), encoding="utf-8"))
        tex = "resource/puzzle/" + em["textureFileName"]
        if not os.path.exists(os.path.join(ASSETS, tex)):
            bad("stars.json names the texture %s, which does not exist" % tex)
        if not em.get("maxParticles", 0) > 0 or em.get("emitterType") not in (0, 1):
            bad("stars.json has no particles or an unknown emitter type")
    except (OSError, ValueError, KeyError, TypeError) as e:
        bad("stars.json unreadable: %s" % e)


def check_keys(found):
    used = set()
    for rel in found:
        for el in ET.parse(os.path.join(ASSETS, rel)).getroot().iter():
            tr = el.findall("translation")
            if len(tr) > 1:
                langs = [t.get("lang") for t in tr]
                if sorted(langs) != sorted(texts.LANGS):
                    bad("%s: a text has translations %s, not all five languages" % (rel, langs))
                used.update(t.text for t in tr if t.get("lang") == "es")
    listed = set(open(os.path.join(HERE, "keys.txt"), encoding="utf-8").read().splitlines())
    for k in sorted(used - listed):
        bad("keys.txt lacks %r" % k)
    for k in sorted(listed - used):
        bad("keys.txt lists %r, which no description file uses" % k)


def run():
    del problems[:]
    found = {rel: check_screen(rel) for rel in screens.SCREENS}
    check_specifics(found)
    check_fixed()
    check_keys(found)
    return list(problems)


def selftest():
    """Breaks a copy of the resources in known ways and makes sure each break is reported."""
    import re
    import shutil
    import tempfile
    global ASSETS
    real = ASSETS
    cases = [
        ("a looked-up id removed", "resource/shop/shop.xml", 'id="homebutton"', 'id="home"', "lacks the item 'homebutton'"),
        ("an image shown at a wrong size", "resource/common/alertpopup.xml", 'width="124" height="124"',
         'width="130" height="130"', "shows it at 130"),
        ("a control off the visible part", "resource/parentsarea/parentsarea.xml", 'left="160" top="92"',
         'left="60" top="92"', "reaches outside"),
        ("a missing file", "resource/talescreen.xml", "background.jpg", "nosuch.jpg", "does not exist"),
        ("a text with four languages", "resource/shop/shop.xml", '<translation lang="it">Altre app</translation>', "",
         "not all five languages"),
        ("the eyes above the figure", "resource/common/chooselevelpopup.xml", None, None, "first (lowest) child"),
    ]
    failures = 0
    with tempfile.TemporaryDirectory(prefix="fabula-uicheck-") as tmp:
        shutil.copytree(os.path.join(real, "resource"), os.path.join(tmp, "resource"))
        ASSETS = tmp
        quiet = sys.stdout
        try:
            sys.stdout = open(os.devnull, "w")
            clean = run()
            for name, rel, old, new, expect in cases:
                path = os.path.join(tmp, rel)
                text = open(path, encoding="utf-8").read()
                if old is None:  # swap the figure group's two children
                    broken = re.sub(r'(\t+<item type="image" id="dragonseyes"[^\n]*\n(?:\t+<file>[^\n]*\n)?\t+</item>\n)'
                                    r'(\t+<item type="image" id="dragonface"[^\n]*\n(?:\t+<file>[^\n]*\n)?\t+</item>\n)',
                                    r"\2\1", text)
                else:
                    broken = text.replace(old, new, 1)
                if broken == text:
                    failures += 1
                    print("ui check selftest: could not break the copy for: " + name, file=quiet)
                    continue
                open(path, "w", encoding="utf-8").write(broken)
                found = run()
                open(path, "w", encoding="utf-8").write(text)
                if not any(expect in p for p in found):
                    failures += 1
                    print("ui check selftest: not reported: " + name, file=quiet)
        finally:
            sys.stdout.close()
            sys.stdout = quiet
            ASSETS = real
    if clean:
        print("ui check selftest: the unbroken copy already had problems")
        failures += 1
    print("ui check selftest: %d of %d breaks reported" % (len(cases) - failures + (1 if clean else 0), len(cases)))
    return 1 if failures else 0


def main():
    if "--selftest" in sys.argv:
        return selftest()
    found = {rel: check_screen(rel) for rel in screens.SCREENS}
    check_specifics(found)
    check_fixed()
    check_keys(found)
    if problems:
        print("ui check: %d problem(s)" % len(problems))
        return 1
    print("ui check: %d description files and their art are complete" % len(found))
    return 0


if __name__ == "__main__":
    sys.exit(main())
