"""Tiny SVG writer for the tale's pictures: compact numbers, shared gradients and smooth paths.
Gradients are keyed by their content, so a picture made of many figures carries each once and
the same drawing always gives the same bytes."""

import hashlib
import math


def f(v):
    s = ("%.2f" % v).rstrip("0").rstrip(".")
    return "0" if s in ("-0", "") else s


class Doc:
    """Collects the <defs> of one SVG document while its body is being drawn."""

    def __init__(self):
        self.defs = {}

    def _add(self, kind, body):
        key = "g" + hashlib.sha1((kind + body).encode()).hexdigest()[:10]
        if key not in self.defs:
            self.defs[key] = body.replace("@ID@", key)
        return "url(#%s)" % key

    @staticmethod
    def _stops(stops):
        out = []
        for st in stops:
            off, col = st[0], st[1]
            op = st[2] if len(st) > 2 else 1
            out.append('<stop offset="%s" stop-color="%s"%s/>' % (
                f(off), col, "" if op == 1 else ' stop-opacity="%s"' % f(op)))
        return "".join(out)

    def lin(self, stops, x1=0, y1=0, x2=0, y2=1, user=False):
        units = ' gradientUnits="userSpaceOnUse"' if user else ""
        body = '<linearGradient id="@ID@" x1="%s" y1="%s" x2="%s" y2="%s"%s>%s</linearGradient>' % (
            f(x1), f(y1), f(x2), f(y2), units, self._stops(stops))
        return self._add("l", body)

    def rad(self, stops, cx=0.5, cy=0.5, r=0.5, fx=None, fy=None, user=False):
        units = ' gradientUnits="userSpaceOnUse"' if user else ""
        fxy = ""
        if fx is not None:
            fxy = ' fx="%s" fy="%s"' % (f(fx), f(fy))
        body = '<radialGradient id="@ID@" cx="%s" cy="%s" r="%s"%s%s>%s</radialGradient>' % (
            f(cx), f(cy), f(r), fxy, units, self._stops(stops))
        return self._add("r", body)

    def blur(self, sd):
        body = ('<filter id="@ID@" x="-50%%" y="-50%%" width="200%%" height="200%%">'
                '<feGaussianBlur stdDeviation="%s"/></filter>' % f(sd))
        return self._add("b", body)

    def svg(self, w, h, body, view=None, out_w=None, out_h=None):
        vb = view or (0, 0, w, h)
        return ('<svg xmlns="http://www.w3.org/2000/svg" width="%s" height="%s" viewBox="%s">'
                '<defs>%s</defs>%s</svg>' % (
                    f(out_w or w), f(out_h or h), " ".join(f(v) for v in vb),
                    "".join(self.defs[k] for k in sorted(self.defs)), body))


def attrs(fill=None, stroke=None, sw=None, op=None, extra=""):
    s = ""
    if fill is not None:
        s += ' fill="%s"' % fill
    if stroke is not None:
        s += ' stroke="%s"' % stroke
        if sw is not None:
            s += ' stroke-width="%s"' % f(sw)
        s += ' stroke-linecap="round" stroke-linejoin="round"'
    if op is not None and op != 1:
        s += ' opacity="%s"' % f(op)
    return s + extra


def circle(cx, cy, r, fill, **kw):
    return '<circle cx="%s" cy="%s" r="%s"%s/>' % (f(cx), f(cy), f(r), attrs(fill, **kw))


def ellipse(cx, cy, rx, ry, fill, rot=0, **kw):
    t = ' transform="rotate(%s %s %s)"' % (f(rot), f(cx), f(cy)) if rot else ""
    return '<ellipse cx="%s" cy="%s" rx="%s" ry="%s"%s%s/>' % (
        f(cx), f(cy), f(rx), f(ry), t, attrs(fill, **kw))


def rect(x, y, w, h, fill, rx=0, **kw):
    r = ' rx="%s"' % f(rx) if rx else ""
    return '<rect x="%s" y="%s" width="%s" height="%s"%s%s/>' % (
        f(x), f(y), f(w), f(h), r, attrs(fill, **kw))


def path(d, fill="none", **kw):
    return '<path d="%s"%s/>' % (d, attrs(fill, **kw))


def line(x1, y1, x2, y2, stroke, sw, op=1):
    return '<path d="M%s %sL%s %s"%s/>' % (f(x1), f(y1), f(x2), f(y2),
                                           attrs("none", stroke=stroke, sw=sw, op=op))


def g(body, tr="", op=1, extra=""):
    t = ' transform="%s"' % tr if tr else ""
    o = ' opacity="%s"' % f(op) if op != 1 else ""
    return "<g%s%s%s>%s</g>" % (t, o, extra, body)


def at(x, y, s=1, rot=0, flip=False):
    """The transform that puts a figure drawn around (0, 0) at (x, y)."""
    t = "translate(%s %s)" % (f(x), f(y))
    if rot:
        t += " rotate(%s)" % f(rot)
    if s != 1 or flip:
        t += " scale(%s %s)" % (f(-s if flip else s), f(s))
    return t


def smooth(points, closed=False):
    """A Catmull-Rom curve through the points, as cubic Bezier path data."""
    pts = list(points)
    n = len(pts)
    if n < 2:
        return ""
    d = "M%s %s" % (f(pts[0][0]), f(pts[0][1]))
    rng = range(n if closed else n - 1)
    for i in rng:
        p0 = pts[(i - 1) % n] if (closed or i > 0) else pts[i]
        p1 = pts[i]
        p2 = pts[(i + 1) % n]
        p3 = pts[(i + 2) % n] if (closed or i + 2 < n) else p2
        c1 = (p1[0] + (p2[0] - p0[0]) / 6, p1[1] + (p2[1] - p0[1]) / 6)
        c2 = (p2[0] - (p3[0] - p1[0]) / 6, p2[1] - (p3[1] - p1[1]) / 6)
        d += "C%s %s %s %s %s %s" % (f(c1[0]), f(c1[1]), f(c2[0]), f(c2[1]), f(p2[0]), f(p2[1]))
    if closed:
        d += "Z"
    return d


def ridge_points(x0, x1, base, amps, seed=0.0, step=40):
    pts = []
    x = x0
    while x <= x1 + 0.1:
        y = base
        for i, (a, w) in enumerate(amps):
            y -= a * math.sin(x / w + seed * (i + 1.7))
        pts.append((x, y))
        x += step
    return pts


def ridge(x0, x1, base, amps, seed=0.0, step=40, bottom=None):
    """A closed shape whose top edge is a gentle wave (hills, banks, treelines)."""
    d = smooth(ridge_points(x0, x1, base, amps, seed, step))
    bot = bottom if bottom is not None else 1400
    d += "L%s %sL%s %sZ" % (f(x1), f(bot), f(x0), f(bot))
    return d


def star_path(cx, cy, r_out, r_in, points=5, rot=-90):
    d = ""
    for i in range(points * 2):
        r = r_out if i % 2 == 0 else r_in
        a = math.radians(rot + i * 180 / points)
        d += ("M" if i == 0 else "L") + "%s %s" % (f(cx + r * math.cos(a)), f(cy + r * math.sin(a)))
    return d + "Z"


def sparkle_path(cx, cy, r, thin=0.22):
    """A four-pointed twinkle."""
    t = r * thin
    return ("M%s %sQ%s %s %s %sQ%s %s %s %sQ%s %s %s %sQ%s %s %s %sZ" % (
        f(cx), f(cy - r), f(cx + t), f(cy - t), f(cx + r), f(cy),
        f(cx + t), f(cy + t), f(cx), f(cy + r),
        f(cx - t), f(cy + t), f(cx - r), f(cy),
        f(cx - t), f(cy - t), f(cx), f(cy - r)))
