#!/usr/bin/python3
"""Writes the picture fixtures of the grid tests into a folder and prints,
for each, its name and Pillow's decoding of it (width, height and the RGBA
pixels row by row from the top, as hexadecimal).

Pillow writes the 1, 8, 24 and 32 bpp files; the 4 bpp and top-down
variants are written here from Pillow's own pixels (Pillow reads them but
writes neither). Broken files for the reader's checks follow: truncated,
lying about their size, lying about their depth.
"""
import io
import struct
import sys

from PIL import Image

W, H = 7, 5


def source_pixels():
    """A small picture with distinct colours in every corner."""
    img = Image.new("RGB", (W, H))
    for y in range(H):
        for x in range(W):
            img.putpixel((x, y), ((x * 37 + 20) % 256, (y * 53 + 10) % 256, ((x + y) * 29 + 90) % 256))
    return img


def bmp_bytes(img, mode):
    out = io.BytesIO()
    img.convert(mode).save(out, "BMP")
    return out.getvalue()


def top_down(data):
    """The same BMP with its rows stored from the top (negative height)."""
    offset = struct.unpack_from("<I", data, 10)[0]
    width, height = struct.unpack_from("<ii", data, 18)
    bits = struct.unpack_from("<H", data, 28)[0]
    stride = ((width * bits + 31) // 32) * 4
    rows = [data[offset + r * stride: offset + (r + 1) * stride] for r in range(height)]
    out = bytearray(data[:offset]) + b"".join(reversed(rows))
    struct.pack_into("<i", out, 22, -height)
    return bytes(out)


def four_bpp(img):
    """A 4 bpp palette BMP of a picture of at most 16 colours."""
    pal_img = img.convert("P", palette=Image.ADAPTIVE, colors=16)
    palette = pal_img.getpalette()[: 16 * 3]
    palette += [0] * (48 - len(palette))
    stride = ((W * 4 + 31) // 32) * 4
    rows = []
    for y in reversed(range(H)):
        row = bytearray(stride)
        for x in range(W):
            index = pal_img.getpixel((x, y))
            row[x // 2] |= index << 4 if x % 2 == 0 else index
        rows.append(bytes(row))
    bits = b"".join(rows)
    colours = b"".join(bytes((palette[i * 3 + 2], palette[i * 3 + 1], palette[i * 3], 0)) for i in range(16))
    info = struct.pack("<IiiHHIIiiII", 40, W, H, 1, 4, 0, len(bits), 4724, 4724, 16, 0)
    offset = 14 + 40 + len(colours)
    header = b"BM" + struct.pack("<IHHI", offset + len(bits), 0, 0, offset)
    return header + info + colours + bits


def main():
    folder = sys.argv[1]
    img = source_pixels()
    rgba = img.convert("RGBA")
    for x in range(W):
        rgba.putpixel((x, 0), rgba.getpixel((x, 0))[:3] + (128,))
    files = {
        "bpp1": bmp_bytes(img, "1"),
        "bpp4": four_bpp(img),
        "bpp8": bmp_bytes(img, "P"),
        "bpp24": bmp_bytes(img, "RGB"),
        "bpp32": bmp_bytes(rgba, "RGBA"),
    }
    for name in list(files):
        files[name + "td"] = top_down(files[name])
    good = files["bpp24"]
    broken = {
        "truncated": good[: len(good) - 9],
        "lyingsize": good[:2] + struct.pack("<I", len(good) + 400) + good[6:],
        "lyingdepth": good[:28] + struct.pack("<H", 32) + good[30:],
    }
    for name, data in list(files.items()) + list(broken.items()):
        with open(f"{folder}/{name}.bmp", "wb") as f:
            f.write(data)
    for name, data in files.items():
        decoded = Image.open(io.BytesIO(data)).convert("RGBA")
        pixels = "".join("%02x%02x%02x%02x" % decoded.getpixel((x, y)) for y in range(H) for x in range(W))
        print(name, W, H, pixels)


main()
