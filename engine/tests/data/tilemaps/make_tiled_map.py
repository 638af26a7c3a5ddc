#!/usr/bin/env python3
"""Makes a tile map with Debian's Tiled editor for the tile map tests.

Usage: make_tiled_map.py OUTDIR

Writes OUTDIR/source.tmx (three layers of seeded random tiles with flip
flags, one of them hidden), lets `tiled` convert it to OUTDIR/map.tmx and
export it to OUTDIR/map.json, checks that Tiled wrote the layers of map.tmx
as base64 + zlib, and writes OUTDIR/expected.txt from the JSON export: one
line per layer, "name width height visible gid gid ...", GIDs with their
flag bits, rows from the top.
"""
import base64
import json
import os
import random
import struct
import subprocess
import sys
import xml.etree.ElementTree as ET
import zlib

W, H, TILE = 9, 7, 16
COLUMNS, ROWS = 4, 4  # tiles.png holds 16 tiles
FLAGS = [0, 0, 0, 0x80000000, 0x40000000, 0x20000000, 0xA0000000]


def layer_data(rng, density):
    gids = []
    for _ in range(W * H):
        if rng.random() < density:
            gids.append((rng.randrange(COLUMNS * ROWS) + 1) | rng.choice(FLAGS))
        else:
            gids.append(0)
    raw = struct.pack("<%dI" % len(gids), *gids)
    return base64.b64encode(zlib.compress(raw)).decode()


def write_source(out):
    rng = random.Random(23)
    layers = []
    for i, (name, density, visible) in enumerate([("ground", 0.9, 1), ("hidden", 0.5, 0), ("decor", 0.3, 1)]):
        layers.append(
            ' <layer id="%d" name="%s" width="%d" height="%d"%s>\n'
            '  <data encoding="base64" compression="zlib">%s</data>\n </layer>\n'
            % (i + 1, name, W, H, "" if visible else ' visible="0"', layer_data(rng, density)))
    with open(os.path.join(out, "source.tmx"), "w") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n'
                '<map version="1.8" orientation="orthogonal" renderorder="right-down" width="%d" height="%d" '
                'tilewidth="%d" tileheight="%d" infinite="0" nextlayerid="4" nextobjectid="1">\n'
                ' <tileset firstgid="1" name="tiles" tilewidth="%d" tileheight="%d" tilecount="%d" columns="%d">\n'
                '  <image source="tiles.png" width="%d" height="%d"/>\n </tileset>\n%s</map>\n'
                % (W, H, TILE, TILE, TILE, TILE, COLUMNS * ROWS, COLUMNS, COLUMNS * TILE, ROWS * TILE,
                   "".join(layers)))


def run_tiled(out, fmt, target):
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", XDG_RUNTIME_DIR=out, HOME=out)
    subprocess.run(["tiled", "--export-map", fmt, "source.tmx", target], cwd=out, env=env, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def check_tmx(out):
    for data in ET.parse(os.path.join(out, "map.tmx")).getroot().iter("data"):
        if data.get("encoding") != "base64" or data.get("compression") != "zlib":
            sys.exit("tiled wrote a layer as %s/%s" % (data.get("encoding"), data.get("compression")))


def write_expected(out):
    with open(os.path.join(out, "map.json")) as f:
        exported = json.load(f)
    lines = []
    for layer in exported["layers"]:
        data = layer["data"]
        if isinstance(data, str):
            raw = base64.b64decode(data)
            if layer.get("compression") == "zlib":
                raw = zlib.decompress(raw)
            data = list(struct.unpack("<%dI" % (len(raw) // 4), raw))
        lines.append(" ".join([layer["name"], str(layer["width"]), str(layer["height"]),
                               "1" if layer.get("visible", True) else "0"] + [str(g) for g in data]))
    with open(os.path.join(out, "expected.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")


def main():
    out = os.path.abspath(sys.argv[1])
    subprocess.run(["convert", "-size", "%dx%d" % (COLUMNS * TILE, ROWS * TILE), "plasma:fractal", "-depth", "8",
                    os.path.join(out, "tiles.png")], check=True)
    write_source(out)
    run_tiled(out, "tmx", "map.tmx")
    run_tiled(out, "json", "map.json")
    check_tmx(out)
    write_expected(out)


if __name__ == "__main__":
    main()
