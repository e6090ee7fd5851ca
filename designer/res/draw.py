#!/usr/bin/env python3
"""Draws the designer's pictures and cursors into the files beside this
script: 41266.bmp (the login dialog's list buttons: refresh, list, more
options; 16 x 16 cells on the transparent magenta) and 30993.cur (the
report window's waiting cursor, an hourglass). Run it after changing a
drawing; the files are kept in the tree."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
KEY = (255, 0, 255)  # transparent: the strip's bottom-left pixel


def write_bmp(path, width, height, pixel):
    """A 24-bit BMP file; pixel(x, y) gives (r, g, b), y from the top."""
    row = (width * 3 + 3) // 4 * 4
    data = bytearray()
    for y in range(height - 1, -1, -1):
        line = bytearray()
        for x in range(width):
            r, g, b = pixel(x, y)
            line += bytes((b, g, r))
        data += line + bytes(row - len(line))
    header = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 24, 0, len(data), 3780, 3780, 0, 0)
    with open(path, 'wb') as f:
        f.write(b'BM' + struct.pack('<IHHI', 14 + len(header) + len(data), 0, 0, 54) + header + data)


def cells():
    """Three 16 x 16 drawings as sets of dark and light points."""
    dark = [set(), set(), set()]
    # 0: refresh, two arrows around a circle.
    import math
    for a in range(0, 360, 4):
        if 20 < a % 180 < 160:
            x = 7.5 + 5.5 * math.cos(math.radians(a))
            y = 7.5 + 5.5 * math.sin(math.radians(a))
            dark[0].add((round(x), round(y)))
    for dx, dy in ((12, 4), (11, 3), (13, 3), (11, 5), (10, 4), (12, 5)):
        dark[0].add((dx, dy))
    for dx, dy in ((3, 11), (4, 12), (2, 12), (4, 10), (5, 11), (3, 10)):
        dark[0].add((dx, dy))
    # 1: a list with a drop-down triangle.
    for y in (3, 6, 9):
        for x in range(2, 9):
            dark[1].add((x, y))
    for i in range(4):
        for x in range(9 + i, 16 - i):
            dark[1].add((x, 10 + i - 3 + 3))
    # 2: more options, two chevrons pointing down.
    for top in (3, 8):
        for i in range(5):
            dark[2].add((3 + i, top + i))
            dark[2].add((12 - i, top + i))
            dark[2].add((4 + i, top + i))
            dark[2].add((11 - i, top + i))
    return dark


def draw_buttons():
    dark = cells()

    def pixel(x, y):
        cell, cx = divmod(x, 16)
        if (cx, y) in dark[cell]:
            return (32, 64, 128)
        return KEY

    write_bmp(os.path.join(HERE, '41266.bmp'), 48, 16, pixel)


def draw_wait_cursor():
    """A 32 x 32 monochrome cursor: black outline, white sand."""
    size = 32
    shape = {}
    for y in range(3, 29):
        if y in (3, 4, 27, 28):
            for x in range(8, 24):
                shape[(x, y)] = 'black'
            continue
        d = abs(y - 16)
        half = max(1, d * 7 // 11)
        for x in range(16 - half - 1, 16 + half + 1):
            edge = x in (16 - half - 1, 16 + half)
            sand = (y > 16 and d > 4) or (y < 16 and d < 6)
            shape[(x, y)] = 'black' if edge else ('black' if sand else 'white')
    row = 4  # 32 bits
    xor_bits = bytearray()
    and_bits = bytearray()
    for y in range(size - 1, -1, -1):
        xr = 0
        ar = 0
        for x in range(size):
            v = shape.get((x, y))
            bit = 1 << (31 - x)
            if v is None:
                ar |= bit
            elif v == 'white':
                xr |= bit
        xor_bits += struct.pack('>I', xr)
        and_bits += struct.pack('>I', ar)
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 1, 0, len(xor_bits) * 2, 0, 0, 2, 0)
    colours = bytes((0, 0, 0, 0, 255, 255, 255, 0))
    image = header + colours + xor_bits + and_bits
    icondir = struct.pack('<HHH', 0, 2, 1)
    entry = struct.pack('<BBBBHHII', size, size, 2, 0, 16, 16, len(image), 6 + 16)
    with open(os.path.join(HERE, '30993.cur'), 'wb') as f:
        f.write(icondir + entry + image)


if __name__ == '__main__':
    draw_buttons()
    draw_wait_cursor()
