#!/usr/bin/python3
"""The page in headless Firefox from the local server: the title screen
compared pixel for pixel with the game's pictures, then F2 from the
browser's own key events (Marionette's, the WebDriver actions Firefox
itself dispatches), section 1 with its banner and the player, a key
that starts play, and then, at 1x and between whole scales, the screen as
the page drew it where the game changed it against the whole screen drawn
afresh. Firefox is driven over its Marionette protocol with the
standard library alone.

    firefox_test.py WEB-DIR SERVE-PY E2E-LOOK ZORBIN-SIM [SHOTS-DIR]

With SHOTS-DIR the two screenshots are kept there as title.png and f2.png.
"""
import base64
import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import webcheck  # noqa: E402
from webcheck import H, W, fail  # noqa: E402

web_dir, serve_py, looker, sim = sys.argv[1:5]
shots_dir = sys.argv[5] if len(sys.argv) > 5 else None
look = webcheck.Look(looker)
F2 = "\ue032"
ARROW_UP = "\ue013"
ARROW_RIGHT = "\ue014"

def shot(m, name):
    png = base64.b64decode(m("WebDriver:TakeScreenshot", {"full": False})["value"])
    if shots_dir:
        with open(os.path.join(shots_dir, name), "wb") as f:
            f.write(png)
    full = webcheck.png_shot(png)
    p = m.script("window.zorbinPage.playfield()")
    if (p["width"], p["height"], p["scale"]) != (W, H, 1):
        fail("the playfield is not at 1x in Firefox: %s" % p)
    x, y = round(p["x"]), round(p["y"])
    return webcheck.Shot(W, H, b"".join(
        full.rgb[((y + row) * full.width + x) * 3:((y + row) * full.width + x + W) * 3]
        for row in range(H)))


title = webcheck.title_pictures(sim)
with webcheck.Server(serve_py, web_dir) as server:
    proc, profile, m = webcheck.firefox_page(server.url, "Firefox", W,
                                              H + webcheck.MENU_BAR + webcheck.LINKS_BAR)
    try:
        first_frame = m.script("window.zorbinPage.stats.firstFrame")
        s = shot(m, "title.png")
        if not look.shows(s, *title):
            fail("the title screen in Firefox differs from the form at Load: %s"
                 % look.run(s, "shows", *title)[1].strip())
        if look.standing(s) or s.count("yellow", 200, 8, 257, 33) < 100:
            fail("the title screen in Firefox shows the player, or no yellow title")
        if m.script("window.zorbinPage.wakeArmed()"):
            fail("a timeout is pending at the title screen in Firefox")

        m.keys(F2)
        s = webcheck.until(30, 0.1, lambda: (lambda s: s if look.shows_set(s, 1, 7500, 6315)
                                             else None)(shot(m, "f2.png")))
        if not s:
            fail("F2 did not show the player (set A) at (7500, 6315) in Firefox")
        if not webcheck.score_line(s) or not webcheck.banner_up(s):
            fail("no score line or no section banner after F2 in Firefox")
        m.keys(ARROW_UP)
        if not webcheck.until(30, 0.1, lambda: webcheck.banner_gone(shot(m, "play.png"))):
            fail("a key after F2 did not start play in Firefox")
        # While the game plays, the screen drawn only where it changed is
        # the screen drawn whole, at 1x and between whole scales.
        for width, height in ((W, H + webcheck.MENU_BAR + webcheck.LINKS_BAR), (1000, 800),
                              (800, 649)):
            webcheck.firefox_viewport(m, width, height)
            fit = webcheck.expected_fit(*webcheck.area(width, height, 1))
            if not webcheck.until(30, 0.1, lambda: abs(
                    m.script("window.zorbinPage.playfield().scale") - fit) < 1e-6):
                fail("Firefox at %dx%d: the playfield is at %s"
                     % (width, height, m.script("window.zorbinPage.playfield()")))
            for _ in range(8):
                m.keys(ARROW_RIGHT)
                time.sleep(0.15)
                webcheck.drawn_as_whole(m.script, "Firefox playing at %.3f-fold" % fit)
        print("web: Firefox drew the first frame %.0f ms after navigation; the title, F2, "
              "section 1, a key that starts play and the screen drawn where it changed as "
              "expected" % first_frame)
        m("WebDriver:DeleteSession")
    finally:
        webcheck.firefox_close(proc, profile)
