"""The screen description files: one function per screen returning its XML text. Positions are
design-canvas units (960 × 1332); controls stay inside the part every device shows (x 105–855;
popups, which rest top-aligned, y 0–1280; full screens y 26–1306)."""

from texts import translations

FONT_TITLE = "Bariol-Bold"
FONT_BODY = "Questrian"
INK = "#3b2d5e"
WHITE = "#ffffff"
PURPLE_D = "#5a4290"
CORAL_D = "#c24f52"


def esc(s):
    return s.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace('"', "&quot;")


def num(v):
    s = ("%.2f" % v).rstrip("0").rstrip(".")
    return "0" if s in ("-0", "") else s


class El:
    """A tiny XML element that writes itself indented with tabs, attributes in given order."""

    def __init__(self, name, attrs=None, text=None, children=None):
        self.name, self.attrs, self.text = name, list((attrs or {}).items()), text
        self.children = list(children or [])

    def add(self, *kids):
        self.children.extend(kids)
        return self

    def write(self, depth=0):
        pad = "\t" * depth
        a = "".join(' %s="%s"' % (k, esc(num(v) if isinstance(v, (int, float)) else str(v)))
                    for k, v in self.attrs if v is not None)
        if self.text is not None and not self.children:
            return "%s<%s%s>%s</%s>\n" % (pad, self.name, a, esc(self.text), self.name)
        if not self.children:
            return "%s<%s%s />\n" % (pad, self.name, a)
        inner = "".join(c.write(depth + 1) for c in self.children)
        return "%s<%s%s>\n%s%s</%s>\n" % (pad, self.name, a, inner, pad, self.name)


def tr_children(key=None, literal=None):
    if literal is not None:
        return [El("translation", {"lang": "es"}, literal)]
    return [El("translation", {"lang": lang}, text) for lang, text in translations(key)]


def image(id_, file_, x, y, w, h, **extra):
    attrs = {"type": "image", "id": id_, "left": x, "top": y, "width": w, "height": h}
    attrs.update(extra)
    return El("item", attrs, children=[El("file", text=file_)])


def button(id_, stem, x, y, w, h=None, label=None, font=FONT_TITLE, size=30, colour=WHITE, colourover=None):
    h = w if h is None else h
    kids = [El("btnimage", text=stem + ".png"), El("btnimageover", text=stem + "_over.png")]
    if label is not None:
        kids.append(El("btnlabel", {"font": font, "fontsize": size, "color": colour,
                                    "colorover": colourover or colour, "align": "center"},
                       children=tr_children(label)))
    return El("item", {"type": "button", "id": id_, "left": x, "top": y, "width": w, "height": h}, children=kids)


def text(id_, x, y, key=None, literal=None, size=30, font=FONT_TITLE, colour=INK, width=500,
         align="center", valign="center", shadow=None):
    attrs = {"type": "simpletext", "id": id_, "left": x, "top": y, "width": width, "font": font,
             "fontsize": size, "color": colour, "align": align, "verticalalign": valign}
    if shadow:
        attrs.update({"shadow": 1, "shadowdistance": shadow, "shadowangle": 90})
    return El("item", attrs, children=tr_children(key, literal))


def scene(id_, items, layer_id=None):
    layer = El("layer", {"id": layer_id or id_}, children=items)
    return '<?xml version="1.0" encoding="UTF-8"?>\n' + El("scene", {"id": id_}, children=[layer]).write()


def dragon_still(geo, x, y):
    m = geo["mascot"]
    return image("dragonpopup", m["popup_file"], x, y, m["popup_w"], m["popup_h"])


def dragon_animated(geo, x, y):
    m = geo["mascot"]
    sheets = El("spritesheets")
    seqs = El("sequences")
    for sid, info in m["sheets"].items():
        sheets.add(El("spritesheet", {"id": sid, "image": info["image"], "sheetdata": info["data"]}))
    for name, info in m["sequences"].items():
        seqs.add(El("sequence", {"name": name, "sheet": info["sheet"], "start": info["start"],
                                 "framecount": info["count"], "loopcount": info["loops"],
                                 "loopdirection": info.get("direction", "forward")}))
    return El("item", {"type": "animation", "id": "dragonanimation", "left": x, "top": y,
                       "framessecond": m["fps"], "autoplay": "idle"}, children=[sheets, seqs])


# ---------------------------------------------------------------- full screens

def choosepuzzle(geo):
    # The background doubles as "scrollbg": the screen sends it behind the thumbnails' scroll
    # view, so the cream panel the thumbnails sit on is painted into it.
    return scene("choosepuzzle", [
        image("scrollbg", "background.jpg", 480, 666, 960, 1800),
        image("titleribbon", "ribbon.png", 480, 262, 560, 96),
        text("title", 480, 254, "Chispa y la estrella perdida", size=28, colour=WHITE, width=480, shadow=3),
        image("readbookframe", "readbookframe.png", 481.5, 457, 236, 236),
        text("readbooklabel", 481.5, 592, "Leer el cuento", size=26, colour=PURPLE_D, width=300),
        button("custompuzzlebutton", "btn_photo", 245, 445, 140),
        text("custompuzzlelabel", 245, 542, "Puzzle con foto", size=24, colour=PURPLE_D, width=220),
        button("shopbutton", "btn_shop", 718, 445, 140),
        text("shoplabel", 718, 542, "Más aplicaciones", size=24, colour=PURPLE_D, width=220),
        button("configbutton", "btn_config", 792, 98, 100),
    ])


def puzzlescreen(geo):
    b = geo["board"]
    tcx, tcy = b["tray_cx"], b["tray_cy"]
    tw, th = geo["tray_frame"]
    pw, ph = geo["paper"]
    # the sky above the board and, on tall phones, the band above the canvas
    clouds = [(40, 160), (700, -70), (480, 44), (915, 120), (60, 430), (905, 360), (230, -100)]
    items = [image("background", "background.jpg", 480, 666, 960, 1800)]
    for i, (x, y) in enumerate(clouds, start=1):
        w, h = geo["cloud_sizes"][i - 1]
        items.append(image("cloud%d" % i, "cloud%d.png" % i, x, y, w, h))
    items += [
        image("boardpaper", "boardpaper.png", b["cx"], b["cy"], pw, ph),
        image("traybg", "traybg.png", tcx, tcy, tw, th),
        image("puzzleboxoverlay", "puzzleboxoverlay.png", tcx, tcy, tw, th),
        button("backbutton", "btn_back", 152, 72, 92),
        image("referencebutton", "reference.png", 270, 72, 92, 92),
        image("referencebutton_sel", "reference_sel.png", 270, 72, 92, 92),
        button("restartbutton", "btn_restart", 690, 72, 92),
        button("bookbutton", "btn_book", 808, 72, 92),
        button("leftarrow", "arrow_left", b["arrow_left_x"], tcy, geo["arrow_size"]),
        button("rightarrow", "arrow_right", b["arrow_right_x"], tcy, geo["arrow_size"]),
    ]
    return scene("puzzle", items)


def parentalgate(geo):
    items = [
        image("panel", "panel.png", 480, 666, 720, 1000),
        image("lock", "lock.png", 480, 232, 120, 120),
        button("closebutton", "btn_close", 790, 222, 88),
        text("gatetitle", 480, 336, "Solo para adultos", size=40, colour=PURPLE_D, width=600),
        text("instructions", 480, 394, "Toca estos números en orden:", size=28, font=FONT_BODY, colour=INK, width=600),
        text("textnumbers", 480, 452, literal="", size=38, colour=CORAL_D, width=620),
    ]
    for k in range(4):
        x = 324 + 104 * k
        items.append(image("slot%d" % (k + 1), "slot.png", x, 556, 96, 110))
        items.append(text("number%d" % (k + 1), x, 552, literal="", size=64, colour="#0e3947", width=90))
    for n in range(1, 10):
        r, c = (n - 1) // 3, (n - 1) % 3
        items.append(El("item", {"type": "button", "id": "button%d" % n, "left": 340 + 140 * c,
                                 "top": 718 + 138 * r, "width": 124, "height": 124}, children=[
            El("btnimage", text="numbutton.png"), El("btnimageover", text="numbutton_over.png"),
            El("btnlabel", {"font": FONT_TITLE, "fontsize": 60, "color": WHITE, "colorover": "#e8fff5",
                            "align": "center"}, children=tr_children(literal=str(n)))]))
    return scene("parentalgate", items)


def parentsarea(geo):
    return scene("parentsarea", [
        image("background", "background.jpg", 480, 666, 960, 1800),
        image("panel", "panel.png", 480, 590, 760, 900),
        button("backbutton", "btn_back", 160, 92, 96),
        text("areatitle", 500, 92, "Zona de padres", size=44, colour=PURPLE_D, width=520),
        text("languagetitle", 480, 214, "Idioma", size=34, colour=WHITE, width=500, shadow=2),
        image("langbar", "langbar.png", 480, 282, 700, 76),
        button("moreappsbutton", "btn_moreapps", 480, 450, 560, 104, label="Más aplicaciones", size=32),
        button("rateitbutton", "btn_rate", 480, 590, 560, 104, label="Valorar la app", size=32),
        button("supportemail", "btn_support", 480, 730, 560, 104, label="Escribir a soporte", size=32),
        text("credits", 480, 920, "Chispa y la estrella perdida", size=26, font=FONT_BODY, colour=INK, width=600),
    ])


def shop(geo):
    return scene("shop", [
        image("background", "background.jpg", 480, 666, 960, 1800),
        image("titleribbon", "ribbon.png", 520, 92, 560, 96),
        text("shoptitle", 520, 84, "Más aplicaciones", size=36, colour=WHITE, width=460, shadow=3),
        button("homebutton", "btn_home", 160, 92, 96),
    ])


def talescreen(geo):
    # The tale scene's own layers cover the canvas; this sky shows in the bands beyond it.
    return scene("talescreen", [image("background", "background.jpg", 480, 666, 960, 1800)])


def talescreenui(geo):
    t = geo["tale"]
    return scene("talescreenui", [
        button("homebutton", "btn_home", t["home"][0], t["home"][1], 86),
        button("browsebutton", "btn_browse", t["browse"][0], t["browse"][1], 86),
        button("puzzlebutton", "btn_puzzle", t["puzzle"][0], t["puzzle"][1], 86),
        button("previousbutton", "btn_previous", t["previous"][0], t["previous"][1], 96),
        button("nextbutton", "btn_next", t["next"][0], t["next"][1], 96),
    ])


# ---------------------------------------------------------------- popups (resources in resource/common/)
# The figure rests where the centred canvas puts it while the panel rests top-aligned, so on
# tall phones it sits up to 146 units lower than on a 1332-high screen: it stands by the
# panel's lower left corner, where either place looks intended.

def level_figure(geo):
    """The level popup's figure: the eyes travel inside the figure as one group, so the eyes
    stay in their openings on every screen shape while the popup moves the eyes alone."""
    m = geo["mascot"]
    cx, cy = m["level_centre"]
    eyes = image("dragonseyes", m["eyes_file"], 257, 470, m["eyes_w"], m["eyes_h"])
    holes = image("dragonface", m["holes_file"], cx, cy, m["popup_w"], m["popup_h"])
    # the group's anchor is the centre of its content, which is the figure's own centre
    return El("item", {"type": "group", "id": "dragonpopup", "left": cx, "top": cy}, children=[eyes, holes])


def chooselevelpopup(geo):
    p = geo["level"]
    ty = p["track_y"]
    return scene("chooselevelpopup", [
        image("panel", "panel_level.png", p["cx"], p["cy"], p["w"], p["h"]),
        image("titleribbon", "ribbon_purple.png", 560, p["top"] + 62, 420, 90),
        text("popuptitle", 560, p["top"] + 54, "Elige la dificultad", size=26, colour=WHITE, width=360, shadow=3),
        text("numpieces", 630, ty - 250, literal="16", size=120, colour=CORAL_D, width=300),
        text("pieceslabel", 630, ty - 166, "piezas", size=34, colour=PURPLE_D, width=300),
        image("fewpieces", "pieces_few.png", 314 - 82, ty, 44, 57),
        image("manypieces", "pieces_many.png", 630 + 82, ty, 44, 57),
        image("slidertrack", "slider_track.png", 472, ty, geo["track_w"], 60),
        image("sliderbutton", "slider_knob.png", 503.6, ty, 84, 84),
        button("playbutton", "btn_play", 472, ty + 142, 150),
        button("closebutton", "btn_close", p["cx"] + p["w"] / 2 - 66, p["top"] + 54, 84),
        level_figure(geo),
    ])


def alertpopup(geo):
    return scene("alertpopup", [
        image("panel", "panel_alert.png", 530, 560, 620, 460),
        text("message", 560, 490, "¿Seguro que quieres salir?", size=40, colour=INK, width=440),
        button("closebutton", "btn_no", 480, 672, 124),
        button("playbutton", "btn_ok", 670, 672, 124),
        dragon_still(geo, 235, 800),
    ])


def camerapopup(geo):
    return scene("camerapopup", [
        image("panel", "panel_camera.png", 530, 540, 640, 520),
        image("titleribbon", "ribbon_mint.png", 540, 346, 420, 90),
        text("popuptitle", 540, 338, "Puzzle con tu foto", size=30, colour=WHITE, width=350, shadow=3),
        button("camerabutton", "btn_camera", 420, 530, 160),
        text("cameralabel", 420, 640, "Hacer una foto", size=25, colour=PURPLE_D, width=200),
        button("albumbutton", "btn_album", 660, 530, 160),
        text("albumlabel", 660, 640, "Elegir una foto", size=25, colour=PURPLE_D, width=200),
        button("closebutton", "btn_close", 786, 318, 84),
        dragon_still(geo, 235, 880),
    ])


def puzzlefinishedpopup(geo):
    # the victory stars come at y 430 (x 410 + 85 per star); turned sideways, a phone shows
    # canvas y 295-1045 of this popup, so the title and close button stay below y 295
    return scene("puzzlefinishedpopup", [
        image("panel", "panel_finish.png", 580, 570, 520, 540),
        image("titleribbon", "ribbon_small.png", 570, 342, 360, 86),
        text("popuptitle", 570, 334, "¡Muy bien!", size=38, colour=WHITE, width=300, shadow=3),
        text("subtitle", 580, 540, "¡Has terminado el puzzle!", size=28, font=FONT_BODY, colour=INK, width=420),
        button("bookbutton", "btn_book", 480, 682, 124),
        button("restartbutton", "btn_restart", 680, 682, 124),
        button("closebutton", "btn_close", 796, 344, 84),
        dragon_animated(geo, 268, 872),
    ])


def readbookpopup(geo):
    return scene("readbookpopup", [
        image("panel", "panel_readbook.png", 545, 440, 620, 640),
        text("popuptitle", 545, 194, "¿Cómo quieres leer el cuento?", size=34, colour=PURPLE_D, width=400),
        text("textlabel", 526, 289, "Texto", size=28, colour=INK, width=200, align="right"),
        button("textbutton", "dropdown", 617, 289, 150, 48),
        text("textbuttonlabel", 606, 288, literal="Español", size=24, colour=INK, width=130),
        text("voicelabel", 526, 341, "Voz", size=28, colour=INK, width=200, align="right"),
        button("voicebutton", "dropdown", 617, 341, 150, 48),
        text("voicebuttonlabel", 606, 340, literal="Español", size=24, colour=INK, width=130),
        # how fast the narration reads: three pills, the chosen one marked by a golden pill the
        # popup moves over it, the labels on top of both
        text("speedlabel", 545, 407, "Velocidad de lectura", size=26, colour=INK, width=420),
        button("speedslow", "speed", 395, 455, 140, 48),
        button("speednormal", "speed", 545, 455, 140, 48),
        button("speedfast", "speed", 695, 455, 140, 48),
        image("speedchosen", "speed_chosen.png", 545, 455, 140, 48),
        text("speedslowlabel", 395, 453, "Despacio", size=24, colour=INK, width=130),
        text("speednormallabel", 545, 453, "Normal", size=24, colour=INK, width=130),
        text("speedfastlabel", 695, 453, "Rápido", size=24, colour=INK, width=130),
        button("autoplay", "btn_autoplay", 370, 580, 140),
        text("autoplaylabel", 370, 676, "Automático", size=25, colour=PURPLE_D, width=180),
        button("readittome", "btn_readittome", 552, 580, 140),
        text("readittomelabel", 552, 676, "Léemelo", size=25, colour=PURPLE_D, width=180),
        button("readbymyself", "btn_readbymyself", 734, 580, 140),
        text("readbymyselflabel", 734, 676, "Leo yo solo", size=25, colour=PURPLE_D, width=180),
        button("closebutton", "btn_close", 792, 172, 84),
        dragon_still(geo, 235, 900),
    ])


def finishtalepopup(geo):
    return scene("finishtalepopup", [
        image("panel", "panel_finishtale.png", 545, 560, 600, 580),
        image("titleribbon", "ribbon_mint.png", 565, 332, 420, 90),
        text("popuptitle", 565, 324, "Fin", size=44, colour=WHITE, width=360, shadow=3),
        text("subtitle", 565, 456, "Y colorín colorado, este cuento se ha acabado.", size=30, font=FONT_BODY,
             colour=INK, width=440),
        button("homebutton", "btn_home", 470, 612, 124),
        text("homelabel", 470, 706, "Inicio", size=26, colour=PURPLE_D, width=200),
        button("readagainbutton", "btn_readagain", 670, 612, 124),
        text("readagainlabel", 670, 706, "Leer otra vez", size=26, colour=PURPLE_D, width=200),
        button("closebutton", "btn_close", 786, 310, 84),
        dragon_animated(geo, 235, 900),
    ])


SCREENS = {
    "resource/choosepuzzle/choosepuzzle.xml": choosepuzzle,
    "resource/common/chooselevelpopup.xml": chooselevelpopup,
    "resource/common/alertpopup.xml": alertpopup,
    "resource/common/camerapopup.xml": camerapopup,
    "resource/common/puzzlefinishedpopup.xml": puzzlefinishedpopup,
    "resource/common/readbookpopup.xml": readbookpopup,
    "resource/common/finishtalepopup.xml": finishtalepopup,
    "resource/puzzle/puzzlescreen.xml": puzzlescreen,
    "resource/parentalgate/parentalgate.xml": parentalgate,
    "resource/parentsarea/parentsarea.xml": parentsarea,
    "resource/shop/shop.xml": shop,
    "resource/talescreen.xml": talescreen,
    "resource/talescreenui/talescreenui.xml": talescreenui,
}

# Where each description's file names are looked up (the screen's resources path).
RESOURCES = {
    "resource/talescreen.xml": "resource/puzzle/",
}


def resources_path(xml_path):
    return RESOURCES.get(xml_path, xml_path.rsplit("/", 1)[0] + "/")
