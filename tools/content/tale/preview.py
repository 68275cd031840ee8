"""Draws docs/tale_scenes.png: the fifteen tale scenes as book.xml composes them (picture,
figures on their first frame where the scene places them, the text panel with the start of
the text), so the layout can be judged without the app. Usage: preview.py [language]
"""
import json
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import book  # noqa: E402
import texts  # noqa: E402

TALE = os.path.join(book.ROOT, "assets", "library", book.TALE_ID)
OUT = os.path.join(book.ROOT, "docs", "tale_scenes.png")
FONT = os.path.join(book.ROOT, "assets", "resource", "fonts", "Andika-Regular.ttf")
# no time stamps in the PNG, so that the same scenes give the same file
PLAIN = ["-define", "png:exclude-chunks=date,time", "+set", "date:create", "+set", "date:modify"]


def first_frame(fig):
    with open(os.path.join(TALE, fig["sheetdata"] + ".json")) as f:
        frames = json.load(f)["frames"]
    first = frames[0] if isinstance(frames, list) else frames[sorted(frames)[0]]
    return first["frame"]


def scene_picture(scene, lang, work):
    k = scene["scene"]
    plan = book.PLANS[k]["figures"]
    cmd = ["convert", os.path.join(TALE, scene["background"])]
    for fig in scene["figures"]:
        spec = plan.get(fig["id"], {})
        if spec.get("visible", fig.get("visible")) == 0:
            continue
        x, y = fig["center"]["x"], fig["center"]["y"] + spec.get("dy", 0)
        if fig["kind"] == "animation":
            fr = first_frame(fig)
            w, h = fr["w"], fr["h"]
            src = ["(", os.path.join(TALE, fig["image"]), "-crop", "%dx%d+%d+%d" % (w, h, fr["x"], fr["y"]), "+repage", ")"]
        else:
            w, h = fig["size"]["w"], fig["size"]["h"]
            src = ["(", os.path.join(TALE, fig["file"]), "-resize", "%dx%d!" % (w, h), ")"]
        cmd += src + ["-geometry", "+%d+%d" % (x - w / 2, y - h / 2), "-composite"]
    caption = os.path.join(work, "text%d.png" % k)
    text = texts.SCENES[k - 1][lang]
    subprocess.run(["convert", "-background", "none", "-fill", book.TEXT_COLOR, "-font", FONT,
                    "-pointsize", str(book.TEXT_SIZE), "-size", "%dx" % (book.TEXT_BOX["w"] - 50),
                    "caption:" + text, caption], check=True)
    p, b = book.TEXT_PANEL, book.TEXT_BOX
    cmd += [os.path.join(TALE, p["file"]), "-geometry", "+%d+%d" % (p["x"] - p["w"] / 2, p["y"] - p["h"] / 2), "-composite",
            "(", caption, "-crop", "%dx%d+0+0" % (b["w"] - 50, b["h"] - 20), "+repage", ")",
            "-geometry", "+%d+%d" % (b["x"] + 20, b["y"] + 20), "-composite", "-resize", "25%"]
    out = os.path.join(work, "scene%d.png" % k)
    subprocess.run(cmd + [out], check=True)
    return out


def build(lang="en"):
    with open(book.MANIFEST) as f:
        manifest = json.load(f)
    work = tempfile.mkdtemp(prefix="fabula-tale-preview-")
    try:
        tiles = [scene_picture(s, lang, work) for s in sorted(manifest["scenes"], key=lambda s: s["scene"])]
        os.makedirs(os.path.dirname(OUT), exist_ok=True)
        subprocess.run(["montage"] + tiles + ["-tile", "5x3", "-geometry", "+6+6", "-background", "#2b2140"]
                       + PLAIN + [OUT], check=True)
    finally:
        subprocess.run(["rm", "-rf", work])
    return OUT


if __name__ == "__main__":
    print("tale: wrote " + os.path.relpath(build(*sys.argv[1:2]), book.ROOT))
