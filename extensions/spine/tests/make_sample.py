#!/usr/bin/env python3
"""Writes the sample skeleton into a folder: two atlas pages (a red and a
blue square drawn by ImageMagick), the atlas and the skeleton.

usage: make_sample.py OUT_DIR
The body (a region on page 0) sits on the root bone at (-20, 0), the arm (a
mesh on page 1) on the arm bone at (30, 0); "wave" turns the arm by 90
degrees in one second, "fade" takes the body's alpha to 0."""
import json
import os
import subprocess
import sys


def main(out):
    os.makedirs(out, exist_ok=True)
    for name, colour in (("page0.png", "red"), ("page1.png", "blue")):
        subprocess.check_call(["convert", "-size", "32x32", "xc:" + colour, "-depth", "8",
                               "PNG32:" + os.path.join(out, name)])
    atlas = {"pages": [
        {"name": "page0.png", "width": 32, "height": 32, "minFilter": "nearest", "magFilter": "nearest",
         "regions": [{"name": "red", "x": 0, "y": 0, "width": 32, "height": 32}]},
        {"name": "page1.png", "width": 32, "height": 32,
         "regions": [{"name": "blue", "x": 0, "y": 0, "width": 32, "height": 32}]}]}
    skeleton = {
        "bones": [{"name": "root"}, {"name": "arm", "parent": "root", "x": 30, "y": 0}],
        "slots": [{"name": "body", "bone": "root", "attachment": "body"},
                  {"name": "arm", "bone": "arm", "attachment": "arm"}],
        "skin": {
            "body": {"body": {"type": "region", "path": "red", "x": -20, "y": 0, "width": 20, "height": 20}},
            "arm": {"arm": {"type": "mesh", "path": "blue",
                            "vertices": [0, -5, 20, -5, 20, 5, 0, 5],
                            "uvs": [0, 1, 1, 1, 1, 0, 0, 0],
                            "triangles": [0, 1, 2, 2, 3, 0]}}},
        "animations": {
            "wave": {"bones": {"arm": {"rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 90}]}}},
            "fade": {"slots": {"body": {"color": [{"time": 0, "color": "ffffffff"},
                                                  {"time": 1, "color": "ffffff00"}]}}}}}
    with open(os.path.join(out, "sample.atlas.json"), "w") as f:
        json.dump(atlas, f)
    with open(os.path.join(out, "sample.json"), "w") as f:
        json.dump(skeleton, f)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
