#!/usr/bin/env python3
"""Draws the designer's pictures and cursors into the files beside this
script: 41266.bmp (the login dialog's list buttons: refresh, list, more
options; 16 x 16 cells on the transparent magenta), 30993.cur (the
report window's waiting cursor, an hourglass), the template view's
cursors 168 (over a page break), 30990 (an insertion tool), 30980 and
30981 (over a vertical and a horizontal section strip), 30991 (style
paste) and 30992 (moving cells), and 24083.bmp (the chart placeholder of
a template's chart cells, 128 x 128 at 32 bits a pixel). Run it after
changing a drawing; the files are kept in the tree."""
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
    write_cursor(os.path.join(HERE, '30993.cur'), shape, (16, 16))


def write_cursor(path, shape, hotspot):
    """A 32 x 32 monochrome cursor file; shape maps (x, y) to 'black' or
    'white', other pixels are transparent."""
    size = 32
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
    entry = struct.pack('<BBBBHHII', size, size, 2, 0, hotspot[0], hotspot[1], len(image), 6 + 16)
    with open(path, 'wb') as f:
        f.write(icondir + entry + image)


def outlined(points):
    """Black points with a white border around them."""
    shape = {}
    for (x, y) in points:
        for dx in (-1, 0, 1):
            for dy in (-1, 0, 1):
                if 0 <= x + dx < 32 and 0 <= y + dy < 32:
                    shape.setdefault((x + dx, y + dy), 'white')
    for p in points:
        shape[p] = 'black'
    return shape


def two_way_arrow(vertical):
    """A bar across the hot spot with arrows both ways along the axis."""
    pts = set()
    for t in range(4, 28):
        pts.add((16, t) if vertical else (t, 16))
    for i in range(1, 5):
        for t in (4 + i, 27 - i):
            for o in (-i, i):
                pts.add((16 + o, t) if vertical else (t, 16 + o))
    for o in range(-6, 7):  # the strip the cursor stands on
        pts.add((o + 16, 15) if vertical else (15, o + 16))
        pts.add((o + 16, 17) if vertical else (17, o + 16))
    return pts


def draw_view_cursors():
    cross = {(16, t) for t in range(6, 27)} | {(t, 16) for t in range(6, 27)}
    write_cursor(os.path.join(HERE, '30990.cur'), outlined(cross), (16, 16))
    # Over a page break: a dashed line with arrows up and down.
    brk = {(t, 16) for t in range(4, 28) if t % 4 < 2} | {(16, t) for t in range(8, 25)}
    for i in range(1, 4):
        brk |= {(16 - i, 8 + i), (16 + i, 8 + i), (16 - i, 24 - i), (16 + i, 24 - i)}
    write_cursor(os.path.join(HERE, '168.cur'), outlined(brk), (16, 16))
    # The strips: a vertical strip is dragged left and right.
    write_cursor(os.path.join(HERE, '30980.cur'), outlined(two_way_arrow(False)), (16, 16))
    write_cursor(os.path.join(HERE, '30981.cur'), outlined(two_way_arrow(True)), (16, 16))
    # Style paste: an arrow with a small brush.
    arrow = set()
    for y in range(0, 16):
        for x in range(0, y // 2 + 1):
            arrow.add((x, y))
    brush = {(x, y) for x in range(14, 22) for y in range(18, 22)} | {(17, y) for y in range(22, 30)} | \
        {(18, y) for y in range(22, 30)}
    write_cursor(os.path.join(HERE, '30991.cur'), outlined(arrow | brush), (0, 0))
    # Moving cells: four arrows.
    move = set(cross)
    for i in range(1, 4):
        move |= {(16 - i, 6 + i), (16 + i, 6 + i), (16 - i, 26 - i), (16 + i, 26 - i),
                 (6 + i, 16 - i), (6 + i, 16 + i), (26 - i, 16 - i), (26 - i, 16 + i)}
    write_cursor(os.path.join(HERE, '30992.cur'), outlined(move), (16, 16))


def draw_chart_placeholder():
    """128 x 128 at 32 bits a pixel: a framed bar chart."""
    size = 128
    bars = ((24, 40, (192, 96, 48)), (46, 80, (64, 64, 192)), (68, 60, (64, 160, 64)), (90, 100, (32, 160, 208)))
    data = bytearray()
    for row in range(size):  # bottom-up
        for x in range(size):
            colour = (255, 255, 255)
            if x in (0, size - 1) or row in (0, size - 1):
                colour = (128, 128, 128)
            elif (x == 16 and 16 <= row < 116) or (row == 16 and 16 <= x < 116):
                colour = (0, 0, 0)
            for left, height, c in bars:
                if left <= x < left + 16 and 16 < row <= 16 + height:
                    colour = c
            data += bytes((colour[2], colour[1], colour[0], 255))
    header = struct.pack('<IiiHHIIiiII', 40, size, size, 1, 32, 0, len(data), 2835, 2835, 0, 0)
    with open(os.path.join(HERE, '24083.bmp'), 'wb') as f:
        f.write(b'BM' + struct.pack('<IHHI', 14 + len(header) + len(data), 0, 0, 54) + header + data)


if __name__ == '__main__':
    draw_buttons()
    draw_wait_cursor()
    draw_view_cursors()
    draw_chart_placeholder()
