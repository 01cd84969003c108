#!/usr/bin/python3
"""The pause in the page, in headless Chromium (the DevTools protocol's key
events) and Firefox (Marionette's):

  - P pauses a game being played: the playfield shows "Paused", the page
    sets no timeout, held keys are let go, the game's clock stands (the
    recording of the game so far is the same seconds later), P's own
    repeat and other keys reach nothing; P again goes on; P never reaches
    the game as a key; the downloaded recording of the whole game replays
    in zorbin-sim for Node.js with every expect holding, its waits holding
    none of the time paused;
  - the page hidden (visibilitychange) pauses the game, which stands while
    hidden and stays paused when the page is seen again, until P.

    pause_test.py WEB-DIR SERVE-PY E2E-LOOK ZORBIN-SIM-JS
"""
import base64
import glob
import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import webcheck  # noqa: E402
from page_driver import replays  # noqa: E402
from webcheck import H, W, fail  # noqa: E402

web_dir, serve_py, looker, sim_js = sys.argv[1:5]
look = webcheck.Look(looker)
node = webcheck.find_program("ZORBIN_NODE", "node", "nodejs")

# The cover's box in playfield pixels (the host's kPauseCover) and the
# yellow of "Paused" in it.
COVER = (175, 210, 300, 80)

# The page seen or hidden, as the browser tells it when a tab goes to the
# background.
SEEN = """(() => {
  Object.defineProperty(document, 'hidden', {configurable: true, get: () => %s});
  Object.defineProperty(document, 'visibilityState', {configurable: true,
                                                      get: () => '%s'});
  document.dispatchEvent(new Event('visibilitychange'));
  return 0;
})()"""


def hidden(run, on):
    run(SEEN % (("true", "hidden") if on else ("false", "visible")))


def waited(script):
    """The game's time in a recording: its waits added up."""
    return sum(int(l.split()[1]) for l in script.splitlines() if l.startswith("wait "))


def covered(s):
    return s.count("yellow", *COVER) > 100


def played(script):
    """The lines of a recording so far without its closing lines: the
    events of the game played."""
    lines = script.splitlines()
    last = max(k for k, l in enumerate(lines) if l.startswith(("key", "menu")))
    return lines[:last + 1]


def follows(earlier, later, what):
    a, b = played(earlier), played(later)
    if b[:len(a)] != a:
        fail("%s: the recording is not the game played: %s" % (what, a[-5:]))


class Driven:
    """What the checks need of a browser: a script run in the page, a key
    pressed, held or let go, a screenshot of the playfield at 1x."""

    def __init__(self, name, run, key, shot, repeats):
        self.name, self.run, self.key, self.shot = name, run, key, shot
        self.repeats = repeats  # whether key() can send a key's own repeat

    def page(self, expr):
        return self.run(expr)

    def recording(self):
        return self.page("window.zorbinPage.recording()")

    def paused(self):
        return self.page("window.zorbinPage.paused()")

    def until(self, what, probe, tries=50):
        v = webcheck.until(tries, 0.1, probe)
        if not v:
            fail("%s: %s" % (self.name, what))
        return v

    def stands(self, seconds, what):
        """The game's clock stands and no timeout is pending."""
        before = self.recording()
        time.sleep(seconds)
        after = self.recording()
        if after != before:
            fail("%s: %s, the game went on: %d ms of waits, then %d; last lines %s"
                 % (self.name, what, waited(before), waited(after), after.splitlines()[-3:]))
        if self.page("window.zorbinPage.wakeArmed()"):
            fail("%s: %s, the page set a timeout" % (self.name, what))


def pause_by_key(b):
    """P pauses and goes on; gives the recording so far."""
    b.key("F2", None)
    b.until("F2 did not start a game", lambda: look.shows_set(b.shot(), 1, 7500, 6315))
    b.key("Up", None)
    b.until("a key did not start play", lambda: webcheck.banner_gone(b.shot()))
    b.key("Right", True)
    time.sleep(0.3)
    b.key("P", None)
    b.until("P did not pause", b.paused)
    b.until("the playfield does not show \"Paused\"", lambda: covered(b.shot()))
    lines = b.recording().splitlines()
    if lines[-1 - next(k for k, l in enumerate(reversed(lines)) if l.startswith("key"))] != \
            "keyup 39":
        fail("%s: the pause did not let go of Right: %s" % (b.name, lines[-12:]))
    b.stands(2, "paused")
    # P's own repeat, and other keys, reach nothing.
    if b.repeats:
        b.key("P", True, repeat=True)
        b.key("P", False)
    b.key("Left", None)
    b.key("Right", False)
    if not b.paused():
        fail("%s: P's repeat or another key went on" % b.name)
    b.stands(0.5, "paused, keys pressed")
    at = waited(b.recording())
    b.key("P", None)
    b.until("P again did not go on", lambda: not b.paused())
    b.until("\"Paused\" stays on the playfield", lambda: not covered(b.shot()))
    b.until("the game did not go on", lambda: waited(b.recording()) > at + 300)
    b.key("Right", None)
    return b.recording()


def pause_unseen(b):
    """The page hidden pauses; seen again it stays paused until P."""
    if b.paused():
        fail("%s: paused before the page was hidden" % b.name)
    hidden(b.run, True)
    b.until("the page hidden did not pause", b.paused)
    b.stands(2, "hidden")
    hidden(b.run, False)
    time.sleep(0.5)
    if not b.paused() or not covered(b.shot()):
        fail("%s: seen again, the game went on by itself" % b.name)
    b.stands(1, "seen again")
    at = waited(b.recording())
    b.key("P", None)
    b.until("P after the page was seen again did not go on", lambda: not b.paused())
    b.until("the game did not go on", lambda: waited(b.recording()) > at + 300)


CDP_KEYS = {"F2": ("F2", "F2", 113), "Left": ("ArrowLeft", "ArrowLeft", 37),
            "Up": ("ArrowUp", "ArrowUp", 38), "Right": ("ArrowRight", "ArrowRight", 39),
            "P": ("p", "KeyP", 80)}


def chromium(server):
    d = webcheck.chromium()
    try:
        webcheck.chromium_viewport(d, W, H + webcheck.MENU_BAR + webcheck.LINKS_BAR)
        downloads = tempfile.mkdtemp()
        d.execute_cdp_cmd("Browser.setDownloadBehavior",
                          {"behavior": "allow", "downloadPath": downloads})
        d.get(server.url)
        if not webcheck.until(50, 0.1, lambda: d.execute_script(
                "return !!window.zorbinPage && window.zorbinPage.stats.firstFrame !== null")):
            fail("Chromium: the page drew no first frame")

        def key(name, down, repeat=False):
            k, code, vk = CDP_KEYS[name]
            for kind in (("rawKeyDown", "keyUp") if down is None else
                         ("rawKeyDown",) if down else ("keyUp",)):
                event = {"type": kind, "key": k, "code": code, "windowsVirtualKeyCode": vk,
                         "nativeVirtualKeyCode": vk}
                if repeat:
                    event["autoRepeat"] = True
                d.execute_cdp_cmd("Input.dispatchKeyEvent", event)

        b = Driven("Chromium", lambda e: d.execute_script("return " + e), key,
                   lambda: webcheck.chromium_shot(d, d.execute_script(
                       "return window.zorbinPage.playfield()")), True)
        script = pause_by_key(b)
        pause_unseen(b)
        # The whole game, downloaded as a player does.
        from selenium.webdriver.common.by import By
        d.find_element(By.ID, "save").click()
        path = webcheck.until(100, 0.1, lambda: (lambda f: f[0] if f and not glob.glob(
            os.path.join(downloads, "*.crdownload")) else None)(
                glob.glob(os.path.join(downloads, "*.zs"))))
        if not path:
            fail("Chromium: the recording was not downloaded")
        with open(path) as f:
            whole = f.read()
        follows(script, whole, "Chromium, the download")
        if any(l in ("keydown 80", "keyup 80", "keydown 19", "keyup 19")
               for l in whole.splitlines()):
            fail("Chromium: a pause key reached the game: %s" % whole.splitlines()[:40])
        replays(node, sim_js, whole, "Chromium: the recording")
        return "%d lines, %d ms of play" % (len(whole.splitlines()), waited(whole))
    finally:
        d.quit()


MARIONETTE_KEYS = {"F2": "\ue032", "Left": "\ue012", "Up": "\ue013", "Right": "\ue014",
                   "P": "p"}


def firefox(server):
    proc, profile, m = webcheck.firefox_page(server.url, "Firefox", W,
                                              H + webcheck.MENU_BAR + webcheck.LINKS_BAR)
    try:
        def key(name, down, repeat=False):
            v = MARIONETTE_KEYS[name]
            kinds = ("keyDown", "keyUp") if down is None else ("keyDown",) if down else ("keyUp",)
            m("WebDriver:PerformActions", {"actions": [{"type": "key", "id": "keyboard",
                                                        "actions": [{"type": t, "value": v}
                                                                    for t in kinds]}]})

        def shot():
            p = m.script("window.zorbinPage.playfield()")
            full = webcheck.png_shot(base64.b64decode(
                m("WebDriver:TakeScreenshot", {"full": False})["value"]))
            return webcheck.crop(full, round(p["x"]), round(p["y"]), W, H)

        b = Driven("Firefox", m.script, key, shot, False)
        script = pause_by_key(b)
        m("WebDriver:ReleaseActions")
        pause_unseen(b)
        whole = b.recording()
        follows(script, whole, "Firefox")
        replays(node, sim_js, whole, "Firefox: the recording")
        m("WebDriver:DeleteSession")
        return "%d lines" % len(whole.splitlines())
    finally:
        webcheck.firefox_close(proc, profile)


with webcheck.Server(serve_py, web_dir) as server:
    report = [chromium(server), firefox(server)]
    print("web: P pauses and goes on, the page hidden pauses and stays paused, and the "
          "recordings replay in zorbin-sim for Node.js (Chromium: %s; Firefox: %s)"
          % tuple(report))
