"""The fifteen pictures of the tale: each scene's backdrop (with the figures that stay still) and
a frame function for every moving figure, drawn in that figure's own frame box.
Positions of the moving figures come from layout.py, so the picture and book.xml agree."""

import math
import random

from svg import f, circle, ellipse, rect, path, g, at, smooth, ridge, sparkle_path, line, star_path
import backdrops as B
import characters as C

W, H = 960, 1332
TAU = 2 * math.pi

BG = {}
FIG = {}      # (scene, figure id) -> (frame function(doc, seq, i, n), resting (seq, i) or None)


# The light and ground of each picture, for the small things added along a puzzle's bottom edge.
MOOD = {1: "day", 2: "night", 3: "night", 4: "day", 5: "forest", 6: "forest", 7: "day", 8: "storm", 9: "day",
        10: "day", 11: "day", 12: "day", 13: "day", 14: "night", 15: "night"}


def puzzle_extras(doc, k):
    """Details for the puzzle picture only: in the tale this band carries the text."""
    return B.ground_details(doc, MOOD[k], 1000 + k)


def bg(k):
    def deco(fn):
        BG[k] = fn
        return fn
    return deco


def fig(k, fid, rest=None, *more):
    def deco(fn):
        FIG[(k, fid)] = (fn, rest)
        for other in more:
            FIG[(k, other)] = (fn, rest)
        return fn
    return deco


def breath_of(i, n):
    return 0.5 + 0.5 * math.sin(TAU * i / n)


def blink_of(i, n):
    """Open for most of a loop, half-shut then shut near its end."""
    return {n - 3: "half", n - 2: "closed"}.get(i, "open")


def wave(i, n, lo, hi, turns=1):
    return lo + (hi - lo) * (0.5 + 0.5 * math.sin(TAU * turns * i / n))


# Chispa's usual resting pose and idle loop, shared by the scenes where the dragon stands.
def chispa_idle(doc, x, y, s, i, n, **kw):
    base = dict(breath=breath_of(i, n), eyes=blink_of(i, n), wing=10 + 4 * breath_of(i, n),
                tail=math.sin(TAU * i / n))
    base.update(kw)
    return C.draw_chispa(doc, x, y, s, **base)


def zzz(x, y, t, s=1.0):
    out = ""
    for j in range(3):
        tt = (t + j / 3) % 1
        xx = x + 30 * tt * s + 8 * math.sin(tt * TAU) * s
        yy = y - 110 * tt * s
        sz = (14 + 14 * tt) * s
        op = min(1, 4 * (1 - tt)) * min(1, tt * 6)
        d = "M%s %sL%s %sL%s %sL%s %s" % (f(xx - sz / 2), f(yy - sz / 2), f(xx + sz / 2), f(yy - sz / 2),
                                         f(xx - sz / 2), f(yy + sz / 2), f(xx + sz / 2), f(yy + sz / 2))
        out += path(d, stroke="#e9e4ff", sw=4.5 * s, op=op)
    return out


# ---------------------------------------------------------------- 1: the cave at dawn
@bg(1)
def bg1(doc):
    o = B.sky(doc, "dawn", 0, 900)
    # morning rays fanning out from the rising sun
    for ang in range(-160, -10, 22):
        r = math.radians(ang)
        r2 = math.radians(ang + 8)
        o += path("M210 690L%s %sL%s %sZ" % (f(210 + 1100 * math.cos(r)), f(690 + 1100 * math.sin(r)),
                                            f(210 + 1100 * math.cos(r2)), f(690 + 1100 * math.sin(r2))),
                  doc.lin([(0, "#fff3c0", 0.5), (0.6, "#fff3c0", 0)], 0, 1, 0, 0), op=0.35)
    o += B.sun(doc, 210, 690, 70)
    o += B.cloud(doc, 700, 200, 0.9, "#ffd6e0", "#f3a9c0", op=0.85)
    o += B.cloud(doc, 120, 470, 0.6, "#ffe0d0", "#f7b8a8", op=0.8)
    o += B.mountain(doc, [(-40, 760), (80, 640), (200, 700), (330, 560), (470, 690), (600, 600), (760, 700),
                          (1000, 640)], "#9a7bc4", "#c79bc6", 560, 900)
    o += B.hill(doc, 800, [(20, 140), (12, 60)], 2.0, "#8fb87a", "#6e9c6a")
    # the mountain side with Chispa's cave
    o += path(smooth([(330, 1400), (360, 1000), (400, 700), (470, 520), (600, 420), (760, 400),
                      (900, 440), (1000, 470)]) + "L1000 1400Z",
              doc.lin([(0, "#b39ad1"), (0.5, "#8d77b0"), (1, "#6c5a94")], 0, 400, 0, 1200, user=True))
    # rock patches and grassy ledges on the mountain's face
    for x, y, rx, ry in ((520, 560, 60, 26), (820, 500, 80, 30), (900, 640, 50, 22), (410, 880, 40, 60),
                         (860, 900, 60, 40)):
        o += ellipse(x, y, rx, ry, "#a58fc8", op=0.45) + ellipse(x - rx * 0.2, y - ry * 0.3, rx * 0.5, ry * 0.35, "#c9b8e4", op=0.4)
    for x0, x1, y in ((470, 640, 640), (700, 960, 560), (820, 960, 760)):
        o += path(smooth([(x0, y), ((x0 + x1) / 2, y - 14), (x1, y)]) + "L%s %sL%s %sZ" % (f(x1), f(y + 12), f(x0), f(y + 12)),
                  "#8fcf7a")
    o += B.pine(doc, 900, 560, 0.9, "#4f9e5e", "#3d8a52") + B.pine(doc, 560, 640, 0.7, "#4f9e5e", "#3d8a52")
    # cave mouth
    o += path("M430 1010Q420 760 600 700Q780 690 800 1000Z", doc.lin([(0, "#2a2150"), (1, "#3b2d5e")]))
    o += path("M470 1000Q470 800 600 760Q740 760 760 1000Z", doc.rad([(0, "#ffb36b", 0.55), (1, "#2a2150", 0)], 0.5, 0.8, 0.7))
    o += path("M430 1010Q420 760 600 700Q780 690 800 1000", stroke="#a48ac6", sw=18)
    for x, y, r in ((445, 900, 16), (470, 790, 14), (540, 724, 15), (660, 706, 15), (760, 770, 14), (790, 890, 16)):
        o += circle(x, y, r, "#c0aadb")
    # the ledge in front
    o += path(ridge(-40, 1000, 1010, [(14, 160), (6, 50)], 1.3, 40),
              doc.lin([(0, "#9bd17a"), (1, "#5ea865")], 0, 980, 0, 1332, user=True))
    o += B.grass_tufts(doc, 11, 26, 0, 960, 1030, 1320, "#4f9e5e")
    o += B.flowers(doc, 12, 14, 30, 930, 1040, 1300)
    o += B.rock(doc, 250, 1075, 150, 70, "#a995c9", "#7b6aa0")
    o += B.round_tree(doc, 120, 1010, 1.1, "#7cc47e", "#4f9e5e")
    return o


@fig(1, "chispa", ("idle", 0))
def f1_chispa(doc, seq, i, n):
    if seq == "idle":
        return chispa_idle(doc, 180, 220, 1.25, i, n)
    t = i / (n - 1)
    k = math.sin(math.pi * t)                       # 0 -> 1 -> 0 over the yawn
    arms = 20 + 150 * k
    return C.draw_chispa(doc, 180, 220 - 6 * k, 1.25, breath=k, eyes="closed" if 0.15 < t < 0.85 else "half",
                    mouth="yawn" if 0.2 < t < 0.8 else "o", arm_l=arms, arm_r=arms, wing=10 + 30 * k,
                    smoke=1.0 if t > 0.8 else 0.0, blush=1.0)


@fig(1, "bird1", ("fly", 1), "bird2")
def f1_bird(doc, seq, i, n):
    return C.draw_bird(doc, 60, 48 + 4 * math.sin(TAU * i / n), 1.3, flap=math.cos(TAU * i / n))


# shared pieces: night clouds, sparkles and twinkles
def night_cloud(doc, w, h):
    # the cloud spans -130..140 by -92..30 of its own units: fit it inside the image with a margin
    s = min((w - 16) / 270, (h - 12) / 122)
    return B.cloud(doc, w / 2 - 5 * s, h - 6 - 30 * s, s, "#8e7cc3", "#5f4e98", op=0.92)


for _k in (2, 3):
    FIG[(_k, "cloud1")] = (lambda doc, s, i, n: night_cloud(doc, 300, 140), None)
    FIG[(_k, "cloud2")] = (lambda doc, s, i, n: night_cloud(doc, 240, 110), None)


def sparkles_frame(doc, seq, i, n, w=300, h=300, seed=5, count=9, color="#fff2a8"):
    rng = random.Random(seed)
    out = ""
    for j in range(count):
        x, y = rng.uniform(40, w - 40), rng.uniform(40, h - 40)
        ph = rng.random()
        lv = 0.5 + 0.5 * math.sin(TAU * (i / n + ph))
        r = rng.uniform(12, 26) * (0.45 + 0.55 * lv)
        out += B.glow(doc, x, y, r * 1.5, color, 0.5 * lv)
        out += path(sparkle_path(x, y, r), color, op=0.35 + 0.65 * lv)
    return out


FIG[(13, "sparkles1")] = FIG[(13, "sparkles2")] = (sparkles_frame, ("twinkle", 0))
FIG[(14, "stars1")] = FIG[(14, "stars2")] = (
    lambda doc, s, i, n: sparkles_frame(doc, s, i, n, 400, 300, 9, 12, "#ffffff"), ("twinkle", 2))


# ---------------------------------------------------------------- 2: the star falls
@bg(2)
def bg2(doc):
    o = B.sky(doc, "night", 0, 1000)
    o += B.stars(doc, 21, 140, 0, 960, 0, 820)
    o += B.moon(doc, 150, 170, 55)
    o += B.hill(doc, 760, [(30, 160), (10, 50)], 0.7, "#3d3580", "#2e2866")
    for j, x in enumerate(range(-20, 1000, 46)):
        y = 860 + 26 * math.sin(x / 90.0) + (j % 3) * 12
        o += B.pine(doc, x, y, 1.0 + 0.25 * ((j * 7) % 3), "#26406a", "#1b2f52", "#1b2f52")
    o += B.hill(doc, 930, [(14, 150), (8, 40)], 1.9, "#21385c", "#172845")
    for j, x in enumerate(range(-30, 1000, 60)):
        o += B.pine(doc, x + 20, 1000 + 14 * math.sin(x / 60.0), 1.35, "#1d3352", "#132239", "#132239")
    o += path(ridge(-40, 1000, 1090, [(10, 130), (5, 40)], 0.4, 40),
              doc.lin([(0, "#2b3f63"), (1, "#18243d")], 0, 1060, 0, 1332, user=True))
    # Chispa's rock
    o += B.rock(doc, 250, 1120, 360, 120, "#6f6aa0", "#3f3b6e")
    o += B.grass_tufts(doc, 22, 16, 0, 960, 1120, 1320, "#3c5d7a", 0.7)
    return o


@fig(2, "fallingstar", ("twinkle", 0))
def f2_star(doc, seq, i, n):
    t = i / n
    trail = doc.lin([(0, "#fff6c0", 0), (0.7, "#ffe27a", 0.55), (1, "#fffbe0", 0.95)], 0, 0, 1, 1)
    o = path("M10 16Q170 90 336 166L318 212Q160 126 10 16Z", trail)
    o += path("M30 24Q180 100 326 186", stroke="#ffffff", sw=5, op=0.75)
    rng = random.Random(3)
    for j in range(10):
        u = rng.random()
        x, y = 40 + 280 * u, 30 + 150 * u + rng.uniform(-16, 16)
        lv = 0.5 + 0.5 * math.sin(TAU * (t + rng.random()))
        o += path(sparkle_path(x, y, 4 + 8 * lv * u), "#fff6c0", op=0.3 + 0.7 * lv)
    o += B.glow(doc, 330, 186, 72, "#fff2a8", 0.95)
    o += C.draw_lumi(doc, 330, 186, 0.72, rot=20 + 8 * math.sin(TAU * t), eyes="closed" if i % 3 else "sleepy",
                mouth="o", glow=0)
    return o


@fig(2, "chispa", ("idle", 0))
def f2_chispa(doc, seq, i, n):
    if seq == "idle":
        return chispa_idle(doc, 150, 170, 1.0, i, n, look=(4, -6))
    k = math.sin(math.pi * i / (n - 1))
    return C.draw_chispa(doc, 150, 170 - 14 * k, 1.0, eyes="wide", look=(4, -6), mouth="o" if k < 0.5 else "grin",
                    arm_l=20 + 130 * k, arm_r=20 + 130 * k, wing=10 + 30 * k, spark=k)


# ---------------------------------------------------------------- 3: over the village at night
def village(doc, base, night=True, seed=31, skip=()):
    rng = random.Random(seed)
    o = ""
    walls = ("#f4d6a8", "#f7c6b0", "#e8d7f0", "#ffe4b8", "#d9ead3")
    roofs = ("#d9604f", "#c0504d", "#7b5fb0", "#e07a4f", "#5f8fc9")
    xs = [60, 190, 330, 470, 610, 750, 890]
    for j, x in enumerate(xs):
        if j in skip:
            continue
        w = rng.uniform(110, 150)
        h = rng.uniform(80, 120)
        y = base + rng.uniform(-20, 30)
        o += B.house(doc, x, y, w, h, walls[j % 5], roofs[j % 5], lit=rng.random() < 0.8, door=j % 2 == 0,
                     night=night)
    return o


@bg(3)
def bg3(doc):
    o = B.sky(doc, "night", 0, 1100)
    o += B.stars(doc, 31, 120, 0, 960, 0, 760)
    o += B.moon(doc, 800, 190, 60)
    o += B.hill(doc, 760, [(40, 200), (12, 60)], 2.4, "#3a3479", "#2b2560")
    o += village(doc, 830, True, 33)
    o += B.hill(doc, 860, [(10, 100), (6, 40)], 0.9, "#2e4a6e", "#233a58")
    o += village(doc, 980, True, 34, skip=(1, 5))
    # the church tower in the middle
    o += rect(432, 700, 60, 200, doc.lin([(0, "#e8d7f0"), (1, "#b9a3df")]))
    o += path("M424 704L462 610L500 704Z", "#7b5fb0")
    o += circle(462, 740, 14, "#ffd86b")
    o += B.hill(doc, 1040, [(12, 140), (6, 40)], 1.7, "#2a4a5e", "#1c3446")
    for x in (60, 320, 610, 880):
        o += B.round_tree(doc, x, 1080, 1.1, "#2f6f5e", "#1d4d44", "#3b2a20")
    o += path(ridge(-40, 1000, 1120, [(8, 100)], 0.5, 40), doc.lin([(0, "#24405a"), (1, "#15263a")], 0, 1100, 0, 1332, user=True))
    return o


@fig(3, "chispa", ("fly", 1))
def f3_chispa(doc, seq, i, n):
    a = math.cos(TAU * i / n)
    return C.draw_chispa(doc, 205, 172 + 6 * a, 1.2, rot=14, pose="fly", wing=15 + 35 * a, arm_l=120, arm_r=110,
                    eyes="open", look=(2, 5), mouth="smile", tail=math.sin(TAU * i / n))


# ---------------------------------------------------------------- 4: in Lia's garden
def garden(doc, night=False):
    o = B.sky(doc, "deepnight" if night else "dusk", 0, 1000)
    o += B.stars(doc, 41 if night else 42, 150 if night else 40, 0, 960, 0, 600 if night else 420)
    o += B.hill(doc, 640, [(30, 180), (10, 60)], 1.2, "#6c5aa8" if not night else "#2e2a6a",
                "#4d3f86" if not night else "#231f55")
    o += B.house(doc, 230, 760, 300, 230, "#f7dcb4", "#d9604f", lit=True, door=True, night=night)
    o += B.round_tree(doc, 820, 700, 1.5, "#5aa870" if not night else "#2f6f5e", "#3d8a5c" if not night else "#1d4d44")
    o += path(ridge(-40, 1000, 740, [(6, 120)], 0.3, 40),
              doc.lin([(0, "#86c77a" if not night else "#3f6a6a"), (1, "#4f9e5e" if not night else "#233f46")],
                      0, 720, 0, 1332, user=True))
    # the cat's fence stands on the lawn; its top rail is where the cat sits
    o += B.fence(doc, 560, 980, 748, "#f3e3c3" if not night else "#9c93b8", "#d8c29b" if not night else "#7a729a", h=98)
    # the path to the door and the flower beds
    if not night:
        o += path("M250 760Q240 900 150 1332L420 1332Q330 900 320 760Z", "#e9d3a8", op=0.9)
    o += B.flowers(doc, 43, 22, 420, 950, 760, 860, s=1.0)
    o += B.flowers(doc, 44, 10, 0, 140, 780, 900, s=1.0)
    o += B.grass_tufts(doc, 45, 30, 0, 960, 780, 1320, "#4f9e5e" if not night else "#2e5552", 0.8)
    if not night:
        o += B.glow(doc, 180, 640, 140, "#ffd86b", 0.25)
    return o


@bg(4)
def bg4(doc):
    return garden(doc, False)


@fig(4, "lia", ("idle", 0))
def f4_lia(doc, seq, i, n):
    if seq == "idle":
        return C.draw_lia(doc, 120, 255, 1.1, breath=breath_of(i, n), eyes=blink_of(i, n), arm_r=15, arm_l=15,
                     scarf=math.sin(TAU * i / n), look=(2, 0))
    a = wave(i, n, 140, 175, 2)
    return C.draw_lia(doc, 120, 255, 1.1, arm_r=a, arm_l=15, mouth="open", eyes="happy", scarf=math.sin(TAU * i / n))


@fig(4, "chispa", ("idle", 0))
def f4_chispa(doc, seq, i, n):
    if seq == "idle":
        return chispa_idle(doc, 165, 210, 1.15, i, n, look=(-4, 0), arm_l=60)
    a = math.cos(TAU * 2 * i / n)
    return C.draw_chispa(doc, 168, 206 - 6 * a, 1.12, wing=8 + 22 * a, eyes="happy", mouth="grin", arm_l=100, arm_r=40,
                    tail=a)


@fig(4, "cat", ("idle", 0))
def f4_cat(doc, seq, i, n):
    return C.draw_cat(doc, 70, 140, 1.0, tail=math.sin(TAU * i / n), eyes="closed" if i == n - 2 else "open")


# ---------------------------------------------------------------- 5: Lumi in the dark forest
def forest(doc, seed=51, light=None):
    o = B.sky(doc, "forest", 0, 1332)
    o += B.stars(doc, seed, 30, 0, 960, 0, 300, 0.1, "#cfe9ff")
    rng = random.Random(seed)
    for layer, (col, sc, y0) in enumerate((("#1f4a52", 0.8, 880), ("#183d45", 1.0, 940), ("#12313a", 1.3, 1000))):
        for j in range(7):
            x = rng.uniform(-40, 1000)
            w = 30 * sc + rng.uniform(0, 20)
            o += path("M%s %sQ%s %s %s -20L%s -20Q%s %s %s %sZ" % (
                f(x - w), f(y0), f(x - w * 0.4), f(y0 * 0.5), f(x - w * 0.35), f(x + w * 0.35),
                f(x + w * 0.4), f(y0 * 0.5), f(x + w), f(y0)), col)
        o += B.hill(doc, y0 - 20, [(16, 120), (8, 40)], seed + layer, col, B.mix(col, "#000000", 0.3))
    if light:
        o += B.glow(doc, light[0], light[1], 420, "#ffe27a", 0.35)
    o += path(ridge(-40, 1000, 1020, [(14, 110), (6, 35)], 0.8, 40),
              doc.lin([(0, "#24584f"), (1, "#123029")], 0, 1000, 0, 1332, user=True))
    return o


@bg(5)
def bg5(doc):
    o = forest(doc, 51, (480, 900))
    o += B.fern(doc, 560, 1040, 1.25, -30, "#3f9a6e", "#2a6e50")
    o += B.fern(doc, 420, 1040, 1.1, 25, "#3a8c66", "#25604a")
    o += B.fern(doc, 110, 1060, 1.1, 10) + B.fern(doc, 880, 1060, 1.0, -15)
    # Lia and Chispa find the star
    o += C.draw_lia(doc, 200, 860, 0.95, arm_r=60, arm_l=15, eyes="open", look=(4, 2), mouth="o")
    o += C.draw_chispa(doc, 760, 880, 1.0, look=(-5, 3), mouth="o", arm_l=40, eyes="open")
    o += path(ridge(-40, 1000, 1110, [(6, 90)], 0.2, 40), "#102a25")
    o += B.grass_tufts(doc, 52, 22, 0, 960, 1110, 1320, "#2e6e5a", 0.7)
    return o


@fig(5, "lumi", ("cry", 0))
def f5_lumi(doc, seq, i, n):
    if seq == "cry":
        return C.draw_lumi(doc, 100, 104 + 2 * math.sin(TAU * 2 * i / n), 1.0, eyes="sad", mouth="sad",
                      tears=(i % 4) / 3, glow=0.45 + 0.15 * math.sin(TAU * i / n))
    return C.draw_lumi(doc, 100, 100, 1.0, eyes="sleepy", mouth="smile", glow=0.5 + 0.5 * math.sin(TAU * i / n))


@fig(5, "fireflies1", ("flicker", 0), "fireflies2")
def f5_fireflies(doc, seq, i, n):
    return B.fireflies_dots(doc, 55, 9, 30, 370, 30, 270, i / n)


# ---------------------------------------------------------------- 6: Lumi explains
@bg(6)
def bg6(doc):
    # a clearing in the forest, open to the night sky Lumi has to go back to
    o = B.sky(doc, "night", 0, 1100)
    o += B.stars(doc, 62, 110, 0, 960, 0, 760, 0.18)
    o += B.glow(doc, 480, 640, 380, "#ffe27a", 0.3)
    o += B.hill(doc, 820, [(20, 150), (8, 50)], 0.8, "#2d4f6a", "#213b52")
    for j, x in enumerate((-20, 40, 110, 850, 920, 990)):
        o += B.pine(doc, x, 900 + (j % 2) * 40, 2.2 + 0.3 * (j % 3), "#1f4a52", "#163a45", "#163a45")
    o += path(ridge(-40, 1000, 960, [(12, 120), (6, 40)], 0.6, 40),
              doc.lin([(0, "#3c7a5e"), (1, "#1d4a3c")], 0, 940, 0, 1332, user=True))
    # a fallen log for Lia
    o += rect(110, 960, 240, 54, doc.lin([(0, "#9a6a45"), (1, "#6e4a2e")]), rx=26)
    o += ellipse(338, 987, 18, 27, "#c79a6a") + ellipse(338, 987, 9, 14, "#9a6a45")
    o += B.fern(doc, 60, 1090, 1.0, 15) + B.fern(doc, 900, 1090, 1.0, -15)
    o += C.draw_lia(doc, 235, 900, 1.0, pose="sit", arm_l=15, arm_r=30, look=(4, -4), mouth="smile")
    o += C.draw_chispa(doc, 730, 930, 1.1, look=(-6, -5), arm_l=30, arm_r=20, mouth="smile")
    o += B.grass_tufts(doc, 63, 22, 0, 960, 1020, 1320, "#2e6e5a", 0.7)
    o += B.flowers(doc, 64, 8, 0, 960, 1060, 1300, ("#b9a3df", "#ffffff"))
    return o


@fig(6, "lumi", ("idle", 0))
def f6_lumi(doc, seq, i, n):
    if seq == "idle":
        return C.draw_lumi(doc, 120, 120 + 3 * math.sin(TAU * i / n), 1.15, eyes="closed" if i == n - 2 else "open",
                      mouth="smile", glow=0.7)
    return C.draw_lumi(doc, 120, 120, 1.15, eyes="open", mouth="open" if i % 2 == 0 else "o", squash=(i % 2), glow=0.8)


FIG[(6, "moon")] = (lambda doc, s, i, n: B.moon(doc, 120, 120, 45), None)


# ---------------------------------------------------------------- 7: over the rushing river
@bg(7)
def bg7(doc):
    o = B.sky(doc, "day", 0, 800)
    o += B.sun(doc, 820, 150, 60)
    o += B.cloud(doc, 200, 170, 0.8) + B.cloud(doc, 640, 300, 0.6)
    o += B.mountain(doc, [(-40, 620), (150, 470), (330, 560), (520, 440), (720, 560), (1000, 480)],
                    "#9fc3e8", "#c8e0f2", 440, 700)
    o += B.hill(doc, 690, [(18, 140)], 0.4, "#8fd07a", "#5ea865")
    for x in (40, 140, 830, 910):
        o += B.pine(doc, x, 720, 1.0, "#3d9a62", "#2f7a50")
    o += B.river(doc, 740, 1180, 2)
    o += B.ripples(doc, 71, 30, 0, 960, 780, 1150, "#ffffff", 0.5, 70)
    # the current: long streaks running downstream and foam curling round the rocks
    rng = random.Random(77)
    for _ in range(18):
        x, y = rng.uniform(-60, 900), rng.uniform(790, 1140)
        ln = rng.uniform(90, 180)
        o += path("M%s %sQ%s %s %s %s" % (f(x), f(y), f(x + ln / 2), f(y + 10), f(x + ln), f(y + 4)),
                  stroke="#e6f7ff", sw=3, op=0.45)
    o += ellipse(480, 835, 120, 16, "#1d5a8a", op=0.22)   # the riders' shadow on the water
    for x, y, w, h in ((140, 1040, 120, 60), (820, 900, 110, 50), (480, 1130, 140, 50)):
        o += B.rock(doc, x, y, w, h, "#a9a3c4", "#6f698f")
        o += ellipse(x, y, w * 0.7, 10, "#ffffff", op=0.6)
        for j in range(4):
            o += path("M%s %sQ%s %s %s %s" % (f(x + w * 0.45 + j * 14), f(y - 6 + j * 4), f(x + w * 0.6 + j * 18),
                                             f(y - 14 + j * 4), f(x + w * 0.75 + j * 22), f(y - 4 + j * 4)),
                      stroke="#ffffff", sw=3.5, op=0.7 - j * 0.12)
    o += path(ridge(-40, 1000, 1170, [(10, 120), (5, 40)], 2.2, 40),
              doc.lin([(0, "#9bd17a"), (1, "#5ea865")], 0, 1150, 0, 1332, user=True))
    o += B.grass_tufts(doc, 72, 20, 0, 960, 1180, 1320)
    o += B.flowers(doc, 73, 8, 0, 960, 1190, 1300)
    return o


@fig(7, "riders", ("fly", 1))
def f7_riders(doc, seq, i, n):
    a = math.cos(TAU * i / n)
    bob = 4 * a
    k = 1.22
    cx, cy = 228, 183 + bob
    o = C.draw_chispa(doc, cx, cy, 1.05 * k, rot=4, pose="fly", wing=20 + 35 * a, arm_l=-25, arm_r=-25,
                 eyes="happy", mouth="grin", tail=math.sin(TAU * i / n))
    # Lia hangs safely in Chispa's hands and holds Lumi up high
    lx, ly = cx + 4 * k, cy + 92 * k
    o += C.draw_lia(doc, lx, ly, 0.55 * k, rot=-4 + 3 * a, pose="sit", arm_l=40, arm_r=135, eyes="happy", mouth="open",
               scarf=math.sin(TAU * i / n))
    o += C.draw_lumi(doc, lx + 50 * k, ly - 80 * k, 0.34 * k, eyes="open", mouth="open", glow=0.7)
    for side in (-1, 1):
        o += circle(lx + side * 26 * k, ly - 50 * k, 11.5 * k, C.MINT)
        o += circle(lx + side * 22 * k, ly - 46 * k, 4.5 * k, C.CREAM)
    return o


@fig(7, "fish1", ("jump", 5), "fish2")
def f7_fish(doc, seq, i, n):
    """Calm water, a splash, the leap in an arc, a splash where it dives back, calm water again."""
    def splash(x, k):
        o = ""
        for j in range(5):
            a = math.radians(200 + j * 35)
            o += circle(x + 26 * k * math.cos(a), 196 + 20 * k * math.sin(a), 5, "#e6f7ff", op=0.9)
        return o
    o = B.ripples(doc, 75 + i, 2, 30, 190, 196, 208, "#ffffff", 0.6, 60)
    if i in (0, n - 1):
        return o
    if i == 1:
        return o + splash(45, 1.0)
    if i == n - 2:
        return o + splash(175, 1.0)
    t = (i - 2) / (n - 5)
    x = 50 + 120 * t
    y = 168 - 130 * math.sin(math.pi * t)
    o += C.draw_fish(doc, x, y, 0.9, rot=-55 + 110 * t)
    if t < 0.2:
        o += splash(45, 0.7)
    elif t > 0.8:
        o += splash(175, 0.7)
    return o


@fig(7, "water", None)
def f7_water(doc, seq, i, n):
    o = ""
    rng = random.Random(76)
    marks = [(rng.uniform(0, 960), rng.uniform(20, 120), rng.uniform(40, 110)) for _ in range(22)]
    for rep in (0, 960, 1920):
        for x, y, w in marks:
            xx = x + rep - 960
            o += path("M%s %sQ%s %s %s %sQ%s %s %s %s" % (f(xx - w / 2), f(y), f(xx - w / 4), f(y - 9), f(xx), f(y),
                                                         f(xx + w / 4), f(y + 9), f(xx + w / 2), f(y)),
                      stroke="#ffffff", sw=4, op=0.55)
    return o


# ---------------------------------------------------------------- 8: the storm
@bg(8)
def bg8(doc):
    o = B.sky(doc, "storm", 0, 1000)
    o += B.cloud(doc, 180, 160, 1.6, "#5a5a80", "#3e3e60") + B.cloud(doc, 640, 120, 1.9, "#55557a", "#3a3a5c")
    o += B.cloud(doc, 860, 330, 1.2, "#4e4e72", "#36365a") + B.cloud(doc, 380, 330, 1.3, "#4a4a6e", "#34345a")
    o += B.hill(doc, 760, [(40, 170), (10, 50)], 1.1, "#4f6a78", "#3a5260")
    o += B.hill(doc, 900, [(22, 130), (8, 40)], 2.6, "#46705e", "#32574a")
    o += B.mushroom(doc, 480, 1070, 1.45)
    o += B.glow(doc, 480, 960, 240, "#ffe27a", 0.4)
    o += C.draw_chispa(doc, 360, 990, 0.8, look=(4, -3), eyes="open", mouth="o", arm_l=40, arm_r=70)
    o += C.draw_lia(doc, 600, 968, 0.62, arm_l=80, arm_r=60, look=(-2, -3), mouth="smile")
    o += C.draw_lumi(doc, 540, 918, 0.4, eyes="open", mouth="smile", glow=0.8)
    o += path(ridge(-40, 1000, 1060, [(8, 110), (4, 40)], 0.9, 40),
              doc.lin([(0, "#3f6a56"), (1, "#274236")], 0, 1040, 0, 1332, user=True))
    o += B.ripples(doc, 81, 14, 0, 960, 1100, 1300, "#9ab8d8", 0.5, 60)
    o += B.grass_tufts(doc, 82, 18, 0, 960, 1080, 1320, "#2f5a48", 0.8)
    return o


@fig(8, "rain", ("", 0))
def f8_rain(doc, seq, i, n):
    rng = random.Random(83)
    drops = [(rng.uniform(0, 960), rng.uniform(0, 1332), rng.uniform(30, 60)) for _ in range(170)]
    o = ""
    for rep in (0, 1332):
        for x, y, ln in drops:
            o += line(x, y + rep, x - ln * 0.25, y + rep + ln, "#cfe0ff", 2.5, op=0.5)
    return o


FIG[(8, "rain")] = (f8_rain, None)


@fig(8, "lightning", False)
def f8_lightning(doc, seq, i, n):
    o = rect(0, 0, 960, 1332, "#f4f0ff", op=0.35)
    bolt = "M800 0L770 180L815 188L752 400L798 406L740 640L860 360L815 354L880 170L836 164L880 0Z"
    o += path(bolt, "#fff7b0", op=0.5, stroke="#fff7b0", sw=24)
    o += path(bolt, "#fffbe0")
    return o


# ---------------------------------------------------------------- 9: the wise old owl
@bg(9)
def bg9(doc):
    o = B.sky(doc, "dusk", 0, 1200)
    o += B.stars(doc, 91, 30, 0, 960, 0, 400)
    o += B.hill(doc, 820, [(20, 150)], 0.6, "#5d4a8e", "#463873")
    for x in (60, 880):
        o += B.pine(doc, x, 880, 1.4, "#3d3a7a", "#2e2c60")
    # the great hollow tree
    bark = doc.lin([(0, "#9a6a45"), (0.5, "#7a5233"), (1, "#5e3d26")], 0, 0, 1, 0)
    o += path("M380 1100Q420 900 410 600Q400 300 340 -20L800 -20Q740 300 730 600Q720 900 780 1100Z", bark)
    o += path("M330 1110Q380 1060 420 1040L420 1110ZM830 1110Q780 1060 730 1040L730 1110Z", "#5e3d26")
    o += path("M470 200Q480 400 460 620", stroke="#5e3d26", sw=6, op=0.5)
    o += path("M680 160Q670 420 690 700", stroke="#5e3d26", sw=6, op=0.5)
    o += ellipse(560, 480, 120, 150, "#3b2418")
    o += ellipse(560, 500, 100, 130, doc.rad([(0, "#6a4a8a"), (1, "#24140e")], 0.5, 0.6, 0.6))
    o += path("M440 480Q440 330 560 330Q680 330 680 480", stroke="#a57a52", sw=14)
    o += ellipse(560, 620, 110, 22, "#8a5f3c")
    # a branch with leaves
    o += path("M730 300Q840 260 990 280", stroke="#7a5233", sw=26)
    for x, y in ((860, 250), (930, 300), (800, 240)):
        o += circle(x, y, 40, doc.rad([(0, "#6fbf7e"), (1, "#3d8a5c")]))
    o += path(ridge(-40, 1000, 1090, [(10, 120), (5, 40)], 1.4, 40),
              doc.lin([(0, "#7ab86e"), (1, "#3f7a4c")], 0, 1060, 0, 1332, user=True))
    # the friends listen from below
    o += C.draw_chispa(doc, 230, 960, 0.95, look=(6, -6), eyes="open", mouth="smile", arm_l=20, arm_r=40)
    o += C.draw_lia(doc, 840, 930, 0.85, flip=True, look=(-4, -6), arm_l=15, arm_r=40, mouth="o")
    o += C.draw_lumi(doc, 770, 850, 0.4, eyes="open", mouth="smile", glow=0.7)
    o += B.flowers(doc, 92, 10, 0, 960, 1110, 1300)
    o += B.grass_tufts(doc, 93, 18, 0, 960, 1100, 1320)
    return o


@fig(9, "owl", ("blink", 0))
def f9_owl(doc, seq, i, n):
    if seq == "blink":
        b = [0, 0.5, 1, 1, 0.5, 0][i % 6]
        return C.draw_owl(doc, 130, 150, 1.1, blink=b)
    k = math.sin(math.pi * i / (n - 1))
    return C.draw_owl(doc, 130, 150 - 4 * k, 1.1, hoot=k, tilt=6 * math.sin(TAU * i / n))


# ---------------------------------------------------------------- 10: up the Tallest Hill
@bg(10)
def bg10(doc):
    o = B.sky(doc, "day", 0, 900)
    o += B.sun(doc, 120, 360, 50)
    o += B.hill(doc, 720, [(30, 200)], 1.0, "#a8dc8c", "#86c77a")
    o += path(smooth([(-40, 980), (200, 900), (420, 760), (640, 560), (820, 440), (1000, 400)]) + "L1000 1400L-40 1400Z",
              doc.lin([(0, "#8fd07a"), (1, "#4f9e5e")], 0, 400, 0, 1332, user=True))
    o += B.windmill(doc, 235, 560 + 200 * 1.2, 1.2)
    o += B.windmill(doc, 770, 720 + 200 * 0.75, 0.75)
    # the winding path to the top
    o += path(smooth([(430, 1332), (560, 1180), (380, 1040), (560, 900), (720, 700), (880, 470)]),
              stroke="#f1ddb0", sw=44, op=0.95)
    o += B.flowers(doc, 101, 20, 0, 960, 1000, 1300)
    o += B.grass_tufts(doc, 102, 30, 0, 960, 880, 1320, "#3f8f50")
    o += C.draw_chispa(doc, 600, 890, 0.8, flip=True, look=(5, -4), eyes="open", mouth="grin", arm_l=60, arm_r=100, wing=30)
    o += C.draw_lia(doc, 470, 1000, 0.7, arm_l=15, arm_r=150, eyes="happy", mouth="open", scarf=1)
    o += C.draw_lumi(doc, 540, 740, 0.46, eyes="open", mouth="smile", glow=0.7)
    return o


FIG[(10, "sails1")] = (lambda doc, s, i, n: B.sails(doc, 160, 160, 155), None)
FIG[(10, "sails2")] = (lambda doc, s, i, n: B.sails(doc, 100, 100, 96, angle=20), None)


@fig(10, "cloudstrip", None)
def f10_clouds(doc, seq, i, n):
    o = ""
    for rep in (0, 960):
        for x, y, s in ((120, 160, 0.8), (430, 110, 0.6), (700, 190, 0.9)):
            o += B.cloud(doc, x + rep, y + 60, s)
    return o


# ---------------------------------------------------------------- 11: at the top, too high
@bg(11)
def bg11(doc):
    o = rect(-20, -20, 1000, 1372, doc.lin([(0, "#6f9fe0"), (0.5, "#c7b6e8"), (0.8, "#ffd0a0"), (1, "#ffc27a")],
                                         0, 0, 0, 1100, user=True))
    o += B.stars(doc, 111, 20, 0, 960, 0, 260, 0.3)
    # Lumi's empty place among the stars, far, far up
    o += path(star_path(520, 110, 44, 22), "none", stroke="#fff6d0", sw=4, op=0.8)
    for j in range(9):
        o += circle(470 - j * 6, 190 + j * 38, 4, "#fff6d0", op=0.75 - j * 0.06)
    o += B.cloud(doc, 160, 420, 0.7, "#ffffff", "#f3dcef", op=0.8)
    o += B.cloud(doc, 800, 330, 0.55, "#ffffff", "#f3dcef", op=0.8)
    o += B.hill(doc, 900, [(16, 160)], 1.2, "#b7a0d8", "#9a84c4")
    o += B.hill(doc, 950, [(12, 120)], 2.3, "#8faee0", "#7a96cc")
    o += path(smooth([(-40, 1060), (200, 980), (480, 940), (760, 960), (1000, 1020)]) + "L1000 1400L-40 1400Z",
              doc.lin([(0, "#8fcf72"), (1, "#3f7a4c")], 0, 940, 0, 1332, user=True))
    o += C.draw_lia(doc, 200, 930, 0.9, pose="sit", arm_l=15, arm_r=60, look=(4, -3), mouth="o")
    o += B.flowers(doc, 112, 10, 0, 960, 1010, 1300)
    o += B.grass_tufts(doc, 113, 24, 0, 960, 1000, 1320, "#3f7a4c")
    return o


@fig(11, "chispa", ("tired", 0))
def f11_chispa(doc, seq, i, n):
    if seq == "tired":
        b = breath_of(i * 2, n)
        return C.draw_chispa(doc, 180, 225, 1.2, breath=b, eyes="half", mouth="tired", arm_l=10, arm_r=10, wing=-5,
                        sweat=1.0 if i % 4 < 3 else 0.5, blush=1.0, look=(0, 3))
    a = math.cos(TAU * i / n)
    return C.draw_chispa(doc, 180, 215 - 10 * (1 - a), 1.2, wing=10 + 40 * a, eyes="closed", mouth="o", arm_l=150, arm_r=150)


@fig(11, "lumi", ("idle", 0))
def f11_lumi(doc, seq, i, n):
    return C.draw_lumi(doc, 80, 80 + 3 * math.sin(TAU * i / n), 0.78, eyes="sleepy" if i < n - 2 else "closed",
                  mouth="smile", glow=0.7)


# ---------------------------------------------------------------- 12: Lia's idea
@bg(12)
def bg12(doc):
    o = B.sky(doc, "sunset", 0, 1100)
    o += B.sun(doc, 180, 860, 80)
    o += B.hill(doc, 900, [(14, 160)], 0.5, "#c48bc2", "#a06aa8")
    o += path(smooth([(-40, 1040), (220, 980), (480, 960), (760, 970), (1000, 1030)]) + "L1000 1400L-40 1400Z",
              doc.lin([(0, "#7fbf6e"), (1, "#3f7a4c")], 0, 940, 0, 1332, user=True))
    o += path("M752 %sQ700 620 690 520" % f(820), stroke="#fff3d6", sw=2.5, op=0.9)
    o += C.draw_chispa(doc, 700, 905, 1.0, look=(-3, -6), eyes="open", mouth="smile", arm_r=150, arm_l=30, wing=20)
    o += C.draw_lumi(doc, 520, 760, 0.4, eyes="open", mouth="o", glow=0.7)
    o += B.flowers(doc, 121, 10, 0, 960, 1010, 1300)
    o += B.grass_tufts(doc, 122, 24, 0, 960, 1000, 1320, "#3f7a4c")
    return o


@fig(12, "kite", ("flutter", 0))
def f12_kite(doc, seq, i, n):
    return C.draw_kite(doc, 150, 140, 1.0, sway=i / n)


@fig(12, "lia", ("idle", 0))
def f12_lia(doc, seq, i, n):
    if seq == "idle":
        return C.draw_lia(doc, 120, 255, 1.1, breath=breath_of(i, n), eyes=blink_of(i, n), scarf_on=False, look=(3, -2))
    k = min(1, i / 3)
    return C.draw_lia(doc, 120, 255 + 0, 1.1, arm_r=15 + 150 * k, eyes="happy" if k == 1 else "open",
                 mouth="open" if k == 1 else "o", scarf_on=False, bulb=k * (0.8 + 0.2 * math.sin(TAU * i / 4)))


# ---------------------------------------------------------------- 13: the kite rises
@bg(13)
def bg13(doc):
    o = B.sky(doc, "dusk", 0, 1200)
    o += B.stars(doc, 131, 40, 0, 960, 0, 400, 0.2)
    o += B.hill(doc, 960, [(14, 160)], 0.7, "#8f6aa8", "#6c4f8e")
    o += path(smooth([(-40, 1060), (260, 1000), (520, 990), (760, 1000), (1000, 1050)]) + "L1000 1400L-40 1400Z",
              doc.lin([(0, "#6fae6a"), (1, "#3a6e48")], 0, 980, 0, 1332, user=True))
    # warm air rising from Chispa to the kite: a soft glowing stream with little curls
    o += path("M360 840Q330 700 420 600Q500 520 540 470L600 500Q540 560 480 640Q410 730 410 850Z",
              doc.lin([(0, "#ffb36b", 0.55), (1, "#ffe9a8", 0)], 0, 1, 0, 0))
    for j, (x, y, r) in enumerate(((395, 760, 22), (430, 670, 18), (480, 600, 15), (520, 540, 12))):
        o += path("M%s %sA%s %s 0 1 1 %s %s" % (f(x - r), f(y), f(r), f(r), f(x), f(y - r)),
                  stroke="#fff0c8", sw=4, op=0.8)
    for x, y in ((370, 700), (455, 635), (500, 560), (420, 560)):
        o += path(sparkle_path(x, y, 9), "#ffe9a8", op=0.9)
    o += path("M720 900Q640 700 560 560", stroke="#fff3d6", sw=2.5, op=0.9)
    o += C.draw_chispa(doc, 330, 930, 1.05, look=(4, -6), eyes="open", mouth="blow", arm_l=40, arm_r=80, wing=35)
    o += C.draw_lia(doc, 730, 950, 0.85, arm_r=150, arm_l=15, eyes="happy", mouth="open", scarf_on=False, flip=True)
    o += B.grass_tufts(doc, 132, 24, 0, 960, 1020, 1320, "#3a6e48")
    return o


@fig(13, "kite", ("flutter", 0))
def f13_kite(doc, seq, i, n):
    return C.draw_kite(doc, 150, 150, 1.05, sway=i / n, rider=True)


# ---------------------------------------------------------------- 14: Lumi shines again
@bg(14)
def bg14(doc):
    o = B.sky(doc, "deepnight", 0, 1200)
    o += B.stars(doc, 141, 220, 0, 960, 0, 1000, 0.2)
    o += B.hill(doc, 1000, [(30, 180), (10, 50)], 0.3, "#2e2a6a", "#231f55")
    o += path(smooth([(-40, 1110), (260, 1050), (520, 1030), (760, 1050), (1000, 1100)]) + "L1000 1400L-40 1400Z",
              doc.lin([(0, "#2f5a5a"), (1, "#1b3438")], 0, 1030, 0, 1332, user=True))
    o += C.draw_chispa(doc, 380, 960, 0.75, look=(3, -6), eyes="happy", mouth="grin", arm_l=150, arm_r=160, wing=40, spark=0.6)
    o += C.draw_lia(doc, 580, 975, 0.62, arm_l=160, arm_r=150, eyes="happy", mouth="open", scarf_on=False)
    return o


@fig(14, "lumi", ("shine", 0))
def f14_lumi(doc, seq, i, n):
    lv = 0.5 + 0.5 * math.sin(TAU * i / n)
    return C.draw_lumi(doc, 160, 160, 1.34, rot=4 * math.sin(TAU * i / n), eyes="open", mouth="smile", glow=0.7 + 0.3 * lv,
                  rays=0.6 + 0.4 * lv)


# ---------------------------------------------------------------- 15: home, asleep
@bg(15)
def bg15(doc):
    o = garden(doc, True)
    o += B.moon(doc, 200, 200, 46, face=True)
    o += ellipse(540, 1050, 330, 60, doc.lin([(0, "#7b5fb0"), (1, "#5a4290")]))
    o += ellipse(540, 1042, 300, 44, "#8a6bbf", op=0.6)
    # Lia lies on the blanket with her head against Chispa's side
    o += C.draw_lia(doc, 226, 1030, 0.8, rot=78, eyes="closed", mouth="sleep", arm_l=150, arm_r=10, scarf_on=False)
    return o


@fig(15, "chispa", ("sleep", 0))
def f15_chispa(doc, seq, i, n):
    t = i / n
    return C.draw_chispa(doc, 230, 200, 1.2, pose="sleep", breath=0.5 + 0.5 * math.sin(TAU * t)) + zzz(380, 130, t)


@fig(15, "lumi", ("idle", 0))
def f15_lumi(doc, seq, i, n):
    if seq == "idle":
        return C.draw_lumi(doc, 90, 90 + 3 * math.sin(TAU * i / n), 0.88, eyes="open", mouth="smile", glow=0.7)
    k = math.sin(math.pi * i / (n - 1))
    return C.draw_lumi(doc, 90, 90, 0.88, rot=-8 * k, eyes="wink" if k > 0.3 else "open", mouth="smile", glow=0.7 + 0.3 * k)
