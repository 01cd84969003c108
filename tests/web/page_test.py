#!/usr/bin/python3
"""The page played in headless Chromium from the local server, with real
key and mouse events of the browser (the DevTools protocol's input events,
the same path as a keyboard's), and screenshots compared pixel for pixel
with the game's pictures by the window's checker:

  - the title screen, every picture at its place at 1x, with no timeout
    pending and no timer callback for a few seconds;
  - F2: section 1 with its banner, the score line, the player, ten houses
    and five mines;
  - space held past the repeat delay: a jump, the landing and, on the
    repeated press, a second jump;
  - left, tapped and held: a few steps; down held: a crouch;
  - File -> Stop from the keyboard (Alt+F, T): the player shown dead;
  - F2: a new game; File -> Exit with the mouse: the page says the game has
    ended; "Start it again" brings the title screen back;
  - the recordings the page hands out, of the game so far and of the whole
    program run, replay in the native driver with every expect holding, and
    the page plays one back to where it was recorded;
  - resized, and on a screen of twice the density: at whole scales every
    playfield pixel a square block of whole device pixels, between them
    every edge blurred by one device pixel at most;
  - while the game plays, at whole scales and between them, the screen as
    the page drew it where the game changed it is the whole screen drawn
    afresh, byte for byte.
  - a recording one byte past the page's limit is refused in the words of
    zorbin-sim --verify; one of the limit's size is read;
  - the page's head: a viewport that lets the user zoom, a description,
    and a maskable icon in the manifest, opaque, its drawing within the
    middle circle every system's shape keeps.

    page_test.py WEB-DIR SERVE-PY E2E-LOOK ZORBIN-SIM
"""
import glob
import os
import subprocess
import sys
import tempfile
import time

from selenium.webdriver.common.by import By

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import webcheck  # noqa: E402
from webcheck import H, W, fail  # noqa: E402

web_dir, serve_py, looker, sim = sys.argv[1:5]
look = webcheck.Look(looker)

# Counts every timer the page sets and every callback that runs, before
# the page's own script starts.
COUNT_TIMERS = """
window.__timers = {timeouts: 0, timeoutRuns: 0, intervals: 0, frames: 0};
(() => {
  const setT = window.setTimeout.bind(window);
  window.setTimeout = (f, ms, ...a) => {
    __timers.timeouts++;
    return setT((...b) => { __timers.timeoutRuns++; f(...b); }, ms, ...a);
  };
  const setI = window.setInterval.bind(window);
  window.setInterval = (...a) => { __timers.intervals++; return setI(...a); };
  const raf = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (f) => { __timers.frames++; return raf(f); };
})();
"""

KEYS = {
    "F2": ("F2", "F2", 113), "Left": ("ArrowLeft", "ArrowLeft", 37),
    "Up": ("ArrowUp", "ArrowUp", 38), "Right": ("ArrowRight", "ArrowRight", 39),
    "Down": ("ArrowDown", "ArrowDown", 40),
    "Space": (" ", "Space", 32), "Alt": ("Alt", "AltLeft", 18), "f": ("f", "KeyF", 70),
    "t": ("t", "KeyT", 84),
}
ALT = 1


def key(name, down, repeat=False, modifiers=0):
    k, code, vk = KEYS[name]
    event = {"type": "rawKeyDown" if down else "keyUp", "key": k, "code": code,
             "windowsVirtualKeyCode": vk, "nativeVirtualKeyCode": vk, "modifiers": modifiers}
    if repeat:
        event["autoRepeat"] = True
    d.execute_cdp_cmd("Input.dispatchKeyEvent", event)


def press(name, modifiers=0):
    key(name, True, modifiers=modifiers)
    key(name, False, modifiers=modifiers)


def page(expr):
    return d.execute_script("return " + expr)


def playfield():
    return page("window.zorbinPage.playfield()")


def shot():
    return webcheck.chromium_shot(d, playfield())


def until_seen(tries, probe):
    """Screenshots until probe(shot) holds; gives the last shot or None."""
    for _ in range(tries):
        s = shot()
        if probe(s):
            return s
        time.sleep(0.1)
    return None


def downloaded(folder):
    """The recordings in the downloads folder, each with when it was written."""
    return {p: os.stat(p).st_mtime_ns for p in glob.glob(os.path.join(folder, "*.zs"))}


def download_recording(folder):
    """Clicks "Download the recording"; gives the file's path (two downloads
    in the same second have the same name)."""
    before = downloaded(folder)
    d.find_element(By.ID, "save").click()
    def arrived():
        if glob.glob(os.path.join(folder, "*.crdownload")):
            return None
        new = [p for p, t in downloaded(folder).items() if before.get(p) != t]
        return new[0] if new else None
    path = webcheck.until(100, 0.1, arrived)
    if not path:
        fail("the recording was not downloaded: %s" % os.listdir(folder))
    with open(path) as f:
        return f.read()


def replays_natively(script, what):
    p = subprocess.run([sim], input=script, capture_output=True, text=True)
    if p.returncode != 0:
        fail("the recording of %s does not replay in zorbin-sim (status %d): %s"
             % (what, p.returncode, p.stderr.strip()))
    lines = script.splitlines()
    expects = sum(line.startswith("expect ") for line in lines)
    if (not lines[0].startswith("# zorbin-remake ") or not lines[1].startswith("seed ")
            or expects < 50):
        fail("the recording of %s is no whole recording: %d lines, %d expects"
             % (what, len(lines), expects))
    return lines


def timers():
    return page("window.__timers")


def no_wake_for(seconds, where):
    if page("window.zorbinPage.wakeArmed()"):
        fail("a timeout is pending %s" % where)
    before = (timers(), page("window.zorbinPage.stats"))
    time.sleep(seconds)
    after = (timers(), page("window.zorbinPage.stats"))
    if after[0]["timeoutRuns"] != before[0]["timeoutRuns"] or after[0]["frames"] != before[0][
            "frames"] or after[1]["wakes"] != before[1]["wakes"]:
        fail("timer callbacks ran %s: %s -> %s" % (where, before, after))
    if after[0]["intervals"]:
        fail("the page set an interval timer")


title = webcheck.title_pictures(sim)


def head_and_icons(url):
    """The viewport, the description and the manifest's maskable icon."""
    import io
    import json
    import math
    import urllib.request
    from PIL import Image

    viewport = page("document.querySelector('meta[name=viewport]').content")
    if "user-scalable" in viewport or "maximum-scale" in viewport:
        fail("the viewport keeps the user from zooming: %r" % viewport)
    if len(page("document.querySelector('meta[name=description]')?.content || ''")) < 40:
        fail("the page has no description")
    with urllib.request.urlopen(url + "manifest.webmanifest") as r:
        icons = json.load(r)["icons"]
    maskable = [i for i in icons if "maskable" in i.get("purpose", "").split()]
    if not maskable:
        fail("the manifest has no maskable icon: %s" % icons)
    with urllib.request.urlopen(url + maskable[0]["src"]) as r:
        im = Image.open(io.BytesIO(r.read())).convert("RGBA")
    size = im.width
    if "%dx%d" % im.size != maskable[0]["sizes"]:
        fail("the maskable icon is %s, not %s" % (im.size, maskable[0]["sizes"]))
    px = im.load()
    lit = far = 0
    for y in range(size):
        for x in range(size):
            r, g, b, a = px[x, y]
            if a != 255:
                fail("the maskable icon is not opaque at (%d, %d)" % (x, y))
            if r + g + b:
                lit += 1
                far = max(far, math.hypot(x + 0.5 - size / 2, y + 0.5 - size / 2))
    if lit < size * size // 20 or far > 0.4 * size:
        fail("the maskable icon's drawing (%d pixels, out to %.0f) is not within its "
             "safe circle of %.0f" % (lit, far, 0.4 * size))

with webcheck.Server(serve_py, web_dir) as server:
    d = webcheck.chromium()
    try:
        # Room for the playfield at 1x exactly between the bars.
        webcheck.chromium_viewport(d, W, H + webcheck.MENU_BAR + webcheck.LINKS_BAR)
        d.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": COUNT_TIMERS})
        downloads = tempfile.mkdtemp()
        d.execute_cdp_cmd("Browser.setDownloadBehavior",
                          {"behavior": "allow", "downloadPath": downloads})
        d.get(server.url)
        if not webcheck.until(50, 0.1, lambda: page(
                "window.zorbinPage && window.zorbinPage.stats.firstFrame !== null")):
            fail("the page drew no first frame: %s" % d.get_log("browser"))
        first_frame = page("window.zorbinPage.stats.firstFrame")
        head_and_icons(server.url)
        p = playfield()
        if (p["width"], p["height"], p["scale"], p["dpr"]) != (W, H, 1, 1):
            fail("the playfield is not at 1x in a viewport with room for 1x: %s" % p)

        # The title screen: every picture of the form as it loads, and nothing else.
        s = shot()
        if not look.shows(s, *title):
            fail("the title screen differs from the pictures of the form at Load: %s"
                 % look.run(s, "shows", *title)[1].strip())
        if s.count("yellow", 200, 8, 257, 33) < 100:
            fail("no yellow title at (200, 8)")
        if look.standing(s) or look.heads(s) or look.count(s, "Imgtalo1", "Imgtalo2")[0] or \
                look.count(s, "Imgmiina1", "Imgmiina2")[0] or s.count("white", 8, 0, 180, 50):
            fail("the player, a house, a mine or the score line shows at the title screen")
        title_shot = s
        no_wake_for(float(os.environ.get("ZORBIN_WEB_IDLE_SECONDS", "3")), "at the title screen")

        # F2: section 1 behind its banner.
        press("F2")
        s = until_seen(30, lambda s: look.shows_set(s, 1, 7500, 6315))
        if not s:
            fail("F2 did not show the player (set A) at (7500, 6315)")
        if look.standing(s) != ["7500 6315"]:
            fail("the player shows elsewhere too: %s" % look.standing(s))
        if not webcheck.score_line(s) or not webcheck.banner_up(s):
            fail("no score line or no section banner after F2")
        houses = look.count(s, "Imgtalo1", "Imgtalo2", "Imgtalo3", "Imgtalo4")
        if not (houses[0] == 10 or (houses[0] == 9 and 19 not in houses[1:])):
            fail("%d houses show at the start of section 1, not ten: %s" % (houses[0], houses))
        if look.count(s, "Imgmiina1", "Imgmiina2")[0] != 5:
            fail("not five mines at the start of section 1")
        if page("window.scrollY") != 0:
            fail("the page scrolled")

        # Space held: the first press takes the banner and jumps; the
        # repeats after the delay jump again once he has landed.
        start = time.monotonic()
        key("Space", True)
        pngs, repeats, at = [], 0, playfield()
        while time.monotonic() - start < 1.1:
            due = 0.5 + 0.04 * repeats
            if time.monotonic() - start >= due:
                key("Space", True, repeat=True)
                repeats += 1
            pngs.append(webcheck.chromium_png(d))
        key("Space", False)
        s = until_seen(20, lambda s: look.shows_set(s, 1, 7500, 6315))
        if not s or look.jumping(s):
            fail("the player did not land at his start place after the jump")
        if not webcheck.banner_gone(s):
            fail("the first key did not take the section banner away")
        seen = ""
        for png in pngs:
            j = webcheck.chromium_shot(d, at, png)
            pose = "J" if look.jumping(j) else ("S" if look.shows_set(j, 1, 7500, 6315) else "?")
            if not seen.endswith(pose):
                seen += pose
        if "J" not in seen or "S" not in seen[seen.index("J"):] or \
                "J" not in seen[seen.index("J") + seen[seen.index("J"):].index("S"):]:
            fail("holding space did not jump, land and jump again (poses %s in %d shots, %d repeats)"
                 % (seen, len(pngs), repeats))

        # Left, tapped and held: a few steps along the bottom floor.
        press("Left")
        key("Left", True)
        time.sleep(0.12)
        key("Left", False)
        time.sleep(0.15)
        s = shot()
        stand = look.standing(s)
        if len(stand) != 1:
            fail("no single standing player after the steps left: %s" % stand)
        px, py = (int(v) for v in stand[0].split())
        if py != 6315 or not 6750 <= px <= 7250:
            fail("one to three steps left should bring him to 6750..7250 on floor 5, not %s" % stand)

        # Down held: he crouches where he stands.
        key("Down", True)
        time.sleep(0.25)
        key("Down", False)
        if not until_seen(10, lambda s: look.heads(s) == ["%d 6565" % px]):
            fail("the player did not crouch at (%d, 6565)" % px)

        # File -> Stop from the keyboard: Alt+F opens the menu, T is Stop's key.
        key("Alt", True, modifiers=ALT)
        press("f", modifiers=ALT)
        key("Alt", False)
        if page("document.getElementById('file-menu').hidden"):
            fail("Alt+F did not open the File menu")
        # The one menu, File, holds Start (F2), Stop and Exit, nothing else.
        menu = page("[document.getElementById('file-button').textContent,"
                    " document.querySelectorAll('[role=menu]').length,"
                    " Array.from(document.getElementById('file-menu').children).map((i) =>"
                    " [i.getAttribute('role'), i.innerText.replace(/\\s+/g, ' '),"
                    " (i.querySelector('u') || {}).textContent, i.dataset.key])]")
        if menu != ["File", 1, [["menuitem", "Start F2", "S", "s"], ["menuitem", "Stop", "t", "t"],
                                ["menuitem", "Exit", "E", "e"]]]:
            fail("the menu is not File with Start (F2), Stop and Exit alone: %s" % menu)
        states = page("Array.from(document.querySelectorAll('.item'))"
                      ".map(i => !i.classList.contains('disabled'))")
        if states != [False, True, True]:
            fail("in play the menu should offer Stop and Exit only, not %s" % states)
        press("t")
        s = until_seen(20, lambda s: look.shows_set(s, 9, px, 6565))
        if not s or look.dead(s) != ["%d 6565" % px] or look.standing(s) or look.jumping(s):
            fail("Stop did not show the dead player (set C) alone at (%d, 6565)" % px)
        if not page("document.getElementById('file-menu').hidden"):
            fail("the menu stayed open after Stop")

        # F2: a new game.
        press("F2")
        s = until_seen(30, lambda s: look.shows_set(s, 1, 7500, 6315) and not look.dead(s))
        if not s or not webcheck.banner_up(s):
            fail("F2 after Stop did not start a new game behind its banner")

        # The game so far, recorded: it replays natively.
        so_far = download_recording(downloads)
        replays_natively(so_far, "the game so far")

        # File -> Exit with the mouse: the program ends.
        d.find_element(By.ID, "file-button").click()
        if page("document.getElementById('file-menu').hidden"):
            fail("a click on File did not open the menu")
        d.find_element(By.CSS_SELECTOR, ".item[data-command='2']").click()
        if not webcheck.until(20, 0.1, lambda: page("window.zorbinPage.ended()")):
            fail("Exit did not end the program")
        ended = d.find_element(By.ID, "ended")
        if not ended.is_displayed() or "ended" not in ended.text:
            fail("the page does not say the game has ended")
        if page("window.zorbinPage.wakeArmed()"):
            fail("a timeout is pending after Exit")
        # The whole program run, recorded after Exit, ends with Exit.
        whole = download_recording(downloads)
        if replays_natively(whole, "the whole program run")[-1] != "menu exit":
            fail("the recording after Exit does not end with menu exit")
        d.find_element(By.ID, "again").click()
        s = until_seen(20, lambda s: look.shows(s, *title) and not look.standing(s))
        if not s:
            fail("\"Start it again\" did not bring the title screen back")
        if page("document.activeElement.id") != "playfield":
            fail("the playfield does not hold the keyboard after the new start")

        # Resized: twice the size, a screen of twice the density, and sizes
        # between whole scales.
        crisp = []
        regions = webcheck.picture_regions(title)
        for width, height, dpr in ((1300, 1059, 1), (650, 554, 2), (1400, 1120, 1),
                                   (700, 560, 1.5)):
            webcheck.chromium_viewport(d, width, height, dpr)
            fit = webcheck.expected_fit(*webcheck.area(width, height, dpr))
            p = webcheck.until(30, 0.1, lambda: (
                lambda p: p if p["dpr"] == dpr and abs(p["scale"] - fit) < 1e-6 else None)(
                    playfield()))
            if not p:
                fail("at %dx%d on a screen of %s device pixels a pixel the playfield is not "
                     "scaled by %.4f but %s" % (width, height, dpr, fit, playfield()))
            # The page may report its new scale a frame before the canvas
            # shows it: a fault is a fault only while it lasts (2 s).
            def scale_fault(s):
                if p["whole"]:
                    # Every playfield pixel a block of one colour, that of the 1x frame.
                    scale = round(fit)
                    if (s.width, s.height) != (W * scale, H * scale):
                        return "a %s-fold playfield came out %dx%d" % (scale, s.width, s.height)
                    for name in title:
                        left, top = (int(v) for v in name.split("@")[1].split(","))
                        x0, y0 = left // 15, top // 15
                        for y in range(y0 * scale, (y0 + 17) * scale):
                            for x in range(x0 * scale, (x0 + 17) * scale):
                                if s.at(x, y) != title_shot.at(x // scale, y // scale):
                                    return ("at %s-fold device pixel (%d, %d) of %s is %s, not %s "
                                            "as at 1x" % (scale, x, y, name, s.at(x, y),
                                                          title_shot.at(x // scale, y // scale)))
                    return None
                # Each edge blurred by one device pixel at most, and blended
                # where it crosses a device pixel, not columns of uneven widths.
                faults = webcheck.sharp_faults(s, title_shot, regions)
                if faults:
                    return "at %.3f-fold the pictures are not sharp: %s" % (fit, "; ".join(faults))
                blended, pure = webcheck.edge_blends(s, title_shot, regions)
                if blended < 50 or pure > blended // 20:
                    return ("at %.3f-fold of the device pixels across an edge %d are blended, %d "
                            "one side's colour" % (fit, blended, pure))
                return None

            fault = scale_fault(shot())
            for _ in range(10):
                if fault is None:
                    break
                time.sleep(0.2)
                fault = scale_fault(shot())
            if fault:
                fail(fault)
            crisp.append("%dx%d@%sx: %.3f-fold" % (width, height, dpr, fit))

        webcheck.chromium_viewport(d, W, H + webcheck.MENU_BAR + webcheck.LINKS_BAR)
        if not webcheck.until(30, 0.1, lambda: playfield()["scale"] == 1):
            fail("back in room for 1x the playfield is at %s" % playfield())

        # The game so far, played back in the page: every expect holds.
        recorded = os.path.join(downloads, "so-far.zs")
        with open(recorded, "w") as f:
            f.write(so_far)
        node = d.execute_cdp_cmd("Runtime.evaluate",
                                 {"expression": "document.getElementById('file')"})
        d.execute_cdp_cmd("DOM.setFileInputFiles",
                          {"files": [recorded], "objectId": node["result"]["objectId"]})
        replay = d.find_element(By.ID, "replay")
        if not webcheck.until(300, 0.1, lambda: "recorded" in replay.text or "differs" in replay.text):
            fail("the page did not play the recording to its end: '%s' %s" % (replay.text, d.get_log('browser')))
        if "differs" in replay.text:
            fail(replay.text)
        # Then the game is the player's: a key takes the section banner away.
        if not webcheck.banner_up(shot()):
            fail("the replay did not end at the banner of the new game, where it was recorded")
        press("Left")
        if not until_seen(20, webcheck.banner_gone):
            fail("after the replay a key does not reach the game")

        # What is no recording to play gets the answer the window's --replay
        # gives (the recording tests hold both to one function), and the
        # game on the screen plays on.
        for name, text, said in (("empty.zs", "", "the file is empty"),
                                 ("late-seed.zs", "menu start\nseed 5\n",
                                  "line 1: a recording begins with seed"),
                                 ("text.zs", "this is not a recording at all",
                                  "line 1: unknown command 'this'")):
            path = os.path.join(downloads, name)
            with open(path, "w") as f:
                f.write(text)
            d.execute_cdp_cmd("DOM.setFileInputFiles",
                              {"files": [path], "objectId": node["result"]["objectId"]})
            if not webcheck.until(30, 0.1, lambda: replay.text == name + ": " + said):
                fail("the page says '%s' of %s, not '%s'" % (replay.text, name, said))

        # While the game plays, the screen drawn only where it changed is
        # the screen drawn whole, at whole scales and between them.
        for width, height, dpr in ((W, H + webcheck.MENU_BAR + webcheck.LINKS_BAR, 1),
                                   (1300, 1059, 1), (700, 560, 1.5), (1000, 800, 1),
                                   (500, 420, 1)):
            webcheck.chromium_viewport(d, width, height, dpr)
            fit = webcheck.expected_fit(*webcheck.area(width, height, dpr))
            if not webcheck.until(30, 0.1, lambda: abs(playfield()["scale"] - fit) < 1e-6):
                fail("at %dx%d@%s the playfield is at %s" % (width, height, dpr, playfield()))
            for k in range(12):
                press("Right" if k % 4 else "Space")
                time.sleep(0.15)
                webcheck.drawn_as_whole(page, "playing at %.3f-fold" % fit)
        webcheck.chromium_viewport(d, W, H + webcheck.MENU_BAR + webcheck.LINKS_BAR)

        # A recording just past the page's limit: refused in the words of
        # zorbin-sim --verify; one of the limit's size is read (and refused
        # for what is in it, not for its size).
        limit = 16 * 1024 * 1024
        too_large = None
        for size in (limit + 1, limit):
            name = "just-over.zs" if size > limit else "at-limit.zs"
            path = os.path.join(downloads, name)
            with open(path, "wb") as f:
                f.truncate(size)
            if too_large is None:
                too_large = subprocess.run([sim, "--verify", path], capture_output=True,
                                           text=True).stderr.strip()
                if not too_large:
                    fail("zorbin-sim --verify said nothing of a file past the limit")
            d.execute_cdp_cmd("DOM.setFileInputFiles",
                              {"files": [path], "objectId": node["result"]["objectId"]})
            if not webcheck.until(100, 0.1, lambda: name in replay.text):
                fail("a file of %d bytes gave no message: %r" % (size, replay.text))
            if size > limit:
                right = replay.text == name + ": " + too_large
            else:
                right = replay.text.startswith(name + ": ") and too_large not in replay.text
            if not right:
                fail("a file of %d bytes: %r (past the limit: %r)" % (size, replay.text, too_large))

        print("web: first frame %.0f ms after navigation; the title, F2, the jumps (%s), "
              "the steps to %d, the crouch, Stop, a new game, Exit and a new start, crisp "
              "pixels at %s, and the recordings (replayed natively and in the page) all as "
              "expected" % (first_frame, seen, px, ", ".join(crisp)))
    finally:
        d.quit()
