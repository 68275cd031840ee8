"""Draws every picture of the tale and the mascot and writes them into assets/:
scene layers (backdrop JPEG, figure PNGs and sprite sheets with their frame data), the puzzle
pictures, thumbnails, cover, header image, splash and logos, each also at double size with "@2x"
in its name for dense screens. Usage: build.py [scene numbers...]"""

import json
import math
import os
import shutil
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import layout  # noqa: E402
import scenes  # noqa: E402
import extras  # noqa: E402
from svg import Doc, f  # noqa: E402

ROOT = os.path.abspath(os.path.join(HERE, "..", "..", ".."))
ASSETS = os.path.join(ROOT, "assets")
TALE = os.path.join(ASSETS, "library", "chispa")
W, H = layout.CANVAS
# The puzzle frame is a little narrower than the canvas: crop the sides evenly.
PAGE = (679, 960)
THUMB = (181, 257)


def scales_for(w, h, path):
    """The sizes to draw a picture at; a twin left from an earlier, smaller drawing goes."""
    if layout.has_twin(w, h):
        return (1, 2)
    if os.path.exists(at2x(path)):
        os.remove(at2x(path))
    return (1,)


def at2x(path):
    root, ext = os.path.splitext(path)
    return root + "@2x" + ext


class Jobs:
    """Rasterising work, collected first and then run in parallel."""

    def __init__(self, tmp):
        self.tmp = tmp
        self.renders = []   # (svg text, png path)
        self.after = []     # (kind, args) run once every render is done
        self.n = 0
        self.done = set()   # figure files already drawn (shared ones come once)

    def render(self, svg_text, png_path):
        self.renders.append((svg_text, png_path))

    def temp(self, name):
        self.n += 1
        return os.path.join(self.tmp, "%04d_%s" % (self.n, name))

    def jpeg(self, svg_text, jpg_path, quality=85):
        png = self.temp(os.path.basename(jpg_path) + ".png")
        self.render(svg_text, png)
        self.after.append(("jpg", (png, jpg_path, quality)))

    def run(self):
        def one(numbered):
            idx, (svg_text, png) = numbered
            svg_path = os.path.join(self.tmp, "r%05d.svg" % idx)
            with open(svg_path, "w", encoding="utf-8") as fh:
                fh.write(svg_text)
            os.makedirs(os.path.dirname(png), exist_ok=True)
            subprocess.run(["rsvg-convert", "-o", png, svg_path], check=True)
        with ThreadPoolExecutor(max_workers=os.cpu_count() or 4) as pool:
            list(pool.map(one, enumerate(self.renders)))

        def post(item):
            kind, args = item
            if kind == "jpg":
                png, jpg, q = args
                os.makedirs(os.path.dirname(jpg), exist_ok=True)
                subprocess.run(["convert", png, "-strip", "-background", "white", "-flatten",
                                "-sampling-factor", "2x2", "-quality", str(q), jpg], check=True)
        with ThreadPoolExecutor(max_workers=os.cpu_count() or 4) as pool:
            list(pool.map(post, self.after))


def nested(x, y, w, h, body):
    """A clipped box: what a sprite frame shows of its drawing."""
    return '<svg x="%s" y="%s" width="%s" height="%s" viewBox="0 0 %s %s" overflow="hidden">%s</svg>' % (
        f(x), f(y), f(w), f(h), f(w), f(h), body)


def figure_size(spec):
    if spec["kind"] == "animation":
        return spec["frame"]["w"], spec["frame"]["h"]
    return spec["size"]["w"], spec["size"]["h"]


def frames_of(spec):
    out = []
    for sq in spec["sequences"]:
        for i in range(sq["framecount"]):
            out.append((sq["name"], i, sq["framecount"]))
    return out


def sheet_grid(n, w, h, limit=2048):
    cols = max(1, min(n, limit // w))
    rows = int(math.ceil(n / cols))
    return cols, rows


def sheet_json(image_name, w, h, frames, cols, scale=1):
    rows = int(math.ceil(len(frames) / cols))
    out = []
    for idx, (name, i, _n) in enumerate(frames):
        cx, cy = idx % cols, idx // cols
        out.append({"filename": "%s_%02d" % (name, i + 1),
                    "frame": {"x": cx * w * scale, "y": cy * h * scale, "w": w * scale, "h": h * scale},
                    "rotated": False, "trimmed": False,
                    "spriteSourceSize": {"x": 0, "y": 0, "w": w * scale, "h": h * scale},
                    "sourceSize": {"w": w * scale, "h": h * scale}})
    return {"frames": out, "meta": {"image": image_name,
                                    "size": {"w": cols * w * scale, "h": rows * h * scale},
                                    "scale": str(scale)}}


def write_json(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as fh:
        json.dump(data, fh, indent=1)
        fh.write("\n")


def make_sheet(jobs, draw, spec_frames, w, h, png_path, json_path, scales=(1,)):
    """One sprite sheet (and its @2x twin when asked) from a frame drawing function."""
    cols, rows = sheet_grid(len(spec_frames), w, h)
    doc = Doc()
    body = ""
    for idx, (name, i, n) in enumerate(spec_frames):
        body += nested((idx % cols) * w, (idx // cols) * h, w, h, draw(doc, name, i, n))
    for sc in scales:
        out = png_path if sc == 1 else png_path[:-4] + "@%dx.png" % sc
        jobs.render(doc.svg(cols * w, rows * h, body, out_w=cols * w * sc, out_h=rows * h * sc), out)
    write_json(json_path, sheet_json(os.path.basename(png_path), w, h, spec_frames, cols))


def scene_figures(jobs, k, done):
    for spec in layout.SCENES[k]:
        draw, _rest = scenes.FIG[(k, spec["id"])]
        w, h = figure_size(spec)
        if spec["kind"] == "animation":
            if spec["image"] in done:
                continue
            done.add(spec["image"])
            frames = frames_of(spec)
            cols, rows = sheet_grid(len(frames), w, h)
            png = os.path.join(TALE, spec["image"])
            make_sheet(jobs, draw, frames, w, h, png, os.path.join(TALE, spec["sheetdata"] + ".json"),
                       scales=scales_for(cols * w, rows * h, png))
        else:
            if spec["file"] in done:
                continue
            done.add(spec["file"])
            doc = Doc()
            body = draw(doc, None, 0, 1)
            out = os.path.join(TALE, spec["file"])
            for sc in scales_for(w, h, out):
                jobs.render(doc.svg(w, h, body, out_w=w * sc, out_h=h * sc), out if sc == 1 else at2x(out))


def composite(doc, k):
    """The whole picture of scene k: its backdrop with every figure at rest."""
    body = scenes.BG[k](doc) + scenes.puzzle_extras(doc, k)
    for spec in layout.SCENES[k]:
        draw, rest = scenes.FIG[(k, spec["id"])]
        if rest is False:
            continue
        w, h = figure_size(spec)
        x, y = spec["center"]["x"] - w / 2, spec["center"]["y"] - h / 2
        if spec["kind"] == "animation":
            seq, i = rest
            n = next(s["framecount"] for s in spec["sequences"] if s["name"] == seq)
            body += nested(x, y, w, h, draw(doc, seq, i, n))
        else:
            body += nested(x, y, w, h, draw(doc, None, 0, 1))
    return body


def crop_view(out_w, out_h):
    vw = H * out_w / out_h
    return ((W - vw) / 2, 0, vw, H)


def scene(jobs, k):
    doc = Doc()
    backdrop = scenes.BG[k](doc)
    out = os.path.join(TALE, "scene%d" % k, "background.jpg")
    for sc in (1, 2):
        jobs.jpeg(doc.svg(W, H, backdrop, out_w=W * sc, out_h=H * sc), out if sc == 1 else at2x(out))
    scene_figures(jobs, k, jobs.done)
    doc = Doc()
    body = composite(doc, k)
    # The board cuts its pieces from this picture at device resolution: the twin keeps them sharp.
    out = os.path.join(TALE, "page%d.jpg" % k)
    for sc in (1, 2):
        jobs.jpeg(doc.svg(W, H, body, view=crop_view(*PAGE), out_w=PAGE[0] * sc, out_h=PAGE[1] * sc),
                  out if sc == 1 else at2x(out))
    for sc in (1, 2):
        name = "page%d.png" % k if sc == 1 else "page%d@2x.png" % k
        jobs.render(doc.svg(W, H, body, view=crop_view(*THUMB), out_w=THUMB[0] * sc, out_h=THUMB[1] * sc),
                    os.path.join(TALE, "thumbnails", name))


def main(argv):
    only = [int(a) for a in argv if a.isdigit()]
    tmp = tempfile.mkdtemp(prefix="fabula-art-")
    try:
        jobs = Jobs(tmp)
        for k in (only or sorted(layout.SCENES)):
            scene(jobs, k)
        if not only or "extras" in argv:
            extras.build(jobs, ASSETS, TALE, make_sheet)
            layout.write_manifest(os.path.join(HERE, "manifest.json"))
        jobs.run()
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    main(sys.argv[1:])
