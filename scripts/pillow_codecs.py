#!/usr/bin/python3
"""Pillow's side of bench/bench_codecs: PNG save and load and WebP encode of a picture, and
TIFF (uncompressed and LZW) and GIF open.

Usage: pillow_codecs.py PICTURE PNG_FILE QUALITY [FOLDER]
With FOLDER, first writes the picture there as photo-none.tif, photo-lzw.tif and photo.gif
(256 colours) for the open measures.
Reads one measure name a line from standard input (png_save, png_load, webp_save), runs it once
and answers "SECONDS BYTES", so that the benchmark can alternate Pillow's runs with its own.
"""
import io
import sys
import time

from PIL import Image


def main():
    picture, png_file, quality = sys.argv[1], sys.argv[2], int(sys.argv[3])
    im = Image.open(picture).convert("RGB")
    im.load()
    with open(png_file, "rb") as f:
        png = f.read()

    def png_save():
        b = io.BytesIO()
        im.save(b, format="PNG", compress_level=6)
        return len(b.getvalue())

    def png_load():
        p = Image.open(io.BytesIO(png))
        p.load()
        return len(png)

    def webp_save():
        b = io.BytesIO()
        im.save(b, format="WEBP", quality=quality, method=4)
        return len(b.getvalue())

    measures = {"png_save": png_save, "png_load": png_load, "webp_save": webp_save}
    if len(sys.argv) > 4:
        folder = sys.argv[4]
        files = {"tiff_none_load": folder + "/photo-none.tif", "tiff_lzw_load": folder + "/photo-lzw.tif",
                 "gif_load": folder + "/photo.gif"}
        im.save(files["tiff_none_load"], format="TIFF")
        im.save(files["tiff_lzw_load"], format="TIFF", compression="tiff_lzw")
        im.quantize(256).save(files["gif_load"], format="GIF")
        for name, path in files.items():
            with open(path, "rb") as f:
                data = f.read()

            def load(data=data):
                p = Image.open(io.BytesIO(data))
                p.load()
                return len(data)

            measures[name] = load
    print("ready", flush=True)
    for line in sys.stdin:
        f = measures.get(line.strip())
        if f is None:
            break
        t0 = time.perf_counter()
        n = f()
        print(time.perf_counter() - t0, n, flush=True)


if __name__ == "__main__":
    main()
