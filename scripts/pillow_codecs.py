#!/usr/bin/python3
"""Times Pillow's PNG save and load and WebP encode of a picture, for bench/bench_codecs.

Usage: pillow_codecs.py PICTURE PNG_FILE QUALITY RUNS
Prints one line per measure: NAME SECONDS BYTES (the fastest of RUNS runs, in one thread).
"""
import io
import sys
import time

from PIL import Image


def best(runs, f):
    t = 1e30
    out = None
    for _ in range(runs):
        t0 = time.perf_counter()
        out = f()
        t = min(t, time.perf_counter() - t0)
    return t, out


def main():
    picture, png_file, quality, runs = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
    im = Image.open(picture).convert("RGB")
    im.load()

    def png_save():
        b = io.BytesIO()
        im.save(b, format="PNG", compress_level=6)
        return len(b.getvalue())

    with open(png_file, "rb") as f:
        png = f.read()

    def png_load():
        p = Image.open(io.BytesIO(png))
        p.load()
        return len(png)

    def webp_save():
        b = io.BytesIO()
        im.save(b, format="WEBP", quality=quality, method=4)
        return len(b.getvalue())

    for name, f in (("png_save", png_save), ("png_load", png_load), ("webp_save", webp_save)):
        t, n = best(runs, f)
        print(name, t, n)


if __name__ == "__main__":
    main()
