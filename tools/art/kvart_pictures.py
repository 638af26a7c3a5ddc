"""Pictures of races and powers: an SVG template per element filled with a
hue and an emblem drawn from the class key's seed, rasterised by
rsvg-convert. Emblems are two to four simple shapes in two tones with one
stroke width; there is never text in a picture."""
import concurrent.futures
import math
import os
import random
import string
import subprocess
import tempfile
import zlib

from kvart_common import SourceError, load_yaml, output_path
from kvart_texts import class_key, read_components


def _hex(rgb):
    return "#%02X%02X%02X" % tuple(max(0, min(255, round(c))) for c in rgb)


def _rgb(colour):
    return tuple(int(colour[i:i + 2], 16) for i in (1, 3, 5))


def _shade(colour, factor):
    """factor < 1 darkens toward black, > 1 lightens toward white."""
    rgb = _rgb(colour)
    if factor <= 1:
        return _hex(c * factor for c in rgb)
    return _hex(c + (255 - c) * (factor - 1) for c in rgb)


def _star(cx, cy, outer, inner, points):
    coords = []
    for i in range(points * 2):
        r = outer if i % 2 == 0 else inner
        a = -math.pi / 2 + i * math.pi / points
        coords.append("%.1f,%.1f" % (cx + r * math.cos(a), cy + r * math.sin(a)))
    return "<polygon points='%s'/>" % " ".join(coords)


def _main_shape(rng):
    kind = rng.choice(["circle", "diamond", "triangle", "star", "shield", "drop"])
    r = rng.choice([20, 22, 24, 26])
    if kind == "circle":
        return "<circle cx='64' cy='64' r='%d'/>" % r
    if kind == "diamond":
        return "<polygon points='64,%d %d,64 64,%d %d,64'/>" % (64 - r - 4, 64 + r, 64 + r + 4, 64 - r)
    if kind == "triangle":
        return "<polygon points='64,%d %d,%d %d,%d'/>" % (64 - r - 4, 64 + r + 2, 64 + r - 2, 64 - r - 2, 64 + r - 2)
    if kind == "star":
        return _star(64, 66, r + 6, r * 0.45, rng.choice([4, 5, 6]))
    if kind == "shield":
        return "<path d='M%d,%d h%d v%d q0,%d -%d,%d q-%d,-%d -%d,-%d z'/>" % (
            64 - r, 64 - r, 2 * r, r, r * 0.8, r, r * 0.9, r, r * 0.1, r, r * 0.8 + r * 0.1)
    return "<path d='M64,%d q%d,%d 0,%d q-%d,0 0,-%d z'/>" % (64 - r - 6, r + 4, r + 18, 2 * r + 6, r + 4, 2 * r + 6)


def _accents(rng, tone):
    """One to three small shapes, mirrored so the emblem stays balanced."""
    shapes = []
    for _ in range(rng.randint(1, 3)):
        kind = rng.choice(["dots", "bar", "chevron", "crown"])
        if kind == "dots":
            dx, y, r = rng.choice([14, 18, 22]), rng.choice([48, 56, 72, 80]), rng.choice([4, 5, 6])
            shapes.append("<circle cx='%d' cy='%d' r='%d' fill='%s'/>" % (64 - dx, y, r, tone))
            shapes.append("<circle cx='%d' cy='%d' r='%d' fill='%s'/>" % (64 + dx, y, r, tone))
        elif kind == "bar":
            y, w = rng.choice([60, 66, 72]), rng.choice([24, 32, 40])
            shapes.append("<rect x='%d' y='%d' width='%d' height='8' rx='4' fill='%s'/>" % (64 - w // 2, y, w, tone))
        elif kind == "chevron":
            y = rng.choice([78, 84, 90])
            shapes.append("<polyline points='48,%d 64,%d 80,%d' fill='none'/>" % (y - 10, y, y - 10))
        else:
            y = rng.choice([34, 38])
            shapes.append("<polygon points='50,%d 50,%d 57,%d 64,%d 71,%d 78,%d 78,%d' fill='%s'/>" % (
                y + 10, y, y + 6, y - 2, y + 6, y, y + 10, tone))
    return shapes


def emblem(key, tone):
    """The emblem of a class key: its own seed, so it never changes."""
    rng = random.Random(zlib.crc32(key.encode("utf-8")))
    return "\n    ".join([_main_shape(rng)] + _accents(rng, tone)[:3])


def _render(svg, path, work):
    source = os.path.join(work, "%08x.svg" % zlib.crc32(path.encode("utf-8")))
    with open(source, "w", encoding="utf-8") as f:
        f.write(svg)
    result = subprocess.run(["rsvg-convert", "-f", "png", "-o", path, source], stderr=subprocess.PIPE, text=True)
    if result.returncode != 0:
        raise SourceError("rsvg-convert %s: %s" % (os.path.basename(path), result.stderr.strip()))


def _template(source_root, name):
    path = os.path.join(source_root, "assets", "art", "templates", name)
    try:
        with open(path, encoding="utf-8") as f:
            return string.Template(f.read())
    except OSError as error:
        raise SourceError("%s: %s" % (path, error.strerror))


def _fill(template, size, base, ink, key):
    outline = _shade(base, 0.65)
    return _substitute(template, size=size, base=base, light=_shade(base, 1.25), rim=_shade(base, 0.85),
                       outline=outline, ink=ink, emblem=emblem(key, outline))


def _substitute(template, **values):
    try:
        return template.substitute(**values)
    except (KeyError, ValueError) as error:
        raise SourceError("picture template: %s" % error)


def _hue(table, key, is_race):
    """A race's own hue from its table; a power's drawn from the palette."""
    if not is_race:
        palette = table["palette"]
        return palette[zlib.crc32(key.encode("utf-8")) % len(palette)]
    try:
        return table["race_hues"][key]
    except KeyError:
        raise SourceError("pictures.yaml: race %s has no entry in race_hues" % key)


def pictures(source_root):
    """(file name, svg) of every picture, in a fixed order."""
    table = load_yaml(os.path.join(source_root, "assets", "art", "pictures.yaml"))
    size, grey, ink = table["size"], table["decline"], table["ink"]
    templates = {kind: _template(source_root, kind + ".svg") for kind in ("race", "power", "shadow")}
    out = []
    for class_name in sorted(read_components(source_root)):
        key = class_key(class_name)
        kind = "race" if class_name.endswith("Race") else "power"
        hue = _hue(table, key, kind == "race")
        out.append((key + ".png", _fill(templates[kind], size, hue, ink, key)))
        out.append((key + "InDecline.png", _fill(templates[kind], size, grey, "#D8D4CC", key)))
    out.append(("NeutralPowerInDecline.png", _fill(templates["power"], size, grey, "#D8D4CC", "NeutralPower")))
    for name, shadow in sorted(table["shadows"].items()):
        out.append((name, _substitute(templates["shadow"], size=size, shape=shadow["shape"], dx=shadow["dx"])))
    return out


def _polygon_path(sides, radius, turn):
    points = []
    for k in range(sides):
        a = turn + 2 * math.pi * k / sides
        points.append("%.1f,%.1f" % (64 + radius * math.cos(a), 64 + radius * math.sin(a)))
    return "M" + " L".join(points) + " Z"


def _shield_path(radius):
    r = radius
    return "M%.1f,%.1f H%.1f V%.1f Q%.1f,%.1f 64,%.1f Q%.1f,%.1f %.1f,%.1f Z" % (
        64 - r, 64 - r, 64 + r, 64, 64 + r, 64 + r * 0.75, 64 + r, 64 - r, 64 + r * 0.75, 64 - r, 64)


def _circle_path(radius):
    return "M%.1f,64 A%.1f,%.1f 0 1,0 %.1f,64 A%.1f,%.1f 0 1,0 %.1f,64 Z" % (
        64 - radius, radius, radius, 64 + radius, radius, radius, 64 - radius)


# Special tokens: one shape per kind, picked by the token type's seed.
TOKEN_SHAPES = {
    "square": lambda r: _polygon_path(4, r * 1.25, math.pi / 4),
    "hexagon": lambda r: _polygon_path(6, r * 1.1, 0),
    "shield": _shield_path,
    "octagon": lambda r: _polygon_path(8, r * 1.05, math.pi / 8),
}


def token_pictures(source_root, token_types):
    """(file name, svg) of every token type: "<Type>.png"; race tokens also
    "<Type>InDecline.png" (grey) and special ones "<Type>Shadows.png"."""
    table = load_yaml(os.path.join(source_root, "assets", "art", "pictures.yaml"))
    grey, ink = table["decline"], table["ink"]
    template, shadow = _template(source_root, "token.svg"), _template(source_root, "shadow.svg")
    out = []
    for token in token_types:
        name = token["name"]
        race = token.get("raceClass") or ""
        key = class_key(race) if race else name
        hue = _hue(table, key, bool(race))
        if race:
            outer, inner = _circle_path(58), _circle_path(48)
        else:
            shape = sorted(TOKEN_SHAPES)[zlib.crc32(name.encode("utf-8")) % len(TOKEN_SHAPES)]
            outer, inner = TOKEN_SHAPES[shape](54), TOKEN_SHAPES[shape](44)

        def fill(base, tone):
            outline = _shade(base, 0.65)
            return _substitute(template, size=96, base=base, light=_shade(base, 1.25), rim=_shade(base, 0.85),
                               outline=outline, ink=tone, emblem=emblem(key, outline), outer=outer, inner=inner)

        out.append((name + ".png", fill(hue, ink)))
        if race:
            out.append((name + "InDecline.png", fill(grey, "#D8D4CC")))
        else:
            out.append((name + "Shadows.png", _substitute(shadow, size=96, dx=0,
                                                           shape="path d='%s'" % outer)))
    return out


def generate_tokens(source_root, out_root, kvboard=None):
    from kvart_definitions import rules_tables
    return _render_all(token_pictures(source_root, rules_tables(kvboard)["tokenTypes"]), out_root)


def generate(source_root, out_root):
    return _render_all(pictures(source_root), out_root)


def _render_all(todo, out_root):
    with tempfile.TemporaryDirectory(prefix="kvart-pictures-") as work:
        with concurrent.futures.ThreadPoolExecutor(max_workers=2) as pool:
            futures = [pool.submit(_render, svg, output_path(out_root, name), work) for name, svg in todo]
            for future in futures:
                future.result()
    return len(todo)
