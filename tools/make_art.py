#!/usr/bin/python3
"""Draws the program's artwork and writes it in the formats the windows load.

    tools/make_art.py OUTDIR [PREVIEWDIR]

OUTDIR/main:   main.bmp, play.bmp, rec.bmp, off.bmp, min.bmp, stop.bmp, main.mask2
OUTDIR/splash: splash.bmp, button.bmp, splash.mask2
OUTDIR/icon:   orlenvo.ico, orlenvo-N.png, icon-N.rgba (N other than 32)
PREVIEWDIR (optional): PNG renderings of every picture, strip and mask, for looking at.

Every picture is an 8-bit BMP with a 256-entry palette; the main picture and its strips share
one palette, the splash picture and its strip another. Each strip holds four images of its
button: 1, 2 and 4 are the surface under the button, 3 the button pressed in. The bottom-left
pixel of each image is its key colour, so the ground around each button is one flat colour that
nothing on the button itself uses.
"""

import os
import struct
import sys

import numpy as np
from PIL import Image, ImageDraw, ImageFont

FONTS = "/usr/share/fonts/truetype/dejavu/"
GROUND = (255, 255, 0)

# Button boxes: left, top, width, height (window pixels).
MAIN_BUTTONS = {
    "play": (8, 59, 105, 52),
    "rec": (8, 112, 103, 50),
    "off": (100, 25, 57, 58),
    "min": (52, 10, 43, 43),
    "stop": (112, 116, 50, 50),
}
SPLASH_BUTTON = (209, 224, 150, 89)
MIN_BAR = (63, 36, 86, 42)  # left, top, right, bottom (exclusive): the progress trace's place

FACE = (110, 96, 168)          # the console's flat violet, the key colour of the main strips
PLATE = (104, 92, 160)         # the splash plate's flat violet, the key colour of its strip
BLUE = (40, 86, 198)
MAGENTA = (200, 42, 156)
LABEL = (242, 244, 255)
RED = (232, 36, 44)
CAPTION = (178, 178, 190)


class Style:
    """The main picture's colours, and how much relief its rims and faces get."""

    def __init__(self, face, blue, magenta, label, red, relief):
        self.face, self.blue, self.magenta, self.label, self.red = face, blue, magenta, label, red
        self.relief = relief


FULL_STYLE = Style(FACE, BLUE, MAGENTA, LABEL, RED, 1.0)
# The 16-colour icon: the standard colours nearest in role, flat, so that it stays clean.
FLAT16_STYLE = Style((128, 0, 128), (0, 0, 255), (255, 0, 255), (255, 255, 255), (255, 0, 0), 0.0)
LIGHT_DIR = np.array([-1.0, -1.0]) / np.sqrt(2.0)  # light falls from the top left


# ---------------------------------------------------------------------------------------------
# Drawing on float RGB canvases with coverage from signed distances.

class Canvas:
    """An RGB float image in window units scaled by `scale` pixels per unit; the unit x = 0
    lies `left` units right of the image's left edge."""

    def __init__(self, width, height, scale=1.0, ground=GROUND, left=0.0):
        self.scale = scale
        self.left = left
        self.w = int(round(width * scale))
        self.h = int(round(height * scale))
        self.rgb = np.empty((self.h, self.w, 3))
        self.rgb[:] = ground
        ys, xs = np.mgrid[0:self.h, 0:self.w]
        self.x = (xs + 0.5) / scale - left
        self.y = (ys + 0.5) / scale

    def coverage(self, dist):
        return np.clip(0.5 - dist * self.scale, 0.0, 1.0)

    def paint(self, colour, alpha):
        a = alpha[..., None]
        self.rgb = self.rgb * (1 - a) + np.asarray(colour, float) * a

    def paint_array(self, colours, alpha):
        a = alpha[..., None]
        self.rgb = self.rgb * (1 - a) + colours * a


def circle_sdf(c, cx, cy, r):
    return np.hypot(c.x - cx, c.y - cy) - r


def rounded_rect_sdf(c, x0, y0, x1, y1, r):
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    qx = np.abs(c.x - cx) - ((x1 - x0) / 2 - r)
    qy = np.abs(c.y - cy) - ((y1 - y0) / 2 - r)
    outside = np.hypot(np.maximum(qx, 0), np.maximum(qy, 0))
    inside = np.minimum(np.maximum(qx, qy), 0)
    return outside + inside - r


def ellipse_sdf(c, cx, cy, a, b):
    # First-order distance to the ellipse: good within a few pixels of its edge.
    u, v = (c.x - cx) / a, (c.y - cy) / b
    f = u * u + v * v - 1
    grad = np.hypot(2 * u / a, 2 * v / b) + 1e-9
    return f / grad


def segment_sdf(c, x0, y0, x1, y1, half_width):
    px, py = c.x - x0, c.y - y0
    dx, dy = x1 - x0, y1 - y0
    t = np.clip((px * dx + py * dy) / (dx * dx + dy * dy), 0, 1)
    return np.hypot(px - t * dx, py - t * dy) - half_width


def lighting(c, sdf):
    """How much a rim facing outward at each point faces the light: -1 to 1."""
    gy, gx = np.gradient(sdf)
    n = np.hypot(gx, gy) + 1e-9
    return (gx * LIGHT_DIR[0] + gy * LIGHT_DIR[1]) / n


def mix(a, b, t):
    return np.asarray(a, float) * (1 - t) + np.asarray(b, float) * t


def shaded(base, lit, light_amount, dark_amount):
    """Per-pixel colour: `base` lightened where lit > 0, darkened where lit < 0."""
    base = np.asarray(base, float)
    light = mix(base, (255, 255, 255), light_amount)
    dark = mix(base, (0, 0, 0), dark_amount)
    up = np.clip(lit, 0, 1)[..., None]
    down = np.clip(-lit, 0, 1)[..., None]
    return base + (light - base) * up + (dark - base) * down


def bevelled(c, sdf, base, width, pressed=False, light_amount=0.45, dark_amount=0.45,
             gradient=0.0, centre=None, radius=None, relief=1.0):
    """Fills the shape of `sdf` with `base` and a bevelled rim `width` units wide; a pressed
    shape has its rim lit the other way round. `gradient` lightens the face towards the light."""
    light_amount, dark_amount, gradient = (v * relief for v in (light_amount, dark_amount, gradient))
    alpha = c.coverage(sdf)
    colours = np.empty(c.rgb.shape)
    colours[:] = base
    if gradient and centre is not None:
        t = ((c.x - centre[0]) * LIGHT_DIR[0] + (c.y - centre[1]) * LIGHT_DIR[1]) / radius
        t = np.clip(t, -1, 1)[..., None]
        colours = colours + np.where(t > 0, (255 - colours) * t * gradient, colours * t * gradient)
    lit = lighting(c, sdf) * (-1 if pressed else 1)
    rim = np.clip((sdf + width) / 1.0 * c.scale, 0, 1)  # 0 on the face, 1 in the rim
    rim_colours = shaded(base, lit, light_amount, dark_amount)
    colours = colours * (1 - rim[..., None]) + rim_colours * rim[..., None]
    c.paint_array(colours, alpha)
    return alpha


def polygon_alpha(c, points, dx=0.0, dy=0.0):
    """Antialiased coverage of a polygon in window units, by 8-fold supersampling."""
    k = 8
    im = Image.new("L", (c.w * k, c.h * k), 0)
    pts = [((x + dx + c.left) * c.scale * k, (y + dy) * c.scale * k) for x, y in points]
    ImageDraw.Draw(im).polygon(pts, fill=255)
    im = im.resize((c.w, c.h), Image.BOX)
    return np.asarray(im, float) / 255.0


def text_alpha(c, text, font, x, baseline):
    """Hinted, antialiased text at whole pixels: left edge x, baseline y (pixels)."""
    im = Image.new("L", (c.w, c.h), 0)
    ImageDraw.Draw(im).text((x, baseline), text, font=font, fill=255, anchor="ls")
    return np.asarray(im, float) / 255.0


def shifted(a, dx, dy):
    """`a` moved by whole pixels, filled with 0."""
    out = np.zeros_like(a)
    h, w = a.shape
    out[max(dy, 0):h + min(dy, 0), max(dx, 0):w + min(dx, 0)] = \
        a[max(-dy, 0):h + min(-dy, 0), max(-dx, 0):w + min(-dx, 0)]
    return out


def paint_centred(c, layers, cx, press=0.0):
    """Paints (colour, coverage) layers moved so that their ink is centred on column cx, and
    `press` pixels right and down for a pressed button."""
    ink = np.max([a for _, a in layers], axis=0) > 0.5
    cols = np.nonzero(ink.any(axis=0))[0]
    mid = (cols.min() + cols.max() + 1) / 2.0 / c.scale
    dx = int(round((cx - mid) * c.scale))
    p = int(press)
    for colour, a in layers:
        c.paint(colour, shifted(a, dx + p, p))


def text_size(font, text):
    x0, y0, x1, y1 = font.getbbox(text, anchor="ls")
    return x1 - x0, -y0, x0  # width, cap height, left bearing


# ---------------------------------------------------------------------------------------------
# The main window.

DISC = (60.5, 111.5, 46.5)   # the large PLAY / REC disc: centre and radius
MIN_DISC = (74.5, 31.5, 18.5)
OFF_DISC = (128.5, 54.0, 24.5)
STOP_DISC = (137.0, 141.0, 21.0)


def well(c, cx, cy, r, st):
    """A dark recess around a button, lit from the inside."""
    sdf = circle_sdf(c, cx, cy, r)
    bevelled(c, sdf, mix(st.face, (0, 0, 0), 0.35), 2.0, pressed=True, light_amount=0.35,
             dark_amount=0.4, relief=st.relief)


def draw_main(scale=1.0, pressed=None, icon=False, st=None):
    """The main picture. `pressed` names the button drawn pressed in; `icon` draws the
    miniature: symbols only, no words, and larger symbols."""
    st = st or FULL_STYLE
    # The icon is square: the 167-unit console sits in the middle of 170, a margin each side
    # (whole pixels would put it one pixel off centre at most sizes).
    c = Canvas(167, 170, scale) if not icon else Canvas(170, 170, scale, left=1.5)
    shift = 1.0 if not icon else 0.0

    # The console: hard outer edge so that no fringe of ground colour shows at the window's edge.
    console = rounded_rect_sdf(c, 0, 0, 167, 170, 16 if not icon else 30)
    inside = console < 0 if not icon else None
    alpha = (console < 0).astype(float) if not icon else c.coverage(console)
    colours = np.empty(c.rgb.shape)
    colours[:] = st.face
    lit = lighting(c, console)
    rim = ((console > -4.0) & (console < -1.0))[..., None]
    outline = (console >= -1.0)[..., None]
    colours = np.where(rim, shaded(st.face, lit * st.relief, 0.5, 0.45), colours)
    colours = np.where(outline, np.asarray(mix(st.face, (0, 0, 0), 0.6)), colours)
    c.paint_array(colours, alpha)

    # The large disc, split into the PLAY and REC halves along row 111.
    cx, cy, r = DISC
    # The recess stays clear of the close button's box, whose corner is its key colour.
    well(c, cx, cy, r + 2.3, st)
    upper = c.y < 111.0
    lower = c.y >= 112.0
    for half, name in ((upper, "play"), (lower, "rec")):
        down = pressed == name
        base = st.blue if not down else mix(st.blue, (0, 0, 0), 0.22)
        sdf = circle_sdf(c, cx, cy, r)
        saved = c.rgb.copy()
        bevelled(c, sdf, base, 3.0, pressed=down, gradient=0.0 if down else 0.18, relief=st.relief,
                 centre=(cx, cy), radius=r)
        c.rgb = np.where(half[..., None], c.rgb, saved)
    groove = (c.y >= 111.0) & (c.y < 112.0)
    disc_alpha = c.coverage(circle_sdf(c, cx, cy, r - 0.5))
    c.paint(mix(st.blue, (0, 0, 0), 0.6), disc_alpha * groove)

    play_dx = shift if pressed == "play" else 0.0
    rec_dx = shift if pressed == "rec" else 0.0
    if icon:
        tri = [(cx - 11, cy - 38), (cx - 11, cy - 10), (cx + 15, cy - 24)]
        c.paint(st.label, polygon_alpha(c, tri))
        c.paint(st.red, c.coverage(circle_sdf(c, cx, cy + 24, 12.5)))
    else:
        font = ImageFont.truetype(FONTS + "DejaVuSans-Bold.ttf", 14)
        # PLAY: a triangle and the word, centred as one group on the upper half.
        tw, cap, bearing = text_size(font, "PLAY")
        tri_w, gap = 10, 6
        left = 40
        baseline = int(round(cy - 24 + cap / 2))
        top = baseline - cap
        tri = [(left, top - 1), (left, baseline + 1), (left + tri_w, (top + baseline) / 2)]
        paint_centred(c, [(st.label, polygon_alpha(c, tri)),
                          (st.label, text_alpha(c, "PLAY", font, left + tri_w + gap - bearing,
                                                baseline))], cx, play_dx)
        # REC: a red dot and the word, centred on the lower half.
        tw, cap, bearing = text_size(font, "REC")
        dot_r, gap = 5.5, 6
        baseline = int(round(cy + 25 + cap / 2))
        dot_y = baseline - cap / 2
        paint_centred(c, [
            (mix(st.red, (0, 0, 0), 0.5), c.coverage(circle_sdf(c, left + dot_r, dot_y, dot_r + 1))),
            (st.red, c.coverage(circle_sdf(c, left + dot_r, dot_y, dot_r))),
            (st.label, text_alpha(c, "REC", font, left + 2 * dot_r + gap - bearing, baseline))],
            cx, rec_dx)

    # The minimise button and its bar: the trace runs over exactly the bar's pixels.
    mx, my, mr = MIN_DISC
    well(c, mx, my, mr + 2.0, st)
    down = pressed == "min"
    bevelled(c, circle_sdf(c, mx, my, mr), st.magenta if not down else mix(st.magenta, (0, 0, 0), 0.22),
             2.5, pressed=down, gradient=0.0 if down else 0.2, relief=st.relief, centre=(mx, my), radius=mr)
    d = shift if down else 0.0
    x0, y0, x1, y1 = MIN_BAR
    if icon:
        bar = c.coverage(rounded_rect_sdf(c, mx - 12, my + 1, mx + 12, my + 11, 2))
    else:
        bar = ((c.x >= x0 + d) & (c.x < x1 + d) & (c.y >= y0 + d) & (c.y < y1 + d)).astype(float)
    c.paint(st.label, bar)

    # The close button and its cross.
    ox, oy, orad = OFF_DISC
    well(c, ox, oy, orad + 2.0, st)
    down = pressed == "off"
    bevelled(c, circle_sdf(c, ox, oy, orad), st.magenta if not down else mix(st.magenta, (0, 0, 0), 0.22),
             3.0, pressed=down, gradient=0.0 if down else 0.2, relief=st.relief, centre=(ox, oy), radius=orad)
    d = shift if down else 0.0
    arm = 8.0 if not icon else 11.0
    half_width = 2.3 if not icon else 4.5
    cross = np.minimum(
        segment_sdf(c, ox - arm + d, oy - arm + d, ox + arm + d, oy + arm + d, half_width),
        segment_sdf(c, ox - arm + d, oy + arm + d, ox + arm + d, oy - arm + d, half_width))
    c.paint(st.label, c.coverage(cross))

    # The STOP disc.
    sx, sy, sr = STOP_DISC
    well(c, sx, sy, sr + 2.5, st)
    down = pressed == "stop"
    bevelled(c, circle_sdf(c, sx, sy, sr), st.blue if not down else mix(st.blue, (0, 0, 0), 0.22), 2.5,
             pressed=down, gradient=0.0 if down else 0.18, relief=st.relief, centre=(sx, sy), radius=sr)
    d = shift if down else 0.0
    if icon:
        c.paint(st.label, c.coverage(rounded_rect_sdf(c, sx - 9, sy - 9, sx + 9, sy + 9, 1.5)))
    else:
        square = ((c.x >= sx - 5) & (c.x < sx + 5) & (c.y >= sy - 11) & (c.y < sy - 1))
        font = ImageFont.truetype(FONTS + "DejaVuSansCondensed-Bold.ttf", 10)
        tw, cap, bearing = text_size(font, "STOP")
        left = int(round(sx - tw / 2)) - bearing
        text = text_alpha(c, "STOP", font, left, int(round(sy + 3 + cap)))
        paint_centred(c, [(st.label, square.astype(float))], sx, d)
        paint_centred(c, [(st.label, text)], sx, d)

    return c, alpha


# ---------------------------------------------------------------------------------------------
# The splash window.

CAPTION_LINES = ("Practise a word", "until it sounds right")
EXCLAMATION = "Let's go!"
OVAL = (284.0, 268.5, 70.0, 40.0)


def draw_splash(pressed=False):
    c = Canvas(568, 372)
    plate = rounded_rect_sdf(c, 0, 0, 568, 372, 40)
    alpha = (plate < 0).astype(float)
    colours = np.empty(c.rgb.shape)
    colours[:] = PLATE
    lit = lighting(c, plate)
    rim = ((plate > -12.0) & (plate < -1.0))[..., None]
    # The rim slopes: brightest at its outer edge, fading into the plate.
    slope = np.clip((plate + 12.0) / 11.0, 0, 1)
    colours = np.where(rim, shaded(PLATE, lit * (0.35 + 0.65 * slope), 0.6, 0.55), colours)
    colours = np.where((plate >= -1.0)[..., None], np.asarray(mix(PLATE, (0, 0, 0), 0.6)), colours)
    inner = ((plate > -13.0) & (plate <= -12.0))[..., None]
    colours = np.where(inner, shaded(PLATE, -lit, 0.3, 0.3), colours)
    c.paint_array(colours, alpha)

    # The caption: grey letters raised from the plate.
    font = ImageFont.truetype(FONTS + "DejaVuSerif-Bold.ttf", 42)
    for line, baseline in zip(CAPTION_LINES, (112, 178)):
        tw, cap, bearing = text_size(font, line)
        left = int(round(284 - tw / 2)) - bearing
        c.paint(mix(PLATE, (0, 0, 0), 0.55), text_alpha(c, line, font, left + 2, baseline + 2))
        c.paint(mix(PLATE, (255, 255, 255), 0.55), text_alpha(c, line, font, left - 1, baseline - 1))
        face = text_alpha(c, line, font, left, baseline)
        shade = np.clip((c.y - (baseline - cap)) / cap, 0, 1)[..., None]
        colours = mix(CAPTION, mix(CAPTION, (0, 0, 0), 0.18), shade)
        c.paint_array(colours, face)

    # The oval button, sunk into the plate.
    ex, ey, ea, eb = OVAL
    bevelled(c, ellipse_sdf(c, ex, ey, ea + 3, eb + 3), mix(PLATE, (0, 0, 0), 0.35), 2.0,
             pressed=True, light_amount=0.35, dark_amount=0.4)
    base = MAGENTA if not pressed else mix(MAGENTA, (0, 0, 0), 0.22)
    bevelled(c, ellipse_sdf(c, ex, ey, ea, eb), base, 4.0, pressed=pressed,
             gradient=0.0 if pressed else 0.2, centre=(ex, ey), radius=eb)
    d = 1 if pressed else 0
    font = ImageFont.truetype(FONTS + "DejaVuSans-Bold.ttf", 22)
    tw, cap, bearing = text_size(font, EXCLAMATION)
    left = int(round(ex - tw / 2)) - bearing
    baseline = int(round(ey + cap / 2))
    c.paint(mix(MAGENTA, (0, 0, 0), 0.55), text_alpha(c, EXCLAMATION, font, left + 1 + d,
                                                        baseline + 1 + d))
    c.paint(LABEL, text_alpha(c, EXCLAMATION, font, left + d, baseline + d))
    return c, alpha


# ---------------------------------------------------------------------------------------------
# One palette per window, exact where it matters.

def to_bytes(rgb):
    return np.clip(np.round(rgb), 0, 255).astype(np.uint8)


class Palette:
    """256 colours from the given images. The `protected` colours (ground and key colours) are
    taken only by pixels of exactly that colour, so no other pixel turns transparent or into
    ground."""

    def __init__(self, images, protected, reserved):
        self.protected = [tuple(p) for p in protected]
        fixed = self.protected + [tuple(r) for r in reserved if tuple(r) not in self.protected]
        stacked = np.concatenate([im.reshape(-1, 3) for im in images])
        side = int(np.ceil(np.sqrt(len(stacked))))
        square = np.zeros((side * side, 3), np.uint8)
        square[:len(stacked)] = stacked
        square[len(stacked):] = stacked[0]
        quant = Image.fromarray(square.reshape(side, side, 3), "RGB").quantize(
            colors=256 - len(fixed), method=Image.Quantize.MEDIANCUT, dither=Image.Dither.NONE)
        found = np.asarray(quant.getpalette()[:3 * (256 - len(fixed))], np.uint8).reshape(-1, 3)
        entries = list(fixed)
        for colour in map(tuple, found):
            if colour not in entries:
                entries.append(colour)
        entries = entries[:256]
        while len(entries) < 256:
            entries.append((0, 0, 0))
        self.entries = np.asarray(entries, np.uint8)
        self.free = np.ones(256, bool)
        self.free[:len(self.protected)] = False

    def index(self, rgb):
        flat = rgb.reshape(-1, 3)
        unique, inverse = np.unique(flat, axis=0, return_inverse=True)
        ent = self.entries.astype(np.int32)
        result = np.empty(len(unique), np.uint8)
        for i, colour in enumerate(unique.astype(np.int32)):
            exact = np.nonzero((ent == colour).all(axis=1))[0]
            if len(exact):
                result[i] = exact[0]
                continue
            dist = ((ent - colour) ** 2).sum(axis=1)
            dist[~self.free] = 1 << 30
            result[i] = int(np.argmin(dist))
        return result[inverse.reshape(-1)].reshape(rgb.shape[:2])


# ---------------------------------------------------------------------------------------------
# Files.

def write_bmp(path, indices, palette):
    h, w = indices.shape
    stride = (w + 3) & ~3
    rows = bytearray()
    for y in range(h - 1, -1, -1):
        rows += indices[y].tobytes() + bytes(stride - w)
    pal = bytearray()
    for r, g, b in palette.entries:
        pal += bytes((int(b), int(g), int(r), 0))
    offset = 14 + 40 + len(pal)
    header = struct.pack("<2sIHHI", b"BM", offset + len(rows), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 8, 0, len(rows), 2835, 2835, 256, 0)
    with open(path, "wb") as f:
        f.write(header + info + pal + rows)


def mask_rects(indices, ground_index):
    """One rectangle per band: in each row from one pixel right of the first non-ground pixel to
    the last one; rows alike are one band. A row of ground only gets the one-pixel rectangle at
    its left edge, so that every row stays covered (the pictures have no such row)."""
    h, w = indices.shape
    spans = []
    for y in range(h):
        cols = np.nonzero(indices[y] != ground_index)[0]
        spans.append((int(cols[0]) + 1, int(cols[-1]) + 1) if len(cols) else (0, 1))
    rects = []
    for y, span in enumerate(spans):
        if rects and rects[-1][0] == span[0] and rects[-1][2] == span[1] and rects[-1][3] == y:
            rects[-1][3] = y + 1
        else:
            rects.append([span[0], y, span[1], y + 1])
    return rects


def write_mask2(path, rects):
    bound = (min(r[0] for r in rects), min(r[1] for r in rects), max(r[2] for r in rects),
             max(r[3] for r in rects))
    data = struct.pack("<IIII4i", 32, 1, len(rects), 16 * len(rects), *bound)
    for r in rects:
        data += struct.pack("<4i", *r)
    with open(path, "wb") as f:
        f.write(struct.pack("<I", len(data)) + data)


def strip(surface_idx, pressed_idx, box):
    x, y, w, h = box
    up = surface_idx[y:y + h, x:x + w]
    down = pressed_idx[y:y + h, x:x + w]
    return np.concatenate([up, up, down, up], axis=1)


def save_png(path, indices, palette):
    Image.fromarray(palette.entries[indices], "RGB").save(path)


STANDARD_16 = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
               (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0),
               (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255)]


def icon_rgba(size, st=None):
    """The main window in miniature on a transparent square."""
    scale = size / 170.0
    c, alpha = draw_main(scale=scale, icon=True, st=st)
    out = np.zeros((size, size, 4))
    out[..., :3] = c.rgb
    out[..., 3] = alpha * 255
    # Un-premultiply the edge against the ground colour so no yellow shows at the edge.
    a = out[..., 3:4] / 255.0
    ground = np.asarray(GROUND, float)
    safe = np.where(a > 0, a, 1)
    out[..., :3] = np.where(a > 0, (out[..., :3] - ground * (1 - a)) / safe, 0)
    return np.clip(np.round(out), 0, 255).astype(np.uint8)


def write_ico(path, rgba):
    """32 x 32, 4 bits per pixel with the standard 16 colours, and a 1-bit mask."""
    size = rgba.shape[0]
    pal = np.asarray(STANDARD_16, np.int32)
    rgb = rgba[..., :3].astype(np.int32)
    dist = ((rgb[:, :, None, :] - pal[None, None, :, :]) ** 2).sum(axis=3)
    idx = np.argmin(dist, axis=2)
    opaque = rgba[..., 3] >= 128
    idx = np.where(opaque, idx, 0)
    xor = bytearray()
    mask = bytearray()
    for y in range(size - 1, -1, -1):
        row = idx[y]
        xor += bytes((int(row[i]) << 4) | int(row[i + 1]) for i in range(0, size, 2))
        bits = 0
        line = bytearray()
        for i in range(size):
            bits = (bits << 1) | (0 if opaque[y, i] else 1)
            if i % 8 == 7:
                line.append(bits)
                bits = 0
        mask += line + bytes((-len(line)) % 4)
    palette = b"".join(bytes((b, g, r, 0)) for r, g, b in STANDARD_16)
    info = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 4, 0, len(xor) + len(mask), 0, 0,
                       16, 0)
    image = info + palette + bytes(xor) + bytes(mask)
    header = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", size, size, 16, 0, 1, 4, len(image), 6 + 16)
    with open(path, "wb") as f:
        f.write(header + entry + image)
    shown = np.zeros((size, size, 4), np.uint8)
    shown[..., :3] = np.asarray(STANDARD_16, np.uint8)[idx]
    shown[..., 3] = np.where(opaque, 255, 0)
    return shown, int((~opaque).sum()), len(image)


# ---------------------------------------------------------------------------------------------

def check_keys(name, surface_idx, pressed_idx, box):
    """The key colour (bottom-left of the box) must appear in the pressed image only where the
    surface has it too, or the pressed button would show holes."""
    x, y, w, h = box
    up = surface_idx[y:y + h, x:x + w]
    down = pressed_idx[y:y + h, x:x + w]
    key_up = up[h - 1, 0]
    key_down = down[h - 1, 0]
    holes = (down == key_down) & (up != key_down)
    if holes.any():
        raise SystemExit(f"{name}: pressed image has {int(holes.sum())} key-coloured pixels")
    return int((up == key_up).sum()), int((down == key_down).sum())


def main():
    out = sys.argv[1]
    preview = sys.argv[2] if len(sys.argv) > 2 else None
    for sub in ("main", "splash", "icon"):
        os.makedirs(os.path.join(out, sub), exist_ok=True)
    if preview:
        os.makedirs(preview, exist_ok=True)

    # Main window.
    surface, _ = draw_main()
    pressed = {name: draw_main(pressed=name)[0] for name in MAIN_BUTTONS}
    surface_rgb = to_bytes(surface.rgb)
    pressed_rgb = {name: to_bytes(c.rgb) for name, c in pressed.items()}
    crops = [pressed_rgb[n][y:y + h, x:x + w] for n, (x, y, w, h) in MAIN_BUTTONS.items()]
    palette = Palette([surface_rgb] + crops, protected=[GROUND, FACE],
                      reserved=[BLUE, MAGENTA, LABEL, RED])
    surface_idx = palette.index(surface_rgb)
    write_bmp(os.path.join(out, "main", "main.bmp"), surface_idx, palette)
    for name, box in MAIN_BUTTONS.items():
        pressed_idx = palette.index(pressed_rgb[name])
        keys = check_keys(name, surface_idx, pressed_idx, box)
        s = strip(surface_idx, pressed_idx, box)
        write_bmp(os.path.join(out, "main", name + ".bmp"), s, palette)
        print(f"{name}: strip {s.shape[1]} x {s.shape[0]}, key pixels {keys}")
        if preview:
            save_png(os.path.join(preview, f"strip-{name}.png"), s, palette)
    rects = mask_rects(surface_idx, 0)
    write_mask2(os.path.join(out, "main", "main.mask2"), rects)
    print(f"main: {len(rects)} mask rectangles, {len(set(map(tuple, palette.entries)))} colours")
    if preview:
        save_png(os.path.join(preview, "main.png"), surface_idx, palette)
        save_mask_preview(os.path.join(preview, "main-masked.png"), surface_idx, palette, rects)

    # Splash window.
    splash, _ = draw_splash()
    splash_pressed, _ = draw_splash(pressed=True)
    splash_rgb = to_bytes(splash.rgb)
    pressed_rgb = to_bytes(splash_pressed.rgb)
    x, y, w, h = SPLASH_BUTTON
    palette = Palette([splash_rgb, pressed_rgb[y:y + h, x:x + w]], protected=[GROUND, PLATE],
                      reserved=[MAGENTA, LABEL, CAPTION])
    splash_idx = palette.index(splash_rgb)
    pressed_idx = palette.index(pressed_rgb)
    keys = check_keys("splash button", splash_idx, pressed_idx, SPLASH_BUTTON)
    write_bmp(os.path.join(out, "splash", "splash.bmp"), splash_idx, palette)
    s = strip(splash_idx, pressed_idx, SPLASH_BUTTON)
    write_bmp(os.path.join(out, "splash", "button.bmp"), s, palette)
    rects = mask_rects(splash_idx, 0)
    write_mask2(os.path.join(out, "splash", "splash.mask2"), rects)
    print(f"splash: {len(rects)} mask rectangles; button key pixels {keys}")
    if preview:
        save_png(os.path.join(preview, "splash.png"), splash_idx, palette)
        save_png(os.path.join(preview, "strip-splash.png"), s, palette)
        save_mask_preview(os.path.join(preview, "splash-masked.png"), splash_idx, palette, rects)

    # Icon.
    for size in (16, 22, 24, 32, 48, 64, 128, 256):
        rgba = icon_rgba(size)
        Image.fromarray(rgba, "RGBA").save(os.path.join(out, "icon", f"orlenvo-{size}.png"),
                                           optimize=True)
        if size != 32:
            # The window's icon at this size; at 32 the window takes the built-in 16-colour
            # icon.
            with open(os.path.join(out, "icon", f"icon-{size}.rgba"), "wb") as f:
                f.write(rgba.tobytes())
        else:
            flat = icon_rgba(size, FLAT16_STYLE)
            shown, transparent, nbytes = write_ico(os.path.join(out, "icon", "orlenvo.ico"), flat)
            print(f"icon: {transparent} transparent pixels, image {nbytes} bytes")
            if preview:
                Image.fromarray(shown, "RGBA").resize((256, 256), Image.NEAREST).save(
                    os.path.join(preview, "icon-ico-x8.png"))
        if preview:
            Image.fromarray(rgba, "RGBA").save(os.path.join(preview, f"icon-{size}.png"))


def save_mask_preview(path, indices, palette, rects):
    """The picture as the window shows it: outside the mask a checker board."""
    h, w = indices.shape
    rgb = palette.entries[indices].copy()
    inside = np.zeros((h, w), bool)
    for left, top, right, bottom in rects:
        inside[top:bottom, max(left, 0):min(right, w)] = True
    ys, xs = np.mgrid[0:h, 0:w]
    checker = np.where(((xs // 4 + ys // 4) % 2)[..., None] == 0, 200, 120).astype(np.uint8)
    rgb = np.where(inside[..., None], rgb, np.repeat(checker, 3, axis=2))
    Image.fromarray(rgb, "RGB").save(path)


if __name__ == "__main__":
    main()
