"""Boards: from each committed planar map (assets/boards/kv-<N>.yaml) and
the rules engine's board (kvboard), the region detection image (red =
hit_detection_id, no anti-aliasing), the board image, the OK, KO and Solid
highlight images of every region, and "BoardUI-kv-<N>"."""
import glob
import math
import os
import re

import numpy
from PIL import Image, ImageChops, ImageDraw, ImageFilter

from kvart_common import SourceError, load_yaml, output_path, write_text
from kvart_definitions import BUNDLE, rules_tables

GAP = 7      # radius of the unpainted spot where only some regions meet
COAST = 2    # width of a border sea's coast band: the regions behind it are
             # within the 3 pixels that count as touching the border
TONGUE = 18  # width of a sea tongue between two of its neighbours


def _point_list(value):
    return [tuple(map(float, p)) for p in value]


def _sea(entry):
    """A border sea: coast run, tongues and bay, checked for shape."""
    coast = _point_list(entry["coast"])
    tongues = [_point_list(t) for t in entry.get("tongues") or []]
    bay = tuple(map(float, entry["bay"]))
    if len(coast) != 2 or len(bay) != 3 or any(len(t) < 2 for t in tongues):
        raise ValueError("a sea needs a coast of two points, a bay [x, y, r] and tongues of two or more points")
    return {"coast": coast, "tongues": tongues, "bay": bay}


def load_map(source_root, players):
    path = os.path.join(source_root, "assets", "boards", "kv-%d.yaml" % players)
    data = load_yaml(path)
    try:
        size = tuple(int(v) for v in data["size"])
        faces, seas = {}, {}
        for name, entry in data["regions"].items():
            if "coast" in entry:
                seas[name] = _sea(entry)
            else:
                faces[name] = _point_list(entry["face"])
        gaps = _point_list(data.get("gaps") or [])
    except (KeyError, TypeError, ValueError, AttributeError) as error:
        raise SourceError("%s: malformed map (%s)" % (path, error))
    return size, faces, seas, gaps


def _perimeter_grid(w, h):
    """Per pixel of the two outermost rows and columns, its place along the
    border clockwise from the top left (the seeder's measure); -1 inside."""
    t = numpy.full((h, w), -1.0)
    ys, xs = numpy.mgrid[0:h, 0:w]
    t[:, :COAST] = 2 * w + h + (h - ys[:, :COAST])
    t[-COAST:, :] = w + h + (w - xs[-COAST:, :])
    t[:, -COAST:] = w + ys[:, -COAST:]
    t[:COAST, :] = xs[:COAST, :]
    return t


def _paint_sea(image, grid_t, number, sea):
    """Coast band, tongues and bay of a border sea, in its number."""
    w, h = image.size
    loop = 2 * (w + h)
    draw = ImageDraw.Draw(image)
    for tongue in sea["tongues"]:
        draw.line(tongue, fill=number, width=TONGUE, joint="curve")
        for x, y in tongue[1:]:
            r = TONGUE / 2
            draw.ellipse((x - r, y - r, x + r, y + r), fill=number)
    x, y, r = sea["bay"]
    draw.ellipse((x - r, y - r, x + r, y + r), fill=number)
    start, end = (_border_position(p, w, h) for p in sea["coast"])
    span = (end - start) % loop
    band = (grid_t >= 0) & (((grid_t - start) % loop) <= span)
    pixels = numpy.array(image)
    pixels[band] = number
    return Image.fromarray(pixels, "L")


def _border_position(p, w, h):
    x, y = p
    if y <= 0:
        return x
    if x >= w:
        return w + y
    if y >= h:
        return w + h + (w - x)
    return 2 * w + h + (h - y)


def _near(point, face, within=1.0):
    return any(abs(point[0] - x) <= within and abs(point[1] - y) <= within for x, y in face)


def rasterise(size, order, faces, seas, gaps):
    """Region numbers (1..N in board order) per pixel; 0 where none."""
    sharp = set()
    for sea in seas.values():
        for tongue in sea["tongues"]:
            sharp |= {name for name, face in faces.items() if any(_near(p, face) for p in tongue)}
    image = labels(size, faces, order, sharp)
    grid_t = _perimeter_grid(*size)
    for number, name in enumerate(order, start=1):
        if name in seas:
            image = _paint_sea(image, grid_t, number, seas[name])
    return numpy.array(carve_gaps(image, gaps))


def _on_border(p, size):
    return p[0] <= 0 or p[1] <= 0 or p[0] >= size[0] or p[1] >= size[1]


def smooth(face, size, rounds=2):
    """Corner cutting (a quarter in from each end of every side), keeping
    the points on the image border and the sides along it, so border
    regions still reach the border."""
    for _ in range(rounds):
        out = []
        for k, p in enumerate(face):
            q = face[(k + 1) % len(face)]
            if _on_border(p, size):
                out.append(p)
            if _on_border(p, size) and _on_border(q, size):
                continue
            out.append((0.75 * p[0] + 0.25 * q[0], 0.75 * p[1] + 0.25 * q[1]))
            out.append((0.25 * p[0] + 0.75 * q[0], 0.25 * p[1] + 0.75 * q[1]))
        face = out
    return face


def labels(size, faces, order, sharp=()):
    """Faces filled with their region numbers (1..N in board order),
    smoothed but for those in `sharp` (a border sea's tongues follow their
    sides exactly)."""
    image = Image.new("L", size, 0)
    draw = ImageDraw.Draw(image)
    for number, name in enumerate(order, start=1):
        if name in faces:
            draw.polygon(faces[name] if name in sharp else smooth(faces[name], size), fill=number)
    return image


def carve_gaps(image, gaps):
    draw = ImageDraw.Draw(image)
    for x, y in gaps:
        draw.ellipse((x - GAP, y - GAP, x + GAP, y + GAP), fill=0)
    return image


def touching_pairs(grid, reach=3):
    """Pairs of region numbers with pixels at most `reach` pixels apart."""
    pairs = set()
    h, w = grid.shape
    for dy in range(0, reach + 1):
        for dx in range(-reach, reach + 1):
            if (dy == 0 and dx <= 0) or dx * dx + dy * dy > reach * reach:
                continue
            a = grid[0:h - dy, max(0, -dx):w - max(0, dx)]
            b = grid[dy:h, max(0, dx):w + min(0, dx)]
            mask = (a != b) & (a != 0) & (b != 0)
            for x, y in set(zip(a[mask].tolist(), b[mask].tolist())):
                pairs.add((min(x, y), max(x, y)))
    return pairs


def border_numbers(grid, reach=3):
    edge = numpy.concatenate([grid[:reach].ravel(), grid[-reach:].ravel(), grid[:, :reach].ravel(),
                              grid[:, -reach:].ravel()])
    return set(edge.tolist()) - {0}


def inner_distance(grid):
    """Per pixel, how many erosion steps (4-neighbour) it survives."""
    dist = numpy.zeros(grid.shape, dtype=numpy.int32)
    alive = grid != 0
    step = 0
    while alive.any():
        step += 1
        dist[alive] = step
        keep = alive.copy()
        keep[1:, :] &= alive[:-1, :] & (grid[1:, :] == grid[:-1, :])
        keep[:-1, :] &= alive[1:, :] & (grid[:-1, :] == grid[1:, :])
        keep[:, 1:] &= alive[:, :-1] & (grid[:, 1:] == grid[:, :-1])
        keep[:, :-1] &= alive[:, 1:] & (grid[:, :-1] == grid[:, 1:])
        keep[0, :] = keep[-1, :] = False
        keep[:, 0] = keep[:, -1] = keep[:, 0] & False
        alive = keep
    return dist


def widest_points(grid, count, dist=None):
    """The widest inner point of each region 1..count and its depth; `dist`
    is inner_distance(grid) when the caller has it."""
    dist = inner_distance(grid) if dist is None else dist
    out = {}
    for number in range(1, count + 1):
        masked = numpy.where(grid == number, dist, 0)
        at = int(numpy.argmax(masked))
        out[number] = ((at % grid.shape[1], at // grid.shape[1]), int(masked.flat[at]))
    return out


MIN_DEPTH = 12  # the highlight position holds a 24-pixel disc of its region
TERRAIN = {"farm": "#D9C76A", "forest": "#3F7A3A", "hill": "#9DBF6B", "swamp": "#5F7D5B", "mountain": "#8C8577",
           "sea": "#2F6FA3", "lake": "#4D8DC0", "river": "#5AA0D0", "peak": "#B8B2A8", "chasm": "#3B3340"}
BADGES = [("mine", "#6B5B4B"), ("cavern", "#3B3340"), ("magic", "#9B4FC9"), ("lostTribe", "#C8952E")]
HIGHLIGHTS = {"OK": "#3FA34D", "KO": "#C0392B", "Solid": "#E0B04A"}


def _rgb(colour):
    return tuple(int(colour[i:i + 2], 16) for i in (1, 3, 5))


def one_piece(grid, number):
    """Whether the pixels of a region form one 4-connected area."""
    ys, xs = numpy.nonzero(grid == number)
    if len(xs) == 0:
        return False
    mask = Image.fromarray(((grid == number) * 255).astype(numpy.uint8), "L").copy()
    ImageDraw.floodfill(mask, (int(xs[0]), int(ys[0])), 128)
    return not (numpy.array(mask) == 255).any()


def map_faults(board, size, faces, seas, gaps):
    """What keeps a map from matching the rules engine's board: touching
    pairs, border regions and token room (the seeder tries maps with it)."""
    order = [r["id"] for r in board["regions"]]
    grid = rasterise(size, order, faces, seas, gaps)
    faults = []
    touching = {tuple(sorted((order[a - 1], order[b - 1]))) for a, b in touching_pairs(grid)}
    wanted = {tuple(sorted(p)) for p in board["neighbours"]}
    if touching != wanted:
        faults.append("missing %s, extra %s" % (sorted(wanted - touching), sorted(touching - wanted)))
    border = {order[v - 1] for v in border_numbers(grid)}
    edge = {r["id"] for r in board["regions"] if r["edge"]}
    if border != edge:
        faults.append("border missing %s, extra %s" % (sorted(edge - border), sorted(border - edge)))
    split = [name for number, name in enumerate(order, start=1) if not one_piece(grid, number)]
    if split:
        faults.append("in several pieces: " + ", ".join(split))
    thin = [order[n - 1] for n, (_, depth) in widest_points(grid, len(order)).items() if depth < MIN_DEPTH]
    if thin:
        faults.append("too thin for a token: " + ", ".join(thin))
    return faults


WATER = {"sea", "lake", "river"}
BORDER_INK = "#4A3526"


def _texture(shape, seed):
    """Seeded value noise, smooth at two scales, about -1..1."""
    h, w = shape
    rng = numpy.random.default_rng(seed)
    out = numpy.zeros(shape, dtype=numpy.float32)
    for cell, weight in ((48, 0.6), (12, 0.4)):
        coarse = rng.uniform(-1, 1, (h // cell + 2, w // cell + 2)).astype(numpy.float32)
        layer = Image.fromarray(coarse, "F").resize((w + cell, h + cell), Image.BICUBIC)
        out += weight * numpy.array(layer)[:h, :w]
    return out


def _motif(draw, terrain, x, y, rng, tone):
    """One small terrain stroke group around (x, y)."""
    if terrain == "farm":
        for dx in (-6, 0, 6):
            draw.line([(x + dx, y + 8), (x + dx + 2, y - 8)], fill=tone, width=2)
            draw.line([(x + dx + 2, y - 8), (x + dx - 2, y - 3)], fill=tone, width=2)
    elif terrain == "forest":
        r = rng.integers(9, 14)
        draw.ellipse((x - r, y - r, x + r, y + r), fill=tone)
        draw.ellipse((x - r + 3, y - r + 2, x + 2, y - 1), fill=tuple(min(255, c + 40) for c in tone))
    elif terrain == "hill":
        draw.arc((x - 16, y - 8, x + 16, y + 16), 200, 340, fill=tone, width=3)
    elif terrain == "swamp":
        for dx in (-5, 0, 5):
            draw.line([(x + dx, y + 6), (x + dx + dx // 3, y - 8 - abs(dx))], fill=tone, width=2)
        draw.ellipse((x - 12, y + 5, x + 12, y + 11), fill=_rgb("#7C6A4A"))
    elif terrain == "mountain":
        draw.polygon([(x - 14, y + 10), (x - 2, y - 12), (x + 12, y + 10)], fill=tone)
        draw.polygon([(x - 2, y - 12), (x + 3, y - 3), (x - 6, y - 4)], fill=_rgb("#B8B2A8"))
    elif terrain in WATER:
        for dy in (-4, 4):
            draw.arc((x - 12, y + dy - 4, x, y + dy + 4), 200, 340, fill=tone, width=2)
            draw.arc((x, y + dy - 4, x + 12, y + dy + 4), 200, 340, fill=tone, width=2)


def _motifs(image, grid, regions, centres, players, dist):
    """A seeded scatter of terrain motifs, away from borders, badges and the
    token spot (`dist`: inner_distance(grid))."""
    h, w = grid.shape
    rng = numpy.random.default_rng(2000 + players)
    draw = ImageDraw.Draw(image)
    ys, xs = numpy.mgrid[24:h - 24:44, 24:w - 24:44]
    for y, x in zip(ys.ravel(), xs.ravel()):
        x, y = int(x + rng.integers(-14, 15)), int(y + rng.integers(-14, 15))
        number = int(grid[y, x])
        if number == 0 or dist[y, x] < 22:
            continue
        (cx, cy), _ = centres[number]
        if (x - cx) ** 2 + (y - cy) ** 2 < 60 ** 2:
            continue
        terrain = regions[number - 1]["terrain"]
        base = _rgb(TERRAIN.get(terrain, "#D9C76A"))
        tone = tuple(int(c * 0.78) for c in base) if terrain not in WATER else tuple(min(255, int(c * 1.25)) for c in base)
        _motif(draw, terrain, x, y, rng, tone)


def _badge(draw, kind, x, y):
    """A round feature badge with its sign: pickaxe, arch, crystal or hut."""
    colour = dict(BADGES)[kind]
    draw.ellipse((x - 13, y - 13, x + 13, y + 13), fill=(0, 0, 0), outline=None)
    draw.ellipse((x - 12, y - 12, x + 12, y + 12), fill=_rgb(colour), outline=_rgb("#F2E6C9"), width=2)
    ink = _rgb("#FFF7E6")
    if kind == "mine":
        draw.line([(x - 6, y + 6), (x + 5, y - 5)], fill=ink, width=3)
        draw.arc((x - 8, y - 9, x + 8, y + 3), 200, 340, fill=ink, width=3)
    elif kind == "cavern":
        draw.pieslice((x - 7, y - 7, x + 7, y + 9), 180, 360, fill=ink)
        draw.rectangle((x - 7, y + 1, x + 7, y + 6), fill=ink)
        draw.pieslice((x - 3, y - 2, x + 3, y + 6), 180, 360, fill=_rgb(colour))
        draw.rectangle((x - 3, y + 2, x + 3, y + 6), fill=_rgb(colour))
    elif kind == "magic":
        draw.polygon([(x, y - 8), (x + 5, y - 1), (x, y + 8), (x - 5, y - 1)], fill=ink)
    else:
        draw.polygon([(x - 7, y), (x, y - 7), (x + 7, y)], fill=ink)
        draw.rectangle((x - 5, y, x + 5, y + 6), fill=ink)


# What the game draws at a region's token spot (y down, in board pixels, the
# spot being the highlight position): the race stack 12 below it (a 96-pixel
# chip) and its count bubble at the chip's lower right (60 pixels on the
# board), then the special tokens' places beside it (TokensUI's drop offsets,
# chips of 0.6 to 0.9). Feature badges keep clear of the race stack and its
# count always, and of the special places wherever the region has room.
RACE_FOOTPRINT = [(0, 12, 48), (38, 43, 30)]
SPECIAL_FOOTPRINT = [(-34, -10, 39), (30, 30, 39), (26, -14, 44), (28, 36, 34)]
BADGE_RADIUS = 13
# Badge spots around the token spot, nearest first at each distance.
BADGE_RING = [(r, a) for r in (84, 100, 118, 136, 156) for a in range(0, 360, 15)] + \
    [(r, a) for r in (76, 70, 66, 62, 58, 54, 50, 46) for a in range(0, 360, 15)]


def _clear(x, y, centre, footprint):
    cx, cy = centre
    return all((x - cx - dx) ** 2 + (y - cy - dy) ** 2 >= (r + BADGE_RADIUS + 2) ** 2 for dx, dy, r in footprint)


def clear_of_stacks(x, y, centre):
    """Whether a badge at (x, y) stays clear of the race stack at the token spot and of its count."""
    return _clear(x, y, centre, RACE_FOOTPRINT)


def _badge_places(grid, number, centre, dist):
    """Badge centres around the token spot, inside the region, never on each
    other: clear of every stack where the region has room, else clear of the
    race stack and its count, else as near as the region allows."""
    cx, cy = centre
    inside = []
    for radius, angle in BADGE_RING:
        x = int(round(cx + radius * math.cos(math.radians(angle))))
        y = int(round(cy + radius * math.sin(math.radians(angle))))
        if 0 <= y < grid.shape[0] and 0 <= x < grid.shape[1] and grid[y, x] == number and dist[y, x] >= 12:
            inside.append((x, y))
    tiers = (lambda x, y: _clear(x, y, centre, RACE_FOOTPRINT + SPECIAL_FOOTPRINT),
             lambda x, y: clear_of_stacks(x, y, centre), lambda x, y: True)
    taken = []
    for fits in tiers:
        for x, y in inside:
            if (x, y) in taken or not fits(x, y):
                continue
            if any((x - tx) ** 2 + (y - ty) ** 2 < 30 ** 2 for tx, ty in taken):
                continue
            taken.append((x, y))
            yield x, y


def badge_places(grid, regions, centres, dist=None):
    """Every region's badges: (region id, kind, x, y), in region order;
    `dist` is inner_distance(grid) when the caller has it."""
    dist = inner_distance(grid) if dist is None else dist
    places = []
    for number, region in enumerate(regions, start=1):
        kinds = [key for key, _ in BADGES if region[key]]
        for kind, (x, y) in zip(kinds, _badge_places(grid, number, centres[number][0], dist)):
            places.append((region["id"], kind, x, y))
    return places


def _rank_filter(image, size, pick):
    """PIL's MaxFilter (pick numpy.maximum) or MinFilter (numpy.minimum) of
    a square of `size` on an "L" image, pixel for pixel the same (the edge
    pixels repeat outside), as a row pass and a column pass."""
    values = numpy.array(image)
    half = size // 2
    padded = numpy.pad(values, half, mode="edge")
    h, w = values.shape
    rows = padded[:, 0:w]
    for dx in range(1, size):
        rows = pick(rows, padded[:, dx:dx + w])
    out = rows[0:h]
    for dy in range(1, size):
        out = pick(out, rows[dy:dy + h])
    return Image.fromarray(out, "L")


def _board_image(grid, regions, players, centres, dist):
    """Terrain fills with a seeded texture and motifs, soft borders, shore
    bands on water, and feature badges beside the token spot (`dist`:
    inner_distance(grid))."""
    h, w = grid.shape
    palette = numpy.zeros((256, 3), dtype=numpy.float32)
    palette[0] = _rgb(BORDER_INK)
    water = numpy.zeros(256, dtype=bool)
    for number, region in enumerate(regions, start=1):
        palette[number] = _rgb(TERRAIN.get(region["terrain"], "#D9C76A"))
        water[number] = region["terrain"] in WATER
    pixels = palette[grid] * (1.0 + 0.08 * _texture(grid.shape, 1000 + players))[:, :, None]
    # Shore: water pixels near another region are lighter.
    other = _rank_filter(Image.fromarray(((~water[grid]) * 255).astype(numpy.uint8), "L"), 15, numpy.maximum)
    shore = (numpy.array(other) > 0) & water[grid]
    pixels[shore] = pixels[shore] * 0.6 + numpy.array(_rgb("#A9D3EA"), dtype=numpy.float32) * 0.4
    image = Image.fromarray(numpy.clip(pixels, 0, 255).astype(numpy.uint8), "RGB")
    _motifs(image, grid, regions, centres, players, dist)
    edges = numpy.zeros(grid.shape, dtype=bool)
    edges[:, :-1] |= grid[:, :-1] != grid[:, 1:]
    edges[:-1, :] |= grid[:-1, :] != grid[1:, :]
    mask = Image.fromarray((edges * 255).astype(numpy.uint8), "L")
    inner = _rank_filter(mask, 5, numpy.maximum)
    image = Image.composite(Image.new("RGB", image.size, _rgb("#F2E6C9")), image, inner.point(lambda v: int(v * 0.25)))
    line = _rank_filter(mask, 3, numpy.maximum).filter(ImageFilter.GaussianBlur(0.6))
    image = Image.composite(Image.new("RGB", image.size, _rgb(BORDER_INK)), image, line.point(lambda v: int(v * 0.6)))
    draw = ImageDraw.Draw(image)
    for _region, kind, x, y in badge_places(grid, regions, centres, dist):
        _badge(draw, kind, x, y)
    return image


def _highlight(where, centre, kind):
    """The highlight of the region whose pixels are `where` (rows, columns),
    centred on its highlight position."""
    ys, xs = where
    cx, cy = centre
    half_w = int(max(cx - xs.min(), xs.max() - cx)) + 12
    half_h = int(max(cy - ys.min(), ys.max() - cy)) + 12
    box = numpy.zeros((2 * half_h + 1, 2 * half_w + 1), dtype=numpy.uint8)
    box[ys - cy + half_h, xs - cx + half_w] = 255
    mask = Image.fromarray(box, "L")
    if kind == "Solid":
        inner = _rank_filter(mask, 7, numpy.minimum)
        alpha = ImageChops.subtract(mask, inner)
    else:
        alpha = mask.filter(ImageFilter.GaussianBlur(6)).point(lambda v: int(v * 0.55))
    picture = Image.new("RGBA", mask.size, _rgb(HIGHLIGHTS[kind]) + (0,))
    picture.putalpha(alpha)
    return picture


def _board_ui(players, regions, centres):
    name = "board-kv-%d" % players
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', '<package name="pb">',
             '  <message class="BoardUIConfig" board_image_name="%s.png" region_detection_image_name="%s-detection.png"'
             % (name, name),
             '           region_highlight_OK_image_name_format="%s-OK-%%d.png" '
             'region_highlight_KO_image_name_format="%s-KO-%%d.png"' % (name, name),
             '           region_highlight_Solid_image_name_format="%s-Solid-%%d.png" min_map_zoom_scale="0.5" '
             'max_map_zoom_scale="1.5">' % name]
    for number, region in enumerate(regions, start=1):
        (x, y), _depth = centres[number]
        lines.append('    <region_ui_config region_id="%s" hit_detection_id="%d"><highlight_pos x="%d" y="%d"/>'
                     '<drop_offset x="0" y="12"/></region_ui_config>' % (region["id"], number, x, y))
    lines += ["  </message>", "</package>"]
    return "\n".join(lines) + "\n"


def map_players(source_root):
    found = []
    for path in glob.glob(os.path.join(source_root, "assets", "boards", "kv-*.yaml")):
        match = re.match(r"^kv-([2-5])\.yaml$", os.path.basename(path))
        if not match:
            raise SourceError("assets/boards/%s: maps are named kv-<2..5>.yaml" % os.path.basename(path))
        found.append(int(match.group(1)))
    return sorted(found)


def draw_board(source_root, out_root, board):
    players, regions = board["players"], board["regions"]
    order = [r["id"] for r in regions]
    size, faces, seas, gaps = load_map(source_root, players)
    if sorted(list(faces) + list(seas)) != sorted(order):
        raise SourceError("assets/boards/kv-%d.yaml: its regions differ from the rules engine's board" % players)
    grid = rasterise(size, order, faces, seas, gaps)
    dist = inner_distance(grid)
    centres = widest_points(grid, len(order), dist)
    thin = [order[n - 1] for n, (_, depth) in centres.items() if depth < MIN_DEPTH]
    if thin:
        raise SourceError("board for %d players: regions too thin for a token: %s" % (players, ", ".join(thin)))
    name = "board-kv-%d" % players
    detection = numpy.zeros(grid.shape + (3,), dtype=numpy.uint8)
    detection[:, :, 0] = grid
    Image.fromarray(detection, "RGB").save(output_path(out_root, name + "-detection.png"))
    _board_image(grid, regions, players, centres, dist).save(output_path(out_root, name + ".png"))
    count = 2
    for number in range(1, len(order) + 1):
        where = numpy.nonzero(grid == number)
        for kind in HIGHLIGHTS:
            _highlight(where, centres[number][0], kind).save(
                output_path(out_root, "%s-%s-%d.png" % (name, kind, number)))
            count += 1
    write_text(out_root, "%s/BoardUI-kv-%d.protoxml" % (BUNDLE, players), _board_ui(players, regions, centres))
    return count + 1


def generate(source_root, out_root, kvboard=None):
    boards = {b["players"]: b for b in rules_tables(kvboard)["boards"]}
    return sum(draw_board(source_root, out_root, boards[n]) for n in map_players(source_root))
