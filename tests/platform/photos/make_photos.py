#!/usr/bin/python3
"""Makes the small photograph fixtures beside this script (Debian's python3-pil).

orient_jpeg_N.jpg / orient_tiff_N.tif (N = 1..8): a 16 x 24 picture of six flat 8 x 8 blocks,
stored turned as Orientation N says, so that each opens as the same upright picture.
sniff_*: pictures whose extension names another format, or none.
damaged_*.png: critical chunks that fail their CRC.
animated.webp: two frames; profile.webp: an ICCP profile, profile_webp_expected.png its colours.
meta.jpg, meta.png: EXIF (with GPS and a thumbnail), XMP and IPTC, stored with Orientation 6.
cmyk_profile.jpg: CMYK with an embedded CMYK profile; cmyk_profile_expected.png its sRGB colours.
"""
import io
import os
import shutil
import subprocess

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
COLOURS = [(255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 0), (0, 255, 255), (255, 0, 255)]

# What the stored picture must be for the upright one: the inverse of each orientation's turn.
STORE = {
    1: [],
    2: [Image.Transpose.FLIP_LEFT_RIGHT],
    3: [Image.Transpose.ROTATE_180],
    4: [Image.Transpose.FLIP_TOP_BOTTOM],
    5: [Image.Transpose.TRANSPOSE],
    6: [Image.Transpose.ROTATE_90],  # anticlockwise: shown a quarter clockwise
    7: [Image.Transpose.TRANSVERSE],
    8: [Image.Transpose.ROTATE_270],
}


def upright():
    im = Image.new("RGB", (16, 24))
    for i, c in enumerate(COLOURS):
        x, y = (i % 2) * 8, (i // 2) * 8
        im.paste(c, (x, y, x + 8, y + 8))
    return im


def main():
    up = upright()
    up.save(os.path.join(HERE, "upright.png"))
    for n, ops in STORE.items():
        im = up
        for op in ops:
            im = im.transpose(op)
        exif = Image.Exif()
        exif[0x0112] = n
        exif[0x010F] = "Vorbel Test Camera"
        exif[0x0132] = "2024:05:06 07:08:09"
        im.save(os.path.join(HERE, f"orient_jpeg_{n}.jpg"), quality=100, subsampling=0, exif=exif.tobytes())
        im.save(os.path.join(HERE, f"orient_tiff_{n}.tif"), tiffinfo={274: n})
    # An orientation outside 1..8 and an EXIF block cut short.
    exif = Image.Exif()
    exif[0x0112] = 9
    up.save(os.path.join(HERE, "orient_jpeg_absurd.jpg"), quality=100, subsampling=0, exif=exif.tobytes())
    up.save(os.path.join(HERE, "exif_cut.jpg"), quality=100, subsampling=0, exif=b"Exif\0\0II*\0\x08\0\0\0\x05\0")
    # Content that the name does not tell.
    up.save(os.path.join(HERE, "sniff_png.jpg"), format="PNG")
    up.save(os.path.join(HERE, "sniff_webp.jpg"), format="WEBP", lossless=True)
    up.save(os.path.join(HERE, "sniff_jpeg_noext"), format="JPEG", quality=100, subsampling=0)
    up.save(os.path.join(HERE, "sniff_jpeg.jfif"), format="JPEG", quality=100, subsampling=0)
    up.save(os.path.join(HERE, "sniff_jpeg.jpe"), format="JPEG", quality=100, subsampling=0)
    up.save(os.path.join(HERE, "sniff_bmp.dib"), format="BMP")
    up.save(os.path.join(HERE, "sniff_tiff.png"), format="TIFF")
    # PNGs whose critical chunks fail their CRC: a palette colour changed (the picture still
    # decodes, in the wrong colour) and the pixel data's CRC alone.
    pal = up.convert("P", palette=Image.Palette.ADAPTIVE, colors=8)
    b = io.BytesIO()
    pal.save(b, format="PNG")
    data = bytearray(b.getvalue())
    plte = data.index(b"PLTE")
    data[plte + 4] ^= 0x40
    with open(os.path.join(HERE, "damaged_plte.png"), "wb") as f:
        f.write(data)
    b = io.BytesIO()
    up.save(b, format="PNG")
    data = bytearray(b.getvalue())
    idat = data.index(b"IDAT")
    length = int.from_bytes(data[idat - 4 : idat], "big")
    data[idat + 4 + length] ^= 0x01
    with open(os.path.join(HERE, "damaged_idat_crc.png"), "wb") as f:
        f.write(data)
    # CMYK through a CMYK profile (Debian libgs-common's small PostScript CMYK profile), with the
    # sRGB colours Little CMS gives through Pillow's ImageCms, the reference.
    cmyk_profile = "/usr/share/color/icc/ghostscript/ps_cmyk.icc"
    if os.path.exists(cmyk_profile):
        from PIL import ImageCms

        inks = [(0, 255, 255, 0), (255, 0, 0, 0), (0, 0, 255, 0), (40, 30, 20, 200), (0, 0, 0, 0), (128, 60, 0, 30)]
        cmyk = Image.new("CMYK", (16, 24))
        for i, c in enumerate(inks):
            x, y = (i % 2) * 8, (i // 2) * 8
            cmyk.paste(c, (x, y, x + 8, y + 8))
        with open(cmyk_profile, "rb") as f:
            icc = f.read()
        cmyk.save(os.path.join(HERE, "cmyk_profile.jpg"), quality=100, icc_profile=icc)
        srgb = ImageCms.profileToProfile(
            cmyk, ImageCms.getOpenProfile(io.BytesIO(icc)), ImageCms.createProfile("sRGB"), outputMode="RGB"
        )
        srgb.save(os.path.join(HERE, "cmyk_profile_expected.png"))
        # A profile that says CMYK but that Little CMS refuses.
        bogus = bytes(16) + b"CMYK" + bytes(180)
        cmyk.save(os.path.join(HERE, "cmyk_bad_profile.jpg"), quality=100, icc_profile=bogus)
    # An animation of two frames (the first upright, the second inverted) and a WebP with an
    # ICCP profile (Debian libgs-common's Adobe RGB compatible profile), its sRGB colours beside.
    second = Image.eval(up, lambda v: 255 - v)
    up.save(os.path.join(HERE, "animated.webp"), save_all=True, append_images=[second], lossless=True, duration=100)
    rgb_profile = "/usr/share/color/icc/ghostscript/a98.icc"
    if os.path.exists(rgb_profile):
        from PIL import ImageCms

        with open(rgb_profile, "rb") as f:
            icc = f.read()
        mid = Image.new("RGB", (16, 24))
        for i, c in enumerate([(200, 80, 40), (60, 160, 90), (100, 100, 200), (128, 128, 128), (230, 200, 60), (20, 40, 60)]):
            x, y = (i % 2) * 8, (i // 2) * 8
            mid.paste(c, (x, y, x + 8, y + 8))
        mid.save(os.path.join(HERE, "profile.webp"), lossless=True, icc_profile=icc)
        ImageCms.profileToProfile(
            mid, ImageCms.getOpenProfile(io.BytesIO(icc)), ImageCms.createProfile("sRGB"), outputMode="RGB"
        ).save(os.path.join(HERE, "profile_webp_expected.png"))
    # A photograph's metadata: camera, date and Orientation 6 from Pillow; GPS, XMP rights, IPTC
    # copyright and a thumbnail from Debian's exiv2 tool. meta.png holds the same in a PNG.
    if shutil.which("exiv2"):
        exif = Image.Exif()
        exif[0x0112] = 6
        exif[0x010F] = "Vorbel Test Camera"
        exif[0x0132] = "2024:05:06 07:08:09"
        stored = up.transpose(Image.Transpose.ROTATE_90)
        meta = os.path.join(HERE, "meta.jpg")
        stored.save(meta, quality=100, subsampling=0, exif=exif.tobytes())
        stored.resize((4, 6)).save(os.path.join(HERE, "meta-thumb.jpg"))
        sets = [
            "set Exif.GPSInfo.GPSLatitudeRef N",
            "set Exif.GPSInfo.GPSLatitude 52/1 13/1 30/1",
            "set Exif.GPSInfo.GPSLongitudeRef E",
            "set Exif.GPSInfo.GPSLongitude 13/1 24/1 0/1",
            "set Xmp.dc.rights lang=x-default Vorbel Test Rights",
            "set Iptc.Application2.Copyright Vorbel Test Copyright",
        ]
        subprocess.run(["exiv2"] + [a for m in sets for a in ("-M", m)] + [meta], check=True)
        subprocess.run(["exiv2", "-it", meta], check=True)
        os.remove(os.path.join(HERE, "meta-thumb.jpg"))
        png = os.path.join(HERE, "meta.png")
        stored.save(png)
        subprocess.run(["exiv2"] + [a for m in sets + ["set Exif.Image.Make Vorbel Test Camera"] for a in ("-M", m)] + [png], check=True)
    with open(os.path.join(HERE, "sniff_text.jpg"), "wb") as f:
        f.write(b"this is no picture at all\n")


if __name__ == "__main__":
    main()
