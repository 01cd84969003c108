#!/usr/bin/env python3
"""Checks a screenshot of the playfield at any scale against one at 1x.

  sharp.py REF.rgb REF_WIDTH REF_TOP BIG.rgb BIG_WIDTH BIG_HEIGHT BIG_TOP FIRST LAST

Both are raw RGB screenshots of the whole window; the playfield is 650 x 505
from row REF_TOP of the first, and stands in the client area below row
BIG_TOP of the second as large as keeps its shape, centred. Every screen
pixel inside one playfield pixel must have its colour exactly; one across an
edge must lie between the colours it straddles. Only playfield rows FIRST
to LAST - 1 are checked: the labels, drawn at the screen's resolution, are
outside them.
"""
import sys

W, H = 650, 505


def main():
    ref_path, big_path = sys.argv[1], sys.argv[4]
    ref_w, ref_top = int(sys.argv[2]), int(sys.argv[3])
    big_w, big_h, big_top, first, last = map(int, sys.argv[5:10])
    ref = open(ref_path, "rb").read()
    big = open(big_path, "rb").read()
    area_w, area_h = big_w, big_h - big_top
    fit = min(area_w / W, area_h / H)
    pw, ph = (W * int(fit), H * int(fit)) if fit == int(fit) else (round(W * fit), round(H * fit))
    ox, oy = (area_w - pw) // 2, (area_h - ph) // 2

    def src(x, y):
        o = ((ref_top + y) * ref_w + x) * 3
        return ref[o:o + 3]

    def cells(d, device, playfield):
        first = d * playfield // device
        last = min(((d + 1) * playfield - 1) // device, playfield - 1)
        return first, last

    exact = mixed = 0
    for y in range(ph):
        r0, r1 = cells(y, ph, H)
        if r0 < first or r1 >= last:
            continue
        for x in range(pw):
            c0, c1 = cells(x, pw, W)
            o = ((big_top + oy + y) * big_w + ox + x) * 3
            got = big[o:o + 3]
            if c0 == c1 and r0 == r1:
                if got != src(c0, r0):
                    sys.exit(f"screen pixel ({x}, {y}) is {got.hex()}, not {src(c0, r0).hex()}")
                exact += 1
                continue
            around = [src(c, r) for c in (c0, c1) for r in (r0, r1)]
            for k in range(3):
                if not min(a[k] for a in around) - 1 <= got[k] <= max(a[k] for a in around) + 1:
                    sys.exit(f"screen pixel ({x}, {y}) is {got.hex()}, outside the colours it straddles")
            mixed += got not in around
    # Black bars around it.
    for y in range(area_h):
        for x in list(range(0, ox)) + list(range(ox + pw, area_w)):
            o = ((big_top + y) * big_w + x) * 3
            if big[o:o + 3] != b"\0\0\0":
                sys.exit(f"screen pixel ({x}, {y}) beside the playfield is not black")
    if exact == 0 or (not fit == int(fit) and mixed == 0):
        sys.exit("nothing was checked, or no edge was mixed between whole scales")
    print(f"playfield {pw} x {ph} at ({ox}, {oy}): {exact} exact pixels, {mixed} mixed at edges")


main()
