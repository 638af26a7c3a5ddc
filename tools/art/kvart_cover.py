"""The table and the cover: the walnut table every screen outside the game
lies on ("table-walnut.png": its gradient with a seeded grain) and the main
screen's painted scene ("cover-scene.png"), cut from the three-player
board's own picture with a few stacks of race tokens on it, its edges
fading into the table. Reads the board and token pictures the earlier
steps wrote; the recipe is assets/art/cover.yaml."""
import os
import random

import numpy
from PIL import Image, ImageDraw, ImageFilter

from kvart_common import SourceError, load_yaml, output_path


def _rgb(colour):
    return numpy.array([int(colour[i:i + 2], 16) for i in (1, 3, 5)], dtype=numpy.float64)


def _grain(size, seed, streaks):
    """Soft streaks along x that wave a little, as a plank's grain: values in -1..1."""
    w, h = size
    rng = numpy.random.default_rng(seed)
    rows = numpy.convolve(rng.standard_normal(h + 64), numpy.ones(3) / 3, mode="same")
    ys, xs = numpy.mgrid[0:h, 0:w]
    bend = 10 * numpy.sin(2 * numpy.pi * xs / (w / streaks * 3) + ys / 90.0) + 4 * numpy.sin(xs / 57.0 + ys / 31.0)
    field = rows[numpy.clip((ys + 32 + bend).astype(int), 0, h + 63)] + rng.standard_normal((h, w)) * 0.15
    return numpy.clip(field / 2.0, -1.0, 1.0)


def table(size, top, bottom, grain, seed):
    w, h = size
    f = numpy.linspace(0.0, 1.0, h)[:, None, None]
    base = _rgb(top) * (1 - f) + _rgb(bottom) * f
    shade = 1.0 + grain * _grain(size, seed, 7)[:, :, None]
    pixels = numpy.clip(base * shade, 0, 255).astype(numpy.uint8)
    return Image.fromarray(numpy.broadcast_to(pixels, (h, w, 3)).copy(), "RGB").convert("RGBA")


def _stack(token, count, scale):
    """A stack of `count` chips, each a little higher than the one below."""
    chip = token.resize((round(token.width * scale), round(token.height * scale)), Image.LANCZOS)
    step = max(2, chip.height // 10)
    canvas = Image.new("RGBA", (chip.width, chip.height + step * (count - 1)), (0, 0, 0, 0))
    for i in range(count):
        canvas.alpha_composite(chip, (0, step * (count - 1 - i)))
    shadow = Image.new("RGBA", (canvas.width + 24, canvas.height + 24), (0, 0, 0, 0))
    alpha = canvas.getchannel("A").point(lambda v: int(v * 0.35))
    shadow.paste((0, 0, 0, 255), (12, 15), alpha)
    shadow = shadow.filter(ImageFilter.GaussianBlur(4))
    shadow.alpha_composite(canvas, (12, 12))
    return shadow


def cover(recipe, out_root):
    board_path = output_path(out_root, recipe["board"])
    try:
        board = Image.open(board_path).convert("RGBA")
    except OSError as error:
        raise SourceError("cover: %s: %s" % (recipe["board"], error))
    x, y, w, h = recipe["crop"]
    scene = board.crop((x, y, x + w, y + h)).resize(tuple(recipe["size"]), Image.LANCZOS)
    sx, sy = scene.width / w, scene.height / h
    for stack in recipe["stacks"]:
        try:
            token = Image.open(output_path(out_root, stack["token"])).convert("RGBA")
        except OSError as error:
            raise SourceError("cover: %s: %s" % (stack["token"], error))
        picture = _stack(token, stack["count"], recipe["chip_scale"])
        cx, cy = (stack["at"][0] - x) * sx, (stack["at"][1] - y) * sy
        scene.alpha_composite(picture, (round(cx - picture.width / 2), round(cy - picture.height / 2)))
    return _rounded(_shade_top(scene, recipe["title_band"], recipe["title_shade"]), recipe["radius"], recipe["fade"])


def _shade_top(scene, band, strength):
    """Darkens the top band, most at the top edge, so the title over it reads."""
    w, h = scene.size
    rows = round(h * band)
    f = numpy.ones(h)
    f[:rows] = 1.0 - strength * (1.0 - numpy.arange(rows) / float(rows)) ** 1.5
    pixels = numpy.asarray(scene).astype(numpy.float64)
    pixels[:, :, :3] *= f[:, None, None]
    return Image.fromarray(numpy.clip(pixels, 0, 255).astype(numpy.uint8), "RGBA")


def _rounded(scene, radius, fade):
    """Rounded corners and a soft darkening toward the edges."""
    w, h = scene.size
    mask = Image.new("L", scene.size, 0)
    ImageDraw.Draw(mask).rounded_rectangle((0, 0, w - 1, h - 1), radius, fill=255)
    ys = numpy.minimum(numpy.arange(h), numpy.arange(h)[::-1])[:, None]
    xs = numpy.minimum(numpy.arange(w), numpy.arange(w)[::-1])[None, :]
    edge = numpy.clip(numpy.minimum(xs, ys) / float(fade), 0.0, 1.0)
    light = (0.55 + 0.45 * edge)[:, :, None]
    pixels = numpy.asarray(scene).astype(numpy.float64)
    pixels[:, :, :3] *= light
    out = Image.fromarray(numpy.clip(pixels, 0, 255).astype(numpy.uint8), "RGBA")
    out.putalpha(mask)
    return out


def generate(source_root, out_root, kvboard=None):
    recipe = load_yaml(os.path.join(source_root, "assets", "art", "cover.yaml"))
    try:
        t = recipe["table"]
        table(tuple(t["size"]), t["top"], t["bottom"], t["grain"], t["seed"]).save(
            output_path(out_root, "table-walnut.png"), optimize=False)
        cover(recipe["cover"], out_root).save(output_path(out_root, "cover-scene.png"), optimize=False)
    except (KeyError, TypeError, ValueError) as error:
        raise SourceError("cover.yaml: malformed recipe (%s)" % error)
    return 2
