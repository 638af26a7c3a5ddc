#!/usr/bin/env python3
"""Writes GXParticleFireImage.cpp: the presets' built-in texture, a 32 x 32
white RGBA PNG whose alpha is a soft round spot centred on pixel (15, 15).

Run from this folder: python3 make_fire_image.py > GXParticleFireImage.cpp
"""
import math
import struct
import zlib

FALLOFF = [255, 244, 230, 213, 194, 175, 155, 136, 119, 100, 80, 61, 42, 25, 11]


def alpha(x, y):
    d = math.hypot(x - 15, y - 15)
    i = int(d)
    if i >= len(FALLOFF):
        return 0
    after = FALLOFF[i + 1] if i + 1 < len(FALLOFF) else 0
    return int(round(FALLOFF[i] + (after - FALLOFF[i]) * (d - i)))


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png():
    rows = b"".join(b"\x00" + b"".join(bytes((255, 255, 255, alpha(x, y))) for x in range(32)) for y in range(32))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 32, 32, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def main():
    data = png()
    print("// Made by make_fire_image.py: the particle presets' built-in texture (PNG).")
    print('#include "particles/GXParticleFireImage.h"\n')
    print("namespace gx {\n")
    print("const unsigned char kGXParticleFireImage[] = {")
    for i in range(0, len(data), 16):
        print("    " + ", ".join("0x%02x" % b for b in data[i:i + 16]) + ",")
    print("};")
    print("const unsigned int kGXParticleFireImageLength = sizeof(kGXParticleFireImage);\n")
    print("} // namespace gx")


if __name__ == "__main__":
    main()
