#!/usr/bin/python3
"""The page's other ways in, in headless Chromium (and Firefox's own touch)
from the local server:

  - on a phone (390 x 844 CSS pixels, three device pixels a pixel, a touch
    screen, the DevTools protocol's touch events and nothing else): the
    touch controls show beside the playfield, never over it, each named for
    what it does; in portrait the playfield takes the whole width; Start by
    touch, the section banner taken by a tap, right and Jump held together,
    a finger slid from Left onto Right walking right, Pause tapped to pause
    and again to go on, then standing still until a creature takes a life;
    the recording of that game replays in the native driver with every
    expect holding; screenshots in portrait and landscape, and of a small
    phone (320 x 568 both ways) with the controls beside the playfield too
    (SHOTS-DIR);
  - a scripted gamepad (navigator.getGamepads, connected by its event):
    Start starts a game, the d-pad walks, the bottom button jumps, the stick
    presses past half way and lets go only under 0.3 (0.60 -> 0.45 holds
    Right, 0.20 lets go); with no pad connected the title screen sets no
    timer, the page listens for no pad until the user's first click, key
    or touch (a pad plugged in before it is read from then on), and once
    the pad goes the page stops reading it;
  - in Firefox, by its own touch input on a landscape phone: the first
    touch shows the controls, Start, the banner taken by a tap and a
    finger slid from Left onto Right switching keys;
  - the full-screen control: full screen with the page's bars gone, the
    playfield filling the screen, sharp pixel by pixel against the 1x frame
    at a whole and at an in-between scale; and back, the bars with it.

    touch_test.py WEB-DIR SERVE-PY E2E-LOOK ZORBIN-SIM [SHOTS-DIR]
"""
import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import webcheck  # noqa: E402
from webcheck import fail  # noqa: E402

web_dir, serve_py, looker, sim = sys.argv[1:5]
shots_dir = sys.argv[5] if len(sys.argv) > 5 else None
look = webcheck.Look(looker)
title = webcheck.title_pictures(sim)

# A gamepad of the standard mapping the test presses through window.__pad.
SCRIPTED_PAD = """
window.__pad = {id: 'scripted pad', index: 0, connected: false, mapping: 'standard',
                timestamp: 0, axes: [0, 0, 0, 0],
                buttons: Array.from({length: 17}, () => ({pressed: false, touched: false, value: 0}))};
window.__padButton = (k, on) => {
  __pad.buttons[k] = {pressed: on, touched: on, value: on ? 1 : 0};
  __pad.timestamp++;
};
navigator.getGamepads = () => [__pad.connected ? __pad : null];
window.__frames = 0;
// What the page listens for: a gamepad listener makes the browser poll.
window.__listening = [];
(() => {
  const listen = window.addEventListener.bind(window);
  window.addEventListener = (type, ...rest) => { __listening.push(type); return listen(type, ...rest); };
})();
(() => {
  const raf = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (f) => { __frames++; return raf(f); };
})();
"""

CONTROLS = """return Array.from(document.querySelectorAll('#touch button')).map((b) => {
  const r = b.getBoundingClientRect();
  return {name: b.getAttribute('aria-label'), x: r.left, y: r.top, width: r.width,
          height: r.height, shown: r.width > 0 && r.height > 0};
})"""


def load(d, server, what):
    """Opens the page and waits for its first frame."""
    d.get(server.url)
    if not webcheck.until(50, 0.1, lambda: page(
            d, "window.zorbinPage && window.zorbinPage.stats.firstFrame !== null")):
        fail("%s: the page drew no first frame: %s" % (what, d.get_log("browser")))


def page(d, expr):
    return d.execute_script("return " + expr)


def playfield(d):
    return page(d, "window.zorbinPage.playfield()")


def shot(d):
    return webcheck.chromium_shot(d, playfield(d))


def until_seen(d, tries, probe):
    for _ in range(tries):
        s = shot(d)
        if probe(s):
            return s
        time.sleep(0.1)
    return None


def replays_natively(script, what):
    p = subprocess.run([sim], input=script, capture_output=True, text=True)
    if p.returncode != 0:
        fail("the recording of %s does not replay in zorbin-sim (status %d): %s"
             % (what, p.returncode, p.stderr.strip()))
    if sum(line.startswith("expect ") for line in script.splitlines()) < 50:
        fail("the recording of %s has no expects at its end" % what)


def expected(script, field):
    m = re.search(r"^expect %s (-?\d+)$" % re.escape(field), script, re.M)
    return int(m.group(1)) if m else None


def centre(c):
    return c["x"] + c["width"] / 2, c["y"] + c["height"] / 2


def phone(d, width, height):
    d.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
        "width": width, "height": height, "deviceScaleFactor": 3, "mobile": True,
        "screenOrientation": {"type": "portraitPrimary" if height > width else
                              "landscapePrimary", "angle": 0 if height > width else 90}})


def controls_beside(d, what):
    """The touch controls: all shown, named, none over the playfield."""
    p = playfield(d)
    cs = {c["name"]: c for c in d.execute_script(CONTROLS)}
    names = {"Left", "Right", "Up", "Down", "Jump", "Start", "Stop", "Pause", "Full screen"}
    if set(cs) != names:
        fail("%s: the touch controls are named %s, not %s" % (what, sorted(cs), sorted(names)))
    for c in cs.values():
        if not c["shown"]:
            fail("%s: the %s control does not show" % (what, c["name"]))
        if c["x"] < p["x"] + p["width"] - 0.5 and p["x"] + 0.5 < c["x"] + c["width"] and \
                c["y"] < p["y"] + p["height"] - 0.5 and p["y"] + 0.5 < c["y"] + c["height"]:
            fail("%s: the %s control %s lies over the playfield %s" % (what, c["name"], c, p))
        inner = page(d, "[innerWidth, innerHeight]")
        if c["x"] < 0 or c["y"] < 0 or c["x"] + c["width"] > inner[0] or \
                c["y"] + c["height"] > inner[1]:
            fail("%s: the %s control %s is off the screen %s" % (what, c["name"], c, inner))
    return cs


def settle(d, check, what):
    v = webcheck.until(50, 0.1, check)
    if not v:
        fail("%s: %s" % (what, playfield(d)))
    time.sleep(0.3)
    return v


# The keys of the pad's buttons a finger holds down.
HELD = "Array.from(document.querySelectorAll('#pad .held')).map((b) => b.dataset.key)"


def slide_switches_keys(what, run, finger, at, respawned):
    """A thumb slid from Left over the pad's empty middle onto Right: Left
    held until the thumb is on Right, then Right (a step each way, at once
    after the banner: a longer walk may end in a fall or a death, which
    takes the keys from the game). `run` evaluates in the page, `finger`
    (down, move or up, x, y) moves one finger, `at` the centres of Left and
    Right, `respawned(name)` waits for the banner after a death and takes
    it with a tap on the control `name`.

    A death on the way (a mine of the page's random layout, on a busy
    machine that lets the step run long) takes the keys from the game
    until the respawn: then the slide is tried again after the banner, the
    other way, since a mine beside the start place takes him each time he
    goes that way."""
    def key_lines():
        return [l for l in run("window.zorbinPage.recording()").splitlines()
                if l.startswith("key")]

    def lives():
        return expected(run("window.zorbinPage.recording()"), "lives")

    def new_keys(until):
        # A life lost on the way ends the wait too: the keys go to no game
        # until the respawn. The lives go down only when the death's
        # blinking is over, which a busy machine can stretch: the wait is
        # long enough for that.
        def seen():
            k = key_lines()[mark:]
            return (k,) if until(k) or lives() != lives_before else None

        v = webcheck.until(300, 0.1, seen)
        if not v:
            fail("%s: a finger sliding from one key to the other: %s" % (what, key_lines()[mark:]))
        return v[0]

    codes = {"Left": 37, "Right": 39}
    for attempt in range(3):
        first, then = ("Left", "Right") if attempt % 2 == 0 else ("Right", "Left")
        a, b = at[first], at[then]
        down_a, down_b = "keydown %d" % codes[first], "keydown %d" % codes[then]
        up_a, up_b = "keyup %d" % codes[first], "keyup %d" % codes[then]
        mark = len(key_lines())
        lives_before = lives()
        finger("down", *a)
        new_keys(lambda k: down_a in k)
        finger("move", (a[0] + b[0]) / 2, a[1])
        time.sleep(0.2)
        if run(HELD) != [first] and lives() == lives_before:
            fail("%s: a thumb between %s and %s holds %s, not %s"
                 % (what, first, then, run(HELD), first))
        finger("move", *b)
        new_keys(lambda k: down_b in k)
        finger("up", 0, 0)
        keys = new_keys(lambda k: up_b in k)
        moves = [l for k, l in enumerate(keys) if k == 0 or l != keys[k - 1]]
        if moves[:4] == [down_a, up_a, down_b, up_b]:
            return
        if lives() == lives_before or attempt == 2:
            fail("%s: a finger slid from %s to %s did not switch keys: %s"
                 % (what, first, then, keys))
        # The banner taken away by a step the way the next slide starts.
        respawned("Right" if first == "Left" else "Left")


def touch_phone(server):
    d = webcheck.chromium()
    try:
        phone(d, 390, 844)
        d.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": True,
                                                                 "maxTouchPoints": 5})
        load(d, server, "the phone")
        if not page(d, "window.zorbinPage.touchShown()"):
            fail("the phone: the touch controls do not show on a touch screen")
        settle(d, lambda: abs(playfield(d)["width"] - 390) < 0.5,
               "in portrait the playfield does not take the whole width")
        if page(d, "getComputedStyle(document.body).touchAction") != "none":
            fail("the phone: the page lets a touch scroll or zoom it")
        cs = controls_beside(d, "portrait")

        def touch(kind, *fingers):
            # Each finger a (control, id); a touchEnd lifts the fingers it names.
            d.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": kind, "touchPoints": [
                dict(zip(("x", "y"), centre(cs[n])), id=k) for n, k in fingers]})

        def tap(name):
            touch("touchStart", (name, 0))
            touch("touchEnd")

        # Start by touch, then a tap takes the banner.
        tap("Start")
        s = until_seen(d, 30, lambda s: webcheck.banner_up(webcheck.sampled(s)))
        if not s:
            fail("the phone: Start by touch did not show the section banner")
        tap("Left")
        if not until_seen(d, 30, lambda s: webcheck.banner_gone(webcheck.sampled(s))):
            fail("the phone: a tap on Left did not take the section banner away")
        # A thumb slid from Left over the pad's empty middle onto Right.
        def key_lines():
            return [l for l in page(d, "window.zorbinPage.recording()").splitlines()
                    if l.startswith("key")]

        def finger(kind, x, y):
            d.execute_cdp_cmd("Input.dispatchTouchEvent", {
                "type": {"down": "touchStart", "move": "touchMove", "up": "touchEnd"}[kind],
                "touchPoints": [] if kind == "up" else [{"x": x, "y": y, "id": 3}]})

        def respawned(name):
            if not until_seen(d, 100, lambda s: webcheck.banner_up(webcheck.sampled(s))):
                fail("the phone: no banner after the death during the slide")
            tap(name)
            if not until_seen(d, 30, lambda s: webcheck.banner_gone(webcheck.sampled(s))):
                fail("the phone: a tap did not take the banner away after the death")

        slide_switches_keys("the phone", lambda e: page(d, e), finger,
                            {n: centre(cs[n]) for n in ("Left", "Right")}, respawned)

        # Right and Jump together, held past the host's repeat delay; Jump
        # let go first, Right held on alone.
        mark = len(key_lines())
        touch("touchStart", ("Right", 1))
        touch("touchStart", ("Right", 1), ("Jump", 2))
        time.sleep(1.0)
        touch("touchEnd", ("Jump", 2))
        time.sleep(0.8)
        touch("touchEnd")
        lines = key_lines()[mark:]
        downs = [l for l in lines if l.startswith("keydown ")]
        if "keydown 39" not in downs or "keydown 32" not in downs:
            fail("the phone: right and Jump held together did not both reach the game: %s"
                 % downs)
        # The host repeats a held button: more than one press of each.
        if downs.count("keydown 39") < 2 or downs.count("keydown 32") < 2:
            fail("the phone: a held button did not repeat: %s" % downs)
        ups = [k for k, l in enumerate(lines) if l in ("keyup 32", "keyup 39")]
        if [lines[k] for k in ups] != ["keyup 32", "keyup 39"] or \
                lines.index("keydown 32") > ups[0] or \
                "keydown 39" not in lines[ups[0]:ups[1]]:
            fail("the phone: Jump let go did not leave Right held and repeating: %s"
                 % [l for l in lines if l.startswith("key")])

        # The Pause control pauses, shown pressed, the game's clock standing,
        # and goes on.
        tap("Pause")
        if not webcheck.until(30, 0.1, lambda: page(d, "window.zorbinPage.paused()")):
            fail("the phone: a tap on Pause did not pause")
        if page(d, "document.getElementById('pause').getAttribute('aria-pressed')") != "true":
            fail("the phone: the Pause control does not show the game paused")
        before = page(d, "window.zorbinPage.recording()")
        time.sleep(1)
        if page(d, "window.zorbinPage.recording()") != before:
            fail("the phone: paused by touch, the game went on")
        tap("Pause")
        if not webcheck.until(30, 0.1, lambda: not page(d, "window.zorbinPage.paused()")):
            fail("the phone: a second tap on Pause did not go on")

        # Standing still, a creature takes a life.
        script = webcheck.until(900, 0.1, lambda: (
            lambda r: r if expected(r, "lives") is not None and expected(r, "lives") < 5
            else None)(page(d, "window.zorbinPage.recording()")))
        if not script:
            fail("the phone: no life was lost in 90 s of standing still")
        replays_natively(script, "the game played by touch")
        # The screenshots, portrait and landscape.
        if shots_dir:
            os.makedirs(shots_dir, exist_ok=True)
            with open(os.path.join(shots_dir, "phone-portrait.png"), "wb") as f:
                f.write(webcheck.chromium_png(d))
        phone(d, 844, 390)
        settle(d, lambda: page(d, "innerWidth") == 844 and playfield(d)["x"] > 100,
               "landscape did not take the playfield to the middle")
        cs = controls_beside(d, "landscape")
        p = playfield(d)
        if not (cs["Left"]["x"] + cs["Left"]["width"] <= p["x"] and
                cs["Jump"]["x"] >= p["x"] + p["width"]):
            fail("landscape: the direction pad and Jump are not at the playfield's sides")
        if shots_dir:
            with open(os.path.join(shots_dir, "phone-landscape.png"), "wb") as f:
                f.write(webcheck.chromium_png(d))
        # A small phone, both ways.
        for width, height in ((320, 568), (568, 320)):
            phone(d, width, height)
            settle(d, lambda: page(d, "innerWidth") == width and (
                abs(playfield(d)["width"] - 320) < 0.5 if width == 320 else
                playfield(d)["x"] > 100), "the small phone at %dx%d did not take its layout"
                % (width, height))
            controls_beside(d, "%dx%d" % (width, height))
            if shots_dir:
                with open(os.path.join(shots_dir, "phone-%dx%d.png" % (width, height)),
                          "wb") as f:
                    f.write(webcheck.chromium_png(d))
        # A key press hides the controls, and the playfield takes their room.
        d.execute_cdp_cmd("Input.dispatchKeyEvent", {
            "type": "rawKeyDown", "key": "ArrowLeft", "code": "ArrowLeft",
            "windowsVirtualKeyCode": 37, "nativeVirtualKeyCode": 37})
        d.execute_cdp_cmd("Input.dispatchKeyEvent", {
            "type": "keyUp", "key": "ArrowLeft", "code": "ArrowLeft",
            "windowsVirtualKeyCode": 37, "nativeVirtualKeyCode": 37})
        if not webcheck.until(20, 0.1, lambda: not page(d, "window.zorbinPage.touchShown()")):
            fail("a key press did not hide the touch controls")
        return "lives %d after %d lines" % (expected(script, "lives"), len(script.splitlines()))
    finally:
        d.quit()


def gamepad(server):
    d = webcheck.chromium()
    try:
        webcheck.chromium_viewport(d, 650, 505 + 49)
        d.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": SCRIPTED_PAD})
        load(d, server, "the gamepad")
        time.sleep(0.5)
        before = page(d, "[window.__frames, window.zorbinPage.stats.wakes]")
        time.sleep(2)
        after = page(d, "[window.__frames, window.zorbinPage.stats.wakes]")
        if before != after or page(d, "window.zorbinPage.wakeArmed()"):
            fail("the title screen with no pad woke the page: %s -> %s" % (before, after))
        # Until the page has the user's attention it does not listen for
        # pads (the browser would poll for them): a pad plugged in is not read.
        listening = page(d, "__listening.filter((t) => t.startsWith('gamepad'))")
        if listening:
            fail("the page at rest listens for %s" % listening)
        d.execute_script("__pad.connected = true;"
                         "dispatchEvent(new Event('gamepadconnected'))")
        time.sleep(1)
        if page(d, "window.__frames") != after[0]:
            fail("the page read a pad before it had the user's attention")
        # A click on the playfield: the pad plugged in is found and read.
        p = playfield(d)
        for kind in ("mousePressed", "mouseReleased"):
            d.execute_cdp_cmd("Input.dispatchMouseEvent", {
                "type": kind, "x": p["x"] + 10, "y": p["y"] + 10, "button": "left",
                "clickCount": 1})
        if not webcheck.until(50, 0.1, lambda: page(d, "window.__frames") > after[0] + 5):
            fail("after a click the page does not read the pad plugged in")
        if not page(d, "__listening.includes('gamepadconnected')"):
            fail("after a click the page does not listen for pads")

        def hold(k, seconds):
            d.execute_script("__padButton(%d, true)" % k)
            time.sleep(seconds)
            d.execute_script("__padButton(%d, false)" % k)
            time.sleep(0.2)

        hold(9, 0.2)   # Start
        if not until_seen(d, 30, lambda s: look.shows_set(s, 1, 7500, 6315)):
            fail("the gamepad's Start did not start a game")
        hold(15, 0.6)  # the d-pad's right: the banner goes, the player walks
        hold(0, 0.2)   # the bottom button: a jump
        d.execute_script("__pad.axes[0] = -1")  # the stick to the left
        time.sleep(0.5)
        d.execute_script("__pad.axes[0] = -0.2")  # inside the dead zone: let go
        time.sleep(0.3)

        # The stick's margin, the host's rule: past half way presses Right,
        # back to 0.45 holds it (held, it repeats as a key does), under 0.3
        # lets go.
        def presses(c):
            lines = page(d, "window.zorbinPage.recording()").splitlines()
            return lines.count("keydown " + c), lines.count("keyup " + c)

        def lean(x):
            d.execute_script("__pad.axes[0] = %s; __pad.timestamp++" % x)

        down, up = presses("39")
        lean(0.6)
        if not webcheck.until(50, 0.1, lambda: presses("39")[0] > down):
            fail("the stick at 0.6 did not press Right: %s" % (presses("39"),))
        frames = page(d, "window.__frames")
        # Read a good many times at 0.45: Right stays held.
        lean(0.45)
        if not webcheck.until(100, 0.1, lambda: page(d, "window.__frames") >= frames + 30):
            fail("the page stopped reading the pad")
        if presses("39")[1] != up:
            fail("the stick back at 0.45 let go of Right: %s" % (presses("39"),))
        lean(0.2)
        if not webcheck.until(50, 0.1, lambda: presses("39")[1] == up + 1):
            fail("the stick at 0.2 did not let go of Right: %s" % (presses("39"),))
        script = page(d, "window.zorbinPage.recording()")
        lines = script.splitlines()
        for c in ("39", "32", "37"):
            if "keydown " + c not in lines or "keyup " + c not in lines:
                fail("the gamepad did not press and let go of key %s: %s" % (c, lines[:40]))
        if "menu start" not in lines:
            fail("the gamepad's Start is not in the recording")
        replays_natively(script, "the game played with a gamepad")
        # The pad goes: the page stops reading it.
        d.execute_script("__pad.connected = false;"
                         "dispatchEvent(new Event('gamepaddisconnected'))")
        time.sleep(0.3)
        before = page(d, "window.__frames")
        time.sleep(1)
        if page(d, "window.__frames") != before:
            fail("the page still reads pads once none is connected")
        return "%d lines" % len(lines)
    finally:
        d.quit()


def full_screen(server):
    d = webcheck.chromium()
    try:
        webcheck.chromium_viewport(d, 650, 505 + 49)
        load(d, server, "full screen")
        settle(d, lambda: playfield(d)["scale"] == 1, "the playfield is not at 1x")
        frame = shot(d)
        if not look.shows(frame, *title):
            fail("full screen: the 1x title screen is not the form's pictures")
        from selenium.webdriver.common.by import By
        d.find_element(By.CSS_SELECTOR, "#links .full-screen").click()
        if not webcheck.until(30, 0.1, lambda: page(d, "!!document.fullscreenElement")):
            fail("the full-screen control did not go full screen")
        seen = []
        regions = webcheck.picture_regions(title)
        bars = "[document.getElementById('menubar'), document.getElementById('links')]" \
            ".map((e) => e.getBoundingClientRect().height)"
        if not webcheck.until(30, 0.1, lambda: page(d, bars) == [0, 0]):
            fail("full screen: the page's bars still show: %s" % page(d, bars))
        for width, height, dpr in ((1300, 1010, 1), (1000, 800, 1.5), (1400, 1120, 1)):
            webcheck.chromium_viewport(d, width, height, dpr)
            # The whole screen, no bars.
            fit = webcheck.expected_fit(round(width * dpr), round(height * dpr))
            p = settle(d, lambda: (lambda p: p if p["dpr"] == dpr and
                                   abs(p["scale"] - fit) < 1e-6 else None)(playfield(d)),
                       "full screen at %dx%d@%s: not at %.4f" % (width, height, dpr, fit))
            s = shot(d)
            if not look.shows(webcheck.sampled(s), *title):
                fail("full screen at %.3f-fold: the pictures are not where they belong" % fit)
            faults = webcheck.sharp_faults(s, frame, regions)
            if faults:
                fail("full screen at %.3f-fold, not sharp: %s" % (fit, "; ".join(faults)))
            if not p["whole"]:
                blended, pure = webcheck.edge_blends(s, frame, regions)
                if blended < 50 or pure > blended // 20:
                    fail("full screen at %.3f-fold: of the device pixels across an edge %d "
                         "are blended, %d one side's colour (columns of uneven widths)"
                         % (fit, blended, pure))
            seen.append("%.3f%s" % (p["scale"], "" if p["whole"] else " (smooth from %dx)"
                                    % p["upscale"]))
        # Out of full screen as Escape takes the browser out of it.
        page(d, "document.exitFullscreen().then(() => 0)")
        if not webcheck.until(30, 0.1, lambda: page(d, "!document.fullscreenElement")):
            fail("the page did not leave full screen")
        if not webcheck.until(30, 0.1, lambda: page(d, bars) == [webcheck.MENU_BAR,
                                                                 webcheck.LINKS_BAR]):
            fail("out of full screen the page's bars did not come back: %s" % page(d, bars))
        return "sharp at " + ", ".join(seen)
    finally:
        d.quit()


def firefox_touch(server):
    """Firefox's own touch input (WebDriver's touch pointer, which the
    browser turns into touch pointer events): the first touch shows the
    controls, Start by touch, a tap takes the banner, a slide from Left to
    Right switches keys. A landscape phone: Firefox's window is 500 CSS
    pixels wide at the least."""
    proc, profile, m = webcheck.firefox_page(server.url, "Firefox", 844, 390)
    try:
        def finger(kind, x, y):
            acts = {"down": [{"type": "pointerMove", "x": round(x), "y": round(y)},
                             {"type": "pointerDown", "button": 0}],
                    "move": [{"type": "pointerMove", "x": round(x), "y": round(y),
                              "duration": 50}],
                    "up": [{"type": "pointerUp", "button": 0}]}[kind]
            m("WebDriver:PerformActions", {"actions": [{
                "type": "pointer", "id": "finger", "parameters": {"pointerType": "touch"},
                "actions": acts}]})

        def tap(x, y):
            finger("down", x, y)
            finger("up", 0, 0)

        def key_lines():
            return [l for l in m.script("window.zorbinPage.recording()").splitlines()
                    if l.startswith(("key", "menu"))]

        tap(10, 100)
        if not webcheck.until(50, 0.1, lambda: m.script("window.zorbinPage.touchShown()")):
            fail("Firefox: a first touch did not show the touch controls")
        at = {c["name"]: centre(c) for c in m("WebDriver:ExecuteScript", {
            "script": CONTROLS, "args": []})["value"]}
        tap(*at["Start"])
        if not webcheck.until(100, 0.1, lambda: "menu start" in key_lines()):
            fail("Firefox: Start by touch did not start a game: %s" % key_lines())

        def banner_taken(name):
            # Taps reach no game while the player dies or the section
            # waits to come back; the one that takes the banner is
            # recorded.
            mark = len(key_lines())
            for _ in range(120):
                tap(*at[name])
                if webcheck.until(5, 0.1, lambda: any(
                        l.startswith("keydown") for l in key_lines()[mark:])):
                    return
            fail("Firefox: no tap on %s took the banner: %s" % (name, key_lines()[mark:]))

        banner_taken("Left")
        slide_switches_keys("Firefox", m.script, finger, at, banner_taken)
        m("WebDriver:DeleteSession")
        return "a slide by Firefox's touch"
    finally:
        webcheck.firefox_close(proc, profile)


with webcheck.Server(serve_py, web_dir) as server:
    report = [touch_phone(server), firefox_touch(server), gamepad(server), full_screen(server)]
    print("web: by touch on a phone (%s; %s), with a gamepad (%s), full screen (%s)"
          % tuple(report))
