"""Every piece of interface art the screens name, as SVG text at its size in canvas units.
`catalogue(geo)` returns (path under assets/, width, height, svg, kind) for each file; the
builder rasterises each at 1x and 2x. Geometry that depends on the puzzle layouts comes in `geo`."""

import math
import random

import svgkit as K
from svgkit import f, doc, rrect, circle, ellipse, star, shade


# ---------------------------------------------------------------- thumbnail frames

FRAME_W, FRAME_H = 214, 291
# Level looks: frame colours (light, mid, dark), gem colour or None, star count.
LEVELS = {
    0: (("#fffdf7", "#f4ead6", "#d9c7a3"), None, 0),
    1: (("#f3c79a", "#cd8a4f", "#8e5528"), None, 1),   # bronze
    2: (("#ffffff", "#c9d2e0", "#8592a8"), None, 2),   # silver
    3: (("#fff0a8", "#f6c141", "#c4841a"), None, 3),   # gold
    4: (("#d4fbe9", "#3fcf9a", "#1e7f5c"), "#ffd45c", 4),  # emerald with golden gems
    5: (("#e6d5ff", "#9a6fdc", "#5a3596"), "#ff7ab8", 5),  # amethyst with rose gems
}


def frame_svg(level):
    (lt, mid, dk), gem, nstars = LEVELS[level]
    w, h = FRAME_W, FRAME_H
    hx, hy, hw, hh = 19.5, 20, 175, 251          # the hole overlaps the thumbnail's edge a little
    outer = "M4 %s a16 16 0 0 1 16 -16 h%s a16 16 0 0 1 16 16 v%s a16 16 0 0 1 -16 16 h%s a16 16 0 0 1 -16 -16 Z" % (
        f(20), f(w - 40), f(h - 40), f(-(w - 40)))
    inner = "M%s %s h%s v%s h%s Z" % (f(hx + 6), f(hy), f(hw - 12), f(hh), f(-(hw - 12)))
    inner = ("M%s %s a6 6 0 0 1 6 -6 h%s a6 6 0 0 1 6 6 v%s a6 6 0 0 1 -6 6 h%s a6 6 0 0 1 -6 -6 Z"
             % (f(hx), f(hy + 6), f(hw - 12), f(hh - 12), f(-(hw - 12))))
    defs = ('<linearGradient id="m" x1="0" y1="0" x2="1" y2="1">'
            '<stop offset="0" stop-color="%s"/><stop offset="0.45" stop-color="%s"/>'
            '<stop offset="0.55" stop-color="%s"/><stop offset="1" stop-color="%s"/></linearGradient>'
            % (lt, mid, shade(mid, -0.08), lt) + K.blur_filter("b", 2.5))
    b = ['<path d="%s %s" fill="#2a2150" opacity="0.35" fill-rule="evenodd" transform="translate(0 3)" filter="url(#b)"/>' % (outer, inner),
         '<path d="%s %s" fill="url(#m)" fill-rule="evenodd"/>' % (outer, inner),
         '<path d="%s" fill="none" stroke="%s" stroke-width="2.5"/>' % (outer, dk),
         '<path d="%s" fill="none" stroke="%s" stroke-width="3"/>' % (inner, dk),
         '<path d="%s" fill="none" stroke="#ffffff" stroke-width="1.2" opacity="0.7" transform="translate(%s %s) scale(%s %s)"/>'
         % (outer, f(w * 0.03), f(h * 0.03), f(0.94), f(0.94))]
    if level == 0:
        # the unplayed frame: a little puzzle piece badge in the top corner invites play
        b.append(circle(w - 24, 24, 15, K.MINT, 'stroke="%s" stroke-width="2.5"' % K.MINT_DD))
        b.append('<g transform="translate(%s %s) scale(0.26) translate(-50 -50)">%s</g>' % (f(w - 24), f(24), K.icon("puzzle")))
    if gem:
        for (gx, gy) in ((12, 12), (w - 12, 12), (12, h - 12), (w - 12, h - 12)):
            b.append('<path d="M%s %s l9 9 l-9 9 l-9 -9 Z" fill="%s" stroke="%s" stroke-width="2"/>'
                     % (f(gx), f(gy - 9), gem, shade(gem, -0.45)))
            b.append(circle(gx - 2, gy - 3, 2.2, "#ffffff", 'opacity="0.85"'))
        for (gx, gy) in ((w / 2, 10),):
            b.append(circle(gx, gy, 7, gem, 'stroke="%s" stroke-width="2"' % shade(gem, -0.45)))
            b.append(circle(gx - 2, gy - 2, 2, "#ffffff", 'opacity="0.85"'))
    if nstars:
        gap = 33
        x0 = w / 2 - gap * (nstars - 1) / 2
        for i in range(nstars):
            sx = x0 + gap * i
            b.append(star(sx, h - 13, 15, "#5b3a12", inner=0.5, round_join=4.5, extra='opacity="0.55" transform="translate(0 1.5)"'))
            b.append(star(sx, h - 14, 14, K.YELLOW, inner=0.5, round_join=3.5, extra='stroke-width="3.5"'))
            b.append(star(sx, h - 14, 14, "none", inner=0.5, extra='stroke="#c4841a" stroke-width="1.6" stroke-linejoin="round"'))
            b.append(circle(sx - 3, h - 18, 2.2, "#ffffff", 'opacity="0.8"'))
    return doc(w, h, "".join(b), defs)


def puzzlelayout_svg():
    """A faint jigsaw grid laid over each thumbnail (shown at alpha 0.4)."""
    w, h = 181, 257
    cols, rows = 3, 4
    cw, ch = w / cols, h / rows
    paths = []
    for c in range(1, cols):
        x = c * cw
        d = "M%s 0" % f(x)
        for r in range(rows):
            y0 = r * ch
            s = 1 if (r + c) % 2 == 0 else -1
            d += (" L%s %s C%s %s %s %s %s %s C%s %s %s %s %s %s L%s %s" % (
                f(x), f(y0 + ch * 0.36),
                f(x + s * 4), f(y0 + ch * 0.3), f(x + s * 14), f(y0 + ch * 0.3), f(x + s * 13), f(y0 + ch * 0.5),
                f(x + s * 14), f(y0 + ch * 0.7), f(x + s * 4), f(y0 + ch * 0.7), f(x), f(y0 + ch * 0.64),
                f(x), f(y0 + ch)))
        paths.append(d)
    for r in range(1, rows):
        y = r * ch
        d = "M0 %s" % f(y)
        for c in range(cols):
            x0 = c * cw
            s = 1 if (r + c) % 2 == 1 else -1
            d += (" L%s %s C%s %s %s %s %s %s C%s %s %s %s %s %s L%s %s" % (
                f(x0 + cw * 0.36), f(y),
                f(x0 + cw * 0.3), f(y + s * 4), f(x0 + cw * 0.3), f(y + s * 14), f(x0 + cw * 0.5), f(y + s * 13),
                f(x0 + cw * 0.7), f(y + s * 14), f(x0 + cw * 0.7), f(y + s * 4), f(x0 + cw * 0.64), f(y),
                f(x0 + cw), f(y)))
        paths.append(d)
    b = ['<rect width="%s" height="%s" fill="url(#v)"/>' % (w, h)]
    for d in paths:
        b.append('<path d="%s" fill="none" stroke="#2a2150" stroke-width="3.2" opacity="0.55" transform="translate(0 1)"/>' % d)
        b.append('<path d="%s" fill="none" stroke="#ffffff" stroke-width="2.2"/>' % d)
    defs = K.rgrad("v", [(0.6, "#ffffff", 0), (1, "#2a2150", 0.35)])
    return doc(w, h, "".join(b), defs)


# ---------------------------------------------------------------- small bits

def scrollbar_svg():
    """Three 20 × 20 frames stacked: top cap, stretchable middle, bottom cap."""
    col = K.PURPLE
    b = ['<path d="M4 14 a6 6 0 0 1 12 0 V20 H4 Z" fill="%s"/>' % col,
         '<path d="M6.5 14 a3.5 3.5 0 0 1 3.5 -3.5 V20 H6.5 Z" fill="#ffffff" opacity="0.35"/>',
         rrect(4, 20, 12, 20, 0, col), rrect(6.5, 20, 3.5, 20, 0, "#ffffff", 'opacity="0.35"'),
         '<path d="M4 40 H16 V46 a6 6 0 0 1 -12 0 Z" fill="%s"/>' % col,
         '<path d="M6.5 40 H10 V49.5 a3.5 3.5 0 0 1 -3.5 -3.5 Z" fill="#ffffff" opacity="0.35"/>']
    return doc(20, 60, "".join(b))


def scrollbar_json():
    frames = []
    for i, name in enumerate(("top", "middle", "bottom")):
        frames.append({"filename": "scrollbar_%s" % name,
                       "frame": {"x": 0, "y": 20 * i, "w": 20, "h": 20},
                       "rotated": False, "trimmed": False,
                       "spriteSourceSize": {"x": 0, "y": 0, "w": 20, "h": 20},
                       "sourceSize": {"w": 20, "h": 20}})
    return {"frames": frames,
            "meta": {"app": "fabula tools/content/ui", "image": "scrollbar.png",
                     "format": "RGBA8888", "size": {"w": 20, "h": 60}, "scale": 1}}


def star_svg():
    """The twinkle of the star fields: a soft glow behind a rounded golden star."""
    defs = K.rgrad("g", [(0, "#fff6c8", 0.9), (1, "#ffd45c", 0)])
    b = [circle(10, 10.5, 10, "url(#g)"),
         star(10, 11, 7.2, "#ffe37a", inner=0.48, round_join=1.6),
         circle(8.6, 9.4, 1.3, "#ffffff", 'opacity="0.9"')]
    return doc(20, 21, "".join(b), defs)


def victorystar_svg():
    w, h = 96, 93
    defs = (K.vgrad("s", [(0, "#fff3a0"), (0.55, "#ffc93c"), (1, "#f29a1f")]) + K.blur_filter("b", 2))
    b = [star(48, 52, 42, "#7a3d0c", inner=0.5, round_join=9, extra='opacity="0.35" filter="url(#b)" transform="translate(0 3)"'),
         star(48, 50, 41, "#c86a12", inner=0.5, round_join=10),
         star(48, 50, 38, "url(#s)", inner=0.5, round_join=7),
         '<path d="M34 36 Q42 30 48 20" stroke="#ffffff" stroke-width="4" stroke-linecap="round" fill="none" opacity="0.7"/>',
         circle(40, 55, 3.5, "#5a2d0a"), circle(56, 55, 3.5, "#5a2d0a"),
         circle(41, 54, 1.2, "#ffffff"), circle(57, 54, 1.2, "#ffffff"),
         '<path d="M42 63 Q48 69 54 63" stroke="#5a2d0a" stroke-width="2.6" stroke-linecap="round" fill="none"/>',
         ellipse(34, 62, 4, 2.5, K.CORAL, 'opacity="0.55"'), ellipse(62, 62, 4, 2.5, K.CORAL, 'opacity="0.55"')]
    return doc(w, h, "".join(b), defs)


def scrollline_svg():
    return doc(5, 164, rrect(0.5, 0.5, 4, 163, 2, "#fff7e6", 'opacity="0.75" stroke="#5a4290" stroke-opacity="0.5" stroke-width="1"'))


def scrollbutton_svg():
    defs = K.vgrad("g", [(0, K.YELLOW_L), (1, K.YELLOW_D)])
    return doc(11, 38, rrect(0.75, 0.75, 9.5, 36.5, 4.75, "url(#g)", 'stroke="#c4841a" stroke-width="1.5"') +
               rrect(3, 4, 2.2, 14, 1.1, "#ffffff", 'opacity="0.7"'), defs)


def particle_svg():
    defs = K.rgrad("g", [(0, "#ffffff", 1), (0.35, "#fff3b0", 0.85), (1, "#ffd45c", 0)])
    return doc(32, 32, circle(16, 16, 16, "url(#g)"), defs)


def stars_emitter():
    """The sparkle when a piece reaches its home and behind each victory star: a short golden
    burst in the Particle Designer keys (y up, so a negative gravity pulls the sparks down)."""
    d = {"emitterType": 0, "maxParticles": 60, "duration": 0.3, "particleLifespan": 0.9,
         "particleLifespanVariance": 0.3, "angle": 90, "angleVariance": 180, "speed": 190,
         "speedVariance": 70, "gravityx": 0, "gravityy": -160, "radialAcceleration": -40,
         "radialAccelVariance": 20, "tangentialAcceleration": 0, "tangentialAccelVariance": 30,
         "sourcePositionx": 0, "sourcePositiony": 0, "sourcePositionVariancex": 14,
         "sourcePositionVariancey": 14, "startParticleSize": 30, "startParticleSizeVariance": 12,
         "finishParticleSize": 6, "finishParticleSizeVariance": 4, "rotationStart": 0,
         "rotationStartVariance": 180, "rotationEnd": 180, "rotationEndVariance": 90,
         "startColorRed": 1, "startColorGreen": 0.93, "startColorBlue": 0.55, "startColorAlpha": 1,
         "startColorVarianceRed": 0, "startColorVarianceGreen": 0.07, "startColorVarianceBlue": 0.3,
         "startColorVarianceAlpha": 0, "finishColorRed": 1, "finishColorGreen": 0.75,
         "finishColorBlue": 0.35, "finishColorAlpha": 0, "finishColorVarianceRed": 0,
         "finishColorVarianceGreen": 0.1, "finishColorVarianceBlue": 0.1, "finishColorVarianceAlpha": 0,
         "maxRadius": 0, "maxRadiusVariance": 0, "minRadius": 0, "rotatePerSecond": 0,
         "rotatePerSecondVariance": 0, "blendFuncSource": 770, "blendFuncDestination": 1,
         "textureFileName": "sparkle.png"}
    return d


def cloud_svg(i):
    """Seven different soft clouds for the board's sky."""
    rng = random.Random(100 + i)
    w = [210, 200, 240, 170, 180, 190, 190][i - 1]
    h = int(w * 0.55)
    n = rng.randint(3, 5)
    bumps = []
    for k in range(n):
        t = (k + 0.5) / n
        bx = (t - 0.5) * 0.75
        r = 0.28 + 0.16 * math.sin(t * math.pi) + rng.uniform(-0.03, 0.05)
        bumps.append((bx, 0.05 - r * 0.55, r))
    body = K.cloud_path(w / 2, h * 0.62, w * 0.86, h * 0.62, bumps)
    defs = (K.vgrad("c", [(0, "#ffffff"), (1, "#e9e2fb")]) + K.blur_filter("b", 3))
    b = ['<g color="#6b58a8" opacity="0.22" filter="url(#b)" transform="translate(4 8)">%s</g>' % body,
         '<g color="#ffffff">%s</g>' % body,
         '<g color="#d9cff3" opacity="0.55" transform="translate(0 %s) scale(1 0.35) translate(0 %s)">%s</g>'
         % (f(h * 0.76), f(-h * 0.62), K.cloud_path(w / 2, h * 0.62, w * 0.8, h * 0.5, bumps[:2]))]
    return doc(w, h, "".join(b), defs), w, h


def eye_toggle_svg(selected):
    """The reference button: an eye that lights up in yellow while the picture is shown."""
    colour = K.YELLOW_D if selected else K.PURPLE
    svg = K.round_button(100, colour, "eye", pressed=selected)
    if selected:
        glow = K.rgrad("gl", [(0.55, "#fff3a0", 0.9), (1, "#fff3a0", 0)])
        svg = svg.replace("<defs>", "<defs>" + glow, 1).replace("</defs>", "</defs>" + circle(50, 52, 50, "url(#gl)"), 1)
    return svg


def slider_track_svg(w, h, notches):
    """The level slider's groove with a dot for every level; the knob runs over it."""
    defs = K.vgrad("t", [(0, shade(K.PURPLE_D, -0.1)), (1, K.PURPLE)])
    r = h * 0.32
    b = [rrect(2, h / 2 - r + 3, w - 4, 2 * r, r, "#2a2150", 'opacity="0.25"'),
         rrect(2, h / 2 - r, w - 4, 2 * r, r, K.CREAM_D),
         rrect(8, h / 2 - r * 0.55, w - 16, r * 1.1, r * 0.55, "url(#t)")]
    for x in notches:
        b.append(circle(x, h / 2, r * 0.42, K.YELLOW_L))
    return doc(w, h, "".join(b), defs)


def slider_knob_svg():
    defs = K.vgrad("k", [(0, K.YELLOW_L), (1, K.YELLOW_D)]) + K.blur_filter("b", 2.5)
    b = [circle(42, 47, 34, "#2a2150", 'opacity="0.3" filter="url(#b)"'),
         circle(42, 42, 34, K.CREAM), circle(42, 42, 29, "url(#k)"),
         ellipse(42, 28, 16, 7, "#ffffff", 'opacity="0.35"'),
         '<g transform="translate(42 43) scale(0.42) translate(-50 -50)">%s</g>' % K.icon("puzzle", "#b86f12")]
    return doc(84, 84, "".join(b), defs)


def grid_icon_svg(cols, rows, size):
    """Tiny piece grids at the two ends of the slider: few pieces, many pieces."""
    w = size
    h = size * 1.3
    cw, ch = (w - 8) / cols, (h - 8) / rows
    b = [rrect(0, 0, w, h, 6, K.MINT_D)]
    for c in range(cols):
        for r in range(rows):
            b.append(rrect(4 + c * cw + 1, 4 + r * ch + 1, cw - 2, ch - 2, min(cw, ch) * 0.22, K.CREAM))
    return doc(w, h, "".join(b))


def dropdown_svg(w, h, pressed):
    face = K.shade(K.CREAM, -0.06) if pressed else "#ffffff"
    b = [rrect(2, 4, w - 4, h - 6, 12, "#2a2150", 'opacity="0.18"'),
         rrect(2, 2 + (2 if pressed else 0), w - 4, h - 8, 12, face, 'stroke="%s" stroke-width="3"' % K.PURPLE),
         '<g transform="translate(%s %s) scale(0.34) translate(-50 -50)">%s</g>'
         % (f(w - 22), f(h / 2 - 1 + (2 if pressed else 0)), K.icon("down", K.PURPLE))]
    return doc(w, h, "".join(b))


def speed_svg(w, h, pressed=False, chosen=False):
    """A choice pill of the reading speed: white like the drop-downs, golden once chosen."""
    face = K.YELLOW if chosen else (K.shade(K.CREAM, -0.06) if pressed else "#ffffff")
    sink = 2 if pressed else 0
    b = [rrect(2, 4, w - 4, h - 6, (h - 8) / 2, "#2a2150", 'opacity="0.18"'),
         rrect(2, 2 + sink, w - 4, h - 8, (h - 8) / 2, face,
               'stroke="%s" stroke-width="3"' % (K.PURPLE_D if chosen else K.PURPLE))]
    if chosen:
        b.append(rrect(14, 7, w - 28, (h - 8) * 0.28, (h - 8) * 0.14, "#ffffff", 'opacity="0.4"'))
    return doc(w, h, "".join(b))


def slot_svg(w, h):
    b = [rrect(2, 5, w - 4, h - 6, 14, "#2a2150", 'opacity="0.2"'),
         rrect(2, 2, w - 4, h - 6, 14, "#ffffff", 'stroke="%s" stroke-width="4"' % K.MINT_D),
         rrect(12, h - 22, w - 24, 5, 2.5, K.MINT, 'opacity="0.7"')]
    return doc(w, h, "".join(b))


def ribbon_svg(w, h, colour):
    """A banner ribbon behind titles, with folded ends."""
    d = shade(colour, -0.3)
    b = ['<path d="M0 %s L%s %s L%s %s L%s %s L0 %s L%s %s Z" fill="%s"/>' % (
            f(h * 0.3), f(w * 0.12), f(h * 0.3), f(w * 0.12), f(h), f(0), f(h), f(h), f(w * 0.05), f(h * 0.65), d),
         '<path d="M%s %s L%s %s L%s %s L%s %s L%s %s L%s %s Z" fill="%s"/>' % (
            f(w), f(h * 0.3), f(w * 0.88), f(h * 0.3), f(w * 0.88), f(h), f(w), f(h), f(w), f(h), f(w * 0.95), f(h * 0.65), d),
         '<path d="M%s 0 Q%s %s %s 0 L%s %s Q%s %s %s %s Z" fill="%s"/>' % (
            f(w * 0.08), f(w / 2), f(h * 0.12), f(w * 0.92), f(w * 0.92), f(h * 0.8), f(w / 2), f(h * 0.92), f(w * 0.08), f(h * 0.8), colour),
         '<path d="M%s %s Q%s %s %s %s" stroke="#ffffff" stroke-width="3" fill="none" opacity="0.35" stroke-dasharray="10 8"/>' % (
            f(w * 0.1), f(h * 0.12), f(w / 2), f(h * 0.24), f(w * 0.9), f(h * 0.12))]
    return doc(w, h, "".join(b))


def readbookframe_svg():
    """The frame around the tale's cover: a golden picture frame with a bookmark ribbon."""
    w, h = 236, 236
    cx, cy = w / 2, h / 2
    hw, hh = 181 / 2 - 3, 180 / 2 - 3
    outer = "M%s %s h%s a22 22 0 0 1 22 22 v%s a22 22 0 0 1 -22 22 h%s a22 22 0 0 1 -22 -22 v%s a22 22 0 0 1 22 -22 Z" % (
        f(30), f(4), f(w - 60), f(h - 52), f(-(w - 60)), f(-(h - 52)))
    inner = "M%s %s h%s v%s h%s Z" % (f(cx - hw), f(cy - hh), f(2 * hw), f(2 * hh), f(-2 * hw))
    defs = ('<linearGradient id="m" x1="0" y1="0" x2="1" y2="1"><stop offset="0" stop-color="#fff0a8"/>'
            '<stop offset="0.5" stop-color="#f6c141"/><stop offset="1" stop-color="#e29a2a"/></linearGradient>'
            + K.blur_filter("b", 3))
    b = ['<path d="%s %s" fill="#2a2150" opacity="0.35" fill-rule="evenodd" filter="url(#b)" transform="translate(0 5)"/>' % (outer, inner),
         '<path d="%s %s" fill="url(#m)" fill-rule="evenodd" stroke="#b8741a" stroke-width="3"/>' % (outer, inner),
         '<path d="%s" fill="none" stroke="#b8741a" stroke-width="3"/>' % inner]
    for (sx, sy) in ((16, 16), (w - 16, 16), (16, h - 16), (w - 16, h - 16)):
        b.append(star(sx, sy, 13, K.CORAL, inner=0.5, round_join=3, extra='stroke-width="3"'))
        b.append(circle(sx - 2, sy - 3, 2, "#ffffff", 'opacity="0.8"'))
    # bookmark ribbon hanging from the top edge
    b.append('<path d="M%s 0 h26 v44 l-13 -10 l-13 10 Z" fill="%s" stroke="%s" stroke-width="2"/>'
             % (f(w - 62), K.PURPLE, K.PURPLE_D))
    return doc(w, h, "".join(b), defs)


def tray_svg(w, h):
    """The tray's backing: a wooden-cream shelf under the scrolling pieces."""
    defs = K.vgrad("t", [(0, "#fbe7c2"), (1, "#f0cf95")]) + K.blur_filter("b", 6)
    b = [rrect(10, 16, w - 20, h - 20, 30, "#2a2150", 'opacity="0.35" filter="url(#b)"'),
         rrect(6, 6, w - 12, h - 12, 28, "url(#t)")]
    for k in range(1, 4):
        y = 6 + (h - 12) * k / 4
        b.append('<path d="M30 %s Q%s %s %s %s" stroke="#e3b877" stroke-width="2" fill="none" opacity="0.6"/>'
                 % (f(y), f(w / 2), f(y + 6), f(w - 30), f(y)))
    return doc(w, h, "".join(b), defs)


def tray_overlay_svg(w, h, m):
    """Drawn above the tray's pieces: a friendly rim m units wide around a transparent window."""
    outer = rrect(0, 0, w, h, 34, "#000")
    path_outer = "M34 0 H%s A34 34 0 0 1 %s 34 V%s A34 34 0 0 1 %s %s H34 A34 34 0 0 1 0 %s V34 A34 34 0 0 1 34 0 Z" % (
        f(w - 34), f(w), f(h - 34), f(w - 34), f(h), f(h - 34))
    path_inner = "M%s %s H%s A22 22 0 0 1 %s %s V%s A22 22 0 0 1 %s %s H%s A22 22 0 0 1 %s %s V%s A22 22 0 0 1 %s %s Z" % (
        f(m + 22), f(m), f(w - m - 22), f(w - m), f(m + 22), f(h - m - 22), f(w - m - 22), f(h - m),
        f(m + 22), f(m), f(h - m - 22), f(m + 22), f(m + 22), f(m))
    defs = K.vgrad("r", [(0, K.MINT_L), (1, K.MINT_D)])
    b = ['<path d="%s %s" fill="url(#r)" fill-rule="evenodd" stroke="%s" stroke-width="3"/>' % (path_outer, path_inner, K.MINT_DD),
         '<path d="%s" fill="none" stroke="#ffffff" stroke-width="2" opacity="0.6" transform="translate(0 -1)"/>' % path_inner]
    for x in (w * 0.25, w * 0.5, w * 0.75):
        b.append(star(x, m / 2 + 1, 6, K.YELLOW, inner=0.45, round_join=1.5))
    del outer
    return doc(w, h, "".join(b), defs)


def boardpaper_svg(w, h):
    """A soft paper sheet behind the puzzle area, so the outline and pieces read clearly."""
    defs = K.blur_filter("b", 8) + K.vgrad("p", [(0, "#fffaf0"), (1, "#f7ead0")])
    b = [rrect(14, 22, w - 28, h - 28, 26, "#1c153a", 'opacity="0.4" filter="url(#b)"'),
         rrect(10, 10, w - 20, h - 20, 24, "url(#p)", 'stroke="%s" stroke-width="4"' % K.CREAM_D)]
    return doc(w, h, "".join(b), defs)


def langbar_svg(w, h):
    return doc(w, h, rrect(3, 6, w - 6, h - 8, h / 2 - 4, "#2a2150", 'opacity="0.15"') +
               rrect(3, 3, w - 6, h - 8, h / 2 - 4, "#ffffff", 'stroke="%s" stroke-width="3"' % K.MINT))


def lock_badge_svg():
    """The parental gate's badge: a friendly padlock in a circle."""
    b = [circle(60, 62, 56, "#2a2150", 'opacity="0.2"'), circle(60, 58, 56, K.PURPLE),
         circle(60, 58, 48, K.PURPLE_L),
         '<path d="M44 54 V44 a16 16 0 0 1 32 0 V54" stroke="%s" stroke-width="9" fill="none" stroke-linecap="round"/>' % K.PURPLE_D,
         rrect(36, 52, 48, 38, 9, K.YELLOW, 'stroke="%s" stroke-width="3"' % K.YELLOW_D),
         circle(60, 68, 5, K.PURPLE_D), rrect(57.5, 68, 5, 12, 2.5, K.PURPLE_D)]
    return doc(120, 120, "".join(b))


# ---------------------------------------------------------------- backgrounds (960 × 1800, canvas y −234 … 1566)

BG_W, BG_H, BG_Y0 = 960, 1800, 234


def _hills(rng, base, colours, amp=60, n=5, flip=0.0):
    out = []
    for i, col in enumerate(colours):
        y = base + i * 70
        pts = []
        for k in range(n + 1):
            pts.append((k * BG_W / n, y + rng.uniform(-amp, amp) * (1 - i * 0.2)))
        d = "M0 %s" % f(BG_H)
        d += " L0 %s" % f(pts[0][1])
        for k in range(1, len(pts)):
            x0, y0 = pts[k - 1]
            x1, y1 = pts[k]
            d += " C%s %s %s %s %s %s" % (f(x0 + (x1 - x0) * 0.5), f(y0), f(x0 + (x1 - x0) * 0.5), f(y1), f(x1), f(y1))
        d += " L%s %s Z" % (f(BG_W), f(BG_H))
        out.append('<path d="%s" fill="%s"/>' % (d, col))
    return "".join(out)


def _soft_clouds(rng, n, ymin, ymax, colour="#ffffff", op=0.7):
    out = []
    for _ in range(n):
        cx = rng.uniform(0, BG_W)
        cy = rng.uniform(ymin, ymax)
        w = rng.uniform(140, 260)
        bumps = [(-0.25, -0.15, 0.42), (0.02, -0.3, 0.55), (0.27, -0.12, 0.4)]
        out.append('<g color="%s" opacity="%s">%s</g>' % (colour, f(op), K.cloud_path(cx, cy, w, w * 0.35, bumps)))
    return "".join(out)


def _sparkles(rng, n, ymin, ymax, colour="#ffffff", op=0.8):
    out = []
    for _ in range(n):
        x, y = rng.uniform(10, BG_W - 10), rng.uniform(ymin, ymax)
        r = rng.uniform(2, 6)
        out.append(star(x, y, r * 1.8, colour, inner=0.42, extra='opacity="%s"' % f(op * rng.uniform(0.5, 1))))
    return "".join(out)


def _flowers(rng, n, ymin, ymax):
    out = []
    for _ in range(n):
        x, y = rng.uniform(0, BG_W), rng.uniform(ymin, ymax)
        col = rng.choice([K.YELLOW, "#ffffff", K.PINK, K.CORAL])
        for k in range(5):
            a = k * 72
            out.append(circle(x + 6 * math.cos(math.radians(a)), y + 6 * math.sin(math.radians(a)), 4.5, col))
        out.append(circle(x, y, 3.5, K.YELLOW_D))
    return "".join(out)


def bg_home_svg():
    rng = random.Random(7)
    y = lambda cy: cy + BG_Y0
    defs = K.vgrad("sky", [(0, "#b9a3df"), (0.22, "#d9cbf0"), (0.45, "#fff0d4"), (0.7, "#e4f7ec"), (1, "#bfead6")])
    defs += K.rgrad("sun", [(0, "#fff6cf", 1), (0.5, "#ffe59a", 0.6), (1, "#ffe59a", 0)])
    b = ['<rect width="%s" height="%s" fill="url(#sky)"/>' % (BG_W, BG_H),
         circle(780, y(330), 260, "url(#sun)"),
         _sparkles(rng, 26, y(-230), y(200), "#ffffff", 0.75),
         _soft_clouds(rng, 6, y(120), y(560), "#ffffff", 0.55),
         _hills(rng, y(520), ["#c6eedb", "#a6e3c9", "#8fd8bb"], amp=50, n=4),
         _hills(rng, y(1180), [K.MINT, K.MINT_D, "#43a789"], amp=40, n=5),
         _flowers(rng, 22, y(1300), y(1540))]
    # the cream panel behind the thumbnails' scroll view (x 122..827, y 630..1269)
    pw, ph = 750, 690
    panel = K.panel(pw, ph, fill=K.CREAM, border=K.YELLOW_D, radius=50)
    inner = panel[panel.index("<defs>"):panel.rindex("</svg>")]
    b.append('<svg x="%s" y="%s" width="%s" height="%s" viewBox="0 0 %s %s">%s</svg>'
             % (f(474.5 - pw / 2), f(y(949.5) - ph / 2), pw, ph, pw, ph, inner.replace('id="', 'id="hp').replace("url(#", "url(#hp")))
    return doc(BG_W, BG_H, "".join(b), defs)


def bg_board_svg():
    """The dusk sky above the puzzle and behind every tale scene."""
    rng = random.Random(11)
    y = lambda cy: cy + BG_Y0
    defs = K.vgrad("sky", [(0, "#2f2560"), (0.18, "#4e3a82"), (0.36, "#8a6bbf"), (0.55, "#f2b8a8"),
                           (0.72, "#ffe3b0"), (1, "#bfe8cf")])
    b = ['<rect width="%s" height="%s" fill="url(#sky)"/>' % (BG_W, BG_H),
         _sparkles(rng, 40, y(-230), y(380), "#fff6cf", 0.85),
         circle(820, y(60), 46, "#fff3c4", 'opacity="0.95"'), circle(838, y(48), 40, "#7f63b5", 'opacity="0.9"'),
         _hills(rng, y(980), ["#b7a3df", "#9d86cf"], amp=60, n=4),
         _hills(rng, y(1120), ["#8fd8bb", K.MINT_D, "#3f9c80"], amp=35, n=5),
         _flowers(rng, 16, y(1330), y(1540))]
    return doc(BG_W, BG_H, "".join(b), defs)


def bg_parents_svg():
    rng = random.Random(5)
    defs = K.vgrad("sky", [(0, "#dff5ec"), (0.5, "#f7fbf4"), (1, "#cdeee0")])
    b = ['<rect width="%s" height="%s" fill="url(#sky)"/>' % (BG_W, BG_H)]
    for k in range(60):
        x, yy = rng.uniform(0, BG_W), rng.uniform(0, BG_H)
        b.append(circle(x, yy, rng.uniform(6, 22), rng.choice([K.MINT_L, "#ffffff", K.YELLOW_L]), 'opacity="0.5"'))
    b.append(_hills(rng, 1450 + BG_Y0 - 150, [K.MINT_L, K.MINT], amp=30, n=4))
    return doc(BG_W, BG_H, "".join(b), defs)


def bg_shop_svg():
    rng = random.Random(3)
    defs = K.vgrad("sky", [(0, "#3b2d6e"), (0.3, "#7a5bb0"), (0.7, "#c9a9e6"), (1, "#f6d9c2")])
    b = ['<rect width="%s" height="%s" fill="url(#sky)"/>' % (BG_W, BG_H),
         _sparkles(rng, 70, 0, BG_H * 0.8, "#fff6cf", 0.8),
         _soft_clouds(rng, 6, BG_H * 0.55, BG_H * 0.95, "#ffffff", 0.35)]
    return doc(BG_W, BG_H, "".join(b), defs)


# ---------------------------------------------------------------- catalogue

def _btn(path, size, colour, icon_name, **kw):
    stem = path[:-4]
    return [(path, size, size, K.round_button(size, colour, icon_name, **kw), "png"),
            (stem + "_over.png", size, size, K.round_button(size, colour, icon_name, pressed=True, **kw), "png")]


def _pill(path, w, h, colour, icon_name=None):
    stem = path[:-4]
    return [(path, w, h, K.pill_button(w, h, colour, icon_name=icon_name), "png"),
            (stem + "_over.png", w, h, K.pill_button(w, h, colour, pressed=True, icon_name=icon_name), "png")]


def catalogue(geo):
    R = "resource/"
    C = R + "common/"
    out = []
    # common: popups, stars, scroll bar
    out.append((C + "scrollbar.png", 20, 60, scrollbar_svg(), "png"))
    out.append((C + "star.png", 20, 21, star_svg(), "png"))
    out.append((C + "victorystar.png", 96, 93, victorystar_svg(), "png"))
    out += _btn(C + "btn_close.png", 84, K.CORAL, "close")
    out += _btn(C + "btn_ok.png", 124, K.MINT_D, "ok")
    out += _btn(C + "btn_no.png", 124, K.CORAL, "close")
    out += _btn(C + "btn_play.png", 150, K.MINT_D, "play")
    out += _btn(C + "btn_camera.png", 160, K.BLUE, "camera")
    out += _btn(C + "btn_album.png", 160, K.PURPLE, "photo")
    out += _btn(C + "btn_restart.png", 124, K.YELLOW_D, "restart")
    out += _btn(C + "btn_book.png", 124, K.PURPLE, "book")
    out += _btn(C + "btn_home.png", 124, K.BLUE, "home")
    out += _btn(C + "btn_readagain.png", 124, K.MINT_D, "readagain")
    out += _btn(C + "btn_autoplay.png", 140, K.BLUE, "autoplay")
    out += _btn(C + "btn_readittome.png", 140, K.CORAL, "speaker")
    out += _btn(C + "btn_readbymyself.png", 140, K.MINT_D, "book")
    out.append((C + "dropdown.png", 150, 48, dropdown_svg(150, 48, False), "png"))
    out.append((C + "dropdown_over.png", 150, 48, dropdown_svg(150, 48, True), "png"))
    out.append((C + "speed.png", 140, 48, speed_svg(140, 48), "png"))
    out.append((C + "speed_over.png", 140, 48, speed_svg(140, 48, pressed=True), "png"))
    out.append((C + "speed_chosen.png", 140, 48, speed_svg(140, 48, chosen=True), "png"))
    out.append((C + "slider_track.png", geo["track_w"], 60, slider_track_svg(geo["track_w"], 60, geo["track_notches"]), "png"))
    out.append((C + "slider_knob.png", 84, 84, slider_knob_svg(), "png"))
    out.append((C + "pieces_few.png", 44, 57, grid_icon_svg(2, 2, 44), "png"))
    out.append((C + "pieces_many.png", 44, 57, grid_icon_svg(5, 7, 44), "png"))
    for name, (w, h, border, header) in geo["panels"].items():
        out.append((C + "panel_%s.png" % name, w, h, K.panel(w, h, border=border, header=header), "png"))
    out.append((C + "ribbon_purple.png", 420, 90, ribbon_svg(420, 90, K.PURPLE), "png"))
    out.append((C + "ribbon_small.png", 360, 86, ribbon_svg(360, 86, K.PURPLE), "png"))
    out.append((C + "ribbon_mint.png", 420, 90, ribbon_svg(420, 90, K.MINT_D), "png"))
    # choice screen
    P = R + "choosepuzzle/"
    out.append((P + "background.jpg", BG_W, BG_H, bg_home_svg(), "jpg"))
    out.append((P + "puzzleframe.png", FRAME_W, FRAME_H, frame_svg(0), "png"))
    for L in range(1, 6):
        out.append((P + "framedone%d.png" % L, FRAME_W, FRAME_H, frame_svg(L), "png"))
    out.append((P + "puzzlelayout.png", 181, 257, puzzlelayout_svg(), "png"))
    out.append((P + "readbookframe.png", 236, 236, readbookframe_svg(), "png"))
    out.append((P + "ribbon.png", 560, 96, ribbon_svg(560, 96, K.PURPLE), "png"))
    out += _btn(P + "btn_photo.png", 140, K.BLUE, "camera")
    out += _btn(P + "btn_config.png", 100, K.PURPLE, "settings")
    out += _btn(P + "btn_shop.png", 140, K.CORAL, "shop")
    # puzzle board
    Z = R + "puzzle/"
    out.append((Z + "background.jpg", BG_W, BG_H, bg_board_svg(), "jpg"))
    for i in range(1, 8):
        svg, w, h = cloud_svg(i)
        out.append((Z + "cloud%d.png" % i, w, h, svg, "png"))
    tw, th = geo["tray_frame"]
    out.append((Z + "puzzleboxoverlay.png", tw, th, tray_overlay_svg(tw, th, geo["tray_rim"]), "png"))
    out.append((Z + "traybg.png", tw, th, tray_svg(tw, th), "png"))
    pw, ph = geo["paper"]
    out.append((Z + "boardpaper.png", pw, ph, boardpaper_svg(pw, ph), "png"))
    out += _btn(Z + "btn_back.png", 92, K.CORAL, "back")
    out += _btn(Z + "btn_restart.png", 92, K.YELLOW_D, "restart")
    out += _btn(Z + "btn_book.png", 92, K.PURPLE, "book")
    out += _btn(Z + "arrow_left.png", geo["arrow_size"], K.YELLOW_D, "back")
    out += _btn(Z + "arrow_right.png", geo["arrow_size"], K.YELLOW_D, "next")
    out.append((Z + "reference.png", 92, 92, eye_toggle_svg(False), "png"))
    out.append((Z + "reference_sel.png", 92, 92, eye_toggle_svg(True), "png"))
    out.append((Z + "sparkle.png", 32, 32, particle_svg(), "png"))
    # parental gate
    G = R + "parentalgate/"
    out.append((G + "panel.png", 720, 1000, K.panel(720, 1000, border=K.PURPLE, header=(K.PURPLE_L, 120)), "png"))
    out += _btn(G + "numbutton.png", 124, K.MINT_D, None)
    out.append((G + "slot.png", 96, 110, slot_svg(96, 110), "png"))
    out += _btn(G + "btn_close.png", 88, K.CORAL, "close")
    out.append((G + "lock.png", 120, 120, lock_badge_svg(), "png"))
    # parents area
    A = R + "parentsarea/"
    out.append((A + "background.jpg", BG_W, BG_H, bg_parents_svg(), "jpg"))
    out.append((A + "panel.png", 760, 900, K.panel(760, 900, border=K.MINT_D, header=(K.MINT, 130)), "png"))
    out += _btn(A + "btn_back.png", 96, K.CORAL, "back")
    out += _pill(A + "btn_moreapps.png", 560, 104, K.PURPLE, "apps")
    out += _pill(A + "btn_rate.png", 560, 104, K.YELLOW_D, "rate")
    out += _pill(A + "btn_support.png", 560, 104, K.BLUE, "mail")
    out.append((A + "langbar.png", 700, 76, langbar_svg(700, 76), "png"))
    # promotions
    S = R + "shop/"
    out.append((S + "background.jpg", BG_W, BG_H, bg_shop_svg(), "jpg"))
    out += _btn(S + "btn_home.png", 96, K.BLUE, "home")
    out.append((S + "ribbon.png", 560, 96, ribbon_svg(560, 96, K.CORAL), "png"))
    # tale scene bar
    T = R + "talescreenui/"
    out.append((T + "scrollline.png", 5, 164, scrollline_svg(), "png"))
    out.append((T + "scrollbutton.png", 11, 38, scrollbutton_svg(), "png"))
    out += _btn(T + "btn_previous.png", 96, K.YELLOW_D, "back")
    out += _btn(T + "btn_next.png", 96, K.YELLOW_D, "next")
    out += _btn(T + "btn_home.png", 86, K.BLUE, "home")
    out += _btn(T + "btn_browse.png", 86, K.PURPLE, "browse")
    out += _btn(T + "btn_puzzle.png", 86, K.MINT_D, "puzzle")
    return out
