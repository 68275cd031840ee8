"""Writes every screen description file and the interface art into assets/.
Art is drawn as SVG (art.py), rasterised by rsvg-convert at 1x and "@2x", JPEG through
ImageMagick; geometry shared with the puzzle layouts and the mascot is read from their files."""

import concurrent.futures
import json
import os
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", "..", ".."))
ASSETS = os.path.join(ROOT, "assets")
sys.path.insert(0, HERE)

import art  # noqa: E402
import screens  # noqa: E402
import texts  # noqa: E402

# The board's own default geometry, used until the puzzle layouts exist.
DEFAULT_BOARD = {"cx": 480.0, "cy": 622.0, "tray": (1118.0, 195.0, 570.0, 170.0)}
TRAY_RIM = 8
ARROW = 58
LEVELS = ("2x2", "3x3", "4x4", "4x6", "5x7")


def log(msg):
    print("ui: " + msg)


def read_board():
    """Puzzle centre and tray rectangle from the layouts; they must agree across levels."""
    found = []
    for name in LEVELS:
        p = os.path.join(ASSETS, "resource/puzzle/layouts/layout%s.xml" % name)
        if not os.path.exists(p):
            continue
        try:
            root = ET.parse(p).getroot()
            pz, box = root.find("puzzle"), root.find("piecesbox")
            found.append((name, float(pz.get("left")), float(pz.get("top")),
                          tuple(float(box.get(k)) for k in ("top", "left", "width", "height"))))
        except (ET.ParseError, AttributeError, TypeError, ValueError) as e:
            log("layout%s.xml unreadable (%s); using the default board" % (name, e))
    if not found:
        log("no puzzle layouts yet; using the default board and tray")
        b = dict(DEFAULT_BOARD)
    else:
        ref = found[-1]
        for other in found:
            if other[1:] != ref[1:]:
                log("layout%s.xml places its puzzle or tray differently from layout%s.xml; the frame follows %s"
                    % (other[0], ref[0], ref[0]))
        b = {"cx": ref[1], "cy": ref[2], "tray": ref[3]}
    top, left, w, h = b["tray"]
    b["tray_cx"], b["tray_cy"] = left + w / 2, top + h / 2
    # the arrows sit just outside the tray's rim, but never past the edge a phone shows
    b["arrow_left_x"] = max(105 + ARROW / 2, left - TRAY_RIM - ARROW / 2)
    b["arrow_right_x"] = min(855 - ARROW / 2, left + w + TRAY_RIM + ARROW / 2)
    return b


def read_mascot():
    """The mascot's files and sizes as the art manifest promises them."""
    m = {"popup_file": "dragonpopup.png", "popup_w": 300, "popup_h": 340,
         "holes_file": "dragonpopup_eyeholes.png", "level_centre": (260.5, 520.5),
         "eyes_file": "dragonseyes.png", "eyes_w": 120, "eyes_h": 56, "eyes_dy": -52, "fps": 12,
         "sheets": {"idle": {"image": "dragon_idle.png", "data": "dragon_idle"},
                    "cheer": {"image": "dragon_cheer.png", "data": "dragon_cheer"}},
         "sequences": {"okdelayed": {"sheet": "cheer", "start": 1, "count": 12, "loops": 1},
                       "idle": {"sheet": "idle", "start": 1, "count": 10, "loops": 0}}}
    p = os.path.join(ROOT, "tools/content/art/manifest.json")
    if not os.path.exists(p):
        log("no art manifest yet; the mascot's default names and sizes are used")
        return m
    try:
        with open(p, encoding="utf-8") as fh:
            man = json.load(fh).get("mascot", {})
        return apply_mascot(m, man)
    except (OSError, ValueError, KeyError, TypeError, AttributeError) as e:
        log("art manifest's mascot unreadable (%s); mascot defaults used" % e)
        return m


def apply_mascot(m, man):
    pop = man.get("dragonpopup")
    if pop:
        m["popup_file"] = os.path.basename(pop["file"])
        m["popup_w"], m["popup_h"] = pop["size"]["w"], pop["size"]["h"]
    holes = man.get("dragonpopup_eyeholes")
    if holes:
        m["holes_file"] = os.path.basename(holes["file"])
        c = holes.get("center_in_level_popup")
        if c:
            m["level_centre"] = (c["x"], c["y"])
    eyes = man.get("dragonseyes")
    if eyes:
        m["eyes_file"] = os.path.basename(eyes["file"])
        m["eyes_w"], m["eyes_h"] = eyes["size"]["w"], eyes["size"]["h"]
        m["eyes_dy"] = eyes.get("offset_from_figure_center", {}).get("y", m["eyes_dy"])
    anim = man.get("dragonanimation")
    if anim:
        m["sheets"] = {s["id"]: {"image": s["image"], "data": s["sheetdata"]} for s in anim["spritesheets"]}
        m["sequences"] = {q["name"]: {"sheet": q["sheet"], "start": q["start"], "count": q["framecount"],
                                      "loops": q.get("loopcount", 0)} for q in anim["sequences"]}
        m["frame_w"], m["frame_h"] = anim["frame"]["w"], anim["frame"]["h"]
    return m


def geometry():
    board = read_board()
    top, left, w, h = board["tray"]
    g = {"board": board,
         "tray_frame": (int(round(w + 2 * TRAY_RIM)), int(round(h + 2 * TRAY_RIM))),
         "paper": (679 + 24, 960 + 24), "tray_rim": TRAY_RIM, "arrow_size": ARROW,
         "mascot": read_mascot(),
         # the knob runs from 314 to 630 (centre 472); the groove reaches a little past both stops
         "track_w": 400, "track_notches": [],
         "level": {"cx": 505, "cy": 665, "w": 700, "h": 730, "top": 300, "track_y": 790},
         "tale": {"home": (152, 76), "browse": (258, 76), "puzzle": (808, 76),
                  "previous": (158, 1000), "next": (802, 1000)}}
    g["cloud_sizes"] = [art.cloud_svg(i)[1:] for i in range(1, 8)]
    # popup panels: size, border colour, header band
    g["panels"] = {"level": (700, 730, "#4fb99a", None), "alert": (620, 460, "#8a6bbf", None),
                   "camera": (640, 520, "#5fb3e4", None), "finish": (520, 540, "#f2a93b", None),
                   "readbook": (620, 640, "#8a6bbf", ("#e6dcf5", 98)), "finishtale": (600, 580, "#4fb99a", None)}
    return g


def write_if_changed(path, data):
    """Deterministic outputs are rewritten only when their bytes change (keeps mtimes calm)."""
    if isinstance(data, str):
        data = data.encode("utf-8")
    if os.path.exists(path):
        with open(path, "rb") as fh:
            if fh.read() == data:
                return False
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as fh:
        fh.write(data)
    return True


def at2x(path):
    stem, ext = os.path.splitext(path)
    return stem + "@2x" + ext


def rasterise(job, tmp):
    rel, w, h, svg, kind = job
    out = os.path.join(ASSETS, rel)
    os.makedirs(os.path.dirname(out), exist_ok=True)
    src = os.path.join(tmp, rel.replace("/", "_") + ".svg")
    with open(src, "w", encoding="utf-8") as fh:
        fh.write(svg)
    for scale, dest in ((1, out), (2, at2x(out))):
        png = os.path.join(tmp, "%s_%d.png" % (rel.replace("/", "_"), scale))
        subprocess.run(["rsvg-convert", "-w", str(int(w * scale)), "-h", str(int(h * scale)), src, "-o", png],
                       check=True)
        if kind == "jpg":
            jpg = png[:-4] + ".jpg"
            subprocess.run(["convert", png, "-background", "white", "-flatten", "-strip",
                            "-sampling-factor", "4:2:0", "-quality", "86", jpg], check=True)
            png = jpg
        with open(png, "rb") as fh:
            write_if_changed(dest, fh.read())
    return rel


def outputs(jobs):
    files = ["resource/common/scrollbar.json", "resource/puzzle/stars.json"] + list(screens.SCREENS)
    for rel, *_ in jobs:
        files += [rel, os.path.relpath(at2x(os.path.join(ASSETS, rel)), ASSETS)]
    return sorted(files)


def drop_stale(files):
    """Files an earlier run made and this one no longer does are removed, so renames leave no litter."""
    listing = os.path.join(HERE, "outputs.txt")
    if os.path.exists(listing):
        old = set(open(listing, encoding="utf-8").read().split())
        for rel in sorted(old - set(files)):
            p = os.path.join(ASSETS, rel)
            if os.path.exists(p):
                os.remove(p)
                log("removed %s, which is no longer made" % rel)
    write_if_changed(listing, "".join(f + "\n" for f in files))


def main():
    geo = geometry()
    jobs = art.catalogue(geo)
    drop_stale(outputs(jobs))
    with tempfile.TemporaryDirectory(prefix="fabula-ui-") as tmp:
        with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 4) as pool:
            for _ in pool.map(lambda j: rasterise(j, tmp), jobs):
                pass
    log("%d images (each at 1x and @2x)" % len(jobs))
    write_if_changed(os.path.join(ASSETS, "resource/common/scrollbar.json"),
                     json.dumps(art.scrollbar_json(), indent=2) + "\n")
    write_if_changed(os.path.join(ASSETS, "resource/puzzle/stars.json"),
                     json.dumps(art.stars_emitter(), indent=2, sort_keys=True) + "\n")
    for rel, fn in screens.SCREENS.items():
        write_if_changed(os.path.join(ASSETS, rel), fn(geo))
    log("%d description files" % len(screens.SCREENS))
    keys = used_keys()
    write_if_changed(os.path.join(HERE, "keys.txt"), "".join(k + "\n" for k in keys))
    # the same keys with the translations the description files carry, for strings.lan
    rows = ["\t".join(texts.LANGS)] + ["\t".join(t for _, t in texts.translations(k)) for k in keys]
    write_if_changed(os.path.join(HERE, "translations.tsv"), "".join(r + "\n" for r in rows))


def used_keys():
    """The Spanish texts that the description files translate (single literals are not keys)."""
    keys = set()
    for rel in screens.SCREENS:
        for el in ET.parse(os.path.join(ASSETS, rel)).getroot().iter():
            tr = el.findall("translation")
            if len(tr) > 1:
                keys.update(t.text for t in tr if t.get("lang") == "es")
    return sorted(keys)


if __name__ == "__main__":
    main()
