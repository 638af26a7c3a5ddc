"""Interface pictures named in assets/names.yaml: coins, banners, buttons,
panels, avatars, markers, the cursor and the score digits' sheet. Each name
is painted by the painter of its kind with Pillow at twice the size and
scaled down (smooth edges); sheets are packed into one texture with a frame
list the sprite-frame cache reads (format 2). Colours follow the art
direction; there is no text in a picture."""
import itertools
import random
import math
import os
import plistlib

from PIL import Image, ImageDraw, ImageFilter, ImageFont

from kvart_common import SourceError, load_yaml, output_path
from kvart_texts import class_key, read_components

PLAYERS = {"Green": "#3DBE4B", "Red": "#D93A2F", "Yellow": "#F2C230", "Blue": "#3A6FD8", "Purple": "#9B4FC9"}
PARCHMENT, BORDER, HIGHLIGHT = "#F2E6C9", "#8A6A3D", "#FFF8E6"
INK, LIGHT = "#2A2118", "#FFF7E6"
GOLD_TOP, GOLD_BOTTOM = "#F0C75E", "#C8952E"
GOOD, BAD, NEUTRAL = "#3FA34D", "#C0392B", "#E0B04A"
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
SCALE = 2
SHEET_LIMIT = 2048


def rgb(colour, alpha=255):
    return tuple(int(colour[i:i + 2], 16) for i in (1, 3, 5)) + (alpha,)


def darker(colour, amount=0.35):
    r, g, b, _ = rgb(colour)
    return "#%02X%02X%02X" % (int(r * (1 - amount)), int(g * (1 - amount)), int(b * (1 - amount)))


def lighter(colour, amount=0.35):
    r, g, b, _ = rgb(colour)
    return "#%02X%02X%02X" % tuple(int(v + (255 - v) * amount) for v in (r, g, b))


def grey(colour):
    r, g, b, _ = rgb(colour)
    v = int(0.3 * r + 0.59 * g + 0.11 * b)
    return "#%02X%02X%02X" % (v, v, v)


# ---- expanding names ---------------------------------------------------


def expand(entry, ranges):
    """The (name, values) pairs of one names.yaml entry."""
    keys = entry.get("ranges") or []
    try:
        lists = [ranges[k] for k in keys]
    except KeyError as error:
        raise SourceError("names.yaml: %s uses the unknown range %s" % (entry.get("name"), error))
    for values in itertools.product(*lists):
        try:
            yield entry["name"] % tuple(values), dict(zip(keys, values))
        except (TypeError, ValueError) as error:
            raise SourceError("names.yaml: %s does not fit its ranges (%s)" % (entry["name"], error))


def load_names(source_root):
    data = load_yaml(os.path.join(source_root, "assets", "names.yaml"))
    ranges = dict(data.get("ranges") or {})
    ranges["classKey"] = [class_key(c) for c in read_components(source_root)]
    return data, ranges


# ---- drawing helpers (canvas at SCALE times the picture) -----------------


def _canvas(size):
    return Image.new("RGBA", (size[0] * SCALE, size[1] * SCALE), (0, 0, 0, 0))


def _finish(image, size, shadow=True):
    """One shadow style: offset (0, 3), blur 8, black at 35%."""
    if shadow:
        alpha = image.getchannel("A").point(lambda v: int(v * 0.35))
        shade = Image.new("RGBA", image.size, (0, 0, 0, 0))
        shade.putalpha(alpha)
        shade = shade.filter(ImageFilter.GaussianBlur(4 * SCALE / 2))
        base = Image.new("RGBA", image.size, (0, 0, 0, 0))
        base.alpha_composite(shade, (0, 3 * SCALE // 2))
        base.alpha_composite(image)
        image = base
    return image.resize(size, Image.LANCZOS)


def _vertical(size, top, bottom):
    w, h = size
    grad = Image.new("RGBA", size)
    t, b = rgb(top), rgb(bottom)
    draw = ImageDraw.Draw(grad)
    for y in range(h):
        f = y / max(1, h - 1)
        draw.line([(0, y), (w, y)], fill=tuple(int(t[i] + (b[i] - t[i]) * f) for i in range(4)))
    return grad


def _filled(image, mask_draw, top, bottom):
    """Paints a vertical gradient through the shape mask_draw draws."""
    mask = Image.new("L", image.size, 0)
    mask_draw(ImageDraw.Draw(mask))
    image.paste(_vertical(image.size, top, bottom), (0, 0), mask)


def _inset(box, d):
    return (box[0] + d, box[1] + d, box[2] - d, box[3] - d)


def _panel(image, box, radius, top, bottom, border, highlight=HIGHLIGHT):
    px = SCALE
    _filled(image, lambda d: d.rounded_rectangle(box, radius * px, fill=255), top, bottom)
    draw = ImageDraw.Draw(image)
    draw.rounded_rectangle(_inset(box, 2 * px), (radius - 2) * px, outline=rgb(highlight, 200), width=px)
    draw.rounded_rectangle(box, radius * px, outline=rgb(border), width=2 * px)


def _disc(draw, cx, cy, r, **kw):
    draw.ellipse((cx - r, cy - r, cx + r, cy + r), **kw)


def _icon(draw, kind, cx, cy, r, colour):
    px = SCALE
    w = max(2, int(r / 4))
    if kind == "check":
        draw.line([(cx - r, cy), (cx - r / 3, cy + r * 0.7), (cx + r, cy - r * 0.7)], fill=colour, width=w,
                  joint="curve")
    elif kind == "arrows":
        for sign in (-1, 1):
            y = cy + sign * r * 0.4
            draw.line([(cx - r, y), (cx + r, y)], fill=colour, width=w)
            tip = cx + sign * r
            draw.polygon([(tip + sign * w, y), (tip - sign * r / 2, y - r / 2), (tip - sign * r / 2, y + r / 2)],
                         fill=colour)
    elif kind == "chat":
        # A speech bubble with its tail at the bottom left and three dots.
        draw.rounded_rectangle((cx - r, cy - r * 0.8, cx + r, cy + r * 0.5), r * 0.35, outline=colour, width=w)
        draw.polygon([(cx - r * 0.55, cy + r * 0.4), (cx - r * 0.7, cy + r), (cx - r * 0.1, cy + r * 0.4)], fill=colour)
        for dx in (-0.45, 0, 0.45):
            _disc(draw, cx + dx * r, cy - r * 0.15, w * 0.7, fill=colour)
    elif kind in ("up", "down"):
        d = 1 if kind == "down" else -1
        draw.line([(cx - r, cy - d * r / 2), (cx, cy + d * r / 2), (cx + r, cy - d * r / 2)], fill=colour, width=w,
                  joint="curve")
    elif kind in ("open", "close"):
        d = 1 if kind == "open" else -1
        draw.line([(cx - d * r / 2, cy - r), (cx + d * r / 2, cy), (cx - d * r / 2, cy + r)], fill=colour, width=w,
                  joint="curve")
    elif kind == "turn":
        draw.arc((cx - r, cy - r, cx + r, cy + r), 200, 470, fill=colour, width=w)
        draw.polygon([(cx + r * 0.2, cy - r - w), (cx - r * 0.4, cy - r * 1.3), (cx - r * 0.4, cy - r * 0.6)],
                     fill=colour)
    elif kind == "dice":
        draw.rounded_rectangle((cx - r, cy - r, cx + r, cy + r), r / 4, outline=colour, width=w)
        for dx, dy in ((-0.5, -0.5), (0, 0), (0.5, 0.5)):
            _disc(draw, cx + dx * r, cy + dy * r, w * 0.8, fill=colour)
    elif kind == "book":
        draw.polygon([(cx - r, cy - r * 0.7), (cx, cy - r * 0.5), (cx, cy + r * 0.8), (cx - r, cy + r * 0.6)],
                     outline=colour, width=w)
        draw.polygon([(cx + r, cy - r * 0.7), (cx, cy - r * 0.5), (cx, cy + r * 0.8), (cx + r, cy + r * 0.6)],
                     outline=colour, width=w)
    elif kind == "chip":
        _disc(draw, cx, cy, r, outline=colour, width=w)
        _disc(draw, cx, cy, r * 0.45, fill=colour)
    elif kind == "square":
        draw.rounded_rectangle((cx - r, cy - r, cx + r, cy + r), r / 3, outline=colour, width=w)
        draw.polygon([(cx, cy - r * 0.5), (cx + r * 0.5, cy), (cx, cy + r * 0.5), (cx - r * 0.5, cy)], fill=colour)
    elif kind == "map":
        pts = [(cx - r, cy - r * 0.6), (cx - r / 3, cy - r), (cx + r / 3, cy - r * 0.6), (cx + r, cy - r),
               (cx + r, cy + r * 0.6), (cx + r / 3, cy + r), (cx - r / 3, cy + r * 0.6), (cx - r, cy + r)]
        draw.polygon(pts, outline=colour, width=w)
        draw.line([pts[1], pts[6]], fill=colour, width=w)
        draw.line([pts[2], pts[5]], fill=colour, width=w)
    elif kind == "pointer":
        draw.polygon([(cx - r * 0.6, cy - r), (cx + r * 0.7, cy + r * 0.2), (cx + r * 0.05, cy + r * 0.3),
                      (cx - r * 0.2, cy + r)], fill=colour)
    elif kind == "person":
        _disc(draw, cx, cy - r * 0.35, r * 0.4, fill=colour)
        draw.pieslice((cx - r * 0.8, cy + r * 0.1, cx + r * 0.8, cy + r * 1.6), 180, 360, fill=colour)
    elif kind == "bot":
        draw.rounded_rectangle((cx - r * 0.6, cy - r * 0.7, cx + r * 0.6, cy + r * 0.1), r * 0.2, fill=colour)
        draw.line([(cx, cy - r * 0.7), (cx, cy - r)], fill=colour, width=max(2, w // 2))
        draw.pieslice((cx - r * 0.8, cy + r * 0.2, cx + r * 0.8, cy + r * 1.6), 180, 360, fill=colour)
    elif kind == "lock":
        draw.arc((cx - r * 0.55, cy - r * 1.1, cx + r * 0.55, cy + r * 0.1), 180, 360, fill=colour, width=w)
        draw.rounded_rectangle((cx - r * 0.8, cy - r * 0.35, cx + r * 0.8, cy + r * 0.9), r * 0.15, fill=colour)
    elif kind == "shield":
        draw.polygon([(cx - r * 0.8, cy - r * 0.8), (cx + r * 0.8, cy - r * 0.8), (cx + r * 0.7, cy + r * 0.2),
                      (cx, cy + r), (cx - r * 0.7, cy + r * 0.2)], outline=colour, width=w)
        draw.line([(cx, cy - r * 0.5), (cx, cy + r * 0.5)], fill=colour, width=w)
    elif kind == "podium":
        for x0, x1, top in ((-1.0, -0.35, 0.1), (-0.33, 0.33, -0.6), (0.35, 1.0, -0.2)):
            draw.rectangle((cx + x0 * r, cy + top * r, cx + x1 * r, cy + r), fill=colour)
    elif kind == "single":
        _disc(draw, cx, cy, r, outline=colour, width=w)
        draw.line([(cx, cy), (cx, cy - r * 0.7)], fill=colour, width=w)
        draw.line([(cx, cy), (cx + r * 0.5, cy + r * 0.2)], fill=colour, width=w)


# ---- painters: (size in pixels, entry, values) -> RGBA picture ----------


def paint_coin(size, entry, values):
    img, px = _canvas(size), SCALE
    w, h = img.size
    r = min(w, h) / 2 - 6 * px
    top, bottom = (GOLD_TOP, GOLD_BOTTOM) if entry.get("metal") == "gold" else ("#D99A5B", "#9A5B2E")
    cx, cy = w / 2, h / 2
    _filled(img, lambda d: _disc(d, cx, cy, r, fill=255), top, bottom)
    draw = ImageDraw.Draw(img)
    _disc(draw, cx, cy, r, outline=rgb(darker(bottom)), width=2 * px)
    _disc(draw, cx, cy, r * 0.72, outline=rgb(darker(bottom, 0.2)), width=px)
    _disc(draw, cx - r * 0.3, cy - r * 0.35, r * 0.16, fill=rgb(HIGHLIGHT, 150))
    return _finish(img, size)


def paint_shadow(size, entry, values):
    img = _canvas(size)
    w, h = img.size
    _disc(ImageDraw.Draw(img), w / 2, h / 2 + 2 * SCALE, min(w, h) / 2 - 8 * SCALE, fill=(0, 0, 0, 110))
    return img.filter(ImageFilter.GaussianBlur(3 * SCALE)).resize(size, Image.LANCZOS)


def paint_heap(size, entry, values):
    """Coins left in the heap: stage 1 step 3 is full (15), stage 6 step 3 empty."""
    count = max(0, 15 - ((values["stage"] - 1) * 3 + (3 - values["step"])))
    img, px = _canvas(size), SCALE
    w, h = img.size
    draw = ImageDraw.Draw(img)
    r, layer = 17 * px, 0
    placed = 0
    rows = [5, 4, 3, 2, 1]
    for row in rows:
        for k in range(row):
            if placed >= count:
                break
            cx = w / 2 + (k - (row - 1) / 2) * r * 1.7
            cy = h - r * 0.9 - layer * r * 0.75
            draw.ellipse((cx - r, cy - r * 0.55, cx + r, cy + r * 0.55), fill=rgb(GOLD_BOTTOM),
                         outline=rgb(darker(GOLD_BOTTOM)), width=px)
            draw.ellipse((cx - r, cy - r * 0.55 - 4 * px, cx + r, cy + r * 0.55 - 4 * px), fill=rgb(GOLD_TOP),
                         outline=rgb(darker(GOLD_BOTTOM)), width=px)
            placed += 1
        layer += 1
    if count == 0:
        draw.ellipse((w / 2 - 3 * r, h - r * 1.4, w / 2 + 3 * r, h - r * 0.3), fill=(0, 0, 0, 50))
    return _finish(img, size)


def _player(values, entry):
    if "colour" in values:
        return PLAYERS[values["colour"]]
    if entry.get("rank"):
        return [GOLD_TOP, "#C9CED6", "#C98A4B", "#8A6A3D", "#6E6259"][values["ranking"] - 1]
    return NEUTRAL


def paint_banner(size, entry, values):
    img, px = _canvas(size), SCALE
    w, h = img.size
    colour = _player(values, entry)
    box = (2 * px, 6 * px, w - 2 * px, h - 8 * px)
    _filled(img, lambda d: d.rounded_rectangle(box, 10 * px, fill=255), colour, darker(colour, 0.2))
    draw = ImageDraw.Draw(img)
    draw.rounded_rectangle(box, 10 * px, outline=rgb(darker(colour)), width=2 * px)
    draw.line([(box[0] + 10 * px, box[1] + 3 * px), (box[2] - 10 * px, box[1] + 3 * px)], fill=rgb(HIGHLIGHT, 140),
              width=px)
    if entry.get("glow"):
        draw.rounded_rectangle(_inset(box, -1 * px), 11 * px, outline=rgb(GOLD_TOP), width=3 * px)
    if "icon" in entry:  # the drawer tabs in the player's colour
        r = min(box[2] - box[0], box[3] - box[1]) * 0.32
        _icon(draw, entry["icon"], w / 2, (box[1] + box[3]) / 2, r, rgb(LIGHT))
    return _finish(img, size)


def paint_pennant(size, entry, values):
    img, px = _canvas(size), SCALE
    w, h = img.size
    colour = _player(values, entry)
    lean = 8 * px if entry.get("sway") else 0
    pts = [(8 * px, 12 * px), (w - 8 * px, 12 * px), (w - 8 * px + lean, h - 14 * px), (w / 2 + lean, h - 40 * px),
           (8 * px + lean, h - 14 * px)]
    _filled(img, lambda d: d.polygon(pts, fill=255), colour, darker(colour, 0.25))
    draw = ImageDraw.Draw(img)
    draw.line(pts + [pts[0]], fill=rgb(darker(colour)), width=2 * px, joint="curve")
    draw.rounded_rectangle((2 * px, 4 * px, w - 2 * px, 16 * px), 6 * px, fill=rgb("#6B4A2B"), outline=rgb(INK), width=px)
    if entry.get("rank"):
        # The ranking as pips: one to five gold dots (no digits in pictures).
        n = values["ranking"]
        for k in range(n):
            cx = w / 2 + (k - (n - 1) / 2) * 14 * px + lean * 0.3
            _disc(draw, cx, h * 0.42, 5 * px, fill=rgb(LIGHT), outline=rgb(INK), width=px)
    return _finish(img, size)


def paint_tab(size, entry, values):
    img, px = _canvas(size), SCALE
    w, h = img.size
    box = (2 * px, 2 * px, w - 2 * px, h - 6 * px)
    top, bottom = (GOLD_TOP, GOLD_BOTTOM) if entry.get("glow") else (PARCHMENT, "#E3D2AC")
    _panel(img, box, 10, top, bottom, BORDER)
    draw = ImageDraw.Draw(img)
    n = values["players"]
    for k in range(n):
        cx = w / 2 + (k - (n - 1) / 2) * 14 * px
        _icon(draw, "person", cx, h * 0.42, 7 * px, rgb(INK))
    return _finish(img, size)


# Plates behind coloured text: the lightest and the darkest the art allows,
# so that every player colour finds one it reads on.
PLATE_TONES = {"light": ("#FFFDF7", "#FFF8E6", "#FFFFFF"), "dark": ("#3A2A1E", "#2B1D14", "#5A4634")}


def paint_panel(size, entry, values):
    img, px = _canvas(size), SCALE
    w, h = img.size
    top, bottom = (GOLD_TOP, GOLD_BOTTOM) if entry.get("gold") else (PARCHMENT, "#E8D9B5")
    highlight = HIGHLIGHT
    if entry.get("tone") in PLATE_TONES:
        top, bottom, highlight = PLATE_TONES[entry["tone"]]
    _panel(img, (2 * px, 2 * px, w - 2 * px, h - 6 * px), 16 if min(size) > 48 else 10, top, bottom, BORDER,
           highlight)
    return _finish(img, size)


def paint_modeicon(size, entry, values):
    img, px = _canvas(size), SCALE
    w, h = img.size
    top, bottom = (GOLD_TOP, GOLD_BOTTOM) if entry.get("glow") else (PARCHMENT, "#E3D2AC")
    _filled(img, lambda d: _disc(d, w / 2, h / 2, w / 2 - 6 * px, fill=255), top, bottom)
    draw = ImageDraw.Draw(img)
    _disc(draw, w / 2, h / 2, w / 2 - 6 * px, outline=rgb(BORDER), width=2 * px)
    mode = values["mode"]
    people = {"Solo": [0], "Online": [-1, 1], "OtherMode": [-1.2, 0, 1.2]}[mode]
    for dx in people:
        _icon(draw, "person", w / 2 + dx * 9 * px, h / 2 - 2 * px, 9 * px, rgb(INK))
    return _finish(img, size)


def paint_avatar(size, entry, values):
    """A portrait: a figure on a disc (a rounded square for bots), in the
    player's colour when the name has one, else in neutral browns."""
    img, px = _canvas(size), SCALE
    w, h = img.size
    colour = PLAYERS.get(values.get("colour"))
    top, bottom = (lighter(colour), colour) if colour else ("#CDBA8E", "#9C875F")
    ink = rgb(LIGHT) if colour else rgb("#6B5A44")
    bot = entry.get("bot")
    box = (8 * px, 8 * px, w - 8 * px, h - 8 * px)

    def shape(draw, **style):
        if bot:
            draw.rounded_rectangle(box, 24 * px, **style)
        else:
            _disc(draw, w / 2, h / 2, w / 2 - 8 * px, **style)

    _filled(img, lambda d: shape(d, fill=255), top, bottom)
    mask = Image.new("L", img.size, 0)
    _icon(ImageDraw.Draw(mask), "bot" if bot else "person", w / 2, h / 2 + 2 * px, w * 0.32, 255)
    figure = Image.new("RGBA", img.size, ink)
    outline = Image.new("L", img.size, 0)
    shape(ImageDraw.Draw(outline), fill=255)
    img.paste(figure, (0, 0), Image.fromarray(__import__("numpy").minimum(mask, outline)))
    shape(ImageDraw.Draw(img), outline=rgb(darker(colour) if colour else BORDER), width=2 * px)
    return _finish(img, size)


def paint_mask(size, entry, values):
    img = _canvas(size)
    w, h = img.size
    draw = ImageDraw.Draw(img)
    if entry.get("bot"):
        draw.rounded_rectangle((8 * SCALE, 8 * SCALE, w - 8 * SCALE, h - 8 * SCALE), 24 * SCALE, fill=rgb(LIGHT))
    else:
        _disc(draw, w / 2, h / 2, w / 2 - 8 * SCALE, fill=rgb(LIGHT))
    return _finish(img, size, shadow=False)


def paint_ring(size, entry, values):
    img, px = _canvas(size), SCALE
    w, h = img.size
    draw = ImageDraw.Draw(img)
    if entry.get("bot"):
        box = (6 * px, 6 * px, w - 6 * px, h - 6 * px)
        draw.rounded_rectangle(box, 26 * px, outline=rgb(darker(GOLD_BOTTOM)), width=9 * px)
        draw.rounded_rectangle(_inset(box, px), 25 * px, outline=rgb(GOLD_TOP), width=6 * px)
    else:
        _disc(draw, w / 2, h / 2, w / 2 - 6 * px, outline=rgb(darker(GOLD_BOTTOM)), width=9 * px)
        _disc(draw, w / 2, h / 2, w / 2 - 7 * px, outline=rgb(GOLD_TOP), width=6 * px)
    return _finish(img, size)


def paint_timer(size, entry, values):
    img, px = _canvas(size), SCALE
    w, h = img.size
    draw = ImageDraw.Draw(img)
    _disc(draw, w / 2, h / 2, w / 2 - 5 * px, fill=rgb(PARCHMENT), outline=rgb(BORDER), width=2 * px)
    if entry.get("turn"):
        draw.pieslice(_inset((0, 0, w, h), 9 * px), -90, 90, fill=rgb(NEUTRAL))
    # A clock face whose hand turns on its own sprite has none painted.
    if entry.get("hands", True):
        draw.line([(w / 2, h / 2), (w / 2, 12 * px)], fill=rgb(INK), width=2 * px)
        draw.line([(w / 2, h / 2), (w / 2 + 8 * px, h / 2)], fill=rgb(INK), width=2 * px)
    return _finish(img, size)


def paint_timerhand(size, entry, values):
    img, px = _canvas(size), SCALE
    w, h = img.size
    draw = ImageDraw.Draw(img)
    draw.line([(w / 2, h / 2), (w / 2, 11 * px)], fill=rgb(INK), width=3 * px)
    _disc(draw, w / 2, h / 2, 3 * px, fill=rgb(INK))
    return _finish(img, size, shadow=False)


def paint_glow(size, entry, values):
    img = _canvas(size)
    w, h = img.size
    colour = _player(values, entry)
    draw = ImageDraw.Draw(img)
    draw.ellipse((14 * SCALE, 14 * SCALE, w - 14 * SCALE, h - 14 * SCALE), outline=rgb(colour, 230),
                 width=10 * SCALE)
    return img.filter(ImageFilter.GaussianBlur(5 * SCALE)).resize(size, Image.LANCZOS)


def paint_corner(size, entry, values):
    img, px = _canvas(size), SCALE
    w, h = img.size
    colour = _player(values, entry)
    pts = [(2 * px, 2 * px), (w - 4 * px, 2 * px), (2 * px, h - 4 * px)]
    if values["side"] == "Right":
        pts = [(w - 2 * px, 2 * px), (4 * px, 2 * px), (w - 2 * px, h - 4 * px)]
    draw = ImageDraw.Draw(img)
    draw.polygon(pts, fill=rgb(colour), outline=rgb(darker(colour)), width=2 * px)
    return _finish(img, size)


def paint_seat(size, entry, values):
    img, px = _canvas(size), SCALE
    w, h = img.size
    colour = PLAYERS.get(values.get("colour"), "#8E8A84")
    box = (4 * px, 4 * px, w - 4 * px, h - 8 * px)
    _panel(img, box, 16, PARCHMENT, "#E3D2AC", BORDER)
    draw = ImageDraw.Draw(img)
    _disc(draw, w / 2, h / 2 - 2 * px, w * 0.32, fill=rgb(colour), outline=rgb(darker(colour)), width=2 * px)
    _icon(draw, "bot" if entry.get("bot") else "person", w / 2, h / 2 - 6 * px, w * 0.2, rgb(LIGHT))
    if entry.get("disabled"):
        img.putalpha(img.getchannel("A").point(lambda v: int(v * 0.4)))
    return _finish(img, size)


def paint_dot(size, entry, values):
    img, px = _canvas(size), SCALE
    w, h = img.size
    colour = {"good": GOOD, "online": "#3A6FD8", "off": "#8E8A84"}[entry["tone"]]
    _disc(ImageDraw.Draw(img), w / 2, h / 2, w / 2 - 3 * px, fill=rgb(colour), outline=rgb(LIGHT), width=2 * px)
    return _finish(img, size, shadow=False)



def paint_restriction(size, entry, values):
    """Why online play is unavailable: an amber disc with a dark glyph, a
    signal, a server or a padlock; the first two struck through."""
    img, px = _canvas(size), SCALE
    w, h = img.size
    cx, cy, r = w / 2, h / 2, w / 2 - 2 * px
    draw = ImageDraw.Draw(img)
    _disc(draw, cx, cy, r, fill=rgb("#E0B04A"), outline=rgb(darker("#E0B04A")), width=px)
    ink, lw, g = rgb(INK), max(2, int(w / 12)), r * 0.55
    glyph = entry["icon"]
    if glyph == "signal":
        for k in (1.0, 0.6):
            draw.arc((cx - g * k, cy - g * k + g * 0.4, cx + g * k, cy + g * k + g * 0.4), 220, 320, fill=ink,
                     width=lw)
        _disc(draw, cx, cy + g * 0.45, lw * 0.8, fill=ink)
    elif glyph == "server":
        for dy in (-0.45, 0.25):
            draw.rounded_rectangle((cx - g, cy + dy * g - g * 0.28, cx + g, cy + dy * g + g * 0.28), g * 0.15,
                                   outline=ink, width=max(1, lw // 2))
    elif glyph == "lock":
        draw.arc((cx - g * 0.5, cy - g * 1.0, cx + g * 0.5, cy + g * 0.1), 180, 360, fill=ink, width=lw)
        draw.rounded_rectangle((cx - g * 0.75, cy - g * 0.3, cx + g * 0.75, cy + g * 0.8), g * 0.15, fill=ink)
    if glyph in ("signal", "server"):
        draw.line([(cx - g, cy + g), (cx + g, cy - g)], fill=rgb("#C0392B"), width=lw)
    return _finish(img, size, shadow=False)


def paint_thumb(size, entry, values):
    """A scroll bar's thumb: a pill in the border brown with a light inner line."""
    img, px = _canvas(size), SCALE
    w, h = img.size
    box = (px, px, w - px, h - px)
    radius = (min(w, h) - 2 * px) / 2
    draw = ImageDraw.Draw(img)
    draw.rounded_rectangle(box, radius, fill=rgb(BORDER, 220))
    draw.rounded_rectangle(_inset(box, px), max(1, radius - px), outline=rgb(HIGHLIGHT, 120), width=px)
    return _finish(img, size, shadow=False)


def paint_notch(size, entry, values):
    """The notch-layout preview: a phone's rounded screen corners, its sensor
    notch on the left edge (landscape) and the home indicator, in black over
    a transparent screen."""
    img = Image.new("RGBA", size, (0, 0, 0, 0))
    w, h = size
    draw = ImageDraw.Draw(img)
    corners = Image.new("L", size, 255)
    ImageDraw.Draw(corners).rounded_rectangle((0, 0, w - 1, h - 1), 40, fill=0)
    img.paste((0, 0, 0, 255), (0, 0), corners)
    draw.rounded_rectangle((-20, (h - 210) // 2, 30, (h + 210) // 2), 20, fill=(0, 0, 0, 255))
    draw.rounded_rectangle(((w - 134) // 2, h - 13, (w + 134) // 2, h - 8), 3, fill=(20, 20, 20, 200))
    return img

PIPS = {0: [], 1: [(0, 0)], 2: [(-1, -1), (1, 1)], 3: [(-1, -1), (0, 0), (1, 1)]}


def paint_die(size, entry, values):
    img, px = _canvas(size), SCALE
    w, h = img.size
    box = (4 * px, 4 * px, w - 4 * px, h - 8 * px)
    _panel(img, box, 10, "#FFFDF6", "#EDE2C8", BORDER)
    draw = ImageDraw.Draw(img)
    cx, cy = (box[0] + box[2]) / 2, (box[1] + box[3]) / 2
    for dx, dy in PIPS[values["die"]]:
        _disc(draw, cx + dx * 12 * px, cy + dy * 12 * px, 5 * px, fill=rgb(INK))
    if values["die"] == 0:
        _disc(draw, cx, cy, 9 * px, outline=rgb("#B7A783"), width=2 * px)
    return _finish(img, size)


def paint_button(size, entry, values):
    img, px = _canvas(size), SCALE
    w, h = img.size
    off = values.get("state") == "off"
    secondary = entry.get("secondary") or off
    top, bottom = (PARCHMENT, "#E3D2AC") if secondary else (GOLD_TOP, GOLD_BOTTOM)
    box = (3 * px, 3 * px, w - 3 * px, h - 8 * px)
    _panel(img, box, 10, top, bottom, BORDER if secondary else darker(GOLD_BOTTOM))
    if "icon" in entry:  # plain buttons carry a title instead
        draw = ImageDraw.Draw(img)
        r = min(box[2] - box[0], box[3] - box[1]) * 0.28
        # A button that also shows a title keeps its icon at the left end, clear of the text.
        cx = box[0] + (box[3] - box[1]) * 0.5 if entry.get("iconAt") == "left" else w / 2
        _icon(draw, entry["icon"], cx, (box[1] + box[3]) / 2, r, rgb(INK if not off else "#7A6A55"))
    if entry.get("faded"):  # disabled: 40 % opacity, and no shadow of its own
        img.putalpha(img.getchannel("A").point(lambda v: int(v * 0.4)))
        return _finish(img, size, shadow=False)
    return _finish(img, size)


def paint_tick(size, entry, values):
    """A check mark alone, in the good green with an ink edge: a field's value is accepted."""
    img = _canvas(size)
    draw = ImageDraw.Draw(img)
    w, h = img.size
    r = min(w, h) * 0.36
    _icon(draw, "check", w / 2, h / 2, r * 1.08, rgb(darker(GOOD)))
    _icon(draw, "check", w / 2, h / 2, r, rgb(GOOD))
    return _finish(img, size, shadow=False)


def paint_divider(size, entry, values):
    img = Image.new("RGBA", size, (0, 0, 0, 0))
    draw = ImageDraw.Draw(img)
    draw.line([(1, 4), (1, size[1] - 4)], fill=rgb(BORDER), width=2)
    draw.line([(3, 4), (3, size[1] - 4)], fill=rgb(HIGHLIGHT, 160), width=1)
    return img


def paint_book(size, entry, values):
    img, px = _canvas(size), SCALE
    w, h = img.size
    _panel(img, (6 * px, 6 * px, w - 6 * px, h - 12 * px), 16, PARCHMENT, "#E3D2AC", BORDER)
    _icon(ImageDraw.Draw(img), entry["icon"], w / 2, h / 2 - 3 * px, w * 0.26, rgb(INK))
    return _finish(img, size)


def paint_cursor(size, entry, values):
    """An arrow with its tip at the hot spot (0, 0)."""
    img, px = _canvas(size), SCALE
    pts = [(1 * px, 1 * px), (1 * px, 24 * px), (7 * px, 18 * px), (11 * px, 28 * px), (15 * px, 26 * px), (11 * px, 17 * px),
           (19 * px, 17 * px)]
    draw = ImageDraw.Draw(img)
    draw.polygon(pts, fill=rgb(LIGHT), outline=rgb(INK), width=2 * px)
    return img.resize(size, Image.LANCZOS)


def paint_digit(size, entry, values):
    img = _canvas(size)
    w, h = img.size
    font = ImageFont.truetype(FONT, int(h * 0.8))
    draw = ImageDraw.Draw(img)
    draw.text((w / 2, h / 2), values["digit"], font=font, anchor="mm", fill=rgb(LIGHT), stroke_width=3 * SCALE,
              stroke_fill=rgb(INK))
    return img.resize(size, Image.LANCZOS)


# One face per chat emoticon number: mouth, eyes and cheeks differ.
EMOTICON_FACES = {1: ("smile", "dot"), 2: ("grin", "dot"), 3: ("sad", "dot"), 4: ("open", "wide"),
                  5: ("smile", "wink"), 6: ("flat", "angry"), 7: ("grin", "heart"), 8: ("open", "star")}


def paint_emoticon(size, entry, values):
    img, px = _canvas(size), SCALE
    w, h = img.size
    r = w / 2 - 3 * px
    cx, cy = w / 2, h / 2
    draw = ImageDraw.Draw(img)
    _disc(draw, cx, cy, r, fill=rgb("#F2C230"), outline=rgb(darker("#F2C230")), width=max(1, int(w / 32)))
    mouth, eyes = EMOTICON_FACES[int(values["emoticon"])]
    ink, e, lw = rgb(INK), r * 0.13, max(1, int(w / 20))
    for side in (-1, 1):
        ex, ey = cx + side * r * 0.38, cy - r * 0.25
        if eyes == "wink" and side == 1 or eyes == "angry":
            draw.line([(ex - e * 1.4, ey - side * e * (0.6 if eyes == "angry" else 0)), (ex + e * 1.4, ey)], fill=ink,
                      width=lw)
        elif eyes == "heart":
            draw.polygon([(ex - e * 1.3, ey - e * 0.4), (ex, ey + e * 1.3), (ex + e * 1.3, ey - e * 0.4), (ex, ey - e * 0.2)],
                         fill=rgb(BAD))
        elif eyes == "star":
            draw.polygon([(ex, ey - e * 1.5), (ex + e * 0.5, ey), (ex, ey + e * 1.5), (ex - e * 0.5, ey)], fill=ink)
            draw.polygon([(ex - e * 1.5, ey), (ex, ey - e * 0.5), (ex + e * 1.5, ey), (ex, ey + e * 0.5)], fill=ink)
        else:
            _disc(draw, ex, ey, e * (1.4 if eyes == "wide" else 1), fill=ink)
    box = (cx - r * 0.5, cy - r * 0.1, cx + r * 0.5, cy + r * 0.6)
    if mouth == "smile":
        draw.arc(box, 20, 160, fill=ink, width=lw)
    elif mouth == "grin":
        draw.chord(box, 0, 180, fill=ink)
    elif mouth == "sad":
        draw.arc((box[0], cy + r * 0.3, box[2], cy + r * 0.9), 200, 340, fill=ink, width=lw)
    elif mouth == "open":
        _disc(draw, cx, cy + r * 0.4, r * 0.18, fill=ink)
    else:
        draw.line([(cx - r * 0.35, cy + r * 0.45), (cx + r * 0.35, cy + r * 0.45)], fill=ink, width=lw)
    return _finish(img, size)


def paint_arrow(size, entry, values):
    """A round button with an arrowhead in a player's colour (colour steps)."""
    img, px = _canvas(size), SCALE
    w, h = img.size
    colour = _player(values, entry)
    _filled(img, lambda d: _disc(d, w / 2, h / 2 - 2 * px, w / 2 - 5 * px, fill=255), colour, darker(colour, 0.2))
    draw = ImageDraw.Draw(img)
    _disc(draw, w / 2, h / 2 - 2 * px, w / 2 - 5 * px, outline=rgb(darker(colour)), width=2 * px)
    d = -1 if values.get("arrow") == "left" else 1
    r = w * 0.18
    cx, cy = w / 2 + d * r * 0.25, h / 2 - 2 * px
    draw.polygon([(cx + d * r, cy), (cx - d * r * 0.7, cy - r), (cx - d * r * 0.7, cy + r)], fill=rgb(LIGHT))
    return _finish(img, size)


EXPANSION_HUES = {"Ashgrove": "#7C6A4A", "Tamsvel": "#2F6FA3", "Dunmarrow": "#8C8577", "Quillspire": "#9B4FC9",
                  "Fenwhisk": "#3F7A3A"}


def paint_expansion(size, entry, values):
    """An expansion's box: a framed landscape in its hue with a seeded emblem; greyed when off."""
    img, px = _canvas(size), SCALE
    w, h = img.size
    pack = values["expansion"]
    hue = EXPANSION_HUES[pack]
    off = entry.get("dim")
    if off:
        hue = grey(hue)
    img.paste(Image.new("RGBA", img.size, rgb("#2B1D14")), (0, 0))
    box = (4 * px, 4 * px, w - 4 * px, h - 4 * px)
    _filled(img, lambda d: d.rounded_rectangle(box, 10 * px, fill=255), darker(hue, -0.0), darker(hue, 0.45))
    draw = ImageDraw.Draw(img)
    rnd = random.Random(pack)
    # rolling hills, back to front
    for k in range(3):
        base = h * (0.55 + 0.12 * k)
        pts = [(box[0], box[3])]
        for i in range(9):
            x = box[0] + (box[2] - box[0]) * i / 8
            pts.append((x, base - rnd.uniform(0, h * 0.12)))
        pts.append((box[2], box[3]))
        draw.polygon(pts, fill=rgb(darker(hue, 0.15 + 0.15 * k)))
    cx, cy, r = w / 2, h * 0.38, h * 0.2
    _disc(draw, cx, cy, r, fill=rgb(grey(GOLD_TOP) if off else GOLD_TOP), outline=rgb(INK), width=2 * px)
    _icon(draw, ["chip", "square", "map", "book", "turn"][rnd.randrange(5)], cx, cy, r * 0.55, rgb(INK))
    draw.rounded_rectangle(box, 10 * px, outline=rgb(BORDER if off else GOLD_TOP), width=3 * px)
    return _finish(img, size, shadow=False).convert("RGB")


def paint_expbackdrop(size, entry, values):
    """An expansion page's backdrop: the box's dusky hills in its hue, without frame or emblem."""
    img = _canvas(size)
    w, h = img.size
    hue = EXPANSION_HUES[values["expansion"]]
    img.paste(_vertical(img.size, darker(hue, 0.55), darker(hue, 0.3)), (0, 0))
    draw = ImageDraw.Draw(img)
    rnd = random.Random(values["expansion"])
    for k in range(3):
        base = h * (0.6 + 0.13 * k)
        pts = [(0, h)] + [(w * i / 12, base - rnd.uniform(0, h * 0.1)) for i in range(13)] + [(w, h)]
        draw.polygon(pts, fill=rgb(darker(hue, 0.4 + 0.15 * k)))
    return img.resize(size, Image.LANCZOS).convert("RGB")


def paint_expribbon(size, entry, values):
    """An expansion page's title ribbon in its hue, with the box's emblem at both ends."""
    img, px = _canvas(size), SCALE
    w, h = img.size
    pack = values["expansion"]
    hue = EXPANSION_HUES[pack]
    notch = h * 0.3
    pts = [(0, 6 * px), (w, 6 * px), (w - notch, h / 2), (w, h - 10 * px), (0, h - 10 * px), (notch, h / 2)]
    _filled(img, lambda d: d.polygon(pts, fill=255), darker(hue, -0.1), darker(hue, 0.3))
    draw = ImageDraw.Draw(img)
    draw.line(pts + [pts[0]], fill=rgb(GOLD_TOP), width=2 * px, joint="curve")
    rnd = random.Random(pack)
    icon = ["chip", "square", "map", "book", "turn"][rnd.randrange(5)]
    for cx in (notch + h * 0.35, w - notch - h * 0.35):
        _disc(draw, cx, h / 2 - 2 * px, h * 0.22, fill=rgb(GOLD_TOP), outline=rgb(INK), width=px)
        _icon(draw, icon, cx, h / 2 - 2 * px, h * 0.12, rgb(INK))
    return _finish(img, size)


def paint_halo(size, entry, values):
    """A soft gold glow around a button-shaped hole (the menu's wandering glow)."""
    img = _canvas(size)
    w, h = img.size
    pad = 14 * SCALE
    draw = ImageDraw.Draw(img)
    draw.rounded_rectangle((pad, pad, w - pad, h - pad), 14 * SCALE, outline=rgb(GOLD_TOP, 235), width=8 * SCALE)
    return img.filter(ImageFilter.GaussianBlur(5 * SCALE)).resize(size, Image.LANCZOS)


def paint_dots(size, entry, values):
    """Karma: five dots in a row, the first ones gold, the others hollow."""
    img, px = _canvas(size), SCALE
    w, h = img.size
    draw = ImageDraw.Draw(img)
    filled = int(values.get("dots", 0))
    step = w / 5
    r = min(step, h) / 2 - 3 * px
    for i in range(5):
        cx = step * (i + 0.5)
        if i < filled:
            _disc(draw, cx, h / 2, r, fill=rgb(GOLD_TOP), outline=rgb(darker(GOLD_BOTTOM)), width=2 * px)
        else:
            _disc(draw, cx, h / 2, r, fill=rgb(PARCHMENT), outline=rgb(BORDER), width=2 * px)
    return _finish(img, size, shadow=False)


def paint_spinner(size, entry, values):
    """The waiting wheel: twelve gold dots round a circle, fading from the
    leading one (the wheel turns as a whole)."""
    img, px = _canvas(size), SCALE
    w, h = img.size
    draw = ImageDraw.Draw(img)
    count = 12
    r = min(w, h) * 0.07
    ring = min(w, h) / 2 - r - 3 * px
    for i in range(count):
        angle = 2 * math.pi * i / count
        cx, cy = w / 2 + ring * math.sin(angle), h / 2 - ring * math.cos(angle)
        alpha = int(255 * (0.2 + 0.8 * (count - i) / count))
        _disc(draw, cx, cy, r, fill=rgb(GOLD_BOTTOM, alpha), outline=rgb(darker(GOLD_BOTTOM), alpha), width=px)
    return _finish(img, size, shadow=False)


FLAGS = {"FR": ("vertical", ["#2F4FA3", "#FFF7E6", "#C0392B"]),
         "DE": ("horizontal", ["#2A2118", "#C0392B", "#F2C230"]),
         "US": ("horizontal", ["#C0392B", "#FFF7E6", "#C0392B", "#FFF7E6", "#C0392B"])}


def paint_flag(size, entry, values):
    """A language's flag as rounded bands of colour (no text, no emblems)."""
    img, px = _canvas(size), SCALE
    w, h = img.size
    layout, colours = FLAGS[entry["flag"]]
    bands = Image.new("RGBA", img.size, (0, 0, 0, 0))
    draw = ImageDraw.Draw(bands)
    n = len(colours)
    for i, colour in enumerate(colours):
        if layout == "vertical":
            draw.rectangle((w * i / n, 0, w * (i + 1) / n, h), fill=rgb(colour))
        else:
            draw.rectangle((0, h * i / n, w, h * (i + 1) / n), fill=rgb(colour))
    if entry["flag"] == "US":
        draw.rectangle((0, 0, w * 0.42, h * 0.6), fill=rgb("#2F4FA3"))
    mask = Image.new("L", img.size, 0)
    ImageDraw.Draw(mask).rounded_rectangle((px, px, w - px, h - px), 4 * px, fill=255)
    img.paste(bands, (0, 0), mask)
    ImageDraw.Draw(img).rounded_rectangle((px, px, w - px, h - px), 4 * px, outline=rgb(BORDER), width=px)
    return _finish(img, size)


def paint_rabbit(size, entry, values):
    """The quick game's speed marks: a rabbit on a disc, running (with speed
    lines behind it) or sitting; lit in gold, unlit in parchment and grey."""
    img, px = _canvas(size), SCALE
    w, h = img.size
    lit = values.get("state") == "on"
    top, bottom = (GOLD_TOP, GOLD_BOTTOM) if lit else (PARCHMENT, "#E3D2AC")
    r = min(w, h) / 2 - 4 * px
    cx, cy = w / 2, h / 2
    _filled(img, lambda d: _disc(d, cx, cy, r, fill=255), top, bottom)
    draw = ImageDraw.Draw(img)
    _disc(draw, cx, cy, r, outline=rgb(BORDER if not lit else darker(GOLD_BOTTOM)), width=2 * px)
    ink = rgb(INK if lit else "#8A7A62")
    u = r / 10
    fast = entry.get("speed") == "fast"
    if fast:
        # stretched out, ears back, three lines behind
        draw.ellipse((cx - 5 * u, cy - 1.5 * u, cx + 3 * u, cy + 2.5 * u), fill=ink)
        _disc(draw, cx + 4 * u, cy - 1.5 * u, 2 * u, fill=ink)
        draw.polygon([(cx + 3 * u, cy - 3 * u), (cx - 1 * u, cy - 5.5 * u), (cx + 0.5 * u, cy - 2.2 * u)], fill=ink)
        draw.polygon([(cx + 4 * u, cy - 3.2 * u), (cx + 0.5 * u, cy - 6.5 * u), (cx + 2.5 * u, cy - 2.5 * u)], fill=ink)
        draw.line([(cx - 4 * u, cy + 2 * u), (cx - 6.5 * u, cy + 4 * u)], fill=ink, width=int(1.2 * u))
        draw.line([(cx + 2 * u, cy + 2 * u), (cx + 4.5 * u, cy + 4 * u)], fill=ink, width=int(1.2 * u))
        for k, dy in enumerate((-1.5, 0.5, 2.5)):
            draw.line([(cx - 9 * u + k * u, cy + dy * u), (cx - 6.5 * u, cy + dy * u)], fill=ink,
                      width=max(px, int(0.8 * u)))
    else:
        # sitting up, ears high
        draw.ellipse((cx - 3.5 * u, cy - 1 * u, cx + 3.5 * u, cy + 6 * u), fill=ink)
        _disc(draw, cx, cy - 2.5 * u, 2.5 * u, fill=ink)
        draw.ellipse((cx - 2.2 * u, cy - 9 * u, cx - 0.6 * u, cy - 3.5 * u), fill=ink)
        draw.ellipse((cx + 0.6 * u, cy - 9 * u, cx + 2.2 * u, cy - 3.5 * u), fill=ink)
        _disc(draw, cx + 3.8 * u, cy + 4.5 * u, 1.3 * u, fill=ink)
    return _finish(img, size)


def paint_switch(size, entry, values):
    """The parts of an on/off switch: the mask (the pill the strip shows
    through), the on half (gold), the off half (parchment) and the thumb."""
    img, px = _canvas(size), SCALE
    w, h = img.size
    part = entry.get("part")
    if part == "mask":
        ImageDraw.Draw(img).rounded_rectangle((0, 0, w - 1, h - 1), h / 2, fill=rgb(LIGHT))
        return img.resize(size, Image.LANCZOS)
    if part == "thumb":
        _filled(img, lambda d: _disc(d, w / 2, h / 2, min(w, h) / 2 - px, fill=255), LIGHT, "#E3D2AC")
        _disc(ImageDraw.Draw(img), w / 2, h / 2, min(w, h) / 2 - px, outline=rgb(BORDER), width=2 * px)
        return img.resize(size, Image.LANCZOS)
    lit = part == "on"
    img.paste(_vertical(img.size, GOLD_TOP if lit else PARCHMENT, GOLD_BOTTOM if lit else "#D9C69C"), (0, 0))
    draw = ImageDraw.Draw(img)
    draw.rectangle((0, 0, w - 1, h - 1), outline=rgb(BORDER), width=2 * px)
    if lit:
        _icon(draw, "check", w * 0.4, h / 2, h * 0.22, rgb(INK))
    return img.resize(size, Image.LANCZOS)


PAINTERS = {name[len("paint_"):]: fn for name, fn in globals().items() if name.startswith("paint_")}


def paint(entry, values):
    kind = entry.get("kind")
    if kind not in PAINTERS:
        raise SourceError("names.yaml: %s has the unknown kind %r" % (entry.get("name"), kind))
    try:
        size = (int(entry["size"][0]), int(entry["size"][1]))
    except (KeyError, TypeError, ValueError, IndexError):
        raise SourceError("names.yaml: %s needs a size [w, h]" % entry.get("name"))
    return PAINTERS[kind](size, entry, values)


# ---- sheets --------------------------------------------------------------


def pack(frames):
    """Shelf packing in name order; returns positions and the sheet size."""
    width = min(SHEET_LIMIT, max(256, sum(f.size[0] + 2 for f in frames.values())))
    x = y = shelf = 0
    places = {}
    for name, frame in frames.items():
        fw, fh = frame.size
        if x + fw > width:
            x, y, shelf = 0, y + shelf + 2, 0
        places[name] = (x, y)
        x, shelf = x + fw + 2, max(shelf, fh)
    height = y + shelf
    if height > SHEET_LIMIT:
        raise SourceError("a sheet would be taller than %d pixels" % SHEET_LIMIT)
    return places, (width, height)


def write_sheet(out_root, plist_name, frames):
    places, size = pack(frames)
    sheet = Image.new("RGBA", size, (0, 0, 0, 0))
    entries = {}
    for name, frame in frames.items():
        x, y = places[name]
        sheet.paste(frame, (x, y))
        w, h = frame.size
        entries[name] = {"frame": "{{%d,%d},{%d,%d}}" % (x, y, w, h), "offset": "{0,0}",
                         "sourceSize": "{%d,%d}" % (w, h), "rotated": False}
    texture = os.path.splitext(plist_name)[0] + ".png"
    sheet.save(output_path(out_root, texture), optimize=False)
    data = {"frames": entries, "metadata": {"format": 2, "textureFileName": os.path.basename(texture),
                                            "size": "{%d,%d}" % size}}
    with open(output_path(out_root, plist_name), "wb") as f:
        plistlib.dump(data, f, fmt=plistlib.FMT_XML, sort_keys=True)
    return 2


def generate(source_root, out_root):
    data, ranges = load_names(source_root)
    count = 0
    for entry in data.get("pictures") or []:
        for name, values in expand(entry, ranges):
            paint(entry, values).save(output_path(out_root, name))
            count += 1
    for plist_name, entries in (data.get("sheets") or {}).items():
        frames = {}
        for entry in entries:
            for name, values in expand(entry, ranges):
                frames[name] = paint(entry, values)
        count += write_sheet(out_root, plist_name, frames)
    return count


def all_names(source_root):
    """Every expanded name of names.yaml: (name, sheet or None)."""
    data, ranges = load_names(source_root)
    out = []
    for section in ("pictures", "made elsewhere"):
        for entry in data.get(section) or []:
            out += [(name, None) for name, _ in expand(entry, ranges)]
    for plist_name, entries in (data.get("sheets") or {}).items():
        for entry in entries:
            out += [(name, plist_name) for name, _ in expand(entry, ranges)]
    return out
