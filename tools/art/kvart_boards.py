"""Boards: from each committed planar map (assets/boards/kv-<N>.yaml) and
the rules engine's board (kvboard), the region detection image (red =
hit_detection_id, no anti-aliasing), the board image, the OK, KO and Solid
highlight images of every region, and "BoardUI-kv-<N>"."""
import glob
import os
import re

import numpy
from PIL import Image, ImageChops, ImageDraw, ImageFilter

from kvart_common import SourceError, load_yaml, output_path, write_text
from kvart_definitions import BUNDLE, rules_tables

BORDER = 0  # regions share their sides in the detection image
GAP = 7     # radius of the unpainted spot where only some regions meet


def load_map(source_root, players):
    path = os.path.join(source_root, "assets", "boards", "kv-%d.yaml" % players)
    data = load_yaml(path)
    try:
        size = tuple(int(v) for v in data["size"])
        faces = {name: [tuple(map(float, p)) for p in entry["face"]] for name, entry in data["regions"].items()}
        gaps = [tuple(map(float, p)) for p in data.get("gaps") or []]
    except (KeyError, TypeError, ValueError) as error:
        raise SourceError("%s: malformed map (%s)" % (path, error))
    return size, faces, gaps


def labels(size, faces, order):
    """Region numbers (1..N in board order) per pixel; 0 between regions."""
    image = Image.new("L", size, 0)
    draw = ImageDraw.Draw(image)
    for number, name in enumerate(order, start=1):
        draw.polygon(faces[name], fill=number)
    if BORDER:
        for name in order:
            draw.line(faces[name] + [faces[name][0]], fill=0, width=BORDER)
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


def widest_points(grid, count):
    """The widest inner point of each region 1..count and its depth."""
    dist = inner_distance(grid)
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


def board_grid(size, faces, order, gaps):
    return numpy.array(carve_gaps(labels(size, faces, order), gaps))


def _board_image(grid, regions, players, centres):
    """Terrain fills with a seeded grain, borders, and feature badges."""
    h, w = grid.shape
    palette = numpy.zeros((256, 3), dtype=numpy.float32)
    palette[0] = _rgb("#4A3526")
    for number, region in enumerate(regions, start=1):
        palette[number] = _rgb(TERRAIN.get(region["terrain"], "#D9C76A"))
    rng = numpy.random.default_rng(1000 + players)
    grain = rng.normal(0.0, 1.0, (h // 4 + 1, w // 4 + 1)).astype(numpy.float32)
    grain = numpy.kron(grain, numpy.ones((4, 4), dtype=numpy.float32))[:h, :w]
    pixels = palette[grid] * (1.0 + 0.04 * grain)[:, :, None]
    image = Image.fromarray(numpy.clip(pixels, 0, 255).astype(numpy.uint8), "RGB")
    # Borders: where a pixel's right or lower neighbour is another region.
    edges = numpy.zeros(grid.shape, dtype=bool)
    edges[:, :-1] |= grid[:, :-1] != grid[:, 1:]
    edges[:-1, :] |= grid[:-1, :] != grid[1:, :]
    line = Image.fromarray((edges * 255).astype(numpy.uint8), "L").filter(ImageFilter.MaxFilter(3))
    ink = Image.new("RGB", image.size, _rgb("#4A3526"))
    image = Image.composite(ink, image, line.point(lambda v: int(v * 0.6)))
    draw = ImageDraw.Draw(image)
    for number, region in enumerate(regions, start=1):
        (x, y), _depth = centres[number]
        marks = [colour for key, colour in BADGES if region[key]]
        for k, colour in enumerate(marks):
            bx, by = x - 30 + 20 * k, y - 34
            draw.ellipse((bx - 8, by - 8, bx + 8, by + 8), fill=_rgb(colour), outline=_rgb("#F2E6C9"), width=2)
    return image


def _highlight(grid, number, centre, kind):
    """The region's highlight, centred on its highlight position."""
    ys, xs = numpy.nonzero(grid == number)
    cx, cy = centre
    half_w = int(max(cx - xs.min(), xs.max() - cx)) + 12
    half_h = int(max(cy - ys.min(), ys.max() - cy)) + 12
    box = numpy.zeros((2 * half_h + 1, 2 * half_w + 1), dtype=numpy.uint8)
    box[ys - cy + half_h, xs - cx + half_w] = 255
    mask = Image.fromarray(box, "L")
    if kind == "Solid":
        inner = mask.filter(ImageFilter.MinFilter(7))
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
    size, faces, gaps = load_map(source_root, players)
    if sorted(faces) != sorted(order):
        raise SourceError("assets/boards/kv-%d.yaml: its regions differ from the rules engine's board" % players)
    grid = board_grid(size, faces, order, gaps)
    centres = widest_points(grid, len(order))
    thin = [order[n - 1] for n, (_, depth) in centres.items() if depth < MIN_DEPTH]
    if thin:
        raise SourceError("board for %d players: regions too thin for a token: %s" % (players, ", ".join(thin)))
    name = "board-kv-%d" % players
    detection = numpy.zeros(grid.shape + (3,), dtype=numpy.uint8)
    detection[:, :, 0] = grid
    Image.fromarray(detection, "RGB").save(output_path(out_root, name + "-detection.png"))
    _board_image(grid, regions, players, centres).save(output_path(out_root, name + ".png"))
    count = 2
    for number in range(1, len(order) + 1):
        for kind in HIGHLIGHTS:
            _highlight(grid, number, centres[number][0], kind).save(
                output_path(out_root, "%s-%s-%d.png" % (name, kind, number)))
            count += 1
    write_text(out_root, "%s/BoardUI-kv-%d.protoxml" % (BUNDLE, players), _board_ui(players, regions, centres))
    return count + 1


def generate(source_root, out_root, kvboard=None):
    boards = {b["players"]: b for b in rules_tables(kvboard)["boards"]}
    return sum(draw_board(source_root, out_root, boards[n]) for n in map_players(source_root))
