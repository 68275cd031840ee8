"""Checks the drawn pictures against manifest.json and the fixed sizes the screens rely on:
every named file exists with its size, sheets and frame data agree, @2x files are exactly double
and exist for every tale picture that fits a texture at that size.
Prints one line per problem and exits with 1 when there is any."""

import json
import os
import struct
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import layout  # noqa: E402

ROOT = os.path.abspath(os.path.join(HERE, "..", "..", ".."))
ASSETS = os.path.join(ROOT, "assets")
TALE = os.path.join(ASSETS, "library", "chispa")
LANGS = ("es", "en", "fr", "de", "it")

problems = []


def problem(msg):
    problems.append(msg)
    print("art check: " + msg)


def png_size(path):
    with open(path, "rb") as fh:
        head = fh.read(24)
    if len(head) < 24 or head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        raise ValueError("not a PNG")
    return struct.unpack(">II", head[16:24])


def jpeg_size(path):
    with open(path, "rb") as fh:
        data = fh.read()
    if data[:2] != b"\xff\xd8":
        raise ValueError("not a JPEG")
    i = 2
    while i + 9 < len(data):
        if data[i] != 0xFF:
            raise ValueError("broken JPEG marker")
        marker = data[i + 1]
        length = struct.unpack(">H", data[i + 2:i + 4])[0]
        if marker in (0xC0, 0xC1, 0xC2):
            h, w = struct.unpack(">HH", data[i + 5:i + 9])
            return w, h
        i += 2 + length
    raise ValueError("no frame header in JPEG")


def size_of(path):
    """(w, h) of a PNG or JPEG, or None after reporting why not."""
    rel = os.path.relpath(path, ROOT)
    if not os.path.isfile(path):
        problem("missing %s" % rel)
        return None
    try:
        return jpeg_size(path) if path.endswith(".jpg") else png_size(path)
    except (OSError, ValueError, struct.error) as err:
        problem("unreadable %s: %s" % (rel, err))
        return None


def at2x(path):
    root, ext = os.path.splitext(path)
    return root + "@2x" + ext


def expect(path, w, h, double=False):
    got = size_of(path)
    if got is not None and got != (w, h):
        problem("%s is %dx%d, expected %dx%d" % (os.path.relpath(path, ROOT), got[0], got[1], w, h))
    if double:
        expect(at2x(path), 2 * w, 2 * h)


def expect_twin_as_drawn(path, w, h):
    """A tale picture has its @2x file exactly when the size rule gives it one."""
    if layout.has_twin(w, h):
        expect(at2x(path), 2 * w, 2 * h)
    elif os.path.exists(at2x(path)):
        problem("%s should not exist: at double size it would not fit a texture" % os.path.relpath(at2x(path), ROOT))


def alpha_of(path, w, h):
    """The image's alpha channel, one byte per pixel (ImageMagick does the decoding)."""
    out = subprocess.run(["convert", path, "-alpha", "extract", "-depth", "8", "gray:-"],
                         capture_output=True, check=False)
    return out.stdout if out.returncode == 0 and len(out.stdout) == w * h else None


def cut_at_edge(alpha, stride, x0, y0, w, h):
    """True when a box's outermost pixels are clearly painted: the drawing runs past its frame."""
    def a(x, y):
        return alpha[(y0 + y) * stride + x0 + x]
    border = [a(x, 0) for x in range(w)] + [a(x, h - 1) for x in range(w)]
    border += [a(0, y) for y in range(h)] + [a(w - 1, y) for y in range(h)]
    return max(border) > 40


def check_sheet(folder, image, sheetdata, fw, fh, count, twin=False):
    png = os.path.join(folder, image)
    data_path = os.path.join(folder, sheetdata + ".json")
    rel = os.path.relpath(data_path, ROOT)
    got = size_of(png)
    try:
        with open(data_path, encoding="utf-8") as fh_:
            data = json.load(fh_)
        frames = data["frames"]
        meta = data["meta"]
    except (OSError, ValueError, KeyError, TypeError) as err:
        problem("unreadable frame data %s: %s" % (rel, err))
        return
    if len(frames) != count:
        problem("%s has %d frames, expected %d" % (rel, len(frames), count))
    if meta.get("image") != os.path.basename(image):
        problem("%s names image %r, expected %r" % (rel, meta.get("image"), os.path.basename(image)))
    sw, sh = meta.get("size", {}).get("w"), meta.get("size", {}).get("h")
    if got is not None and got != (sw, sh):
        problem("%s says the sheet is %sx%s but %s is %dx%d" % (rel, sw, sh, image, got[0], got[1]))
    alpha = alpha_of(png, got[0], got[1]) if got is not None and got == (sw, sh) else None
    for fr in frames:
        r = fr.get("frame", {})
        if (r.get("w"), r.get("h")) != (fw, fh):
            problem("%s frame %s is %sx%s, expected %dx%d" % (rel, fr.get("filename"), r.get("w"), r.get("h"), fw, fh))
        elif sw is None or r["x"] < 0 or r["y"] < 0 or r["x"] + fw > sw or r["y"] + fh > sh:
            problem("%s frame %s lies outside the sheet" % (rel, fr.get("filename")))
        elif alpha is not None and cut_at_edge(alpha, sw, r["x"], r["y"], fw, fh):
            problem("%s frame %s is cut off at its edge" % (rel, fr.get("filename")))
    if twin and got is not None:
        expect_twin_as_drawn(png, got[0], got[1])


def check_figure(fig, where):
    if fig["kind"] == "animation":
        n = fig["framecount"]
        for sq in fig["sequences"]:
            if sq["start"] < 1 or sq["start"] + sq["framecount"] - 1 > n:
                problem("%s %s: sequence %s runs past the sheet's %d frames" % (where, fig["id"], sq["name"], n))
        check_sheet(TALE, fig["image"], fig["sheetdata"], fig["frame"]["w"], fig["frame"]["h"], n, twin=True)
    else:
        path = os.path.join(TALE, fig["file"])
        w, h = fig["size"]["w"], fig["size"]["h"]
        expect(path, w, h)
        expect_twin_as_drawn(path, w, h)
        # strips that scroll and full-canvas overlays are meant to reach their edges
        if "ticker" not in fig and (w, h) != (960, 1332) and size_of(path) == (w, h):
            alpha = alpha_of(path, w, h)
            if alpha is not None and cut_at_edge(alpha, w, 0, 0, w, h):
                problem("%s %s: %s is cut off at its edge" % (where, fig["id"], fig["file"]))


def main():
    with open(os.path.join(HERE, "manifest.json"), encoding="utf-8") as fh:
        man = json.load(fh)
    scenes = man["scenes"]
    if [s["scene"] for s in scenes] != list(range(1, 16)):
        problem("the manifest must list scenes 1 to 15 in order")
    for s in scenes:
        k = s["scene"]
        expect(os.path.join(TALE, s["background"]), 960, 1332, double=True)
        ids = [fig["id"] for fig in s["figures"]]
        if len(set(ids)) != len(ids):
            problem("scene %d names a figure twice" % k)
        for fig in s["figures"]:
            check_figure(fig, "scene %d" % k)
        expect(os.path.join(TALE, "page%d.jpg" % k), 679, 960, double=True)
        expect(os.path.join(TALE, "thumbnails", "page%d.png" % k), 181, 257, double=True)
    expect(os.path.join(TALE, "cover.png"), 181, 180, double=True)
    expect(os.path.join(TALE, "headerimage.png"), 242, 196, double=True)
    expect(os.path.join(ASSETS, "resource", "splash.png"), 960, 1332, double=True)
    common = os.path.join(ASSETS, "resource", "common")
    for lang in LANGS:
        expect(os.path.join(common, "logo_%s.png" % lang), 210, 115, double=True)
    m = man["mascot"]
    anim = m["dragonanimation"]
    fw, fh = anim["frame"]["w"], anim["frame"]["h"]
    for sheet in anim["spritesheets"]:
        if sheet["framecount"] < 8:
            problem("mascot sheet %s has fewer than 8 frames" % sheet["id"])
        check_sheet(common, sheet["image"], sheet["sheetdata"], fw, fh, sheet["framecount"], twin=True)
    names = {sq["name"] for sq in anim["sequences"]}
    for needed in ("okdelayed", "idle"):
        if needed not in names:
            problem("mascot animation lacks the sequence %s" % needed)
    for key in ("dragonpopup", "dragonpopup_eyeholes", "dragonseyes"):
        item = m[key]
        path = os.path.join(common, item["file"])
        w, h = item["size"]["w"], item["size"]["h"]
        expect(path, w, h, double=True)
        alpha = alpha_of(path, w, h) if size_of(path) == (w, h) else None
        if alpha is not None and cut_at_edge(alpha, w, 0, 0, w, h):
            problem("mascot %s is cut off at its edge" % item["file"])
    if problems:
        print("art check: %d problem(s)" % len(problems))
        return 1
    print("art check: all pictures present with their sizes")
    return 0


if __name__ == "__main__":
    sys.exit(main())
