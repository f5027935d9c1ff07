#!/usr/bin/env python3
"""Renders a noisy scene in both engines and writes them side by side.

Usage: python3 bench/side_by_side.py LUMRA [SCENE] [OUT.png] [lumra options...]

Defaults: examples/glass.lms (depth of field, fuzzy reflection, a soft spot
light) at 320x240 with -aan -j -t 2, written to bench/engines-side-by-side.png.
The panels: the exact engine, the fast engine, and their difference (each
channel's absolute difference times four, on black). Noise that differs by
engine shows as grain in the third panel; a pattern there (bands, stripes,
blocks, repeats) would mean the random numbers are not independent.
It also prints each engine's mean color per channel.
"""
import os
import struct
import subprocess
import sys
import tempfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, HERE)
from run_bench import ppm_pixels  # noqa: E402


def write_png(path, w, h, rgb):
    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body
                + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))
    rows = b"".join(b"\0" + rgb[y * w * 3:(y + 1) * w * 3] for y in range(h))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def main():
    lumra = os.path.abspath(sys.argv[1])
    scene = os.path.abspath(sys.argv[2] if len(sys.argv) > 2 else
                            os.path.join(ROOT, "examples", "glass.lms"))
    out = sys.argv[3] if len(sys.argv) > 3 else os.path.join(HERE, "engines-side-by-side.png")
    options = sys.argv[4:] or ["-r", "320", "240", "-aan", "-j", "-t", "2"]
    images = []
    with tempfile.TemporaryDirectory() as tmp:
        for engine in ("exact", "fast"):
            stem = os.path.join(tmp, engine)
            subprocess.run([lumra, "-i", scene, "-o", stem, "-ppm", "-engine", engine] + options,
                           cwd=os.path.dirname(scene), check=True, stdout=subprocess.DEVNULL)
            images.append(ppm_pixels(stem + ".ppm"))
    (w, h, a), (_, _, b) = images
    diff = bytes(min(255, 4 * abs(x - y)) for x, y in zip(a, b))
    gap = b"\xff\xff\xff" * 4
    rows = [a[y * w * 3:(y + 1) * w * 3] + gap + b[y * w * 3:(y + 1) * w * 3] + gap
            + diff[y * w * 3:(y + 1) * w * 3] for y in range(h)]
    write_png(out, 3 * w + 8, h, b"".join(rows))
    for name, pixels in (("exact", a), ("fast", b)):
        means = [sum(pixels[c::3]) / (w * h) for c in range(3)]
        print(f"{name}: mean color " + " ".join(f"{m:.2f}" for m in means))
    print("written", out)


if __name__ == "__main__":
    main()
