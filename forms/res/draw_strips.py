#!/usr/bin/env python3
"""Draws the library's picture strips into the files beside this script:
131.bmp (the buttons' default pictures, 226 cells), 135.bmp (174 cells),
149.bmp (the 21 pictures of the editor's completion list) and 200.bmp
(164 cells), each a row of 17 x 17 cells on the transparent magenta (the
strip's bottom-left pixel), 8 bits a pixel. Each cell is one of a set of
small drawings in one of a set of colours, so that every cell differs
from its neighbours. Run it after changing a drawing; the files are kept
in the tree."""
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
# The cell drawing of the designer's strips (17 x 17, points by colour).
sys.path.insert(0, os.path.join(HERE, '..', '..', 'designer', 'res'))
from draw_strips import CELL, Cell  # noqa: E402
KEY = (255, 0, 255)
BLACK = (0, 0, 0)
WHITE = (255, 255, 255)
COLOURS = [(0, 70, 170), (0, 140, 0), (200, 0, 0), (140, 90, 30), (0, 128, 128), (128, 0, 128), (230, 150, 0),
           (64, 64, 64)]
PALETTE = [KEY, BLACK, WHITE] + COLOURS


def disc(c, cx, cy, r, colour):
    for y in range(CELL):
        for x in range(CELL):
            if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                c.dot(x, y, colour)


def page(c, col):
    c.rect(3, 1, 13, 15, BLACK, WHITE)
    for y in (5, 8, 11):
        c.line(5, y, 11, y, col)


def folder(c, col):
    c.rect(1, 4, 15, 14, BLACK, col)
    c.line(2, 3, 6, 3, BLACK)


def plus(c, col):
    c.rect(7, 2, 9, 14, col, col)
    c.rect(2, 7, 14, 9, col, col)


def minus(c, col):
    c.rect(2, 7, 14, 9, col, col)


def cross(c, col):
    for d in (-1, 0, 1):
        c.line(3 + d, 3, 13 + d, 13, col)
        c.line(13 + d, 3, 3 + d, 13, col)


def check(c, col):
    for d in (0, 1):
        c.line(2, 8 + d, 6, 12 + d, col)
        c.line(6, 12 + d, 14, 4 + d, col)


def arrow(direction):
    def draw(c, col):
        for i in range(6):
            if direction == 'right':
                c.line(3 + i, 2 + i, 3 + i, 14 - i, col)
            elif direction == 'left':
                c.line(13 - i, 2 + i, 13 - i, 14 - i, col)
            elif direction == 'down':
                c.line(2 + i, 3 + i, 14 - i, 3 + i, col)
            else:
                c.line(2 + i, 13 - i, 14 - i, 13 - i, col)
    return draw


def disk(c, col):
    c.rect(2, 2, 14, 14, BLACK, col)
    c.rect(5, 3, 11, 7, BLACK, WHITE)


def circle(c, col):
    disc(c, 8, 8, 6, BLACK)
    disc(c, 8, 8, 5, col)


def box(c, col):
    c.rect(3, 3, 13, 13, BLACK, col)


def diamond(c, col):
    for i in range(7):
        c.line(8 - i, 2 + i, 8 + i, 2 + i, col)
        c.line(8 - i, 14 - i, 8 + i, 14 - i, col)


def magnifier(c, col):
    disc(c, 6, 6, 4, BLACK)
    disc(c, 6, 6, 3, WHITE)
    for d in (0, 1):
        c.line(9 + d, 9, 14 + d, 14, col)


def table(c, col):
    c.rect(1, 2, 15, 14, BLACK, WHITE)
    c.rect(1, 2, 15, 5, BLACK, col)
    for x in (5, 10):
        c.line(x, 2, x, 14, BLACK)
    for y in (8, 11):
        c.line(1, y, 15, y, BLACK)


def bars(c, col):
    for i, h in enumerate((5, 9, 12)):
        c.rect(2 + 4 * i, 15 - h, 4 + 4 * i, 15, BLACK, col)


def key(c, col):
    disc(c, 5, 8, 3, col)
    c.line(8, 8, 15, 8, col)
    c.line(13, 8, 13, 11, col)


SHAPES = [page, folder, plus, minus, cross, check, arrow('right'), arrow('left'), arrow('up'), arrow('down'), disk,
          circle, box, diamond, magnifier, table, bars, key]


def picture(index):
    c = Cell()
    shape = SHAPES[index % len(SHAPES)]
    colour = COLOURS[(index // len(SHAPES) + index) % len(COLOURS)]
    shape(c, colour)
    return c


def write_strip(name, count):
    width, height = CELL * count, CELL
    cells = [picture(i) for i in range(count)]
    row = (width + 3) // 4 * 4
    data = bytearray()
    for y in range(height - 1, -1, -1):
        line = bytearray()
        for x in range(width):
            cell, cx = divmod(x, CELL)
            line.append(PALETTE.index(cells[cell].px.get((cx, y), KEY)))
        data += line + bytes(row - len(line))
    table = b''.join(bytes((b, g, r, 0)) for r, g, b in PALETTE)
    header = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 8, 0, len(data), 3780, 3780, len(PALETTE), 0)
    offset = 14 + len(header) + len(table)
    with open(os.path.join(HERE, name), 'wb') as f:
        f.write(b'BM' + struct.pack('<IHHI', offset + len(data), 0, 0, offset) + header + table + data)


if __name__ == '__main__':
    write_strip('131.bmp', 226)
    write_strip('135.bmp', 174)
    write_strip('149.bmp', 21)
    write_strip('200.bmp', 164)
