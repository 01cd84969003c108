#!/usr/bin/python3
"""The page's layout in headless Chromium and Firefox with two sets of
fonts: DejaVu alone, and DejaVu with Noto, whose lines are a third taller,
preferred for the page's text. With either, the menu bar and the links bar
keep their heights, the playfield stands between them at the largest scale
that keeps its shape (or the largest whole one, as the page's setting,
kept over a reload), its pictures where they belong and sharp, and a
status text far too long for the bar moves nothing.

    layout_test.py WEB-DIR SERVE-PY E2E-LOOK ZORBIN-SIM
"""
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import webcheck  # noqa: E402
from webcheck import H, W, fail  # noqa: E402

web_dir, serve_py, looker, sim = sys.argv[1:5]
look = webcheck.Look(looker)
title = webcheck.title_pictures(sim)

MENU_BAR, LINKS_BAR = webcheck.MENU_BAR, webcheck.LINKS_BAR
DEJAVU = "/usr/share/fonts/truetype/dejavu"
NOTO = "/usr/share/fonts/truetype/noto"
FONT_SETS = {
    "DejaVu": ([DEJAVU], None),
    "DejaVu and Noto": ([DEJAVU, NOTO], "Noto Sans"),
}

# The bars, the viewport and the playfield as the page lays them out.
LAYOUT = """return (() => {
  const box = (id) => document.getElementById(id).getBoundingClientRect();
  const c = document.createElement('canvas').getContext('2d');
  const width = (font) => { c.font = font; return c.measureText('Download the recording').width; };
  return {inner: [innerWidth, innerHeight], menu: box('menubar').bottom,
          links: [box('links').top, box('links').height], field: window.zorbinPage.playfield(),
          sansIsDejaVu: width('40px sans-serif') === width('40px "DejaVu Sans"')};
})()"""
LONG_STATUS = ("document.getElementById('replay').textContent = "
               "'The replay differs from the recording: ' + 'line 212: expected playerx 7250, "
               "found 7500; '.repeat(20)")


def settled(read, width, height):
    """The layout once the page has taken the viewport's new size: the same
    in two reads a tenth of a second apart."""
    last = [None]

    def probe():
        v = read()
        same = v == last[0] and v["inner"] == [width, height]
        last[0] = v
        return v if same else None
    return webcheck.until(50, 0.1, probe)


def fonts_conf(dirs, prefer):
    folder = tempfile.mkdtemp()
    for d in dirs:
        if not os.path.isdir(d):
            fail("the fonts in %s are not installed (./dev test installs them)" % d)
    aliases = "".join("<alias binding=\"strong\"><family>%s</family><prefer><family>%s</family>"
                      "</prefer></alias>" % (f, prefer) for f in ("sans-serif", "system-ui")
                      ) if prefer else ""
    path = os.path.join(folder, "fonts.conf")
    with open(path, "w") as f:
        f.write("<?xml version=\"1.0\"?><!DOCTYPE fontconfig SYSTEM \"fonts.dtd\"><fontconfig>%s"
                "<cachedir>%s</cachedir>%s<include ignore_missing=\"yes\">/etc/fonts/conf.d"
                "</include></fontconfig>" % ("".join("<dir>%s</dir>" % d for d in dirs),
                                              os.path.join(folder, "cache"), aliases))
    return path


def check(what, layout, shot, frame, whole_only=False):
    """The bars' heights, the playfield between them at the scale of the
    host's rule (the largest that keeps its shape; with whole scales only,
    the largest whole one where 1x fits), and its pictures drawn sharp: at
    whole scales every playfield pixel a block of one colour, the pictures
    where they belong; between them every edge blurred by one device pixel at most."""
    inner_w, inner_h = layout["inner"]
    p = layout["field"]
    if layout["menu"] != MENU_BAR or layout["links"] != [inner_h - LINKS_BAR, LINKS_BAR]:
        fail("%s: the bars moved: menu bar ends at %s, links bar at %s in a viewport of %s"
             % (what, layout["menu"], layout["links"], layout["inner"]))
    if p["y"] < MENU_BAR - 0.01 or p["y"] + p["height"] > inner_h - LINKS_BAR + 0.01 or \
            p["x"] < 0 or p["x"] + p["width"] > inner_w + 0.01:
        fail("%s: the playfield %s is not between the bars" % (what, p))
    fit = webcheck.expected_fit(*webcheck.area(inner_w, inner_h, p["dpr"]))
    scale = int(fit) if whole_only and fit >= 1 else fit
    if abs(p["scale"] - scale) > 1e-6 or p["whole"] != (scale == int(scale)):
        fail("%s: the playfield is at %s, not at %s" % (what, p, scale))
    if shot is None:
        return
    if p["whole"]:
        scale = int(scale)
        if (shot.width, shot.height) != (W * scale, H * scale):
            fail("%s: a %d-fold playfield came out %dx%d" % (what, scale, shot.width, shot.height))
        small = webcheck.Shot(W, H, bytes(c for y in range(H) for x in range(W)
                                          for c in shot.at(x * scale, y * scale)))
        if not look.shows(small, *title):
            fail("%s: the pictures are not where they belong: %s"
                 % (what, look.run(small, "shows", *title)[1].strip()))
        return
    faults = webcheck.sharp_faults(shot, frame, webcheck.picture_regions(title))
    if faults:
        fail("%s: at %.3f-fold the pictures are not sharp: %s" % (what, scale, "; ".join(faults)))


def chromium_layout(d, fonts, width, height, dpr, long_status):
    webcheck.chromium_viewport(d, width, height, dpr)
    what = "Chromium, %s, %dx%d@%sx%s" % (fonts, width, height, dpr,
                                         ", a long status" if long_status else "")
    layout = settled(lambda: d.execute_script(LAYOUT), width, height)
    if not layout:
        fail("%s: the page did not take the new size" % what)
    if layout["field"]["dpr"] != dpr:
        fail("%s: the page sees %s device pixels a pixel" % (what, layout["field"]))
    layout["what"] = what
    return layout


def chromium(server, fonts):
    d = webcheck.chromium()
    seen = []
    try:
        webcheck.chromium_viewport(d, 800, 600)
        d.get(server.url)
        if not webcheck.until(50, 0.1, lambda: d.execute_script(
                "return !!window.zorbinPage && window.zorbinPage.stats.firstFrame !== null")):
            fail("Chromium, %s: the page drew no first frame" % fonts)
        frame = None
        for long_status in (False, True):
            if long_status:
                d.execute_script(LONG_STATUS)
            # 1x exactly first: the frame the other scales are held to.
            for width, height, dpr in ((650, 554, 1), (800, 600, 1), (1400, 1120, 1),
                                       (1300, 1059, 1), (800, 660, 2), (650, 554, 2),
                                       (700, 560, 1.5), (600, 480, 1), (390, 700, 3)):
                layout = chromium_layout(d, fonts, width, height, dpr, long_status)
                shot = webcheck.chromium_shot(d, layout["field"])
                frame = frame or shot
                check(layout["what"], layout, shot, frame)
                seen.append(layout)
        # Whole scales only, as the page's setting: kept over a reload.
        d.execute_script("document.getElementById('whole-scales').click()")
        for reload in (False, True):
            if reload:
                d.refresh()
                webcheck.until(50, 0.1, lambda: d.execute_script(
                    "return !!window.zorbinPage && window.zorbinPage.stats.firstFrame !== null"))
            for width, height, dpr in ((1400, 1120, 1), (700, 560, 1.5), (600, 480, 1)):
                layout = chromium_layout(d, fonts, width, height, dpr, False)
                layout["what"] += ", whole scales only" + (" after a reload" if reload else "")
                check(layout["what"], layout, webcheck.chromium_shot(d, layout["field"]),
                      frame, whole_only=True)
                seen.append(layout)
        d.execute_script("document.getElementById('whole-scales').click()")
        return seen
    finally:
        d.quit()


def firefox(server, fonts):
    proc, profile, m = webcheck.firefox_page(server.url, "Firefox, %s" % fonts)
    seen = []
    try:
        frame = None
        for long_status in (False, True):
            if long_status:
                m.script("(() => { %s; return 0; })()" % LONG_STATUS)
            for width, height in ((650, 554), (800, 600), (640, 500)):
                webcheck.firefox_viewport(m, width, height)
                what = "Firefox, %s, %dx%d%s" % (fonts, width, height,
                                                 ", a long status" if long_status else "")
                layout = settled(lambda: m("WebDriver:ExecuteScript", {
                    "script": LAYOUT, "args": []})["value"], width, height)
                if not layout:
                    fail("%s: the page did not take the new size" % what)
                p = layout["field"]
                full = webcheck.png_shot(__import__("base64").b64decode(
                    m("WebDriver:TakeScreenshot", {"full": False})["value"]))
                shot = webcheck.crop(full, *(round(p[k]) for k in ("x", "y", "width", "height")))
                frame = frame or shot
                check(what, layout, shot, frame)
                seen.append(layout)
        m("WebDriver:DeleteSession")
        return seen
    finally:
        webcheck.firefox_close(proc, profile)


with webcheck.Server(serve_py, web_dir) as server:
    report = []
    for fonts, (dirs, prefer) in FONT_SETS.items():
        os.environ["FONTCONFIG_FILE"] = fonts_conf(dirs, prefer)
        for name, run in (("Chromium", chromium), ("Firefox", firefox)):
            layouts = run(server, fonts)
            # The font set is the one asked for: Noto, where preferred, is
            # the page's sans-serif.
            if any(v["sansIsDejaVu"] == bool(prefer) for v in layouts):
                fail("%s, %s: the page's sans-serif is %sDejaVu Sans" % (
                    name, fonts, "still " if prefer else "not "))
            report.append("%s with %s (%d layouts)" % (name, fonts, len(layouts)))
    print("web: the bars keep their heights and the playfield its place in " +
          ", ".join(report))
