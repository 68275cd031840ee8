"""Scenery pieces shared by the tale's pictures: skies, stars, clouds, hills, trees, houses,
the river, the cave, ferns, mushrooms and windmills, all in the same soft flat style."""

import math
import random

from svg import f, circle, ellipse, rect, path, g, at, smooth, ridge, ridge_points, sparkle_path, line

W, H = 960, 1332

SKIES = {
    "dawn": [(0, "#4b3f8f"), (0.45, "#c48bc2"), (0.72, "#ffb7a1"), (1, "#ffe2a0")],
    "night": [(0, "#120f33"), (0.5, "#2a2160"), (1, "#4d3a86")],
    "deepnight": [(0, "#0b0a26"), (0.6, "#1d1850"), (1, "#33297a")],
    "dusk": [(0, "#3b2d6e"), (0.5, "#9a6bbf"), (0.8, "#f7a8c4"), (1, "#ffd0a0")],
    "day": [(0, "#6cc3ef"), (0.6, "#b6e4f7"), (1, "#e8f7f2")],
    "storm": [(0, "#2b2a45"), (0.5, "#4a4a6e"), (1, "#6e6f8f")],
    "sunset": [(0, "#5a3f8f"), (0.4, "#d9779c"), (0.7, "#ffa86b"), (1, "#ffd27a")],
    "forest": [(0, "#0f2630"), (0.6, "#163a45"), (1, "#1e4a4c")],
}


def sky(doc, name, y0=0, y1=H):
    return rect(-20, -20, W + 40, H + 40, doc.lin(SKIES[name], 0, y0 - 20, 0, y1 + 20, user=True))


def glow(doc, x, y, r, color, op=0.8):
    return circle(x, y, r, doc.rad([(0, color, op), (0.4, color, op * 0.45), (1, color, 0)]))


def sun(doc, x, y, r):
    return (glow(doc, x, y, r * 3.2, "#fff0b0", 0.9)
            + circle(x, y, r, doc.rad([(0, "#fffbe0"), (1, "#ffd36b")])))


def moon(doc, x, y, r, face=True):
    out = glow(doc, x, y, r * 2.6, "#fff6d0", 0.55)
    out += circle(x, y, r, doc.rad([(0, "#fffbe8"), (1, "#ffe7a6")], 0.4, 0.35, 0.7))
    out += circle(x + r * 0.3, y - r * 0.25, r * 0.14, "#f4d98f", op=0.6)
    out += circle(x - r * 0.35, y + r * 0.35, r * 0.1, "#f4d98f", op=0.6)
    if face:
        for ex in (-0.3, 0.3):
            out += path("M%s %sQ%s %s %s %s" % (f(x + (ex - 0.12) * r), f(y), f(x + ex * r),
                                               f(y + 0.1 * r), f(x + (ex + 0.12) * r), f(y)),
                        stroke="#b98a3a", sw=max(2.5, r * 0.05))
        out += path("M%s %sQ%s %s %s %s" % (f(x - 0.14 * r), f(y + 0.28 * r), f(x), f(y + 0.4 * r),
                                           f(x + 0.14 * r), f(y + 0.28 * r)), stroke="#b98a3a",
                    sw=max(2.5, r * 0.05))
        out += ellipse(x - 0.5 * r, y + 0.22 * r, 0.12 * r, 0.07 * r, "#ff9fb0", op=0.5)
        out += ellipse(x + 0.5 * r, y + 0.22 * r, 0.12 * r, 0.07 * r, "#ff9fb0", op=0.5)
    return out


def stars(doc, seed, n, x0=0, x1=W, y0=0, y1=700, big=0.15, color="#fff6d0", size=1.0):
    rng = random.Random(seed)
    out = ""
    for _ in range(n):
        x, y = rng.uniform(x0, x1), rng.uniform(y0, y1)
        if rng.random() < big:
            r = rng.uniform(7, 13) * size
            out += path(sparkle_path(x, y, r), color, op=rng.uniform(0.7, 1))
        else:
            out += circle(x, y, rng.uniform(1.2, 3.2) * size, color, op=rng.uniform(0.45, 1))
    return out


def cloud(doc, x, y, s=1.0, color="#ffffff", shade=None, op=1.0):
    shade = shade or color
    fill = doc.lin([(0, color), (1, shade)])
    d = ("M-120 30Q-130 -4 -96 -10Q-92 -46 -52 -44Q-36 -78 6 -70Q40 -92 66 -56"
         "Q108 -60 112 -22Q140 -12 128 30Z")
    return g(path(d, fill), at(x, y, s), op=op)


def hill(doc, base, amps, seed, top, bottom, step=40, x0=-40, x1=W + 40, bottom_y=H + 40, rim=True):
    out = path(ridge(x0, x1, base, amps, seed, step, bottom_y),
               doc.lin([(0, top), (1, bottom)], 0, base - 80, 0, base + 400, user=True))
    if rim:
        # a soft lit edge along the crest gives the flat shape some depth
        pts = [(x, y + 5) for x, y in ridge_points(x0, x1, base, amps, seed, step)]
        out += path(smooth(pts), stroke=mix(top, "#ffffff", 0.35), sw=6, op=0.45)
    return out


def mountain(doc, pts, top, bottom, y_top, y_bot):
    d = smooth(pts) + "L%s %sL%s %sZ" % (f(pts[-1][0]), f(H + 40), f(pts[0][0]), f(H + 40))
    return path(d, doc.lin([(0, top), (1, bottom)], 0, y_top, 0, y_bot, user=True))


def round_tree(doc, x, y, s=1.0, leaf="#5cbf7a", leaf_d="#3d9a62", trunk="#8a5a3c"):
    fill = doc.rad([(0, leaf), (1, leaf_d)], 0.4, 0.3, 0.75)
    out = path("M-9 0L-6 -70L6 -70L9 0Z", trunk)
    out += circle(-26, -86, 34, fill) + circle(26, -90, 32, fill) + circle(0, -120, 40, fill)
    out += circle(-10, -130, 12, "#ffffff", op=0.12)
    return g(out, at(x, y, s))


def pine(doc, x, y, s=1.0, leaf="#2f6f5e", leaf_d="#1d4d44", trunk="#5b3b2a"):
    fill = doc.lin([(0, leaf), (1, leaf_d)])
    out = rect(-7, -30, 14, 30, trunk)
    out += path("M-52 -24Q0 -10 52 -24L22 -70Q0 -64 -22 -70Z", fill)
    out += path("M-42 -62Q0 -52 42 -62L16 -108Q0 -102 -16 -108Z", fill)
    out += path("M-30 -100Q0 -92 30 -100L0 -150Z", fill)
    return g(out, at(x, y, s))


def house(doc, x, y, w=150, h=110, wall="#f4d6a8", roof="#d9604f", lit=True, door=True, chimney=True,
          night=False):
    """A cottage with its bottom centre at (x, y)."""
    wall_f = doc.lin([(0, wall), (1, _mix(wall, "#000000", 0.18))])
    out = ""
    if chimney:
        out += rect(w * 0.18, -h - w * 0.42, w * 0.14, w * 0.3, _mix(roof, "#000000", 0.25))
    out += rect(-w / 2, -h, w, h, wall_f)
    out += path("M%s %sL0 %sL%s %sZ" % (f(-w / 2 - 14), f(-h + 2), f(-h - w * 0.55), f(w / 2 + 14), f(-h + 2)),
                doc.lin([(0, _mix(roof, "#ffffff", 0.15)), (1, roof)]))
    win = "#ffd86b" if lit else "#5a6d8f"
    for wx in ((-w * 0.3,) if door else (-w * 0.3, w * 0.18)):
        if lit:
            out += glow(doc, wx + w * 0.08, -h * 0.6, w * 0.22, "#ffd86b", 0.45)
        out += rect(wx, -h * 0.75, w * 0.17, h * 0.3, win, rx=3)
        out += line(wx + w * 0.085, -h * 0.75, wx + w * 0.085, -h * 0.45, _mix(wall, "#000000", 0.3), 2.5)
    if door:
        out += path("M%s 0L%s %sQ%s %s %s %sL%s 0Z" % (
            f(w * 0.06), f(w * 0.06), f(-h * 0.52), f(w * 0.17), f(-h * 0.68), f(w * 0.28), f(-h * 0.52),
            f(w * 0.28)), "#8a5a3c")
        out += circle(w * 0.24, -h * 0.26, 2.5, "#ffd86b")
    if night:
        out += rect(-w / 2, -h, w, h, "#1d1850", op=0.35)
        if lit:
            for wx in ((-w * 0.3,) if door else (-w * 0.3, w * 0.18)):
                out += rect(wx, -h * 0.75, w * 0.17, h * 0.3, win, rx=3)
    return g(out, at(x, y))


def fence(doc, x0, x1, y, color="#f3e3c3", shade="#d8c29b", h=70):
    out = rect(x0, y - h * 0.7, x1 - x0, 8, shade) + rect(x0, y - h * 0.3, x1 - x0, 8, shade)
    x = x0
    while x <= x1:
        out += path("M%s %sL%s %sL%s %sL%s %sL%s %sZ" % (f(x - 9), f(y), f(x - 9), f(y - h + 8), f(x), f(y - h),
                                                       f(x + 9), f(y - h + 8), f(x + 9), f(y)), color)
        x += 38
    return out


def grass_tufts(doc, seed, n, x0, x1, y0, y1, color="#4fae6a", op=0.8):
    rng = random.Random(seed)
    out = ""
    for _ in range(n):
        x, y = rng.uniform(x0, x1), rng.uniform(y0, y1)
        s = rng.uniform(0.6, 1.2)
        out += path("M%s %sQ%s %s %s %sQ%s %s %s %sQ%s %s %s %s" % (
            f(x - 10 * s), f(y), f(x - 8 * s), f(y - 14 * s), f(x - 12 * s), f(y - 22 * s),
            f(x - 2 * s), f(y - 12 * s), f(x), f(y - 26 * s), f(x + 4 * s), f(y - 12 * s),
            f(x + 12 * s), f(y - 20 * s)), stroke=color, sw=3, op=op)
    return out


def flowers(doc, seed, n, x0, x1, y0, y1, colors=("#ff8fab", "#ffd54a", "#ffffff", "#b9a3df"), s=1.0):
    rng = random.Random(seed)
    out = ""
    for _ in range(n):
        x, y = rng.uniform(x0, x1), rng.uniform(y0, y1)
        c = rng.choice(colors)
        k = s * rng.uniform(0.7, 1.2)
        out += line(x, y, x, y + 16 * k, "#3d9a62", 3)
        for i in range(5):
            a = math.radians(i * 72)
            out += circle(x + 6 * k * math.cos(a), y + 6 * k * math.sin(a), 5 * k, c)
        out += circle(x, y, 4 * k, "#ffb347")
    return out


def rock(doc, x, y, w, h, color="#8b84a8", shade="#5f587e"):
    d = smooth([(-w / 2, 0), (-w * 0.45, -h * 0.6), (-w * 0.15, -h), (w * 0.25, -h * 0.9),
                (w * 0.48, -h * 0.4), (w / 2, 0)]) + "Z"
    hi = ellipse(-w * 0.15, -h * 0.7, w * 0.18, h * 0.12, "#ffffff", op=0.22)
    return g(path(d, doc.lin([(0, color), (1, shade)])) + hi, at(x, y))


def fern(doc, x, y, s=1.0, rot=0, color="#3f9a6e", shade="#2a6e50"):
    fill = doc.lin([(0, color), (1, shade)])
    out = path("M0 0Q30 -120 10 -240", stroke=shade, sw=6)
    for i in range(1, 11):
        t = i / 11
        px = 30 * (2 * t * (1 - t)) * 2 + 10 * t * t - 0
        py = -240 * t
        ln = 70 * (1 - t) + 16
        for side in (-1, 1):
            out += path("M%s %sQ%s %s %s %sQ%s %s %s %sZ" % (
                f(px), f(py), f(px + side * ln * 0.5), f(py - 22), f(px + side * ln), f(py - 8),
                f(px + side * ln * 0.5), f(py + 6), f(px), f(py)), fill)
    return g(out, at(x, y, s, rot))


def mushroom(doc, x, y, s=1.0, cap="#e2504a", cap_d="#b83a3f", stem="#fff1dc"):
    out = path("M-40 0Q-30 -110 -36 -170L36 -170Q30 -110 40 0Z", doc.lin([(0, stem), (1, "#e8d2ae")], 0, 0, 1, 0))
    out += path("M-190 -150Q-170 -300 0 -310Q170 -300 190 -150Q0 -120 -190 -150Z",
                doc.lin([(0, cap), (1, cap_d)]))
    for cx, cy, r in ((-110, -220, 22), (-30, -270, 18), (60, -240, 26), (130, -190, 16), (-150, -175, 12),
                      (10, -200, 14)):
        out += ellipse(cx, cy, r, r * 0.8, "#fff6e8", op=0.95)
    out += path("M-186 -150Q0 -124 186 -150Q0 -134 -186 -150Z", "#8a3a3a", op=0.35)
    return g(out, at(x, y, s))


def windmill(doc, x, y, s=1.0, wall="#f6e7cf", roof="#c8594a"):
    """A windmill tower without its sails; the hub is at (x, y - 250 s)."""
    out = path("M-50 0L-36 -230L36 -230L50 0Z", doc.lin([(0, wall), (1, _mix(wall, "#000000", 0.2))], 0, 0, 1, 0))
    out += path("M-46 -226Q0 -300 46 -226Z", roof)
    out += path("M-14 0L-14 -40Q0 -54 14 -40L14 0Z", "#8a5a3c")
    out += rect(-10, -150, 20, 26, "#8fb4d8", rx=8)
    return g(out, at(x, y, s))


def sails(doc, cx, cy, r, color="#fff8ee", frame="#a5714a", angle=0):
    out = ""
    for i in range(4):
        a = angle + i * 90
        blade = path("M-6 -%sL-6 -%sL%s -%sL%s -%sZ" % (f(r * 0.15), f(r), f(r * 0.28), f(r * 0.98), f(r * 0.26),
                                                       f(r * 0.2)), color, stroke=frame, sw=3)
        for k in range(1, 5):
            yy = r * (0.15 + k * 0.17)
            blade += line(-6, -yy, r * 0.27, -yy, frame, 2)
        blade += line(-6, -r * 0.1, -6, -r, frame, 5)
        out += g(blade, "rotate(%s)" % f(a))
    out += circle(0, 0, r * 0.09, "#7a5233")
    return g(out, at(cx, cy))


def river(doc, y_top, y_bot, seed=1, light="#7fd3f2", deep="#2f86c6"):
    top = ridge(-40, W + 40, y_top, [(10, 120), (6, 47)], seed, 40, y_bot)
    out = path(top, doc.lin([(0, light), (1, deep)], 0, y_top - 20, 0, y_bot, user=True))
    return out


def ripples(doc, seed, n, x0, x1, y0, y1, color="#ffffff", op=0.55, w=60):
    rng = random.Random(seed)
    out = ""
    for _ in range(n):
        x, y = rng.uniform(x0, x1), rng.uniform(y0, y1)
        ww = rng.uniform(0.5, 1.2) * w
        out += path("M%s %sQ%s %s %s %s" % (f(x - ww / 2), f(y), f(x), f(y - 8), f(x + ww / 2), f(y)),
                    stroke=color, sw=4, op=op)
    return out


def fireflies_dots(doc, seed, n, x0, x1, y0, y1, phase=0.0):
    rng = random.Random(seed)
    out = ""
    for i in range(n):
        x, y = rng.uniform(x0, x1), rng.uniform(y0, y1)
        ph = rng.random()
        lv = 0.5 + 0.5 * math.sin((phase + ph) * 2 * math.pi)
        out += glow(doc, x, y, 20, "#fff59a", 0.55 * lv + 0.1)
        out += circle(x, y, 3.5, "#fffbd0", op=0.4 + 0.6 * lv)
    return out


def _mix(c1, c2, k):
    a = [int(c1[i:i + 2], 16) for i in (1, 3, 5)]
    b = [int(c2[i:i + 2], 16) for i in (1, 3, 5)]
    return "#%02x%02x%02x" % tuple(round(x + (y - x) * k) for x, y in zip(a, b))


mix = _mix


def small_mushroom(doc, x, y, s=1.0, cap="#e2504a", glow_col=None):
    out = ""
    if glow_col:
        out += glow(doc, x, y - 18 * s, 40 * s, glow_col, 0.45)
    out += path("M%s %sQ%s %s %s %sL%s %sQ%s %s %s %sZ" % (
        f(x - 7 * s), f(y), f(x - 5 * s), f(y - 14 * s), f(x - 6 * s), f(y - 22 * s), f(x + 6 * s), f(y - 22 * s),
        f(x + 5 * s), f(y - 14 * s), f(x + 7 * s), f(y)), "#fff1dc")
    out += path("M%s %sQ%s %s %s %sZ" % (f(x - 22 * s), f(y - 20 * s), f(x), f(y - 50 * s), f(x + 22 * s),
                                        f(y - 20 * s)), cap)
    out += circle(x - 7 * s, y - 30 * s, 3.5 * s, "#ffffff", op=0.9) + circle(x + 7 * s, y - 27 * s, 2.5 * s, "#ffffff", op=0.9)
    return out


def butterfly(doc, x, y, s=1.0, color="#f7a8c4", rot=0):
    out = ellipse(-10, -6, 11, 8, color, rot=-30) + ellipse(10, -6, 11, 8, color, rot=30)
    out += ellipse(-8, 7, 7, 5, mix(color, "#ffffff", 0.3), rot=30) + ellipse(8, 7, 7, 5, mix(color, "#ffffff", 0.3), rot=-30)
    out += ellipse(0, 0, 2.5, 10, "#5a4290")
    out += path("M-1 -9Q-5 -18 -9 -19M1 -9Q5 -18 9 -19", stroke="#5a4290", sw=1.5)
    return g(out, at(x, y, s, rot))


def pebbles(doc, seed, n, x0, x1, y0, y1, color="#b8a99a"):
    rng = random.Random(seed)
    out = ""
    for _ in range(n):
        x, y = rng.uniform(x0, x1), rng.uniform(y0, y1)
        w = rng.uniform(8, 18)
        out += ellipse(x, y, w, w * 0.6, color, op=0.85) + ellipse(x - w * 0.3, y - w * 0.2, w * 0.3, w * 0.15, "#ffffff", op=0.3)
    return out


def ground_details(doc, mood, seed):
    """Small things in the grass along the bottom of a puzzle picture, so every piece has something."""
    rng = random.Random(seed)
    y0, y1 = 1110, 1320
    out = ""
    if mood in ("night", "forest"):
        tuft = "#4f7f8a" if mood == "night" else "#3f8a6a"
        out += grass_tufts(doc, seed, 26, 0, 960, y0, y1, tuft, 0.8)
        for j in range(6):
            x = 80 + j * 160 + rng.uniform(-40, 40)
            out += small_mushroom(doc, x, rng.uniform(y0 + 40, y1 - 10), rng.uniform(0.8, 1.2), "#7fb3ff", "#9fd0ff")
        out += fireflies_dots(doc, seed + 1, 8, 20, 940, y0, y1 - 30, 0.3)
        out += flowers(doc, seed + 2, 8, 0, 960, y0 + 20, y1 - 20, ("#b9a3df", "#9fd0ff", "#ffffff"), 1.2)
    elif mood == "storm":
        out += ripples(doc, seed, 16, 0, 960, y0, y1, "#c8d8f0", 0.55, 70)
        out += grass_tufts(doc, seed + 1, 24, 0, 960, y0, y1, "#5a8a6e", 0.8)
        out += pebbles(doc, seed + 2, 10, 0, 960, y0, y1, "#8a8aa8")
    else:
        out += flowers(doc, seed, 16, 0, 960, y0, y1 - 16, s=1.5)
        out += grass_tufts(doc, seed + 1, 22, 0, 960, y0, y1, "#3f8f50", 0.8)
        out += pebbles(doc, seed + 2, 6, 0, 960, y0, y1)
        for j in range(2):
            out += small_mushroom(doc, rng.uniform(60, 900), rng.uniform(y0 + 60, y1 - 10), 1.0)
        out += butterfly(doc, rng.uniform(100, 860), rng.uniform(y0, y0 + 80), 1.3,
                         rng.choice(("#f7a8c4", "#ffd54a", "#b9a3df")), rng.uniform(-20, 20))
    return out
