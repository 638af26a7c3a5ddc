#!/usr/bin/python3
"""Makes the game's resources from the sources under assets/.

Usage: generate.py --source REPO --out DIR --kvboard PROGRAM [--only STEP,...] [--stamp FILE]

Steps: fonts, texts, compendium (the rules pages), sounds, pictures, ui (the names of assets/names.yaml), tokens, definitions and boards (both read
the rules engine's tables through kvboard), cover (the table and the main screen's
scene, from the board and token pictures). Every output lands under DIR; nothing else is
written. The output depends only on the sources (no time stamps, fixed
seeds), so two runs give byte-identical files. Prints the wall time.
"""
import argparse
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import kvart_boards  # noqa: E402
import kvart_compendium  # noqa: E402
import kvart_cover  # noqa: E402
import kvart_definitions  # noqa: E402
import kvart_fonts  # noqa: E402
import kvart_pictures  # noqa: E402
from kvart_common import SourceError  # noqa: E402
import kvart_sounds  # noqa: E402
import kvart_texts  # noqa: E402
import kvart_ui  # noqa: E402

STEPS = {
    "fonts": kvart_fonts.generate,
    "texts": kvart_texts.generate,
    "compendium": kvart_compendium.generate,
    "sounds": kvart_sounds.generate,
    "pictures": kvart_pictures.generate,
    "ui": kvart_ui.generate,
    "tokens": kvart_pictures.generate_tokens,
    "definitions": kvart_definitions.generate,
    "boards": kvart_boards.generate,
    "cover": kvart_cover.generate,
}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--source", required=True, help="repository root")
    parser.add_argument("--out", required=True, help="generated resource root")
    parser.add_argument("--only", default=",".join(STEPS), help="comma-separated steps")
    parser.add_argument("--kvboard", help="the kvboard program (the rules engine's tables)")
    parser.add_argument("--stamp", help="file touched once everything is written")
    args = parser.parse_args()

    steps = [s for s in args.only.split(",") if s]
    unknown = [s for s in steps if s not in STEPS]
    if unknown:
        parser.error("unknown step(s): " + ", ".join(unknown))

    started = time.monotonic()
    os.makedirs(args.out, exist_ok=True)
    count = 0
    for step in steps:
        try:
            if step in ("tokens", "definitions", "boards"):
                count += STEPS[step](args.source, args.out, args.kvboard)
            else:
                count += STEPS[step](args.source, args.out)
        except SourceError as error:
            print("art: %s: %s" % (step, error), file=sys.stderr)
            return 1
    if args.stamp:
        with open(args.stamp, "w", encoding="utf-8") as stamp:
            stamp.write("%d files\n" % count)
    print("art: generated %d files (%s) in %.2f s" % (count, ", ".join(steps), time.monotonic() - started))
    return 0


if __name__ == "__main__":
    sys.exit(main())
