#!/usr/bin/env python3
"""Checks a screenshot of a screen smaller than the picture: the whole picture must show, shrunk to
the largest size of its own shape that fits and centred, black around it. Each shown pixel (x, y)
of a w x h picture area takes the picture's pixel (x * 640 // w, y * 480 // h), as the layer's
stretching copies do; with --nearby, any pixel of the block that (x, y) covers counts: a GPU
samples at the shown pixel's centre, which at a ratio such as 2:1 falls on the edge between two.
Each --ignore left,top,right,bottom leaves out a rectangle of the picture the game draws over.

Usage: shrunk_picture.py [--nearby] [--ignore L,T,R,B]... SCREENSHOT.ppm PICTURE.ppm
Prints what it found; exits 1 when a pixel is wrong."""
import sys


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos) + 1
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    if fields[0] != b"P6" or int(fields[3]) != 255:
        sys.exit(f"{path}: not an 8-bit binary PPM")
    width, height = int(fields[1]), int(fields[2])
    pixels = data[pos + 1:pos + 1 + width * height * 3]
    return width, height, pixels


def main(argv):
    nearby, ignored, args = False, [], []
    rest = iter(argv)
    for a in rest:
        if a == "--nearby":
            nearby = True
        elif a == "--ignore":
            ignored.append(tuple(int(n) for n in next(rest).split(",")))
        else:
            args.append(a)
    sw, sh, screen = read_ppm(args[0])
    pw, ph, picture = read_ppm(args[1])
    # The side that runs out first takes the screen's whole length, the other its share of it.
    if sw * ph <= sh * pw:
        w, h = sw, sw * ph // pw
    else:
        w, h = sh * pw // ph, sh
    left, top = (sw - w) // 2, (sh - h) // 2

    def at(pixels, width, x, y):
        i = (y * width + x) * 3
        return pixels[i:i + 3]

    wrong = 0
    for y in range(sh):
        for x in range(sw):
            got = at(screen, sw, x, y)
            if not (left <= x < left + w and top <= y < top + h):
                wrong += got != b"\0\0\0"
                continue
            u, v = x - left, y - top
            px, py = u * pw // w, v * ph // h
            if any(l <= px < r and t <= py < b for l, t, r, b in ignored):
                continue
            if nearby:
                # The block runs up to the next shown pixel's start, at least one pixel.
                xs = range(px, max(px + 1, -(-(u + 1) * pw // w)))
                ys = range(py, max(py + 1, -(-(v + 1) * ph // h)))
                wrong += all(got != at(picture, pw, a, b) for a in xs for b in ys)
            else:
                wrong += got != at(picture, pw, px, py)
    print(f"{sw}x{sh} screen: the picture at {w}x{h} from ({left}, {top}), {wrong} pixels wrong")
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
