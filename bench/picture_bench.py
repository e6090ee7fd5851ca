#!/usr/bin/python3
"""The peer of picture_bench: Pillow.

make DIR: a 4000 x 17 strip of 17 x 17 cells as strip.png and strip.jpg.
run SOURCE OUTDIR COUNT RUNS: the CPU time of each of RUNS runs of opening
the strip, cropping COUNT cells and saving each as a BMP; prints the
seconds of each run on one line.
"""
import os
import sys
import time

from PIL import Image


def make(folder):
    strip = Image.new("RGB", (4000, 17))
    px = strip.load()
    for x in range(4000):
        for y in range(17):
            px[x, y] = ((x * 7) % 256, (x // 17 * 11) % 256, (y * 15) % 256)
    strip.save(os.path.join(folder, "strip.png"))
    strip.save(os.path.join(folder, "strip.jpg"), quality=90)


def run(source, outdir, count, runs):
    times = []
    for _ in range(runs):
        start = time.process_time()
        with Image.open(source) as image:
            image.load()
            per_row = image.width // 17
            for n in range(count):
                x = (n % per_row) * 17
                image.crop((x, 0, x + 17, 17)).save(os.path.join(outdir, "p%d.bmp" % n))
        times.append(time.process_time() - start)
    print(" ".join("%.6f" % t for t in times))


if __name__ == "__main__":
    if sys.argv[1] == "make":
        make(sys.argv[2])
    else:
        run(sys.argv[2], sys.argv[3], int(sys.argv[4]), int(sys.argv[5]))
