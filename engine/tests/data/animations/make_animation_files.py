#!/usr/bin/env python3
"""Writes the animation-file fixtures with plistlib (format versions 1 and 2)."""
import os
import plistlib

HERE = os.path.dirname(os.path.abspath(__file__))


def write(name, root):
    with open(os.path.join(HERE, name), "wb") as f:
        plistlib.dump(root, f, fmt=plistlib.FMT_XML, sort_keys=False)


write("version1.plist", {
    "animations": {
        "walk": {"frames": ["f0", "f1", "f2", "missing"], "delay": 0.1},
        "ghost": {"frames": ["missing"], "delay": 0.2},
        "noframes": {"delay": 0.3},
    },
})

write("noformat.plist", {
    "animations": {"walk": {"frames": ["f0"], "delay": 0.1}},
    "properties": {},
})

write("version2.plist", {
    "animations": {
        "jump": {
            "loops": 3,
            "restoreOriginalFrame": True,
            "delayPerUnit": 0.05,
            "frames": [
                {"spriteframe": "f0", "delayUnits": 1.0},
                {"spriteframe": "f1", "delayUnits": 3.0, "notification": {"sound": "boing"}},
                {"spriteframe": "missing", "delayUnits": 1.0},
            ],
        },
        "once": {
            "delayPerUnit": 0.2,
            "restoreOriginalFrame": False,
            "frames": [{"spriteframe": "f2", "delayUnits": 2.0}],
        },
        "empty": {
            "loops": 2,
            "delayPerUnit": 0.1,
            "restoreOriginalFrame": True,
            "frames": [{"spriteframe": "missing", "delayUnits": 1.0}],
        },
        "textFalse": {"restoreOriginalFrame": "0", "delayPerUnit": 0.1,
                      "frames": [{"spriteframe": "f0", "delayUnits": 1.0}]},
        "textTrue": {"restoreOriginalFrame": "true", "delayPerUnit": 0.1,
                     "frames": [{"spriteframe": "f0", "delayUnits": 1.0}]},
        "noframes": {"delayPerUnit": 0.1},
    },
    "properties": {"format": 2},
})

write("version3.plist", {
    "animations": {"walk": {"frames": ["f0"], "delay": 0.1}},
    "properties": {"format": 3},
})

write("replace.plist", {
    "animations": {"walk": {"frames": ["f2"], "delay": 0.5}},
})
