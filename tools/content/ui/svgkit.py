"""Small SVG vocabulary for the interface art: palette, soft shadows, icons and buttons.
Everything is drawn in plain SVG text so rsvg-convert can rasterise it; no state is kept
between drawings, so the same call always yields the same bytes."""

import math

# Warm flat palette shared by every screen (mint, warm yellows, dusk purples).
MINT = "#7fd8be"
MINT_L = "#b5ecd9"
MINT_D = "#4fb99a"
MINT_DD = "#2f8f74"
YELLOW = "#ffd45c"
YELLOW_L = "#ffe89c"
YELLOW_D = "#f2a93b"
ORANGE = "#f4845f"
CORAL = "#ef6f6c"
CORAL_D = "#c24f52"
PURPLE = "#8a6bbf"
PURPLE_L = "#b9a3df"
PURPLE_D = "#5a4290"
DUSK = "#3b2d5e"
NIGHT = "#2a2150"
CREAM = "#fff7e6"
CREAM_D = "#f1ddb8"
BROWN = "#8a5a3c"
SKY = "#c9ecf7"
SKY_D = "#93d3ea"
BLUE = "#5fb3e4"
BLUE_D = "#3a86c0"
PINK = "#f7a8c4"
INK = "#3b2d5e"


def f(v):
    """Numbers written compactly and identically on every run."""
    s = ("%.3f" % v).rstrip("0").rstrip(".")
    return "0" if s in ("-0", "") else s


def doc(w, h, body, defs=""):
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%s" height="%s" viewBox="0 0 %s %s">'
            '<defs>%s</defs>%s</svg>' % (f(w), f(h), f(w), f(h), defs, body))


def shade(hex_colour, k):
    """Lighten (k > 0) or darken (k < 0) a colour by mixing with white or black."""
    c = hex_colour.lstrip("#")
    r, g, b = (int(c[i:i + 2], 16) for i in (0, 2, 4))
    if k >= 0:
        r, g, b = (round(x + (255 - x) * k) for x in (r, g, b))
    else:
        r, g, b = (round(x * (1 + k)) for x in (r, g, b))
    return "#%02x%02x%02x" % (r, g, b)


def blur_filter(fid, sd):
    return ('<filter id="%s" x="-30%%" y="-30%%" width="160%%" height="160%%">'
            '<feGaussianBlur stdDeviation="%s"/></filter>' % (fid, f(sd)))


def vgrad(gid, stops):
    s = "".join('<stop offset="%s" stop-color="%s"/>' % (f(o), c) for o, c in stops)
    return '<linearGradient id="%s" x1="0" y1="0" x2="0" y2="1">%s</linearGradient>' % (gid, s)


def rgrad(gid, stops, cx=0.5, cy=0.5, r=0.5):
    s = "".join('<stop offset="%s" stop-color="%s" stop-opacity="%s"/>' % (f(o), c, f(a))
                for o, c, a in stops)
    return ('<radialGradient id="%s" cx="%s" cy="%s" r="%s">%s</radialGradient>'
            % (gid, f(cx), f(cy), f(r), s))


def rrect(x, y, w, h, r, fill, extra=""):
    return ('<rect x="%s" y="%s" width="%s" height="%s" rx="%s" fill="%s" %s/>'
            % (f(x), f(y), f(w), f(h), f(r), fill, extra))


def circle(cx, cy, r, fill, extra=""):
    return '<circle cx="%s" cy="%s" r="%s" fill="%s" %s/>' % (f(cx), f(cy), f(r), fill, extra)


def ellipse(cx, cy, rx, ry, fill, extra=""):
    return ('<ellipse cx="%s" cy="%s" rx="%s" ry="%s" fill="%s" %s/>'
            % (f(cx), f(cy), f(rx), f(ry), fill, extra))


def star_points(cx, cy, r_out, r_in, n=5, rot=-90.0):
    pts = []
    for i in range(2 * n):
        r = r_out if i % 2 == 0 else r_in
        a = math.radians(rot + i * 180.0 / n)
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


def poly(pts, fill, extra=""):
    return '<polygon points="%s" fill="%s" %s/>' % (
        " ".join("%s,%s" % (f(x), f(y)) for x, y in pts), fill, extra)


def star(cx, cy, r, fill, extra="", inner=0.5, round_join=0.0):
    """A five-pointed star; round_join > 0 softens the points with a same-colour stroke."""
    pts = star_points(cx, cy, r, r * inner)
    join = ""
    if round_join > 0:
        join = 'stroke="%s" stroke-linejoin="round"' % fill
        if "stroke-width" not in extra:
            join += ' stroke-width="%s"' % f(round_join)
    return poly(pts, fill, join + " " + extra)


def cloud_path(cx, cy, w, h, bumps):
    """A flat-bottomed cloud: a row of overlapping circles on a rounded base."""
    parts = [rrect(cx - w / 2, cy - h * 0.1, w, h * 0.6, h * 0.3, "currentColor")]
    for bx, by, br in bumps:
        parts.append(circle(cx + bx * w, cy + by * h, br * h, "currentColor"))
    return "".join(parts)


# Icons: white shapes in a 100 × 100 box centred on (50, 50), drawn inside about 22..78.
S = 'stroke="%s" stroke-linecap="round" stroke-linejoin="round"'


def _stroke(c, w):
    return (S % c) + ' stroke-width="%s" fill="none"' % f(w)


def _edge(c, w):
    """The same round stroke for a filled shape, which softens its corners."""
    return (S % c) + ' stroke-width="%s"' % f(w)


def icon(name, c="#ffffff"):
    st = _stroke
    se = _edge
    if name == "play":
        return '<path d="M41 31 L69 50 L41 69 Z" fill="%s" %s/>' % (c, se(c, 9))
    if name in ("back", "previous"):
        return '<path d="M58 29 L37 50 L58 71" %s/>' % st(c, 12)
    if name == "next":
        return '<path d="M42 29 L63 50 L42 71" %s/>' % st(c, 12)
    if name == "arrowleft":
        return '<path d="M70 50 L32 50 M48 33 L31 50 L48 67" %s/>' % st(c, 10)
    if name == "arrowright":
        return '<path d="M30 50 L68 50 M52 33 L69 50 L52 67" %s/>' % st(c, 10)
    if name == "close":
        return '<path d="M34 34 L66 66 M66 34 L34 66" %s/>' % st(c, 11)
    if name == "ok":
        return '<path d="M30 52 L44 66 L71 36" %s/>' % st(c, 11)
    if name == "home":
        return ('<path d="M27 49 L50 29 L73 49" %s/>' % st(c, 8) +
                '<path d="M34 46 L34 71 L66 71 L66 46 L50 33 Z" fill="%s" %s/>' % (c, se(c, 4)) +
                rrect(45, 56, 10, 15, 3, "#00000033"))
    if name == "restart":
        return ('<path d="M68 44 A20 20 0 1 0 66 62" %s/>' % st(c, 9) +
                '<path d="M59 40 L71 43 L71 30 Z" fill="%s" %s/>' % (c, se(c, 5)))
    if name == "book":
        return ('<path d="M50 37 C42 31 31 31 24 34 L24 68 C31 65 42 65 50 71 Z" fill="%s" %s/>'
                % (c, se(c, 4)) +
                '<path d="M50 37 C58 31 69 31 76 34 L76 68 C69 65 58 65 50 71 Z" fill="%s" %s/>'
                % (c, se(c, 4)) +
                '<path d="M50 39 L50 69" %s/>' % st("#00000030", 3))
    if name == "readagain":
        return ('<g transform="translate(50 53) scale(0.72) translate(-50 -50)">%s</g>'
                % icon("book", c) +
                '<path d="M30 28 A26 22 0 0 1 72 26" %s/>' % st(c, 6) +
                '<path d="M66 18 L75 27 L64 32 Z" fill="%s" %s/>' % (c, se(c, 3)))
    if name == "settings":
        pts = []
        for i in range(48):
            a = math.radians(i * 7.5)
            k = i % 6
            r = 27 if k in (0, 1, 2) else 20
            pts.append((50 + r * math.cos(a + math.radians(7.5 * 1.5)),
                        50 + r * math.sin(a + math.radians(7.5 * 1.5))))
        return poly(pts, c, se(c, 4)) + circle(50, 50, 9, "#00000040")
    if name == "camera":
        return (rrect(24, 36, 52, 36, 8, c) + rrect(38, 29, 24, 12, 4, c) +
                circle(50, 54, 12, "#00000040") + circle(50, 54, 7, c) + circle(68, 43, 3, "#00000040"))
    if name == "photo":
        return (rrect(24, 28, 52, 44, 7, c) +
                '<path d="M29 66 L43 49 L52 59 L59 52 L71 66 Z" fill="#00000040"/>' +
                circle(62, 40, 5, "#00000040"))
    if name == "shop":
        return ('<path d="M40 38 C40 25 60 25 60 38" %s/>' % st(c, 6) +
                '<path d="M29 37 L71 37 L67 73 L33 73 Z" fill="%s" %s/>' % (c, se(c, 4)) +
                star(50, 56, 10, "#00000040", inner=0.45))
    if name == "apps":
        return (rrect(27, 27, 20, 20, 5, c) + rrect(53, 27, 20, 20, 5, c) +
                rrect(27, 53, 20, 20, 5, c) + rrect(53, 53, 20, 20, 5, c))
    if name == "browse":
        return (rrect(25, 30, 14, 40, 4, c) + rrect(43, 30, 14, 40, 4, c) + rrect(61, 30, 14, 40, 4, c))
    if name == "puzzle":
        return ('<path d="M30 36 L43 36 C41 31 42 26 49 26 C56 26 57 31 55 36 L68 36 L68 48 '
                'C73 46 78 47 78 54 C78 61 73 62 68 60 L68 72 L30 72 L30 59 C35 61 39 59 39 54 '
                'C39 49 35 47 30 49 Z" fill="%s" %s/>' % (c, se(c, 3)))
    if name == "eye":
        return ('<path d="M22 50 C32 34 68 34 78 50 C68 66 32 66 22 50 Z" fill="%s" %s/>' % (c, se(c, 4)) +
                circle(50, 50, 10, "#00000055") + circle(54, 46, 3, c))
    if name == "picture":
        return (rrect(30, 24, 40, 52, 6, c) +
                '<path d="M35 66 L45 50 L52 59 L57 53 L65 66 Z" fill="#00000040"/>' +
                circle(58, 36, 5, "#00000040"))
    if name == "mail":
        return (rrect(24, 32, 52, 36, 6, c) + '<path d="M27 36 L50 54 L73 36" %s/>' % st("#00000040", 4))
    if name == "rate":
        return star(50, 52, 27, c, inner=0.48, round_join=5)
    if name == "heart":
        return ('<path d="M50 72 C30 58 24 48 26 39 C28 30 42 27 50 38 C58 27 72 30 74 39 '
                'C76 48 70 58 50 72 Z" fill="%s"/>' % c)
    if name == "speaker":
        return ('<path d="M26 42 L37 42 L50 31 L50 69 L37 58 L26 58 Z" fill="%s" %s/>' % (c, se(c, 4)) +
                '<path d="M58 41 C62 45 62 55 58 59 M65 34 C73 42 73 58 65 66" %s/>' % st(c, 6))
    if name == "mute":
        return ('<path d="M26 42 L37 42 L50 31 L50 69 L37 58 L26 58 Z" fill="%s" %s/>' % (c, se(c, 4)) +
                '<path d="M59 42 L73 58 M73 42 L59 58" %s/>' % st(c, 6))
    if name == "autoplay":
        return ('<path d="M73 47 A24 24 0 1 0 70 63" %s/>' % st(c, 7) +
                '<path d="M65 44 L76 47 L77 35 Z" fill="%s" %s/>' % (c, se(c, 4)) +
                '<path d="M44 39 L61 50 L44 61 Z" fill="%s" %s/>' % (c, se(c, 6)))
    if name == "down":
        return '<path d="M34 42 L50 58 L66 42" %s/>' % st(c, 10)
    raise ValueError("unknown icon " + name)


def round_button(size, colour, icon_name, pressed=False, ring=CREAM, icon_colour="#ffffff"):
    """A round, friendly push button: a coloured face on a darker lip, a cream ring and a
    soft shadow; the pressed state sinks onto its lip and darkens a little."""
    k = 100.0
    lip = 7.0
    face_y = 45 + (lip if pressed else 0)
    face = shade(colour, -0.12) if pressed else colour
    defs = (blur_filter("sh", 2.2) +
            vgrad("fg", [(0, shade(face, 0.18)), (1, shade(face, -0.06))]))
    body = []
    body.append(ellipse(50, 93, 36 if not pressed else 33, 5, "#2a215055", 'filter="url(#sh)"'))
    body.append(circle(50, 45 + lip, 43, shade(colour, -0.35)))
    body.append(circle(50, face_y, 43, ring))
    body.append(circle(50, face_y, 37.5, "url(#fg)"))
    body.append(ellipse(50, face_y - 21, 22, 9, "#ffffff", 'opacity="0.28"'))
    if icon_name:
        body.append('<g transform="translate(0 %s) translate(50 50) scale(0.78) translate(-50 -50)">'
                    '<g transform="translate(0 2.5)" opacity="0.22">%s</g>%s</g>'
                    % (f(face_y - 50), icon(icon_name, "#2a2150"), icon(icon_name, icon_colour)))
    return doc(size, size, '<g transform="scale(%s)">%s</g>' % (f(size / k), "".join(body)), defs)


def pill_button(w, h, colour, pressed=False, icon_name=None, ring=CREAM):
    """A wide rounded button for labelled choices; the label is drawn by the engine."""
    lip = h * 0.08
    top = h * 0.04 + (lip if pressed else 0)
    fh = h * 0.82
    face = shade(colour, -0.12) if pressed else colour
    defs = blur_filter("sh", h * 0.03) + vgrad("fg", [(0, shade(face, 0.16)), (1, shade(face, -0.05))])
    r = fh / 2
    b = [ellipse(w / 2, h * 0.93, w * 0.44, h * 0.05, "#2a215055", 'filter="url(#sh)"'),
         rrect(w * 0.02, h * 0.04 + lip, w * 0.96, fh, r, shade(colour, -0.35)),
         rrect(w * 0.02, top, w * 0.96, fh, r, ring),
         rrect(w * 0.02 + h * 0.06, top + h * 0.06, w * 0.96 - h * 0.12, fh - h * 0.12, r - h * 0.06, "url(#fg)"),
         rrect(w * 0.1, top + h * 0.1, w * 0.8, fh * 0.22, fh * 0.11, "#ffffff", 'opacity="0.25"')]
    if icon_name:
        s = fh * 0.9 / 100.0
        cx = w * 0.02 + r
        b.append(circle(cx, top + r, r - h * 0.11, shade(colour, -0.2)))
        b.append('<g transform="translate(%s %s) scale(%s) translate(-50 -50)">%s</g>'
                 % (f(cx), f(top + r), f(s * 0.85), icon(icon_name)))
    return doc(w, h, "".join(b), defs)


def panel(w, h, fill=CREAM, border=MINT, header=None, radius=46):
    """A popup panel: a cream card with a thick friendly border and a soft shadow, optionally
    with a coloured header band."""
    m = 18
    defs = blur_filter("ps", 9) + vgrad("pf", [(0, shade(fill, 0.4)), (1, fill)])
    b = [rrect(m + 4, m + 14, w - 2 * m, h - 2 * m, radius, "#1c153a", 'opacity="0.45" filter="url(#ps)"'),
         rrect(m, m, w - 2 * m, h - 2 * m, radius, border),
         rrect(m + 12, m + 12, w - 2 * m - 24, h - 2 * m - 24, radius - 12, "url(#pf)")]
    if header:
        hh = header[1]
        b.append('<clipPath id="hc">%s</clipPath>' % rrect(m + 12, m + 12, w - 2 * m - 24, h - 2 * m - 24, radius - 12, "#000"))
        b.append('<g clip-path="url(#hc)">%s%s</g>' % (
            rrect(m, m, w - 2 * m, hh, 0, header[0]),
            '<path d="M%s %s Q %s %s %s %s L %s %s L %s %s Z" fill="%s"/>' % (
                f(m), f(m + hh), f(w / 2), f(m + hh + 26), f(w - m), f(m + hh), f(w - m), f(m), f(m), f(m), header[0])))
    # a sprinkle of tiny stars on the border for warmth
    for (sx, sy) in ((m + 30, m + 6), (w - m - 40, h - m - 6), (w - m - 6, m + 50)):
        b.append(star(sx, sy + 6, 9, YELLOW, inner=0.45, round_join=2))
    return doc(w, h, "".join(b), defs)
