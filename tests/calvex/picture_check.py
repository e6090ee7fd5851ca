#!/usr/bin/python3
"""Pictures for the picture export tests, and their checks, with Pillow.

make DIR: a 357 x 17 strip of 21 cells of 17 x 17 in distinct colours as
strip.png, strip.bmp, strip.jpg and strip.gif, a cut GIF, icons of its
first cell (16 x 16 and 17 x 17 images, as PNG and as a DIB with its mask),
an empty file, a cut PNG and two forged BMPs (sizes beyond the file, zero
planes).
compare SAVED SOURCE LEFT TOP W H TOLERANCE [KEY]: the saved BMP is W x H,
32 bits a pixel, and its pixels match the source's part at LEFT, TOP within
the tolerance (0: equal); with KEY (RRGGBB) the source's pixels of the
colour of its bottom-left pixel count as that colour. Prints "ok" or what
differs.
"""
import os
import struct
import sys

from PIL import Image


def make(folder):
    strip = Image.new("RGB", (357, 17))
    px = strip.load()
    for x in range(357):
        for y in range(17):
            cell = x // 17
            px[x, y] = ((cell * 12) % 256, (x * 5 + y * 3) % 256, (y * 15 + cell) % 256)
    strip.save(os.path.join(folder, "strip.png"))
    strip.save(os.path.join(folder, "strip.bmp"))
    # Flat cells survive JPEG: one colour a cell.
    flat = Image.new("RGB", (357, 17))
    fp = flat.load()
    for x in range(357):
        for y in range(17):
            cell = x // 17
            fp[x, y] = ((cell * 12) % 256, 128, 255 - cell * 10)
    flat.save(os.path.join(folder, "strip.jpg"), quality=95)
    strip.save(os.path.join(folder, "strip.gif"))
    gif = open(os.path.join(folder, "strip.gif"), "rb").read()
    open(os.path.join(folder, "cut.gif"), "wb").write(gif[: len(gif) // 2])
    cell = strip.crop((0, 0, 17, 17))
    cell.save(os.path.join(folder, "cell.ico"), sizes=[(16, 16), (17, 17)])
    cell.save(os.path.join(folder, "celldib.ico"), sizes=[(16, 16), (17, 17)], bitmap_format="bmp")
    open(os.path.join(folder, "empty.png"), "wb").close()
    data = open(os.path.join(folder, "strip.png"), "rb").read()
    open(os.path.join(folder, "cut.png"), "wb").write(data[: len(data) // 2])
    bmp = bytearray(open(os.path.join(folder, "strip.bmp"), "rb").read())
    big = bytearray(bmp)
    struct.pack_into("<i", big, 18, 5000)  # width beyond the pixel data
    open(os.path.join(folder, "big.bmp"), "wb").write(big)
    planes = bytearray(bmp)
    struct.pack_into("<H", planes, 26, 0)
    open(os.path.join(folder, "planes.bmp"), "wb").write(planes)


def compare(saved, source, left, top, w, h, tolerance, key=None):
    raw = open(saved, "rb").read()
    if raw[:2] != b"BM" or struct.unpack_from("<H", raw, 28)[0] != 32:
        return "not a 32-bit BMP"
    got = Image.open(saved).convert("RGB")
    if got.size != (w, h):
        return "size %s" % (got.size,)
    whole = Image.open(source).convert("RGB")
    if key:
        old = whole.getpixel((0, whole.size[1] - 1))
        new = (int(key[0:2], 16), int(key[2:4], 16), int(key[4:6], 16))
        px = whole.load()
        for y in range(whole.size[1]):
            for x in range(whole.size[0]):
                if px[x, y] == old:
                    px[x, y] = new
    want = whole.crop((left, top, left + w, top + h))
    worst = 0
    for y in range(h):
        for x in range(w):
            a, b = got.getpixel((x, y)), want.getpixel((x, y))
            worst = max(worst, max(abs(a[i] - b[i]) for i in range(3)))
    if worst > tolerance:
        return "pixels differ by %d" % worst
    return "ok"


if __name__ == "__main__":
    if sys.argv[1] == "make":
        make(sys.argv[2])
        print("ok")
    else:
        a = sys.argv[2:]
        print(compare(a[0], a[1], int(a[2]), int(a[3]), int(a[4]), int(a[5]), int(a[6]), *a[7:8]))
