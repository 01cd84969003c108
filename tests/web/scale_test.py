#!/usr/bin/python3
"""The page's way of scaling between whole sizes (the frame drawn at the
whole scale above, then smoothed down by the canvas) against the window's,
the host's exact coverage filter (ScaledFrame), at about 1.55x in headless
Chromium, on a screen of one and of two device pixels a CSS pixel: the
title screen's canvas pixels where the playfield stands, against the
host's picture of the same frame at the same size (scaled_frame).

Within one device pixel at each edge:
  - every device pixel that lies over playfield pixels of one colour only
    is that colour in both, byte for byte;
  - a device pixel that straddles an edge may differ from the host's mix,
    but it is a mix of the colours it lies over, each channel between
    theirs, so no edge moves by more than the device pixel it lies in.
The labels are left out: the page draws them over the pictures.

    scale_test.py WEB-DIR SERVE-PY SCALED-FRAME
"""
import base64
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import webcheck  # noqa: E402
from webcheck import H, W, fail  # noqa: E402

web_dir, serve_py, scaled_frame = sys.argv[1:4]

# Viewports (CSS pixels and density) whose playfield stands at 1008 x 783
# device pixels: 1.5508 times its size, limited by the width.
CASES = [(1008, 900, 1), (504, 450, 2)]

# The playfield's place on the canvas in device pixels, and the canvas as
# PNG, drawn afresh by the page's own drawing.
READ = """return (() => {
  const c = document.getElementById('playfield');
  const r = c.getBoundingClientRect();
  const p = window.zorbinPage.playfield();
  window.zorbinPage.repaint();
  return {x: Math.round((p.x - r.left) * p.dpr), y: Math.round((p.y - r.top) * p.dpr),
          width: Math.round(p.width * p.dpr), height: Math.round(p.height * p.dpr),
          scale: p.scale, whole: p.whole, dpr: p.dpr, canvas: [c.width, c.height],
          png: c.toDataURL('image/png')};
})()"""


def host_picture(width, height):
    """The host's title screen at width x height device pixels (RGB) and
    the boxes of its labels, from scaled_frame."""
    p = subprocess.run([scaled_frame, str(width), str(height)], capture_output=True, check=True)
    lines = p.stdout.split(b"\n", 1)
    w, h, n = (int(v) for v in lines[0].split())
    rest = lines[1]
    boxes = []
    for _ in range(n):
        line, rest = rest.split(b"\n", 1)
        boxes.append(tuple(int(v) for v in line.split()))
    if (w, h) != (width, height) or len(rest) != w * h * 4:
        fail("scaled_frame gave %d x %d and %d bytes for %d x %d" % (w, h, len(rest), width, height))
    rgb = bytes(b for k in range(0, len(rest), 4) for b in rest[k:k + 3])
    return webcheck.Shot(w, h, rgb), boxes


def sources(device, playfield):
    """The playfield pixels first..last under each of `device` pixels along
    a side that shows `playfield` of them."""
    return [(d * playfield // device, min(((d + 1) * playfield - 1) // device, playfield - 1))
            for d in range(device)]


def compare(what, page, host, frame, boxes):
    """The faults of the page's picture against the host's, with the
    figures: how many device pixels of one colour and how many straddling
    an edge were compared, and how far the straddling ones are from the
    host's mix."""
    cols, rows = sources(page.width, W), sources(page.height, H)
    masked = set()
    for bx, by, bw, bh in boxes:  # a playfield pixel more all round
        for y in range(max(0, by - 1), min(H, by + bh + 1)):
            for x in range(max(0, bx - 1), min(W, bx + bw + 1)):
                masked.add((x, y))
    pure = edges = 0
    worst = 0
    faults = []
    for y in range(page.height):
        y0, y1 = rows[y]
        for x in range(page.width):
            x0, x1 = cols[x]
            under = [(i, j) for j in range(y0, y1 + 1) for i in range(x0, x1 + 1)]
            if any(u in masked for u in under):
                continue
            colours = {frame.at(i, j) for i, j in under}
            got, want = page.at(x, y), host.at(x, y)
            if len(colours) == 1:
                pure += 1
                if got != want:
                    faults.append("device pixel (%d, %d) over playfield pixel%s %s of one colour "
                                  "%s is %s in the page, %s in the host's filter"
                                  % (x, y, "s" if len(under) > 1 else "", under, want, got, want))
                continue
            edges += 1
            worst = max(worst, max(abs(a - b) for a, b in zip(got, want)))
            for k in range(3):
                lo = min(c[k] for c in colours)
                hi = max(c[k] for c in colours)
                if not lo <= got[k] <= hi:
                    faults.append("device pixel (%d, %d) straddles the edge of %s (colours %s): "
                                  "the page's %s is no mix of them (the host's %s)"
                                  % (x, y, under, sorted(colours), got, want))
                    break
    print("web.scale: %s: %d device pixels of one colour equal, %d straddling an edge a mix of "
          "theirs (at most %d from the host's mix in a channel), %d faults"
          % (what, pure, edges, worst, len(faults)), flush=True)
    if pure < page.width * page.height // 2 or edges < 1000:
        fail("%s: too little compared (%d pixels of one colour, %d on edges)" % (what, pure, edges))
    return faults


def main():
    frame, _ = host_picture(W, H)  # at 1x: the frame itself
    with webcheck.Server(serve_py, web_dir) as server:
        d = webcheck.chromium()
        try:
            d.get(server.url)
            if not webcheck.until(300, 0.1, lambda: d.execute_script(
                    "return !!window.zorbinPage && window.zorbinPage.stats.firstFrame !== null")):
                fail("the page drew no first frame")
            for width, height, dpr in CASES:
                what = "Chromium, %dx%d@%dx" % (width, height, dpr)
                webcheck.chromium_viewport(d, width, height, dpr)
                fit = webcheck.expected_fit(*webcheck.area(width, height, dpr))
                read = webcheck.until(100, 0.1, lambda: (lambda v: v if abs(
                    v["scale"] - fit) < 1e-9 and v["dpr"] == dpr else None)(d.execute_script(READ)))
                if not read:
                    fail("%s: the page did not take the new size (playfield at %s, not %.4f)"
                         % (what, d.execute_script(READ)["scale"], fit))
                if read["whole"] or not 1.54 < read["scale"] < 1.56:
                    fail("%s: the playfield is at %s, not about 1.55x" % (what, read["scale"]))
                shot = webcheck.png_shot(base64.b64decode(read["png"].split(",", 1)[1]))
                if [shot.width, shot.height] != read["canvas"]:
                    fail("%s: the canvas reads back %dx%d, not %s"
                         % (what, shot.width, shot.height, read["canvas"]))
                page = webcheck.crop(shot, read["x"], read["y"], read["width"], read["height"])
                host, boxes = host_picture(read["width"], read["height"])
                faults = compare("%s, %dx%d at %.4fx" % (what, page.width, page.height,
                                                         read["scale"]), page, host, frame, boxes)
                if faults:
                    fail("%s: the page's scaling is not the host's within a device pixel at each "
                         "edge: %d faults, the first: %s"
                         % (what, len(faults), "; ".join(faults[:5])))
        finally:
            d.quit()
    print("web.scale: the page's scaling matches the host's filter within a device pixel at "
          "each edge")


main()
