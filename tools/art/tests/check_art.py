#!/usr/bin/python3
"""Checks of the generated resources against standard tools.

check_art.py strings ROOT       xmllint accepts every localizedStrings.xml
check_art.py pages ROOT         xmllint --html accepts every generated page
check_art.py sounds SRC ROOT    soxi -D of every sound matches its table
check_art.py fonts SRC ROOT     every font of the table is a TrueType file
check_art.py pictures SRC ROOT  every picture is a PNG of the table's size
check_art.py boards SRC ROOT KVBOARD  detection images against the rules' boards
check_art.py badges ROOT KVBOARD  feature badges drawn clear of the stacks and counts at the token spot
check_art.py twice SRC KVBOARD ROOT  a fresh generation equals the build's, byte for byte
check_art.py names SRC ROOT     every name of assets/names.yaml is a PNG or a sheet frame
check_art.py tokens ROOT KVBOARD  every token type has its pictures
check_art.py hues ROOT KVBOARD  race chips as drawn: no two alike, none near the decline grey
check_art.py digits ROOT       the score digits: whole outlines, no wide gap between two of a number
check_art.py compendium ROOT   the rules pages: well-formed XML, links inside the folder, TOC ids
"""
import glob
import json
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))

import numpy  # noqa: E402

import kvart_boards  # noqa: E402
from kvart_common import load_yaml  # noqa: E402
from kvart_sounds import EFFECT_RANGE, load_table  # noqa: E402

GENERATE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "generate.py")


def fail(message):
    print("FAIL: " + message)
    return 1


def xmllint(files, extra):
    if not files:
        return fail("nothing to check")
    result = subprocess.run(["xmllint", "--noout"] + extra + files, stderr=subprocess.PIPE, text=True)
    if result.returncode != 0 or result.stderr.strip():
        return fail("xmllint: " + result.stderr.strip())
    print("xmllint accepts %d files" % len(files))
    return 0


def check_strings(root):
    return xmllint(sorted(glob.glob(os.path.join(root, "*.lproj", "localizedStrings.xml"))), [])


def check_pages(root):
    return xmllint(sorted(glob.glob(os.path.join(root, "compendium", "*", "*.html"))), ["--html"])


def soxi_duration(path):
    return float(subprocess.run(["soxi", "-D", path], check=True, stdout=subprocess.PIPE, text=True).stdout)


def check_sounds(source, root):
    effects, music = load_table(source)
    errors = 0
    for name, recipe in sorted(list(effects.items()) + list(music.items())):
        path = os.path.join(root, name + ".ogg")
        if not os.path.isfile(path):
            errors += fail("%s.ogg is missing" % name)
            continue
        measured = soxi_duration(path)
        expected = recipe["duration"] if name in effects else recipe["beat"] * len(recipe["notes"])
        if abs(measured - expected) > 0.005:
            errors += fail("%s lasts %.3f s, its table says %.3f s" % (name, measured, expected))
        if name in effects and not EFFECT_RANGE[0] <= measured <= EFFECT_RANGE[1]:
            errors += fail("effect %s lasts %.3f s" % (name, measured))
    print("%d sounds checked" % (len(effects) + len(music)))
    return errors


def check_fonts(source, root):
    errors = 0
    table = load_yaml(os.path.join(source, "assets", "fonts.yaml"))["fonts"]
    for name in sorted(table):
        path = os.path.join(root, name)
        if not os.path.isfile(path):
            errors += fail(name + " is missing")
            continue
        with open(path, "rb") as f:
            if f.read(4) not in (b"\x00\x01\x00\x00", b"true"):
                errors += fail(name + " is not a TrueType font")
    print("%d fonts checked" % len(table))
    return errors


def check_pictures(source, root):
    from PIL import Image
    size = load_yaml(os.path.join(source, "assets", "art", "pictures.yaml"))["size"]
    import kvart_pictures
    files = [os.path.join(root, name) for name, _svg in kvart_pictures.pictures(source)]
    if not files:
        return fail("no pictures")
    errors = 0
    for path in files:
        with Image.open(path) as image:
            if image.format != "PNG" or image.size != (size, size) or image.mode != "RGBA":
                errors += fail("%s is %s %s %s" % (os.path.basename(path), image.format, image.size, image.mode))
            elif image.getextrema()[3][1] == 0:
                errors += fail(os.path.basename(path) + " is fully transparent")
    print("%d pictures checked" % len(files))
    return errors


def connected_parts(mask):
    """Number of 4-connected parts of a boolean mask: the runs of each row,
    joined to the runs of the row above that share a column."""
    mask = numpy.asarray(mask, dtype=bool)
    h, w = mask.shape
    padded = numpy.zeros((h, w + 2), dtype=numpy.int8)
    padded[:, 1:-1] = mask
    rows, cols = numpy.nonzero(numpy.diff(padded, axis=1))
    parent = []

    def root(i):
        while parent[i] != i:
            parent[i] = parent[parent[i]]
            i = parent[i]
        return i

    above, here, row = [], [], -1
    for y, start, end in zip(rows[0::2].tolist(), cols[0::2].tolist(), cols[1::2].tolist()):
        if y != row:
            above, here = (here if y == row + 1 else []), []
            row, j = y, 0
        run = len(parent)
        parent.append(run)
        while j < len(above) and above[j][1] <= start:
            j += 1
        k = j
        while k < len(above) and above[k][0] < end:
            a, b = root(above[k][2]), root(run)
            if a != b:
                parent[a] = b
            k += 1
        here.append((start, end, run))
    return sum(1 for i in range(len(parent)) if parent[i] == i)


def check_board(root, board):
    from PIL import Image
    import xml.etree.ElementTree as ET
    n, regions = board["players"], board["regions"]
    config = ET.parse(os.path.join(root, "Kestrevale.bundle", "BoardUI-kv-%d.protoxml" % n)).find("message")
    entries = {e.get("region_id"): e for e in config.findall("region_ui_config")}
    number = {r["id"]: int(entries[r["id"]].get("hit_detection_id")) for r in regions if r["id"] in entries}
    errors = 0
    if set(entries) != {r["id"] for r in regions} or sorted(number.values()) != list(range(1, len(regions) + 1)):
        return fail("board %d: entries or detection ids do not match the board's regions" % n)
    with Image.open(os.path.join(root, config.get("region_detection_image_name"))) as image:
        grid = numpy.array(image.convert("RGB"))[:, :, 0].astype(numpy.int32)
    name = {v: k for k, v in number.items()}
    touching = {tuple(sorted((name[a], name[b]))) for a, b in kvart_boards.touching_pairs(grid)}
    wanted = {tuple(sorted(p)) for p in board["neighbours"]}
    if touching != wanted:
        errors += fail("board %d: missing %s, extra %s" % (n, sorted(wanted - touching), sorted(touching - wanted)))
    on_border = {name[v] for v in kvart_boards.border_numbers(grid)}
    edge = {r["id"] for r in regions if r["edge"]}
    if on_border != edge:
        errors += fail("board %d: border missing %s, extra %s" % (n, sorted(edge - on_border), sorted(on_border - edge)))
    yy, xx = numpy.mgrid[-12:13, -12:13]
    disc = xx * xx + yy * yy <= 144
    for region, value in sorted(number.items()):
        mask = grid == value
        if connected_parts(mask) != 1:
            errors += fail("board %d: %s is not one connected area" % (n, region))
        pos = entries[region].find("highlight_pos")
        x, y = int(float(pos.get("x"))), int(float(pos.get("y")))
        window = grid[y - 12:y + 13, x - 12:x + 13]
        if window.shape != disc.shape or not (window[disc] == value).all():
            errors += fail("board %d: no 24-pixel disc of %s around (%d, %d)" % (n, region, x, y))
        for kind in ("OK", "KO", "Solid"):
            picture = config.get("region_highlight_%s_image_name_format" % kind).replace("%d", str(value))
            if not os.path.isfile(os.path.join(root, picture)):
                errors += fail("board %d: %s is missing" % (n, picture))
    print("board %d: %d regions, %d neighbour pairs checked" % (n, len(regions), len(wanted)))
    return errors


def check_boards(source, root, kvboard):
    boards = json.loads(subprocess.run([kvboard], check=True, stdout=subprocess.PIPE, text=True).stdout)["boards"]
    drawn = kvart_boards.map_players(source)
    if drawn != [b["players"] for b in boards]:
        return fail("maps for %s players, the rules have boards for %s" % (drawn, [b["players"] for b in boards]))
    return sum(check_board(root, b) for b in boards if b["players"] in drawn)


def check_badges(root, kvboard):
    """Every feature badge of every board lies where the board picture shows
    one, clear of what the game draws at its region's token spot."""
    from PIL import Image
    import xml.etree.ElementTree as ET
    boards = json.loads(subprocess.run([kvboard], check=True, stdout=subprocess.PIPE, text=True).stdout)["boards"]
    errors = checked = 0
    for board in boards:
        n, regions = board["players"], board["regions"]
        path = os.path.join(root, "Kestrevale.bundle", "BoardUI-kv-%d.protoxml" % n)
        if not os.path.isfile(path):
            continue
        config = ET.parse(path).find("message")
        entries = {e.get("region_id"): e for e in config.findall("region_ui_config")}
        with Image.open(os.path.join(root, config.get("region_detection_image_name"))) as image:
            grid = numpy.array(image.convert("RGB"))[:, :, 0].astype(numpy.int32)
        with Image.open(os.path.join(root, config.get("board_image_name"))) as image:
            picture = numpy.array(image.convert("RGB")).astype(numpy.int32)
        centres = {}
        for region in regions:
            entry = entries[region["id"]]
            pos = entry.find("highlight_pos")
            centres[int(entry.get("hit_detection_id"))] = ((int(float(pos.get("x"))), int(float(pos.get("y")))), 0)
        spot = {region["id"]: centres[int(entries[region["id"]].get("hit_detection_id"))][0] for region in regions}
        for region, kind, x, y in kvart_boards.badge_places(grid, regions, centres):
            checked += 1
            if not kvart_boards.clear_of_stacks(x, y, spot[region]):
                errors += fail("board %d: the %s badge of %s at (%d, %d) lies under its stacks" % (n, kind, region, x, y))
            rim_x = x + kvart_boards.BADGE_RADIUS - 1
            rim = picture[y, rim_x if rim_x < picture.shape[1] else x - kvart_boards.BADGE_RADIUS + 1]
            if abs(rim - numpy.array([242, 230, 201])).max() > 40:
                errors += fail("board %d: no %s badge drawn at (%d, %d) in %s" % (n, kind, x, y, region))
    print("%d badges checked" % checked)
    return errors if checked else fail("no badge on any board")


def sha256_list(root):
    files = sorted(os.path.relpath(p, root) for p in glob.glob(os.path.join(root, "**"), recursive=True)
                   if os.path.isfile(p))
    out = subprocess.run(["sha256sum", "--"] + files, cwd=root, check=True, stdout=subprocess.PIPE, text=True)
    return out.stdout


def check_twice(source, kvboard, built):
    # One fresh generation against the build's own: the same files, byte for byte.
    with tempfile.TemporaryDirectory(prefix="kvart-twice-") as work:
        subprocess.run([sys.executable, GENERATE, "--source", source, "--out", work, "--kvboard", kvboard],
                       check=True)
        fresh = sha256_list(work)
        names = [line.split("  ", 1)[1] for line in fresh.splitlines()]
    if not names:
        return fail("the generation wrote nothing")
    missing = [n for n in names if not os.path.isfile(os.path.join(built, n))]
    if missing:
        return fail("the build's generation lacks: " + ", ".join(missing[:20]))
    again = subprocess.run(["sha256sum", "--"] + names, cwd=built, check=True, stdout=subprocess.PIPE,
                           text=True).stdout
    if fresh != again:
        a, b = set(fresh.splitlines()), set(again.splitlines())
        return fail("the two generations differ:\n" + "\n".join(sorted(a ^ b)[:20]))
    return 0


def _sheet_frames(root, plist_name):
    """The frames of a generated sheet whose rectangles lie in its texture."""
    import plistlib
    import re
    from PIL import Image
    with open(os.path.join(root, plist_name), "rb") as f:
        data = plistlib.load(f)
    texture = os.path.join(os.path.dirname(os.path.join(root, plist_name)), data["metadata"]["textureFileName"])
    with Image.open(texture) as image:
        width, height = image.size
    if max(width, height) > 2048:
        raise ValueError("%s is %dx%d, over 2048" % (texture, width, height))
    frames = set()
    for name, frame in data["frames"].items():
        x, y, w, h = map(int, re.findall(r"-?\d+", frame["frame"]))
        if x < 0 or y < 0 or x + w > width or y + h > height or w <= 0 or h <= 0:
            raise ValueError("%s: frame %s lies outside its texture" % (plist_name, name))
        frames.add(name)
    return frames


def check_names(source, root):
    from PIL import Image
    import kvart_ui
    errors, sheets = 0, {}
    names = kvart_ui.all_names(source)
    for name, sheet in names:
        if sheet:
            if sheet not in sheets:
                try:
                    sheets[sheet] = _sheet_frames(root, sheet)
                except (OSError, KeyError, ValueError) as error:
                    errors += fail("sheet %s: %s" % (sheet, error))
                    sheets[sheet] = set()
            if name not in sheets[sheet]:
                errors += fail("%s is no frame of %s" % (name, sheet))
            continue
        try:
            with Image.open(os.path.join(root, name)) as image:
                # Names ending in ".jpg" (the expansion pictures) are JPEG files.
                wanted = "JPEG" if name.endswith(".jpg") else "PNG"
                if image.format != wanted:
                    errors += fail("%s is no %s" % (name, wanted))
        except OSError:
            errors += fail("%s is missing" % name)
    print("%d names resolved" % len(names))
    return errors


def check_tokens(root, kvboard):
    """"<Type>.png" for every token type; race tokens also "<Type>InDecline.png",
    other tokens "<Type>Shadows.png" (the shadow the token settings find)."""
    from PIL import Image
    types = json.loads(subprocess.run([kvboard], check=True, stdout=subprocess.PIPE, text=True).stdout)["tokenTypes"]
    errors = 0
    for token in types:
        wanted = [token["name"] + ".png", token["name"] + ("InDecline.png" if token["race"] else "Shadows.png")]
        for name in wanted:
            try:
                with Image.open(os.path.join(root, name)) as image:
                    if image.mode != "RGBA" or image.getextrema()[3][1] == 0:
                        errors += fail("%s is not a visible RGBA picture" % name)
            except OSError:
                errors += fail("%s is missing" % name)
    print("%d token types checked" % len(types))
    return errors


def _lab(rgb):
    """CIE Lab (D65) of an sRGB triple of 0..255."""
    def linear(c):
        c /= 255.0
        return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = (linear(float(c)) for c in rgb[:3])
    x = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047
    y = 0.2126 * r + 0.7152 * g + 0.0722 * b
    z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883

    def f(t):
        return t ** (1 / 3.0) if t > 0.008856 else 7.787 * t + 16 / 116.0
    return numpy.array([116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))])


def _rim_lab(path):
    """Lab of a chip's rim, read where the ring lies left of the centre."""
    from PIL import Image
    with Image.open(path) as image:
        rgba = image.convert("RGBA")
        w, h = rgba.size
        return _lab(rgba.getpixel((round(w * 11 / 128), h // 2)))


# Below about 20 two chips side by side read as one colour (the rule of the
# race hues, stated with them in assets/art/pictures.yaml).
RACE_DISTANCE, DECLINE_DISTANCE = 20.0, 30.0


def check_hues(root, kvboard):
    """Every pair of race chips as drawn lies RACE_DISTANCE apart in Lab,
    and every race chip DECLINE_DISTANCE from the declined chips."""
    types = json.loads(subprocess.run([kvboard], check=True, stdout=subprocess.PIPE, text=True).stdout)["tokenTypes"]
    races = sorted({t["name"] for t in types if t.get("raceClass")})
    rims = {name: _rim_lab(os.path.join(root, name + ".png")) for name in races}
    declined = [_rim_lab(os.path.join(root, name + "InDecline.png")) for name in races]
    errors = 0
    for i, a in enumerate(races):
        for b in races[i + 1:]:
            distance = numpy.linalg.norm(rims[a] - rims[b])
            if distance < RACE_DISTANCE:
                errors += fail("%s and %s chips look alike (Delta E %.1f)" % (a, b, distance))
        nearest = min(numpy.linalg.norm(rims[a] - grey) for grey in declined)
        if nearest < DECLINE_DISTANCE:
            errors += fail("%s chip is close to the declined grey (Delta E %.1f)" % (a, nearest))
    print("%d race chips checked" % len(races))
    return errors


# Two digits side by side leave at most this share of a digit's height blank
# between their outlines: "10" reads as one number, not "1 0".
DIGIT_GAP = 0.15


def check_digits(root):
    """Every score digit's outline is whole in its frame (no ink on the frame's
    edge), and any two digits drawn side by side keep their ink close."""
    import plistlib
    import re
    from PIL import Image
    with open(os.path.join(root, "coinsAtlas.plist"), "rb") as f:
        data = plistlib.load(f)
    with Image.open(os.path.join(root, data["metadata"]["textureFileName"])) as sheet:
        alpha = numpy.array(sheet.convert("RGBA"))[:, :, 3]
    errors, margins, height = 0, {}, 0
    for digit in "0123456789":
        x, y, w, h = map(int, re.findall(r"-?\d+", data["frames"][digit + ".png"]["frame"]))
        ink = numpy.where((alpha[y:y + h, x:x + w] > 32).any(axis=0))[0]
        if not len(ink):
            errors += fail("digit %s is blank" % digit)
            continue
        margins[digit] = (int(ink.min()), int(w - 1 - ink.max()))
        height = max(height, h)
        if min(margins[digit]) < 1:
            errors += fail("digit %s touches its frame's edge: its outline is cut" % digit)
    widest = max((margins[a][1] + margins[b][0], a + b) for a in margins for b in margins)
    if widest[0] > DIGIT_GAP * height:
        errors += fail("the digits of %s stand %d px apart (at most %.1f)" % (widest[1], widest[0], DIGIT_GAP * height))
    print("%d digits checked, widest gap %d px (%s)" % (len(margins), widest[0], widest[1]))
    return errors


def _hrefs_and_ids(path):
    import xml.etree.ElementTree as ElementTree
    tree = ElementTree.parse(path)
    hrefs = [a.get("href") for a in tree.iter("a")]
    ids = {e.get("id") for e in tree.iter() if e.get("id")}
    return hrefs, ids


def check_compendium(root):
    errors = 0
    folders = sorted(d for d in glob.glob(os.path.join(root, "compendium", "*")) if not d.endswith("-short"))
    if not folders:
        return fail("no compendium folder")
    for folder in folders:
        pages = sorted(glob.glob(os.path.join(folder, "*.html")))
        errors += xmllint(pages, [])
        names = {os.path.basename(p)[:-len(".html")] for p in pages}
        for must in ("toc_rules", "kvdm_Regions1", "toc_races", "toc_powers", "toc_guide", "kvdm_GoalRule",
                     "kvdm_Regions2", "kvdm_StartGuide", "kvdm_AmazonRace", "kvdm_AlchemistPower"):
            if must not in names:
                errors += fail("%s: %s.html is missing" % (folder, must))
        for page in pages:
            hrefs, ids = _hrefs_and_ids(page)
            for href in hrefs:
                if href.startswith("https://") or href.startswith("http://"):
                    continue
                if "/" in href or not href.endswith(".html") or href[:-len(".html")] not in names:
                    errors += fail("%s: the link %s leaves the folder or leads nowhere" % (page, href))
        for toc, word in (("toc_rules", "Rule"), ("toc_races", "Race"), ("toc_powers", "Power"), ("toc_guide", "Guide")):
            hrefs, ids = _hrefs_and_ids(os.path.join(folder, toc + ".html"))
            for href in hrefs:
                key = href[:-len(".html")]
                if key[len("kvdm_"):-len(word)] not in ids:
                    errors += fail("%s: no entry id for %s" % (toc, key))
    print("%d compendium folders checked" % len(folders))
    return errors


def main(argv):
    checks = {"strings": check_strings, "pages": check_pages, "sounds": check_sounds, "fonts": check_fonts, "pictures": check_pictures,
              "boards": check_boards,
              "badges": check_badges,
              "names": check_names,
              "tokens": check_tokens,
              "hues": check_hues,
              "digits": check_digits,
              "compendium": check_compendium,
              "twice": check_twice}
    if len(argv) < 2 or argv[1] not in checks:
        print(__doc__)
        return 2
    return 1 if checks[argv[1]](*argv[2:]) else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
