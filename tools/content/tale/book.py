"""Writes the tale definition library/chispa/book.xml from the texts (texts.py), the scene
plans below and the picture manifest of the art generator (figure files, sizes, positions).

Every figure takes at most one action per event: a tap that does several things starts a
one-task sequence, so the actions run together whatever order the listeners fire in.
"""
import json
import os
from xml.sax.saxutils import escape

import texts

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", "..", ".."))
MANIFEST = os.path.join(ROOT, "tools", "content", "art", "manifest.json")
TALE_ID = "chispa"
OUT = os.path.join(ROOT, "assets", "library", TALE_ID, "book.xml")

# the tale's sounds: id -> file in sound/<voice language>/
SOUNDS = {
    "lullaby": "music_lullaby.mp3", "adventure": "music_adventure.mp3",
    "crickets": "amb_crickets.mp3", "forest": "amb_forest.mp3", "river": "amb_river.mp3",
    "rain": "amb_rain.mp3", "wind": "amb_wind.mp3",
    "puff": "fx_puff.mp3", "chirp": "fx_chirp.mp3", "hoot": "fx_hoot.mp3", "splash": "fx_splash.mp3",
    "twinkle": "fx_twinkle.mp3", "whoosh": "fx_whoosh.mp3", "meow": "fx_meow.mp3",
    "thunder": "fx_thunder.mp3",
}

# the text band: a soft panel and the scrolling text inside the part of the canvas that every
# device shows (x 105..855 on the narrowest phones, y up to 1306 on tablets)
TEXT_PANEL = {"file": "text/panel.png", "x": 480, "y": 1193, "w": 744, "h": 218}
TEXT_BOX = {"x": 120, "y": 1094, "w": 690, "h": 200}
TEXT_FONT, TEXT_SIZE, TEXT_COLOR = "Andika", 36, "#3d2c55"


def act(event, name, targets=None, params=None):
    """One action: event:(name,[targets],[params])."""
    call = name
    if targets is not None:
        call += ",[" + "|".join(targets) + "]"
        if params is not None:
            call += ",[" + "|".join(str(p) for p in params) + "]"
    return "%s:(%s)" % (event, call)


def acts(*pieces):
    return ";".join(pieces)


def seq(name, *args):
    """An action inside a sequence task: the event part is required but not read."""
    return act("seq", name, *args)


def music(tune):
    return seq("playMusic", ["music"], [tune, -1])


def ambience(name):
    return seq("playAmbience", ["ambience"], [name])


def fx(name):
    return seq("playFX", ["fx"], [name, 0])


def replay(figure, sequence, then):
    """Stops a looping figure and plays a sequence that chains back to its loop."""
    return [seq("stop", [figure]), seq("play", [figure], [sequence, 0, then])]


# Per scene: music and ambience, extra intro tasks, figure settings and the sequences.
# "tap" lists the task actions a tap runs (through the sequence tap_<figure>);
# "onload" is the figure's single onLoad action; "autoplay" its first sequence.
PLANS = {
    1: {"music": "adventure", "ambience": "forest",
        "intro_extra": [("playSequence", "morning")],
        "figures": {
            "chispa": {"autoplay": "idle", "tap": replay("chispa", "yawn", "idle") + [fx("puff")]},
            "bird1": {"autoplay": "fly", "onload": ("float", [10, 18, 2, 4]), "tap": [fx("chirp")]},
            "bird2": {"autoplay": "fly", "onload": ("float", [8, 14, 2, 3]), "tap": [fx("chirp")]},
        },
        # Chispa yawns on arrival and once more a little later (loop 3 plays two rounds)
        "sequences": {"morning": {"loop": 3, "tasks": [(6000, replay("chispa", "yawn", "idle") + [fx("puff")])]}}},
    2: {"music": "lullaby", "ambience": "crickets",
        "intro_tasks": [(2200, [seq("playTransition", ["fallingstar"], ["fall"]), fx("whoosh")]),
                        (2400, replay("chispa", "wow", "idle")),
                        (600, [seq("hide", ["fallingstar"], [800, 0])])],
        "figures": {
            "fallingstar": {"autoplay": "twinkle", "tap": [fx("twinkle")],
                            "transitions": [{"id": "fall", "x": 820, "y": 780, "xscale": 0.6, "yscale": 0.6,
                                             "time": 2400, "transition": "easeIn"}]},
            "chispa": {"autoplay": "idle", "dy": -26, "tap": replay("chispa", "wow", "idle") + [fx("puff")]},
            "cloud1": {"onload": ("float", [6, 12, 1, 2])},
            "cloud2": {"onload": ("float", [5, 10, 1, 2])},
        }},
    3: {"music": "lullaby", "ambience": "wind",
        "figures": {
            "chispa": {"autoplay": "fly", "onload": ("float", [12, 20, 2, 3]), "tap": [fx("whoosh")]},
            "cloud1": {"onload": ("float", [8, 14, 1, 2])},
            "cloud2": {"onload": ("float", [8, 14, 1, 2])},
        }},
    4: {"music": "adventure", "ambience": "crickets",
        "figures": {
            "lia": {"autoplay": "idle", "tap": replay("lia", "wave", "idle") + [fx("twinkle")]},
            "chispa": {"autoplay": "idle", "tap": replay("chispa", "flap", "idle") + [fx("puff")]},
            # the cat holds still for a moment, miaows and goes back to swishing its tail
            "cat": {"autoplay": "idle", "tap": [seq("stop", ["cat"]), fx("meow"), seq("play", ["cat"], ["idle", 1200])]},
        }},
    5: {"music": "lullaby", "ambience": "crickets",
        "figures": {
            "lumi": {"autoplay": "cry", "tap": replay("lumi", "glow", "glow") + [fx("twinkle")]},
            # the two swarms of fireflies take turns
            "fireflies1": {"autoplay": "flicker", "tap": [seq("hide", ["fireflies1"], [500, 0]),
                                                         seq("show", ["fireflies2"], [500, 300]), fx("twinkle")]},
            "fireflies2": {"autoplay": "flicker", "tap": [seq("hide", ["fireflies2"], [500, 0]),
                                                         seq("show", ["fireflies1"], [500, 300]), fx("twinkle")]},
        }},
    6: {"music": "lullaby", "ambience": "crickets",
        "figures": {
            "lumi": {"autoplay": "idle", "onload": ("float", [4, 8, 1, 2]),
                     "tap": replay("lumi", "talk", "idle") + [fx("twinkle")]},
            "moon": {"effect": "animatedglow", "onload": ("float", [3, 6, 1, 1]), "tap": [fx("twinkle")]},
        }},
    7: {"music": "adventure", "ambience": "river",
        "figures": {
            "riders": {"autoplay": "fly", "onload": ("float", [10, 16, 2, 3]), "tap": [fx("whoosh")]},
            "fish1": {"onload": ("playRandomLoop", ["jump", 2500, 5000]), "tap": [seq("play", ["fish1"], ["jump"]), fx("splash")]},
            "fish2": {"onload": ("playRandomLoop", ["jump", 3000, 6500]), "tap": [seq("play", ["fish2"], ["jump"]), fx("splash")]},
            "water": {"onload": ("ticker", [0, 960, 12, 18, "left"])},
        }},
    8: {"music": None, "ambience": "rain",
        "intro_extra": [("stopMusic", None)],
        # the storm begins once the first words are read: a distant rumble, then a flash with
        # a rumble every 9 s (both start together, so they stay in step)
        "intro_tasks": [(4000, [seq("thunder", ["lightning"], [9000]), seq("playSequence", ["storm"], ["storm"])])],
        "figures": {
            "rain": {"onload": ("ticker", [0, 1332, 110, 150, "bottom"])},
            "lightning": {},
        },
        "sequences": {"storm": {"loop": 0, "tasks": [(9000, [fx("thunder")])]}}},
    9: {"music": "adventure", "ambience": "forest",
        "figures": {
            "owl": {"onload": ("playRandomLoop", ["blink", 2500, 5000]), "tap_sequence": "owltalk"},
        },
        # first tap: the owl hoots and waits; second tap: it blinks and the talk is over
        "sequences": {"owltalk": {"tasks": [(0, [seq("stop", ["owl"]), seq("play", ["owl"], ["hoot"]), fx("hoot")]),
                                            "pause",
                                            (0, [seq("stop", ["owl"]), seq("play", ["owl"], ["blink"]), fx("chirp")])]}}},
    10: {"music": "adventure", "ambience": "wind",
         "intro_extra": [("playSequence", "windmills")],
         "figures": {
             "sails1": {"tap": [fx("whoosh")],
                        "transitions": [{"id": "spin", "rotation": 360, "time": 6000},
                                        {"id": "reset", "rotation": 0, "time": 1}]},
             "sails2": {"tap": [fx("whoosh")],
                        "transitions": [{"id": "spin", "rotation": -360, "time": 4500},
                                        {"id": "reset", "rotation": 0, "time": 1}]},
             "cloudstrip": {"onload": ("ticker", [0, 960, 4, 8, "left"])},
         },
         # a full turn, then back to 0 (the same picture) and round again, without end
         "sequences": {"windmills": {"loop": 0, "tasks": [
             (20, [seq("playTransition", ["sails1"], ["spin"]), seq("playTransition", ["sails2"], ["spin"])]),
             (6050, [seq("playTransition", ["sails1"], ["reset"]), seq("playTransition", ["sails2"], ["reset"])])]}}},
    11: {"music": "lullaby", "ambience": "wind",
         "figures": {
             "chispa": {"autoplay": "tired", "tap": replay("chispa", "flap", "tired") + [fx("whoosh")]},
             "lumi": {"autoplay": "idle", "onload": ("float", [5, 10, 1, 2]), "tap": [fx("twinkle")]},
         }},
    12: {"music": "adventure", "ambience": "wind",
         "figures": {
             "kite": {"autoplay": "flutter", "onload": ("float", [6, 12, 1, 2]), "tap": [fx("whoosh")]},
             "lia": {"autoplay": "idle", "tap": replay("lia", "idea", "idle") + [fx("twinkle")]},
         }},
    13: {"music": "adventure", "ambience": "wind",
         "intro_extra": [("playSequence", "sparkles")],
         "intro_tasks": [(1500, [seq("playTransition", ["kite"], ["rise"]), fx("puff")])],
         "figures": {
             # it rises only a little: the background draws the string up to the kite's tail
             "kite": {"autoplay": "flutter", "tap": [fx("puff")],
                      "transitions": [{"id": "rise", "y": 335, "xscale": 0.92, "yscale": 0.92,
                                       "time": 7000, "transition": "easeInOut"}]},
             "sparkles1": {"autoplay": "twinkle"},
             "sparkles2": {"autoplay": "twinkle", "visible": 0},
         },
         "sequences": {"sparkles": {"loop": 0, "tasks": [
             (1600, [seq("show", ["sparkles2"], [500, 0]), seq("hide", ["sparkles1"], [500, 200])]),
             (1600, [seq("show", ["sparkles1"], [500, 0]), seq("hide", ["sparkles2"], [500, 200])])]}}},
    14: {"music": "lullaby", "ambience": None,
         "intro_extra": [("stopAmbience", None)],
         "figures": {
             "lumi": {"autoplay": "shine", "onload": ("float", [4, 8, 1, 2]), "tap_sequence": "lumipop",
                      "transitions": [{"id": "grow", "xscale": 1.2, "yscale": 1.2, "time": 300, "transition": "easeOutBack"},
                                      {"id": "shrink", "xscale": 1, "yscale": 1, "time": 400, "transition": "easeOutBounce"}]},
             "stars1": {"autoplay": "twinkle", "tap_sequence": "blink1"},
             "stars2": {"autoplay": "twinkle", "tap_sequence": "blink2"},
         },
         # a tapped cluster of stars fades out and comes back once the fade has ended
         "sequences": {"lumipop": {"tasks": [(0, [seq("playTransition", ["lumi"], ["grow"]), fx("twinkle")]),
                                             (320, [seq("playTransition", ["lumi"], ["shrink"])])]},
                       "blink1": {"tasks": [(0, [seq("hide", ["stars1"], [400, 0]), fx("twinkle")]),
                                            (700, [seq("show", ["stars1"], [600, 0])])]},
                       "blink2": {"tasks": [(0, [seq("hide", ["stars2"], [400, 0]), fx("twinkle")]),
                                            (700, [seq("show", ["stars2"], [600, 0])])]}}},
    15: {"music": "lullaby", "ambience": "crickets",
         "figures": {
             "chispa": {"autoplay": "sleep", "framessecond": 8, "tap_sequence": "dream"},
             "lumi": {"autoplay": "idle", "onload": ("playRandomLoop", ["wink", 3500, 7000, "idle"]),
                      "tap": replay("lumi", "wink", "idle") + [fx("twinkle")]},
         },
         # tapping the sleeping dragon dreams the tale again from the start
         "sequences": {"dream": {"tasks": [(0, [fx("puff"), fx("whoosh")]),
                                           (1500, [seq("gotoScene", ["dream"], ["scene1"])])]}}},
}


def attrs(pairs):
    return "".join(' %s="%s"' % (k, escape(str(v), {'"': "&quot;"})) for k, v in pairs if v is not None)


def num(v):
    return ("%g" % v) if isinstance(v, float) else str(v)


def translations(by_lang, indent):
    return "".join('%s<translation lang="%s">%s</translation>\n' % (indent, lang, escape(by_lang[lang]))
                   for lang in texts.LANGS)


class Scene:
    def __init__(self, number, art):
        self.k = number
        self.art = art
        self.plan = PLANS[number]
        self.sequences = dict(self.plan.get("sequences", {}))
        self.sounds = set()

    def note_sounds(self, text):
        for sid in SOUNDS:
            if "[" + sid + "|" in text or "[" + sid + "]" in text:
                self.sounds.add(sid)

    def intro(self):
        """The scene's start: music and ambience, then its timed extras."""
        first = []
        if self.plan["music"]:
            first.append(music(self.plan["music"]))
        if self.plan["ambience"]:
            first.append(ambience(self.plan["ambience"]))
        for name, arg in self.plan.get("intro_extra", []):
            first.append(seq(name, ["scene"], [arg]) if arg else seq(name, ["scene"]))
        tasks = [(0, first)] + list(self.plan.get("intro_tasks", []))
        self.sequences["intro"] = {"tasks": tasks}

    def figure_actions(self, fid, spec):
        pieces = []
        if "onload" in spec:
            name, params = spec["onload"]
            pieces.append(act("onLoad", name, [fid], params))
        if "tap" in spec:
            self.sequences["tap_" + fid] = {"tasks": [(0, spec["tap"])]}
            pieces.append(act("tap", "playSequence", [fid], ["tap_" + fid]))
        if "tap_sequence" in spec:
            pieces.append(act("tap", "playSequence", [fid], [spec["tap_sequence"]]))
        return acts(*pieces) if pieces else None

    def figure_xml(self, fig, ind):
        fid = fig["id"]
        spec = self.plan["figures"].get(fid, {})
        actions = self.figure_actions(fid, spec)
        # "dy" lifts a figure whose frame would reach under the text panel
        common = [("type", fig["kind"]), ("id", fid), ("left", fig["center"]["x"]),
                  ("top", fig["center"]["y"] + spec.get("dy", 0))]
        visible = spec.get("visible", fig.get("visible"))
        if visible is not None:
            common.append(("visible", visible))
        out = []
        if fig["kind"] == "image":
            out.append("%s<item%s>\n" % (ind, attrs(common + [("width", fig["size"]["w"]), ("height", fig["size"]["h"]),
                                                             ("effect", spec.get("effect")), ("actions", actions)])))
            out.append("%s\t<file>%s</file>\n" % (ind, escape(fig["file"])))
        else:
            sheet = os.path.splitext(os.path.basename(fig["image"]))[0]
            out.append("%s<item%s>\n" % (ind, attrs(common + [("framessecond", spec.get("framessecond")),
                                                             ("autoplay", spec.get("autoplay")), ("actions", actions)])))
            out.append("%s\t<spritesheets>\n%s\t\t<spritesheet%s />\n%s\t</spritesheets>\n" % (
                ind, ind, attrs([("id", sheet), ("image", fig["image"]), ("sheetdata", fig["sheetdata"])]), ind))
            out.append("%s\t<sequences>\n" % ind)
            for q in fig["sequences"]:
                out.append("%s\t\t<sequence%s />\n" % (ind, attrs([
                    ("name", q["name"]), ("sheet", sheet), ("start", q["start"]), ("framecount", q["framecount"]),
                    ("loopcount", q["loopcount"]), ("loopdirection", q.get("loopdirection"))])))
            out.append("%s\t</sequences>\n" % ind)
        if spec.get("transitions"):
            out.append("%s\t<transitions>\n" % ind)
            for t in spec["transitions"]:
                out.append("%s\t\t<transition%s />\n" % (ind, attrs([(k, num(v) if not isinstance(v, str) else v)
                                                                     for k, v in t.items()])))
            out.append("%s\t</transitions>\n" % ind)
        out.append("%s</item>\n" % ind)
        text = "".join(out)
        self.note_sounds(text)
        return text

    def text_layer(self, ind):
        p, b = TEXT_PANEL, TEXT_BOX
        # the item group is centred on its content: the window plus the scroll indicator
        # (x 0..724.5, y -3..height), so its centre sits half of that from the window's corner
        left = b["x"] + max(b["w"], 724.5) / 2
        top = b["y"] - 3 + (max(b["h"], 167) + 3) / 2
        paragraph = {lang: texts.SCENES[self.k - 1][lang].replace("\n", "{linebreak}") for lang in texts.LANGS}
        return "".join([
            '%s<layer id="text" istext="1" deep="0">\n' % ind,
            "%s\t<item%s>\n" % (ind, attrs([("type", "image"), ("id", "textpanel"), ("left", p["x"]), ("top", p["y"]),
                                           ("width", p["w"]), ("height", p["h"])])),
            "%s\t\t<file>%s</file>\n%s\t</item>\n" % (ind, p["file"], ind),
            "%s\t<item%s>\n" % (ind, attrs([("type", "scrolltext"), ("id", "text1"), ("left", num(left)),
                                           ("top", num(top)), ("width", b["w"]), ("height", b["h"])])),
            "%s\t\t<speech>%s</speech>\n" % (ind, texts.narration_file(self.k)),
            "%s\t\t<paragraph%s>\n" % (ind, attrs([("left", 0), ("top", 0), ("width", b["w"] - 50), ("font", TEXT_FONT),
                                                  ("fontsize", TEXT_SIZE), ("color", TEXT_COLOR)])),
            translations(paragraph, ind + "\t\t\t"),
            "%s\t\t</paragraph>\n%s\t</item>\n%s</layer>\n" % (ind, ind, ind),
        ])

    def sequences_xml(self, ind):
        out = ["%s<sequences>\n" % ind]
        for sid, sq in self.sequences.items():
            out.append("%s\t<sequence%s>\n" % (ind, attrs([("id", sid), ("loop", sq.get("loop"))])))
            for task in sq["tasks"]:
                if task == "pause":
                    out.append('%s\t\t<task actions="pause" />\n' % ind)
                else:
                    time, actions = task
                    text = acts(*actions)
                    self.note_sounds(text)
                    out.append("%s\t\t<task%s />\n" % (ind, attrs([("time", time), ("actions", text)])))
            out.append("%s\t</sequence>\n" % ind)
        out.append("%s</sequences>\n" % ind)
        return "".join(out)

    def xml(self, ind):
        self.intro()
        ids = {f["id"] for f in self.art["figures"]}
        unknown = set(self.plan["figures"]) - ids
        assert not unknown, "scene %d plans figures the art does not have: %s" % (self.k, unknown)
        figures = "".join(self.figure_xml(f, ind + "\t\t\t") for f in self.art["figures"])
        bg = self.art["background"]
        picture = "".join([
            '%s\t\t<layer id="picture" deep="0">\n' % ind,
            "%s\t\t\t<item%s>\n" % (ind, attrs([("type", "image"), ("id", "picture"), ("left", 480), ("top", 666),
                                               ("width", self.art["background_size"]["w"]),
                                               ("height", self.art["background_size"]["h"])])),
            "%s\t\t\t\t<file>%s</file>\n%s\t\t\t</item>\n" % (ind, bg, ind),
            '%s\t\t</layer>\n' % ind,
            '%s\t\t<layer id="figures" deep="0">\n' % ind, figures, '%s\t\t</layer>\n' % ind,
        ])
        text = self.text_layer(ind + "\t\t")
        sequences = self.sequences_xml(ind + "\t")
        scene_actions = act("enterScene", "playSequence", ["mainScene"], ["intro"])
        preload = "".join('%s\t\t<sound id="%s">%s</sound>\n' % (ind, sid, SOUNDS[sid]) for sid in sorted(self.sounds))
        return "".join([
            "%s<scene%s>\n" % (ind, attrs([("id", "scene%d" % self.k), ("type", "bookscene"), ("browse", 1),
                                          ("actions", scene_actions)])),
            "%s\t<pages>\n" % ind,
            "%s\t\t<page%s />\n" % (ind, attrs([("id", "page1"), ("bound1", 0), ("bound2", 960),
                                               ("actions", act("enterPage", "resetText", ["text1"]))])),
            "%s\t</pages>\n" % ind,
            "%s\t<preloading>\n%s%s\t</preloading>\n" % (ind, preload, ind),
            "%s\t<layers>\n" % ind, picture, text, "%s\t</layers>\n" % ind,
            sequences,
            "%s</scene>\n" % ind,
        ])


def build():
    with open(MANIFEST) as f:
        manifest = json.load(f)
    art = {s["scene"]: s for s in manifest["scenes"]}
    assert sorted(art) == list(range(1, 16)), "the manifest must describe fifteen scenes"
    out = ['<?xml version="1.0" encoding="UTF-8"?>\n', '<book id="%s">\n' % TALE_ID,
           "\t<author>%s</author>\n" % escape(texts.AUTHOR)]
    for tag, values in [("title", texts.TITLE), ("description", texts.DESCRIPTION), ("collection", texts.COLLECTION)]:
        out.append("\t<%s>\n%s\t</%s>\n" % (tag, translations(values, "\t\t"), tag))
    out.append("\t<scenes>\n")
    for k in range(1, 16):
        out.append(Scene(k, art[k]).xml("\t\t"))
    out.append("\t</scenes>\n</book>\n")
    os.makedirs(os.path.dirname(OUT), exist_ok=True)
    with open(OUT, "w", encoding="utf-8") as f:
        f.write("".join(out))
    return OUT


if __name__ == "__main__":
    print("tale: wrote " + os.path.relpath(build(), ROOT))
