"""The tale's cast, drawn the same way in every picture: Chispa the dragon, Lia, Lumi the star,
and the small creatures (cat, bird, owl, fish). Each draw function draws around (0, 0) and takes
pose parameters, so sprite frames are the same drawing with a few numbers changed."""

import math

from svg import (f, circle, ellipse, path, g, at, star_path, sparkle_path, line, smooth)

MINT = "#7fd8be"
MINT_L = "#b8f0dc"
MINT_D = "#4cb596"
MINT_DD = "#2f8f74"
CREAM = "#fff3d6"
CREAM_D = "#ecd3a4"
ORANGE = "#ff9a4d"
ORANGE_L = "#ffc078"
ORANGE_D = "#e0702f"
HORN = "#ffe3a0"
HORN_D = "#e8bb62"
INK = "#2b2150"
PINK = "#ff8fab"
SKIN = "#f9d3b4"
SKIN_D = "#e9b48f"
HAIR = "#7b4a2b"
HAIR_L = "#a0663f"
SCARF = "#e23b3b"
SCARF_D = "#b52532"
DRESS = "#ffc94d"
DRESS_D = "#f0a431"
BOOT = "#6b3f27"
GOLD = "#ffd54a"
GOLD_L = "#fff2a8"
GOLD_D = "#f5a623"


def _eye(doc, x, y, rx, ry, mode, look, hl=True):
    if mode == "closed":
        return path("M%s %sQ%s %s %s %s" % (f(x - rx), f(y), f(x), f(y + ry * 0.75), f(x + rx), f(y)),
                    stroke=INK, sw=max(2.5, rx * 0.32))
    if mode == "happy":
        return path("M%s %sQ%s %s %s %s" % (f(x - rx), f(y + ry * 0.2), f(x), f(y - ry * 0.9),
                                           f(x + rx), f(y + ry * 0.2)),
                    stroke=INK, sw=max(2.5, rx * 0.32))
    k = {"open": 1.0, "half": 0.55, "wide": 1.12}.get(mode, 1.0)
    lx, ly = look
    out = ellipse(x + lx, y + ly + ry * (1 - k) * 0.5, rx, ry * k, INK)
    if hl and k > 0.3:
        out += circle(x + lx - rx * 0.32, y + ly - ry * 0.36 * k, rx * 0.38, "#ffffff")
        out += circle(x + lx + rx * 0.35, y + ly + ry * 0.35 * k, rx * 0.16, "#ffffff", op=0.9)
    if mode == "half":
        out += path("M%s %sQ%s %s %s %s" % (f(x + lx - rx * 1.1), f(y + ly - ry * 0.1), f(x + lx),
                                           f(y + ly - ry * 0.55), f(x + lx + rx * 1.1),
                                           f(y + ly - ry * 0.1)), stroke=MINT_DD, sw=3)
    return out


def _wing(doc, angle, spread=1.0):
    """A right wing with its root at (0, 0), rotated up by angle degrees."""
    fill = doc.lin([(0, ORANGE_L), (1, ORANGE_D)], 0, 0, 1, 1)
    d = ("M0 6C10 -30 48 -68 96 -64Q86 -44 98 -30Q76 -26 84 -6Q62 -8 60 12Q40 4 0 22Z")
    veins = (path("M4 8Q50 -36 92 -60", stroke=ORANGE_D, sw=3, op=0.6)
             + path("M6 12Q52 -12 80 -8", stroke=ORANGE_D, sw=2.5, op=0.5))
    sx = spread
    return g(path(d, fill) + veins, "rotate(%s) scale(%s 1)" % (f(-angle), f(sx)))


def draw_chispa(doc, x=0, y=0, s=1.0, flip=False, rot=0, pose="stand", breath=0.0, eyes="open",
           look=(0, 0), mouth="smile", wing=10, arm_l=20, arm_r=20, spark=0.0, smoke=0.0,
           tail=0.0, blush=1.0, bounce=0.0, sweat=0.0):
    """Chispa, facing the viewer. Origin at the middle of the body; about 250 units tall."""
    if pose == "sleep":
        return _chispa_sleep(doc, x, y, s, flip, breath, tail)
    body_fill = doc.rad([(0, MINT_L), (0.55, MINT), (1, MINT_D)], 0.38, 0.3, 0.75)
    head_fill = doc.rad([(0, MINT_L), (0.6, MINT), (1, MINT_D)], 0.4, 0.3, 0.72)
    belly_fill = doc.lin([(0, "#fffbea"), (1, CREAM_D)])
    horn_fill = doc.lin([(0, "#fff6d2"), (1, HORN_D)])
    by = breath * 3
    out = ""
    # tail behind the body
    tw = tail * 10
    out += path("M28 48C70 78 108 66 116 %s" % f(24 + tw) + "C106 %s 76 62 34 26Z" % f(50 + tw * 0.5),
                body_fill)
    out += path("M112 %sQ132 %s 128 %sQ120 %s 112 %sZ" % (f(28 + tw), f(2 + tw), f(-8 + tw),
                                                          f(14 + tw), f(28 + tw)), ORANGE)
    # wings
    out += g(_wing(doc, wing), "translate(34 -14)")
    out += g(_wing(doc, wing), "translate(-34 -14) scale(-1 1)")
    # feet
    if pose == "fly":
        out += ellipse(-24, 80, 18, 12, MINT_D, rot=30) + ellipse(26, 82, 18, 12, MINT_D, rot=-30)
    else:
        out += ellipse(-30, 82, 26, 15, MINT_D) + ellipse(30, 82, 26, 15, MINT_D)
        for sx in (-1, 1):
            for t in (-12, 0, 12):
                out += circle(sx * 30 + t, 92, 5, CREAM)
    # body and belly
    out += ellipse(0, 22 - by * 0.5, 60 + breath * 1.5, 64 + by * 0.5, body_fill)
    out += ellipse(0, 34 - by * 0.4, 38 + breath, 46 + by * 0.4, belly_fill)
    for i, yy in enumerate((14, 32, 50)):
        w = 26 - abs(i - 1) * 4
        out += path("M%s %sQ0 %s %s %s" % (f(-w), f(yy - by * 0.4), f(yy + 7 - by * 0.4), f(w),
                                          f(yy - by * 0.4)), stroke=CREAM_D, sw=2.5, op=0.8)
    # arms (angles: 0 hangs down, 90 points sideways, 170 straight up)
    for side, ang in ((-1, arm_l), (1, arm_r)):
        a = math.radians(ang)
        sx, sy = side * 44, -6
        ex, ey = sx + side * 34 * math.sin(a), sy + 34 * math.cos(a)
        out += path("M%s %sL%s %s" % (f(sx), f(sy), f(ex), f(ey)), stroke=MINT_D, sw=22)
        out += path("M%s %sL%s %s" % (f(sx), f(sy), f(ex), f(ey)), stroke=MINT, sw=16)
        out += circle(ex, ey, 11, MINT)
        out += circle(ex + side * 4, ey + 4, 4, CREAM, op=0.9)
    # head
    hy = -62 - by * 0.6 + bounce
    hd = ""
    hd += ellipse(-28, hy - 52, 10, 20, horn_fill, rot=-22) + ellipse(28, hy - 52, 10, 20, horn_fill, rot=22)
    for cx, cy, r in ((-10, hy - 56, 8), (4, hy - 60, 9), (17, hy - 55, 7)):
        hd += circle(cx, cy, r, ORANGE)
    hd += ellipse(0, hy, 58, 54, head_fill)
    hd += ellipse(0, hy + 24, 34, 22, doc.lin([(0, MINT_L), (1, MINT)]))
    hd += ellipse(-8, hy + 18, 3.2, 2.4, MINT_DD) + ellipse(8, hy + 18, 3.2, 2.4, MINT_DD)
    if blush:
        hd += ellipse(-38, hy + 14, 10, 6, PINK, op=0.55 * blush) + ellipse(38, hy + 14, 10, 6, PINK, op=0.55 * blush)
    hd += _eye(doc, -22, hy - 6, 12, 15, eyes, look) + _eye(doc, 22, hy - 6, 12, 15, eyes, look)
    my = hy + 32
    if mouth == "smile":
        hd += path("M-13 %sQ0 %s 13 %s" % (f(my), f(my + 10), f(my)), stroke=INK, sw=3.5)
    elif mouth == "grin":
        hd += path("M-15 %sQ0 %s 15 %sZ" % (f(my - 1), f(my + 17), f(my - 1)), "#8c2f45")
        hd += path("M-8 %sQ0 %s 8 %sZ" % (f(my + 7), f(my + 15), f(my + 7)), PINK)
    elif mouth == "open":
        hd += ellipse(0, my + 4, 9, 8, "#8c2f45") + ellipse(0, my + 8, 6, 3.5, PINK)
    elif mouth == "yawn":
        hd += ellipse(0, my + 4, 14, 15, "#8c2f45") + ellipse(0, my + 12, 9, 5, PINK)
    elif mouth == "o":
        hd += ellipse(0, my + 3, 6, 7, "#8c2f45")
    elif mouth == "tired":
        hd += path("M-11 %sQ-5 %s 0 %sQ5 %s 11 %s" % (f(my + 4), f(my), f(my + 4), f(my + 8), f(my + 4)),
                   stroke=INK, sw=3.2)
    elif mouth == "blow":
        hd += ellipse(0, my + 2, 7, 6, "#8c2f45")
    out += hd
    if sweat:
        out += path("M58 %sQ66 %s 62 %sQ54 %s 58 %sZ" % (f(hy - 30), f(hy - 14), f(hy - 10),
                                                         f(hy - 14), f(hy - 30)), "#9fe0ff", op=sweat)
    if smoke:
        # little puffs drifting out past the cheek, clear of the eyes
        for i, (px, py, r) in enumerate(((-60, 24, 7), (-80, 10, 9), (-100, -8, 11))):
            out += circle(px, hy + py, r * smoke, "#ffffff", op=0.8 - i * 0.18)
    if spark:
        sp = doc.rad([(0, "#ffffff"), (0.4, GOLD_L), (1, GOLD, 0)])
        out += circle(74, hy - 46, 30 * spark, sp)
        out += path(sparkle_path(74, hy - 46, 23 * spark), GOLD)
        out += path(sparkle_path(-70, hy - 30, 10 * spark), GOLD_L)
    return g(out, at(x, y, s, rot, flip))


def _chispa_sleep(doc, x, y, s, flip, breath, tail):
    """Chispa curled up asleep, lying to the right, head on the front paws."""
    body_fill = doc.rad([(0, MINT_L), (0.55, MINT), (1, MINT_D)], 0.4, 0.3, 0.8)
    head_fill = doc.rad([(0, MINT_L), (0.6, MINT), (1, MINT_D)], 0.4, 0.3, 0.72)
    by = breath * 4
    out = ""
    # folded wing on top of the body, drawn after the body
    out += path("M-40 40C-120 60 -150 10 -160 -20C-150 0 -120 20 -100 20", stroke=MINT, sw=26)
    out += path("M-160 -20Q-178 -40 -168 -52Q-160 -34 -150 -24Z", ORANGE)
    out += ellipse(0, 10 - by * 0.5, 110 + breath * 2, 58 + by * 0.5, body_fill)
    out += ellipse(10, 34 - by * 0.4, 72, 26, doc.lin([(0, "#fffbea"), (1, CREAM_D)]), op=0.95)
    out += g(_wing(doc, -18, 0.9), "translate(-10 -30) rotate(-8)")
    # front paws
    out += ellipse(86, 52, 26, 13, MINT) + ellipse(122, 58, 24, 12, MINT_D)
    # head resting on the paws
    hx, hy = 112, 2 - by * 0.3
    hd = ellipse(hx - 28, hy - 46, 9, 18, doc.lin([(0, "#fff6d2"), (1, HORN_D)]), rot=-40)
    hd += ellipse(hx + 14, hy - 54, 9, 18, doc.lin([(0, "#fff6d2"), (1, HORN_D)]), rot=6)
    hd += circle(hx - 8, hy - 50, 7, ORANGE) + circle(hx + 2, hy - 54, 7, ORANGE)
    hd += ellipse(hx, hy, 54, 46, head_fill)
    hd += ellipse(hx + 26, hy + 18, 30, 20, doc.lin([(0, MINT_L), (1, MINT)]))
    hd += ellipse(hx + 36, hy + 12, 3, 2.2, MINT_DD)
    hd += _eye(doc, hx - 10, hy - 6, 11, 13, "closed", (0, 0))
    hd += _eye(doc, hx + 22, hy - 8, 10, 12, "closed", (0, 0))
    hd += ellipse(hx - 26, hy + 12, 9, 5, PINK, op=0.55)
    hd += path("M%s %sQ%s %s %s %s" % (f(hx + 14), f(hy + 30), f(hx + 22), f(hy + 35), f(hx + 30), f(hy + 30)),
               stroke=INK, sw=3)
    out += hd
    out += ellipse(hx + 28, 60, 22, 11, MINT)
    return g(out, at(x, y, s, 0, flip))


def ribbon(pts, width, fill):
    """A soft band of the given width along a curve through the points."""
    left, right = [], []
    for i, (x, y) in enumerate(pts):
        ax, ay = pts[max(0, i - 1)]
        bx, by = pts[min(len(pts) - 1, i + 1)]
        dx, dy = bx - ax, by - ay
        n = math.hypot(dx, dy) or 1.0
        nx, ny = -dy / n * width / 2, dx / n * width / 2
        left.append((x + nx, y + ny))
        right.append((x - nx, y - ny))
    d = smooth(left) + "L" + smooth(list(reversed(right)))[1:] + "Z"
    return path(d, fill)


def draw_lia(doc, x=0, y=0, s=1.0, flip=False, rot=0, pose="stand", arm_l=15, arm_r=15, eyes="open",
        look=(0, 0), mouth="smile", scarf=0.0, breath=0.0, head_tilt=0, bulb=0.0, scarf_on=True):
    """Lia, seven, red scarf and brown curls. Origin at the waist; about 300 units tall."""
    dress_fill = doc.lin([(0, "#ffd978"), (1, DRESS_D)])
    skin_fill = doc.rad([(0, "#fde3cc"), (1, SKIN)], 0.45, 0.4, 0.6)
    hair_fill = doc.rad([(0, HAIR_L), (1, HAIR)], 0.4, 0.3, 0.7)
    scarf_fill = doc.lin([(0, "#f25555"), (1, SCARF_D)])
    by = breath * 2
    out = ""
    # the scarf's two tails, hanging from the knot and swinging a little
    w = scarf * 10
    tails = ""
    if scarf_on:
        for k, (dx, ln) in enumerate(((10, 0.8), (0, 1.0))):
            pts = [(16 + dx * 0.3, -98 - by), (24 + dx, -84 - by), (27 + dx + w * 0.4, -66 * ln - 10 - by),
                   (25 + dx + w, -44 * ln - 20 - by)]
            tails += ribbon(pts, 14 - k * 1, SCARF_D if k == 0 else scarf_fill)
            ex, ey = pts[-1]
            for j in (-4, 0, 4):
                tails += line(ex + j, ey + 2, ex + j * 1.2, ey + 9, "#ffd0d0", 2.2, op=0.9)
    # legs
    if pose == "sit":
        out += path("M-14 30L-28 60L-40 92", stroke=SKIN, sw=16) + path("M14 30L24 62L34 92", stroke=SKIN, sw=16)
        out += ellipse(-44, 100, 16, 10, BOOT) + ellipse(38, 100, 16, 10, BOOT)
    else:
        out += path("M-14 20L-16 100", stroke=SKIN, sw=16) + path("M14 20L16 100", stroke=SKIN, sw=16)
        out += ellipse(-18, 108, 18, 11, BOOT) + ellipse(18, 108, 18, 11, BOOT)
    def arm(side, ang):
        a = math.radians(ang)
        sx, sy = side * 30, -84 - by
        ex, ey = sx + side * 64 * math.sin(a), sy + 64 * math.cos(a)
        o = path("M%s %sL%s %s" % (f(sx), f(sy), f(ex), f(ey)), stroke=SKIN_D, sw=15)
        o += path("M%s %sL%s %s" % (f(sx), f(sy), f(ex), f(ey)), stroke=SKIN, sw=11)
        o += circle(ex, ey, 9, SKIN)
        if bulb and side == 1:
            o += circle(ex + side * 2, ey - 14, 4.5, SKIN)  # the raised finger
        return o
    raised = ""
    # dress
    out += path("M-26 %sQ-34 -40 -56 40Q0 58 56 40Q34 -40 26 %sZ" % (f(-96 - by), f(-96 - by)), dress_fill)
    out += path("M-44 30Q0 46 44 30", stroke="#ffffff", sw=4, op=0.55)
    for cx, cy in ((-22, -20), (16, -4), (-8, 16), (30, 22), (-34, 24), (4, -40)):
        out += circle(cx, cy, 3.5, "#ffffff", op=0.55)
    # arms: hanging ones in front of the dress, raised ones in front of the curls
    for side, ang in ((-1, arm_l), (1, arm_r)):
        if ang > 110:
            raised += arm(side, ang)
        else:
            out += arm(side, ang)
    # sleeves
    out += ellipse(-30, -82 - by, 13, 15, DRESS) + ellipse(30, -82 - by, 13, 15, DRESS)
    # head
    hy = -150 - by
    hd = ""
    for cx, cy, r in ((-40, hy + 14, 18), (40, hy + 14, 18), (-44, hy - 6, 20), (44, hy - 6, 20),
                      (-34, hy - 30, 22), (34, hy - 30, 22), (-14, hy - 44, 22), (14, hy - 46, 22),
                      (-46, hy + 32, 14), (46, hy + 32, 14)):
        hd += circle(cx, cy, r, hair_fill)
    hd += ellipse(0, hy + 2, 38, 40, skin_fill)
    # fringe of curls
    for cx, cy, r in ((-24, hy - 30, 15), (-6, hy - 36, 15), (12, hy - 35, 15), (28, hy - 26, 13)):
        hd += circle(cx, cy, r, hair_fill)
    hd += _eye(doc, -14, hy + 2, 6.2, 7.8, eyes, look) + _eye(doc, 14, hy + 2, 6.2, 7.8, eyes, look)
    hd += path("M-20 %sQ-14 %s -8 %s" % (f(hy - 10), f(hy - 14), f(hy - 11)), stroke=HAIR, sw=2.2, op=0.8)
    hd += path("M8 %sQ14 %s 20 %s" % (f(hy - 11), f(hy - 14), f(hy - 10)), stroke=HAIR, sw=2.2, op=0.8)
    hd += ellipse(-24, hy + 16, 7, 4.5, PINK, op=0.6) + ellipse(24, hy + 16, 7, 4.5, PINK, op=0.6)
    hd += path("M-2 %sQ0 %s 2 %s" % (f(hy + 11), f(hy + 14), f(hy + 11)), stroke=SKIN_D, sw=2.5)
    if mouth == "smile":
        hd += path("M-9 %sQ0 %s 9 %s" % (f(hy + 21), f(hy + 29), f(hy + 21)), stroke="#9a3b3b", sw=3)
    elif mouth == "open":
        hd += path("M-9 %sQ0 %s 9 %sZ" % (f(hy + 20), f(hy + 33), f(hy + 20)), "#9a3b3b")
    elif mouth == "o":
        hd += ellipse(0, hy + 24, 4.5, 5.5, "#9a3b3b")
    elif mouth == "sleep":
        hd += path("M-5 %sQ0 %s 5 %s" % (f(hy + 23), f(hy + 26), f(hy + 23)), stroke="#9a3b3b", sw=2.5)
    out += g(hd, "rotate(%s 0 %s)" % (f(head_tilt), f(hy + 40)) if head_tilt else "")
    out += raised
    # scarf knot around the neck, above the dress
    if scarf_on:
        out += tails
        out += ellipse(0, -104 - by, 30, 11, scarf_fill)
        out += ellipse(14, -98 - by, 9, 8, SCARF_D)
    else:
        out += path("M-16 -100Q0 -88 16 -100", stroke="#ffffff", sw=5, op=0.8)
    if bulb:
        bg = doc.rad([(0, "#ffffff"), (0.35, GOLD_L, 0.9), (1, GOLD, 0)])
        out += circle(64, hy - 40, 32 * bulb, bg)
        out += path(sparkle_path(64, hy - 40, 20 * bulb), GOLD)
    return g(out, at(x, y, s, rot, flip))


def draw_lumi(doc, x=0, y=0, s=1.0, rot=0, eyes="sleepy", mouth="smile", glow=0.6, tears=0.0, rays=0.0,
         squash=0.0):
    """Lumi, the fallen star, with her sleepy face. Origin at her centre; radius 50."""
    out = ""
    if glow:
        # the halo never reaches past 100 units, so a frame 200 s wide holds it whole
        halo = doc.rad([(0, "#fff7c0", 0.9), (0.45, GOLD, 0.45), (1, GOLD, 0)])
        out += circle(0, 0, 100 * (0.8 + 0.2 * glow), halo, op=min(1, glow + 0.2))
    if rays:
        for i in range(10):
            a = math.radians(i * 36 + 18)
            r0, r1 = 64, 64 + 46 * rays * (1.0 if i % 2 == 0 else 0.6)
            out += line(r0 * math.cos(a), r0 * math.sin(a), r1 * math.cos(a), r1 * math.sin(a),
                        GOLD_L, 7, op=0.85)
    body = doc.rad([(0, GOLD_L), (0.55, GOLD), (1, GOLD_D)], 0.45, 0.35, 0.7)
    sp = star_path(0, 4, 50, 26)
    star = path(sp, body, stroke=GOLD, sw=14)
    star += path(sp, body)
    face = ""
    if eyes == "sleepy":
        for ex in (-13, 13):
            face += path("M%s 0Q%s 6 %s 0" % (f(ex - 7), f(ex), f(ex + 7)), stroke=INK, sw=3.2)
    elif eyes == "wink":
        face += path("M-20 0Q-13 6 -6 0", stroke=INK, sw=3.2)
        face += ellipse(13, -1, 5, 6.5, INK) + circle(11.5, -3, 2, "#ffffff")
    elif eyes == "sad":
        for ex in (-13, 13):
            face += path("M%s 2Q%s -4 %s 2" % (f(ex - 7), f(ex), f(ex + 7)), stroke=INK, sw=3.2)
    else:
        for ex in (-13, 13):
            face += ellipse(ex, -1, 5, 6.5, INK) + circle(ex - 1.5, -3, 2, "#ffffff")
    face += ellipse(-22, 10, 6, 4, PINK, op=0.6) + ellipse(22, 10, 6, 4, PINK, op=0.6)
    if mouth == "smile":
        face += path("M-6 14Q0 20 6 14", stroke=INK, sw=3)
    elif mouth == "sad":
        face += path("M-6 19Q0 13 6 19", stroke=INK, sw=3)
    elif mouth == "open":
        face += ellipse(0, 17, 5.5, 5 + squash * 2, "#8c2f45")
    elif mouth == "o":
        face += ellipse(0, 17, 4, 4.5, "#8c2f45")
    if tears:
        for ex in (-15, 15):
            face += path("M%s 6Q%s %s %s %sQ%s %s %s 6Z" % (
                f(ex), f(ex + 4), f(10 + tears * 10), f(ex), f(14 + tears * 12), f(ex - 4),
                f(10 + tears * 10), f(ex)), "#8fd8ff", op=0.95)
    star += face
    return g(out + g(star, "scale(%s %s)" % (f(1 + squash * 0.04), f(1 - squash * 0.04))),
             at(x, y, s, rot))


def draw_cat(doc, x=0, y=0, s=1.0, flip=False, tail=0.0, eyes="open"):
    """A little ginger cat sitting, seen from the front. Origin at the bottom centre."""
    fur = doc.lin([(0, "#ffb870"), (1, "#e88a3c")])
    out = ""
    t = tail * 20
    out += path("M20 -8C52 -6 58 %s 46 %s" % (f(-30 - t * 0.5), f(-56 - t)), stroke="#e88a3c", sw=12)
    out += ellipse(0, -30, 30, 32, fur)
    out += ellipse(0, -22, 15, 20, "#fff1dc")
    out += ellipse(-12, -2, 10, 6, "#ffb870") + ellipse(12, -2, 10, 6, "#ffb870")
    out += path("M-26 -78L-22 -104L-6 -86Z", "#e88a3c") + path("M26 -78L22 -104L6 -86Z", "#e88a3c")
    out += ellipse(0, -76, 30, 24, fur)
    out += path("M-30 -90L-6 -84", stroke="#d07030", sw=3, op=0.5)
    if eyes == "closed":
        out += path("M-16 -78Q-11 -74 -6 -78", stroke=INK, sw=2.5) + path("M6 -78Q11 -74 16 -78", stroke=INK, sw=2.5)
    else:
        out += ellipse(-11, -79, 4, 5.5, INK) + ellipse(11, -79, 4, 5.5, INK)
        out += circle(-12, -81, 1.5, "#ffffff") + circle(10, -81, 1.5, "#ffffff")
    out += path("M-3 -70L3 -70L0 -67Z", PINK)
    out += path("M0 -67Q-4 -62 -8 -64M0 -67Q4 -62 8 -64", stroke=INK, sw=1.8)
    for sy in (-70, -66):
        out += line(-12, sy, -30, sy - 2, "#ffffff", 1.5, op=0.8) + line(12, sy, 30, sy - 2, "#ffffff", 1.5, op=0.8)
    return g(out, at(x, y, s, 0, flip))


def draw_bird(doc, x=0, y=0, s=1.0, flip=False, flap=0.0, color="#5fb3e4"):
    """A small songbird in flight; flap from -1 (wings down) to 1 (wings up). Faces right."""
    wing_y = -26 * flap
    out = ""
    out += path("M-6 -2Q-20 %s -34 %sQ-18 6 4 4Z" % (f(wing_y - 6), f(wing_y)), "#3a86c0")
    out += ellipse(0, 0, 22, 14, color)
    out += path("M-20 -2L-36 -10L-34 6Z", "#3a86c0")
    out += ellipse(4, 5, 12, 7, "#fff1dc")
    out += circle(16, -6, 11, color)
    out += path("M25 -7L34 -4L25 -1Z", "#ffb347")
    out += circle(19, -8, 2.4, INK)
    out += path("M2 -4Q10 %s 18 %sQ14 2 2 4Z" % (f(wing_y - 4), f(wing_y - 2)), "#8fd0f4")
    return g(out, at(x, y, s, 0, flip))


def draw_owl(doc, x=0, y=0, s=1.0, blink=0.0, hoot=0.0, tilt=0):
    """The wise old owl. Origin at the middle of the body."""
    feather = doc.rad([(0, "#c79a6a"), (1, "#8a5f3c")], 0.45, 0.35, 0.7)
    out = ""
    out += ellipse(0, 20, 62, 78, feather)
    out += ellipse(0, 36, 40, 54, "#f1dfbf")
    for row in range(3):
        for i in range(3 - (row % 2)):
            cx = (i - (2 - (row % 2)) / 2) * 22
            out += path("M%s %sQ%s %s %s %s" % (f(cx - 8), f(24 + row * 18), f(cx), f(32 + row * 18),
                                                f(cx + 8), f(24 + row * 18)), stroke="#c9a67a", sw=2.5)
    out += ellipse(-56, 26, 18, 50, "#7a5233", rot=12) + ellipse(56, 26, 18, 50, "#7a5233", rot=-12)
    hd = ""
    hd += path("M-52 -66L-40 -100L-22 -72Z", "#7a5233") + path("M52 -66L40 -100L22 -72Z", "#7a5233")
    hd += ellipse(0, -52, 58, 48, feather)
    for ex in (-24, 24):
        hd += circle(ex, -54, 22, "#fff4dc")
        if blink > 0.5:
            hd += path("M%s -54Q%s -46 %s -54" % (f(ex - 13), f(ex), f(ex + 13)), stroke=INK, sw=3.5)
        else:
            k = 1 - blink * 1.2
            hd += ellipse(ex, -54, 12, 12 * k, "#f2a93b")
            hd += ellipse(ex, -54, 7, 7 * k, INK)
            hd += circle(ex - 3, -58, 2.5, "#ffffff")
            if blink:
                hd += path("M%s -70Q%s %s %s -70Z" % (f(ex - 22), f(ex), f(-70 + 30 * blink), f(ex + 22)), feather)
    # spectacles
    hd += circle(-24, -54, 24, "none", stroke="#5a4290", sw=3) + circle(24, -54, 24, "none", stroke="#5a4290", sw=3)
    hd += path("M-2 -56Q0 -60 2 -56", stroke="#5a4290", sw=3)
    hd += path("M-8 -36L8 -36L0 %sZ" % f(-22 + hoot * 6), "#f2a93b")
    if hoot:
        hd += ellipse(0, -26, 5, 4 * hoot, "#8c2f45")
    out += g(hd, "rotate(%s 0 -20)" % f(tilt) if tilt else "")
    out += ellipse(-16, 96, 12, 6, "#f2a93b") + ellipse(16, 96, 12, 6, "#f2a93b")
    return g(out, at(x, y, s))


def draw_fish(doc, x=0, y=0, s=1.0, rot=0, flip=False, color="#ff8a65"):
    """A round little fish, facing right."""
    body = doc.lin([(0, "#ffc2a0"), (1, color)])
    out = path("M-34 0L-56 -18L-52 0L-56 18Z", "#ff7043")
    out += ellipse(0, 0, 38, 24, body)
    out += path("M-6 -22Q4 -38 16 -22Z", "#ff7043")
    out += circle(20, -5, 5, "#ffffff") + circle(21, -5, 3, INK)
    out += path("M28 6Q32 8 34 5", stroke=INK, sw=2)
    out += path("M-8 -12Q0 0 -8 12", stroke="#ffffff", sw=3, op=0.6)
    return g(out, at(x, y, s, rot, flip))


def draw_kite(doc, x=0, y=0, s=1.0, rot=0, sway=0.0, rider=False):
    """The kite made of Lia's red scarf, with a ribbon tail of bows. Origin at its centre."""
    fab = doc.lin([(0, "#ff6b6b"), (1, SCARF_D)], 0, 0, 1, 1)
    out = ""
    # tail
    pts = []
    for i in range(9):
        t = i / 8
        pts.append((math.sin(t * 5 + sway * 6.28) * 22 * t, 96 + t * 150))
    d = "M0 96"
    for px, py in pts[1:]:
        d += "L%s %s" % (f(px), f(py))
    out += path(d, stroke="#8a5a3c", sw=3)
    for i in (2, 4, 6, 8):
        px, py = pts[i]
        out += path("M%s %sL%s %sL%s %sZ" % (f(px), f(py), f(px - 14), f(py - 8), f(px - 14), f(py + 8)), GOLD)
        out += path("M%s %sL%s %sL%s %sZ" % (f(px), f(py), f(px + 14), f(py - 8), f(px + 14), f(py + 8)), GOLD)
    out += path("M0 -110L78 -8L0 96L-78 -8Z", fab, stroke=SCARF_D, sw=4)
    out += path("M0 -110L0 96M-78 -8L78 -8", stroke="#ffd0d0", sw=3, op=0.7)
    for i in range(5):
        yy = -60 + i * 30
        out += path("M-40 %sL40 %s" % (f(yy), f(yy)), stroke="#ffffff", sw=2, op=0.25)
    # fringe of the scarf along the lower edges
    for i in range(1, 8):
        t = i / 8
        px, py = -78 + 78 * t, -8 + 104 * t
        out += line(px, py, px - 6, py + 10, "#ffd0d0", 2.5, op=0.8)
        out += line(-px, py, -px + 6, py + 10, "#ffd0d0", 2.5, op=0.8)
    if rider:
        out += draw_lumi(doc, 0, -14, 0.62, eyes="open", mouth="open", glow=0.9)
    return g(out, at(x, y, s, rot + sway * 4))
