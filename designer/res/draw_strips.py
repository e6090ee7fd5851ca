#!/usr/bin/env python3
"""Draws the picture strips of the designer's main window into the files
beside this script: 135.bmp (tool bar buttons) and 136.bmp (menu items),
145 cells of 17 x 17 at the indexes the menus and tool bars use; 172.bmp
(the error list: message, warning, error, fatal error, acknowledged) and
149.bmp (the template dialog: folder, open folder, (unused), template).
A disabled picture is the normal one in grey. The background is the
transparent magenta (the strip's bottom-left pixel). Run it after changing
a drawing; the files are kept in the tree."""
import os

from draw import write_bmp

HERE = os.path.dirname(os.path.abspath(__file__))
KEY = (255, 0, 255)
CELL = 17

BLACK = (0, 0, 0)
GREY = (128, 128, 128)
LIGHT = (192, 192, 192)
WHITE = (255, 255, 255)
BLUE = (0, 70, 170)
NAVY = (0, 0, 128)
RED = (200, 0, 0)
GREEN = (0, 140, 0)
YELLOW = (230, 190, 0)
BROWN = (140, 90, 30)

PALETTE = [WHITE, BLACK, (192, 192, 192), (128, 128, 128), (255, 0, 0), (128, 0, 0), (255, 255, 0),
           (128, 128, 0), (0, 255, 0), (0, 128, 0), (0, 255, 255), (0, 128, 128), (0, 0, 255), (0, 0, 128),
           (255, 0, 255), (128, 0, 128)]


class Cell:
    def __init__(self):
        self.px = {}

    def dot(self, x, y, c):
        if 0 <= x < CELL and 0 <= y < CELL:
            self.px[(x, y)] = c

    def line(self, x0, y0, x1, y1, c):
        n = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(n + 1):
            self.dot(round(x0 + (x1 - x0) * i / n), round(y0 + (y1 - y0) * i / n), c)

    def rect(self, x0, y0, x1, y1, c, fill=None):
        if fill:
            for y in range(y0 + 1, y1):
                for x in range(x0 + 1, x1):
                    self.dot(x, y, fill)
        self.line(x0, y0, x1, y0, c)
        self.line(x0, y1, x1, y1, c)
        self.line(x0, y0, x0, y1, c)
        self.line(x1, y0, x1, y1, c)

    def fill(self, x0, y0, x1, y1, c):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.dot(x, y, c)


def page(c, fold=True):
    c.rect(3, 1, 13, 15, BLACK, WHITE)
    if fold:
        c.line(10, 1, 13, 4, BLACK)


def folder(c, open_=False):
    c.rect(1, 4, 15, 14, BROWN, YELLOW)
    c.line(1, 3, 6, 3, BROWN)
    if open_:
        c.line(3, 8, 15, 8, BROWN)


def disk(c):
    c.rect(2, 2, 14, 14, BLACK, BLUE)
    c.fill(5, 3, 11, 7, WHITE)
    c.fill(5, 10, 11, 13, LIGHT)


def arrow(c, x0, y0, x1, y1, col):
    c.line(x0, y0, x1, y1, col)
    c.dot(x1 - 1 if x1 > x0 else x1 + 1, y1 - 1, col)
    c.dot(x1 - 1 if x1 > x0 else x1 + 1, y1 + 1, col)


def align(c, side):
    # Two boxes lined up against a guide on the side.
    if side in ('left', 'right'):
        gx = 2 if side == 'left' else 14
        c.line(gx, 1, gx, 15, BLACK)
        if side == 'left':
            c.rect(4, 3, 12, 6, NAVY, WHITE)
            c.rect(4, 9, 9, 12, NAVY, WHITE)
        else:
            c.rect(4, 3, 12, 6, NAVY, WHITE)
            c.rect(7, 9, 12, 12, NAVY, WHITE)
    elif side in ('top', 'bottom'):
        gy = 2 if side == 'top' else 14
        c.line(1, gy, 15, gy, BLACK)
        if side == 'top':
            c.rect(3, 4, 6, 12, NAVY, WHITE)
            c.rect(9, 4, 12, 9, NAVY, WHITE)
        else:
            c.rect(3, 4, 6, 12, NAVY, WHITE)
            c.rect(9, 7, 12, 12, NAVY, WHITE)
    elif side == 'vcentre':
        c.line(8, 1, 8, 15, GREY)
        c.rect(3, 3, 13, 6, NAVY, WHITE)
        c.rect(5, 9, 11, 12, NAVY, WHITE)
    elif side == 'hcentre':
        c.line(1, 8, 15, 8, GREY)
        c.rect(3, 3, 6, 13, NAVY, WHITE)
        c.rect(9, 5, 12, 11, NAVY, WHITE)
    elif side == 'width':
        c.rect(3, 3, 13, 6, NAVY, WHITE)
        c.rect(3, 9, 13, 12, NAVY, WHITE)
    elif side == 'height':
        c.rect(3, 3, 6, 13, NAVY, WHITE)
        c.rect(9, 3, 12, 13, NAVY, WHITE)
    elif side == 'size':
        c.rect(2, 2, 7, 7, NAVY, WHITE)
        c.rect(9, 9, 14, 14, NAVY, WHITE)
    elif side == 'front':
        c.rect(2, 2, 10, 10, GREY, LIGHT)
        c.rect(6, 6, 14, 14, NAVY, WHITE)
    elif side == 'back':
        c.rect(6, 6, 14, 14, GREY, LIGHT)
        c.rect(2, 2, 10, 10, NAVY, WHITE)


def letter_a(c, col):
    c.line(4, 13, 8, 2, col)
    c.line(8, 2, 12, 13, col)
    c.line(6, 9, 10, 9, col)


def draw(index):
    c = Cell()
    i = index
    aligns = ['left', 'right', 'top', 'bottom', 'vcentre', 'hcentre', 'width', 'height', 'size', None, None,
              'front', 'back']
    if i <= 12 and aligns[i]:
        align(c, aligns[i])
    elif i == 13:
        letter_a(c, BLACK)
        c.fill(2, 14, 14, 15, RED)
    elif i == 14:
        c.rect(2, 2, 14, 11, BLACK, YELLOW)
        c.fill(2, 13, 14, 15, RED)
    elif 15 <= i <= 30:
        c.rect(1, 1, 15, 15, GREY, PALETTE[i - 15])
    elif i == 44:
        for k, col in enumerate([RED, GREEN, BLUE, YELLOW]):
            c.fill(2 + (k % 2) * 7, 2 + (k // 2) * 7, 7 + (k % 2) * 7, 7 + (k // 2) * 7, col)
    elif i == 45:
        for y in range(2, 13):
            c.line(4, 2, 4 + (y - 2) // 2, y, BLACK)
        c.line(7, 10, 10, 15, BLACK)
    elif i == 46:
        letter_a(c, NAVY)
    elif i == 47:
        c.rect(1, 4, 15, 12, BLACK, WHITE)
        c.line(4, 8, 12, 8, NAVY)
    elif i == 48:
        for x in (2, 3, 5, 8, 9, 11, 13, 14):
            c.line(x, 2, x, 14, BLACK)
    elif i == 49:
        page(c, False)
        for x in range(1, 16, 2):
            c.dot(x, 8, RED)
    elif i == 54:
        page(c)
        c.fill(11, 11, 13, 13, YELLOW)
    elif i in (56, 109):
        disk(c)
    elif i == 57:
        c.rect(2, 6, 14, 12, BLACK, LIGHT)
        c.rect(4, 1, 12, 6, BLACK, WHITE)
        c.rect(4, 10, 12, 15, BLACK, WHITE)
    elif i == 58:
        page(c)
        c.rect(5, 5, 10, 10, NAVY)
        c.line(10, 10, 14, 14, NAVY)
    elif i == 59:
        c.rect(2, 10, 6, 14, BLACK)
        c.rect(10, 10, 14, 14, BLACK)
        c.line(5, 10, 11, 1, BLACK)
        c.line(11, 10, 5, 1, BLACK)
    elif i == 60:
        c.rect(1, 1, 9, 11, BLACK, WHITE)
        c.rect(6, 5, 14, 15, BLACK, WHITE)
    elif i == 61:
        c.rect(2, 3, 12, 15, BROWN, YELLOW)
        c.rect(6, 6, 14, 15, BLACK, WHITE)
        c.fill(5, 1, 9, 3, GREY)
    elif i == 62:
        c.line(3, 3, 13, 13, RED)
        c.line(4, 3, 14, 13, RED)
        c.line(13, 3, 3, 13, RED)
        c.line(14, 3, 4, 13, RED)
    elif i == 63:
        c.rect(1, 1, 15, 15, GREEN, WHITE)
        c.line(4, 4, 12, 12, GREEN)
        c.line(12, 4, 4, 12, GREEN)
    elif i == 64:
        c.line(4, 8, 12, 8, NAVY)
        c.line(12, 8, 12, 13, NAVY)
        c.line(4, 8, 7, 5, NAVY)
        c.line(4, 8, 7, 11, NAVY)
    elif i == 65:
        c.line(4, 8, 12, 8, NAVY)
        c.line(4, 8, 4, 13, NAVY)
        c.line(12, 8, 9, 5, NAVY)
        c.line(12, 8, 9, 11, NAVY)
    elif i == 77:
        c.line(8, 9, 8, 15, BLACK)
        c.rect(5, 2, 11, 9, RED, RED)
    elif i == 79:
        c.rect(1, 1, 15, 15, GREY)
        c.line(1, 15, 15, 1, RED)
    elif i == 80:
        c.rect(2, 2, 14, 14, BLUE)
        c.line(2, 8, 14, 8, BLUE)
        c.line(8, 2, 8, 14, BLUE)
        c.line(5, 3, 5, 13, BLUE)
        c.line(11, 3, 11, 13, BLUE)
    elif i == 82:
        c.fill(3, 2, 13, 6, YELLOW)
        c.rect(3, 2, 13, 6, BLACK)
        c.line(8, 6, 8, 14, BROWN)
    elif i in (89, 90):
        page(c, False)
        for y in (4, 7, 10):
            c.line(5, y, 11, y, RED if i == 90 else GREY)
        if i == 90:
            c.fill(10, 11, 13, 14, RED)
    elif i in (91, 92):
        c.rect(3, 8, 13, 15, BLACK, YELLOW)
        c.rect(5, 3, 11, 8, BLACK)
        if i == 92:
            c.fill(10, 3, 12, 7, KEY)
    elif i in (93, 94):
        c.rect(1, 1, 6, 6, NAVY, WHITE)
        c.rect(10, 10, 15, 15, NAVY, WHITE)
        if i == 93:
            arrow(c, 6, 6, 11, 10, BLUE)
        else:
            arrow(c, 10, 10, 5, 6, RED)
    elif i == 95:
        arrow(c, 2, 2, 12, 12, GREY)
        c.line(2, 14, 14, 2, RED)
    elif i == 99:
        for y in range(3, 14):
            c.line(5, y, 5 + (5 - abs(y - 8)), y, GREEN)
    elif i == 101:
        page(c)
        for y in (5, 8, 11):
            c.line(5, y, 11, y, NAVY)
    elif i == 103:
        c.rect(1, 1, 15, 15, BLUE, WHITE)
        c.rect(4, 4, 12, 12, BLUE)
    elif i == 105:
        folder(c, True)
    elif i == 107:
        disk(c)
        c.line(10, 15, 15, 10, RED)
    elif i == 111:
        c.rect(2, 2, 14, 14, BLACK, WHITE)
        for y in (5, 8, 11):
            c.line(4, y, 6, y, NAVY)
            c.line(8, y, 12, y, GREY)
    elif i == 113:
        pass
    elif i == 115:
        page(c)
        arrow(c, 6, 9, 15, 9, GREEN)
    elif i == 117:
        for x in range(1, 16, 2):
            c.dot(x, 1, BLACK)
            c.dot(x, 15, BLACK)
        for y in range(1, 16, 2):
            c.dot(1, y, BLACK)
            c.dot(15, y, BLACK)
        c.fill(4, 4, 12, 12, NAVY)
    elif i in (121, 123):
        c.rect(2, 2, 9, 9, NAVY)
        c.line(9, 9, 14, 14, NAVY)
        c.line(9, 10, 13, 14, NAVY)
        if i == 123:
            c.line(11, 2, 15, 6, RED)
    elif i == 125:
        c.rect(1, 4, 15, 12, BLACK, WHITE)
        c.line(4, 6, 4, 10, BLACK)
    elif i == 127:
        c.rect(1, 1, 15, 15, GREY, WHITE)
        c.line(1, 6, 15, 6, GREY)
        c.line(6, 1, 6, 15, GREY)
        c.fill(7, 7, 14, 14, YELLOW)
    elif i == 129:
        for y in (3, 8, 13):
            c.fill(1, y - 1, 15, y, NAVY)
    elif i == 131:
        c.line(3, 2, 3, 14, BLACK)
        for y in (4, 9, 14):
            c.line(3, y, 8, y, BLACK)
            c.fill(9, y - 1, 14, y + 1, NAVY)
    elif i == 133:
        c.rect(1, 3, 15, 13, BLACK, WHITE)
        c.line(3, 8, 5, 6, NAVY)
        c.line(5, 6, 5, 11, NAVY)
        c.fill(8, 10, 9, 11, NAVY)
        c.line(11, 6, 13, 6, NAVY)
        c.line(13, 6, 11, 11, NAVY)
    elif i == 135:
        c.rect(1, 2, 15, 14, BLACK, (170, 210, 255))
        for y in range(9, 14):
            c.line(3 + (13 - y), y, 9 - (13 - y) + 4, y, GREEN)
        c.fill(11, 4, 13, 6, YELLOW)
    elif i == 137:
        c.rect(4, 1, 12, 15, NAVY, (220, 230, 255))
        c.fill(7, 3, 9, 4, NAVY)
        c.fill(7, 6, 9, 13, NAVY)
    elif i == 139:
        c.rect(1, 5, 8, 11, BLUE)
        c.rect(8, 5, 15, 11, BLUE)
    elif i == 143:
        c.line(2, 14, 15, 14, BLACK)
        c.line(2, 1, 2, 14, BLACK)
        c.fill(4, 8, 6, 13, RED)
        c.fill(8, 4, 10, 13, GREEN)
        c.fill(12, 10, 14, 13, BLUE)
    return c


# Disabled pictures: the grey image of a normal one.
DISABLED = {}
for normal, off in [(0, 31), (1, 32), (2, 33), (3, 34), (4, 35), (5, 36), (6, 37), (7, 38), (8, 39), (11, 42),
                    (12, 43), (46, 50), (47, 51), (48, 52), (49, 53), (56, 67), (57, 68), (58, 69), (59, 70),
                    (60, 71), (61, 72), (62, 73), (63, 74), (64, 75), (65, 76), (77, 78), (79, 86), (80, 81),
                    (82, 83), (13, 84), (14, 85), (44, 87), (45, 88), (93, 96), (94, 97), (95, 98), (99, 100),
                    (101, 102), (103, 104), (105, 106), (107, 108), (109, 110), (111, 112), (115, 116),
                    (117, 118), (121, 122), (123, 124), (125, 126), (127, 128), (129, 130), (131, 132),
                    (133, 134), (135, 136), (137, 138), (143, 144)]:
    DISABLED[off] = normal


def grey(col):
    if col == KEY:
        return KEY
    v = (col[0] + col[1] + col[2]) // 3
    return (160 + v // 4, 160 + v // 4, 160 + v // 4)


def picture(index):
    if index in DISABLED:
        c = draw(DISABLED[index])
        return {k: grey(v) for k, v in c.px.items()}
    return draw(index).px


def write_strip(name, count, picture_of):
    cells = [picture_of(i) for i in range(count)]

    def pixel(x, y):
        # The bottom-left pixel stays the transparent colour.
        if x == 0 and y == CELL - 1:
            return KEY
        return cells[x // CELL].get((x % CELL, y), KEY)

    write_bmp(os.path.join(HERE, name), CELL * count, CELL, pixel)


def error_picture(index):
    c = Cell()
    if index == 0:
        c.rect(3, 1, 13, 15, NAVY, (220, 230, 255))
        c.fill(7, 3, 9, 4, NAVY)
        c.fill(7, 6, 9, 13, NAVY)
    elif index == 1:
        for y in range(2, 15):
            half = (y - 2) // 2
            c.line(8 - half, y, 8 + half, y, YELLOW)
        c.fill(8, 6, 8, 10, BLACK)
        c.dot(8, 12, BLACK)
    elif index in (2, 3):
        c.rect(2, 2, 14, 14, RED, RED if index == 3 else (255, 210, 210))
        c.line(5, 5, 11, 11, WHITE if index == 3 else RED)
        c.line(11, 5, 5, 11, WHITE if index == 3 else RED)
    elif index == 4:
        c.line(3, 8, 7, 12, GREEN)
        c.line(7, 12, 13, 3, GREEN)
        c.line(3, 9, 7, 13, GREEN)
    return c.px


def dialog_picture(index):
    c = Cell()
    if index in (0, 1):
        folder(c, index == 1)
    elif index == 3:
        page(c)
        for y in (5, 8, 11):
            c.line(5, y, 11, y, NAVY)
    return c.px


if __name__ == '__main__':
    write_strip('135.bmp', 145, picture)
    write_strip('136.bmp', 145, picture)
    write_strip('172.bmp', 5, error_picture)
    write_strip('149.bmp', 4, dialog_picture)
