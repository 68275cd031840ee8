"""Where every picture of the tale goes: the layer files of each scene, the moving figures
with their sheets, sequences, sizes and canvas positions, and the mascot's popup art.
build.py draws from this table and writes it out as manifest.json for book.xml and the popups."""

import json

CANVAS = (960, 1332)
TALE = "library/chispa/"
# Tablets and tall phones show the canvas at 1.5 to 2 device pixels a unit and pick "@2x" files
# there. A twin larger than this on either side is left out: many phones cannot hold such a
# texture, and the 1x file still serves.
MAX_TEXTURE = 4096


def has_twin(w, h):
    """Whether a picture of w x h pixels at 1x also gets its double-size "@2x" file."""
    return 2 * max(w, h) <= MAX_TEXTURE


def anim(fid, sheet, frame, pos, seqs, note=""):
    """A figure drawn from a sprite sheet; seqs is a list of (name, frame count, loop count)."""
    d = {"id": fid, "kind": "animation", "image": sheet + ".png", "sheetdata": sheet,
         "frame": {"w": frame[0], "h": frame[1]}, "center": {"x": pos[0], "y": pos[1]},
         "sequences": []}
    start = 1
    for name, count, loops in seqs:
        d["sequences"].append({"name": name, "start": start, "framecount": count,
                               "loopcount": loops})
        start += count
    d["framecount"] = start - 1
    if note:
        d["note"] = note
    return d


def image(fid, file, size, pos, note="", **extra):
    d = {"id": fid, "kind": "image", "file": file, "size": {"w": size[0], "h": size[1]},
         "center": {"x": pos[0], "y": pos[1]}}
    d.update(extra)
    if note:
        d["note"] = note
    return d


def S(k):
    return "scene%d/" % k


SH = "shared/"

# Every file path below is relative to the tale's content folder (library/chispa/).
SCENES = {
    1: [anim("chispa", S(1) + "chispa", (360, 380), (600, 850), [("idle", 8, 0), ("yawn", 10, 1)]),
        anim("bird1", S(1) + "bird", (120, 90), (230, 330), [("fly", 6, 0)]),
        anim("bird2", S(1) + "bird", (120, 90), (390, 250), [("fly", 6, 0)],
             "same sheet as bird1")],
    2: [anim("fallingstar", S(2) + "fallingstar", (420, 260), (560, 360), [("twinkle", 6, 0)],
             "the star's head is at the frame's lower right; move it down-right with a transition"),
        anim("chispa", S(2) + "chispa", (300, 330), (260, 990), [("idle", 8, 0), ("wow", 8, 1)]),
        image("cloud1", SH + "cloud_night1.png", (300, 140), (730, 620)),
        image("cloud2", SH + "cloud_night2.png", (240, 110), (190, 520))],
    3: [anim("chispa", S(3) + "chispa", (420, 320), (520, 430), [("fly", 8, 0)]),
        image("cloud1", SH + "cloud_night1.png", (300, 140), (190, 250)),
        image("cloud2", SH + "cloud_night2.png", (240, 110), (790, 590))],
    4: [anim("lia", S(4) + "lia", (240, 420), (300, 860), [("idle", 8, 0), ("wave", 8, 2)]),
        anim("chispa", S(4) + "chispa", (340, 360), (650, 840), [("idle", 8, 0), ("flap", 8, 2)]),
        anim("cat", S(4) + "cat", (160, 150), (830, 585), [("idle", 8, 0)],
             "sits on the garden fence; the tail swishes")],
    5: [anim("lumi", S(5) + "lumi", (200, 200), (480, 905), [("cry", 8, 0), ("glow", 8, 0)]),
        anim("fireflies1", S(5) + "fireflies", (400, 300), (700, 480), [("flicker", 8, 0)]),
        anim("fireflies2", S(5) + "fireflies", (400, 300), (230, 620), [("flicker", 8, 0)],
             "same sheet as fireflies1")],
    6: [anim("lumi", S(6) + "lumi", (240, 240), (480, 640), [("idle", 8, 0), ("talk", 8, 2)]),
        image("moon", S(6) + "moon.png", (240, 240), (770, 210))],
    7: [anim("riders", S(7) + "riders", (460, 380), (480, 390), [("fly", 8, 0)],
             "Chispa flying, carrying Lia, who holds Lumi up"),
        anim("fish1", S(7) + "fish", (220, 220), (250, 850), [("jump", 12, 1)],
             "the first frame is empty water: play 'jump' to make the fish leap"),
        anim("fish2", S(7) + "fish", (220, 220), (720, 930), [("jump", 12, 1)],
             "same sheet as fish1"),
        image("water", S(7) + "water.png", (1920, 140), (960, 1010),
              "ripples repeating every 960 units: ticker with bounds 0 and 960, direction left",
              ticker={"left": 0, "right": 960, "direction": "left"})],
    8: [image("rain", S(8) + "rain.png", (960, 2664), (480, 666),
              "streaks repeating every 1332 units: ticker with bounds 0 and 1332, direction bottom",
              ticker={"left": 0, "right": 1332, "direction": "bottom"}),
        image("lightning", S(8) + "lightning.png", (960, 1332), (480, 666),
              "bolt and bright wash over the whole canvas: start it hidden and give it 'thunder'",
              visible=0)],
    9: [anim("owl", S(9) + "owl", (260, 300), (560, 470), [("blink", 6, 1), ("hoot", 8, 1)])],
    10: [image("sails1", S(10) + "sails.png", (320, 320), (235, 560),
               "turns about its centre: rotate with transitions"),
         image("sails2", S(10) + "sails_small.png", (200, 200), (770, 720),
               "turns about its centre: rotate with transitions"),
         image("cloudstrip", S(10) + "cloudstrip.png", (1920, 300), (960, 190),
               "clouds repeating every 960 units: ticker with bounds 0 and 960, direction left",
               ticker={"left": 0, "right": 960, "direction": "left"})],
    11: [anim("chispa", S(11) + "chispa", (360, 380), (560, 770), [("tired", 8, 0), ("flap", 8, 2)]),
         anim("lumi", S(11) + "lumi", (160, 160), (390, 560), [("idle", 8, 0)])],
    12: [anim("kite", S(12) + "kite", (300, 420), (690, 430), [("flutter", 8, 0)]),
         anim("lia", S(12) + "lia", (240, 420), (300, 860), [("idle", 8, 0), ("idea", 8, 1)])],
    13: [anim("kite", S(13) + "kite", (300, 460), (560, 380), [("flutter", 8, 0)],
              "the kite carries Lumi; let it rise with a transition"),
         anim("sparkles1", SH + "sparkles", (300, 300), (290, 330), [("twinkle", 8, 0)]),
         anim("sparkles2", SH + "sparkles", (300, 300), (770, 640), [("twinkle", 8, 0)],
              "same sheet as sparkles1")],
    14: [anim("lumi", S(14) + "lumi", (320, 320), (480, 430), [("shine", 8, 0)]),
         anim("stars1", SH + "twinkles", (400, 300), (220, 250), [("twinkle", 8, 0)]),
         anim("stars2", SH + "twinkles", (400, 300), (740, 600), [("twinkle", 8, 0)],
              "same sheet as stars1")],
    15: [anim("chispa", S(15) + "chispa", (460, 300), (560, 930), [("sleep", 12, 0)],
              "breathing, with z's rising"),
         anim("lumi", S(15) + "lumi", (180, 180), (720, 260), [("idle", 8, 0), ("wink", 8, 1)])],
}

# The mascot for the popups, in resource/common/ (sizes at 1x; every PNG also has an @2x file).
MASCOT_FRAME = (300, 340)
# Where the eye openings of dragonpopup_eyeholes.png sit, measured from the figure's centre.
EYES_OFFSET = (0, -52)
EYES_SIZE = (120, 56)


def mascot():
    ex, ey = 260.5, 468.5  # the eyes item's position with the level knob at mid travel
    return {
        "folder": "resource/common/",
        "dragonanimation": {
            "kind": "animation", "frame": {"w": MASCOT_FRAME[0], "h": MASCOT_FRAME[1]},
            "spritesheets": [
                {"id": "idle", "image": "dragon_idle.png", "sheetdata": "dragon_idle",
                 "framecount": 10},
                {"id": "cheer", "image": "dragon_cheer.png", "sheetdata": "dragon_cheer",
                 "framecount": 12}],
            "sequences": [
                {"name": "okdelayed", "sheet": "cheer", "start": 1, "framecount": 12,
                 "loopcount": 1},
                {"name": "idle", "sheet": "idle", "start": 1, "framecount": 10, "loopcount": 0}],
            "note": ("'okdelayed' cheers once (arms up, wings flap, a spark), then chain 'idle'. "
                     "The @2x sheet images are exactly double size and share the 1x frame data: "
                     "scale its rectangles by the loaded image's size over meta.size."),
        },
        "dragonpopup": {"kind": "image", "file": "dragonpopup.png",
                        "size": {"w": MASCOT_FRAME[0], "h": MASCOT_FRAME[1]},
                        "note": "the still figure of the alert, read-book and camera popups"},
        "dragonpopup_eyeholes": {
            "kind": "image", "file": "dragonpopup_eyeholes.png",
            "size": {"w": MASCOT_FRAME[0], "h": MASCOT_FRAME[1]},
            "note": ("the same figure with see-through eye openings, for the level popup's "
                     "'dragonpopup' item: the 'dragonseyes' item lies below it in the layer "
                     "and looks towards the slider's knob"),
            "center_in_level_popup": {"x": ex - EYES_OFFSET[0], "y": ey - EYES_OFFSET[1]}},
        "dragonseyes": {
            "kind": "image", "file": "dragonseyes.png",
            "size": {"w": EYES_SIZE[0], "h": EYES_SIZE[1]},
            "note": ("eye whites and pupils; the level popup moves it between x 257..264 and "
                     "y 470..467, so it stays inside the openings over the whole travel"),
            "offset_from_figure_center": {"x": EYES_OFFSET[0], "y": EYES_OFFSET[1]}},
    }


def manifest():
    scenes = []
    for k in sorted(SCENES):
        scenes.append({"scene": k, "background": S(k) + "background.jpg",
                       "background_size": {"w": CANVAS[0], "h": CANVAS[1]},
                       "figures": SCENES[k]})
    return {
        "about": ("Picture layers of the tale. Paths are relative to library/chispa/ "
                  "(mascot: to its folder). Positions are figure centres on the 960 x 1332 "
                  "canvas (anchor 0.5, 0.5). Sheet frames count from 1 in sheet order; each "
                  "sheet has a TexturePacker array JSON of the same name. The band below "
                  "y 1080 is kept calm in every picture for the text. Every picture has an "
                  "@2x file at double size (sheets share the 1x frame data) unless that "
                  "would exceed 4096 pixels on a side."),
        "canvas": {"w": CANVAS[0], "h": CANVAS[1]},
        "text_band": {"top": 1080, "bottom": 1332},
        "puzzle_picture": "page<k>.jpg (679 x 960, @2x), thumbnails/page<k>.png (181 x 257, @2x)",
        "scenes": scenes,
        "tale_images": {"cover": "cover.png", "cover_size": {"w": 181, "h": 180},
                        "headerimage": "headerimage.png", "headerimage_size": {"w": 242, "h": 196}},
        "mascot": mascot(),
    }


def write_manifest(path):
    with open(path, "w", encoding="utf-8") as fh:
        json.dump(manifest(), fh, indent=1, ensure_ascii=False)
        fh.write("\n")


if __name__ == "__main__":
    import sys
    write_manifest(sys.argv[1])
