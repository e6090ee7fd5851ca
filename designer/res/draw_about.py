#!/usr/bin/env python3
"""Draws the about box's picture, 179.bmp (593 x 370): a soft blue field, a
report sheet with its grid and a bar chart on the left, and a light band
behind the rows of the five values (program version, database version,
server, database, user at y 18, 52, 120, 154 and 188; the dialog writes
their captions and values on it). Run it after changing the drawing; the
file is kept in the tree."""
import os

from draw import write_bmp

HERE = os.path.dirname(os.path.abspath(__file__))
W, H = 593, 370
ROWS = (18, 52, 120, 154, 188)


def mix(a, b, t):
    return tuple(int(a[i] + (b[i] - a[i]) * t) for i in range(3))


def pixel(x, y):
    top, bottom = (214, 228, 246), (123, 160, 210)
    colour = mix(top, bottom, y / (H - 1))
    # The band behind the values.
    if 180 <= x <= 585 and 10 <= y <= 216:
        colour = mix(colour, (250, 252, 255), 0.8)
        if any(r + 20 <= y <= r + 21 for r in ROWS) and x >= 348:
            colour = (170, 190, 220)
    # The sheet: white with a grid, a shadow to the lower right.
    if 26 <= x <= 160 and 26 <= y <= 206:
        colour = (255, 255, 255)
        if (x - 26) % 22 == 0 or (y - 26) % 18 == 0:
            colour = (190, 200, 220)
        if 26 <= y <= 44:
            colour = (60, 90, 150)
    elif 30 <= x <= 164 and 30 <= y <= 210:
        colour = (90, 110, 150)
    # Bars of a chart under the sheet.
    for i, height in enumerate((40, 75, 55, 100, 85)):
        left = 30 + i * 26
        if left <= x < left + 18 and 330 - height <= y <= 330:
            colour = (30, 70, 140) if i % 2 else (220, 120, 40)
    if 24 <= x <= 164 and y == 331:
        colour = (40, 40, 60)
    return colour


write_bmp(os.path.join(HERE, '179.bmp'), W, H, pixel)
