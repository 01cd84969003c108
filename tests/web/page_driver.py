"""A page of the game in a headless browser as the player-facing tests
drive it, the same way in Chromium (the DevTools protocol's key events,
through selenium) and in Firefox (Marionette's WebDriver actions, which
Firefox dispatches as its own key events): scripts run in it, keys pressed
until the game has them, a game played and stopped, text typed, downloads
into a folder of their own."""
import glob
import os
import subprocess
import tempfile
import time

import webcheck
from webcheck import H, W, fail

# The keys the tests press: for Chromium its key, code and virtual key
# code; for Firefox the WebDriver key value.
KEYS = {"F2": ("F2", "F2", 113, "\ue032"),
        "Left": ("ArrowLeft", "ArrowLeft", 37, "\ue012"),
        "Right": ("ArrowRight", "ArrowRight", 39, "\ue014"),
        "Up": ("ArrowUp", "ArrowUp", 38, "\ue013"),
        "Down": ("ArrowDown", "ArrowDown", 40, "\ue015"),
        "P": ("p", "KeyP", 80, "p"), "Tab": ("Tab", "Tab", 9, "\ue004"),
        "Escape": ("Escape", "Escape", 27, "\ue00c"), "A": ("a", "KeyA", 65, "a"),
        "D": ("d", "KeyD", 68, "d"), "W": ("w", "KeyW", 87, "w")}

# How long a test waits for what the page does at once on a quiet machine.
PATIENCE = 30


def replays(node, sim_js, script, what):
    """The script replays in zorbin-sim for Node.js, status 0, with the
    expects of a recording's end."""
    p = subprocess.run([node, sim_js], input=script, capture_output=True, text=True)
    if p.returncode != 0:
        fail("%s does not replay in zorbin-sim for Node.js (status %d): %s"
             % (what, p.returncode, p.stderr.strip()))
    if sum(l.startswith("expect ") for l in script.splitlines()) < 50:
        fail("%s has no expects at its end" % what)


class Page:
    """What both browsers share; `name` says which in every failure."""

    def __init__(self, url):
        self.url = url
        self.downloads = tempfile.mkdtemp()

    def until(self, what, probe, seconds=PATIENCE):
        """probe()'s first true result within `seconds`; fails saying `what`
        when none comes."""
        deadline = time.monotonic() + seconds
        while True:
            v = probe()
            if v:
                return v
            if time.monotonic() > deadline:
                fail("%s: %s" % (self.name, what))
            time.sleep(0.1)

    def click(self, selector):
        self.run("document.querySelector(%r).click() || 0" % selector)

    def text(self, element_id):
        """The text of an element shown, None for one hidden or missing."""
        return self.run("(() => { const e = document.getElementById(%r); "
                        "return !e || e.hidden ? null : e.textContent; })()" % element_id)

    def load(self, url=None):
        self.navigate(url or self.url)
        self.until("the page drew no first frame at %s" % (url or self.url), lambda: self.run(
            "!!window.zorbinPage && window.zorbinPage.stats.firstFrame !== null"), 60)

    def recording(self):
        return self.run("window.zorbinPage.recording()")

    def events(self):
        """The keys and menu commands the game has had, in order."""
        return [l for l in self.recording().splitlines() if l.startswith(("key", "menu"))]

    def press(self, name, code, seconds=60):
        """Presses a key and lets it go, again until the game has had both
        as the game's key `code` (a key pressed while the player dies
        reaches no game; the next one takes the banner of the respawn)."""
        deadline = time.monotonic() + seconds
        down, up = "keydown %d" % code, "keyup %d" % code
        while True:
            mark = len(self.events())
            new = lambda: self.events()[mark:]  # noqa: E731
            self.key(name, True)
            got = webcheck.until(50, 0.1, lambda: down in new())
            self.key(name, False)
            if got and webcheck.until(50, 0.1, lambda: (
                    lambda lines: up in lines[lines.index(down):])(new())):
                return
            if time.monotonic() > deadline:
                fail("%s: %s never reached the game as %d: %s"
                     % (self.name, name, code, new()))

    def play(self, keys):
        """A game started with F2, each key of `keys` (name, the game's code)
        pressed until the game has it, then Stop; the recording so far."""
        self.key("F2")
        self.until("F2 started no game", lambda: "menu start" in self.recording())
        for name, code in keys:
            self.press(name, code)
        self.click("#file-menu [data-menu=stop]")
        self.until("Stop ended no game", lambda: "menu stop" in self.recording())
        return self.recording()

    def downloaded(self):
        """The text of the one file downloaded, once it is whole."""
        def whole():
            files = glob.glob(os.path.join(self.downloads, "*.zs"))
            if len(files) == 1 and os.path.getsize(files[0]) and not glob.glob(
                    os.path.join(self.downloads, "*." + self.partial)):
                return files[0]
            return None

        with open(self.until("nothing was downloaded", whole, 60)) as f:
            return f.read()


class Chromium(Page):
    name = "Chromium"
    partial = "crdownload"

    def __init__(self, url, *flags, size=(W, H + webcheck.MENU_BAR + webcheck.LINKS_BAR)):
        super().__init__(url)
        self.d = webcheck.chromium(*flags)
        webcheck.chromium_viewport(self.d, *size)
        self.d.execute_cdp_cmd("Browser.setDownloadBehavior",
                               {"behavior": "allow", "downloadPath": self.downloads})

    def quit(self):
        self.d.quit()

    def run(self, expr):
        return self.d.execute_script("return " + expr)

    def navigate(self, url):
        self.d.get(url)

    def key(self, name, down=None):
        """A key pressed and let go (down None), pressed (True) or let go."""
        k, code, vk, _ = KEYS[name]
        for kind in (("rawKeyDown", "keyUp") if down is None else
                     ("rawKeyDown",) if down else ("keyUp",)):
            self.d.execute_cdp_cmd("Input.dispatchKeyEvent", {
                "type": kind, "key": k, "code": code, "windowsVirtualKeyCode": vk,
                "nativeVirtualKeyCode": vk})

    def type_into(self, element_id, text):
        box = self.d.find_element("id", element_id)
        box.clear()
        box.send_keys(text)

    def tap(self, selector):
        """A finger's tap on the middle of an element (the DevTools
        protocol's touch events: Chromium started with touch events on)."""
        x, y = self.centre(selector)
        self.touch("touchStart", (x, y))
        self.touch("touchEnd")

    def centre(self, selector):
        return self.run("(() => { const r = document.querySelector(%r)"
                        ".getBoundingClientRect(); return [r.x + r.width / 2, "
                        "r.y + r.height / 2]; })()" % selector)

    def touch(self, kind, *points):
        self.d.execute_cdp_cmd("Input.dispatchTouchEvent", {
            "type": kind, "touchPoints": [{"x": x, "y": y, "id": k}
                                          for k, (x, y) in enumerate(points)]})


class Firefox(Page):
    name = "Firefox"
    partial = "part"

    def __init__(self, url, size=(W, H + webcheck.MENU_BAR + webcheck.LINKS_BAR)):
        super().__init__(url)
        # Downloads go to the folder without a question.
        self.proc, self.profile, self.m = webcheck.firefox({
            "browser.download.folderList": 2,
            "browser.download.dir": self.downloads,
            "browser.download.useDownloadDir": True,
            "browser.download.always_ask_before_handling_new_types": False,
            "browser.download.start_downloads_in_tmp_dir": False,
            "browser.download.alwaysOpenPanel": False,
            "browser.helperApps.neverAsk.saveToDisk": "text/plain,application/octet-stream"})
        try:
            self.m("WebDriver:NewSession", {"capabilities": {}})
            webcheck.firefox_viewport(self.m, *size)
        except BaseException:
            self.quit()
            raise

    def quit(self):
        webcheck.firefox_close(self.proc, self.profile)

    def run(self, expr):
        return self.m.script(expr)

    def navigate(self, url):
        self.m("WebDriver:Navigate", {"url": url})

    def key(self, name, down=None):
        v = KEYS[name][3]
        kinds = ("keyDown", "keyUp") if down is None else ("keyDown",) if down else ("keyUp",)
        self.m("WebDriver:PerformActions", {"actions": [{"type": "key", "id": "keyboard",
                                                         "actions": [{"type": t, "value": v}
                                                                     for t in kinds]}]})

    def type_into(self, element_id, text):
        e = self.m("WebDriver:FindElement", {"using": "css selector",
                                             "value": "#" + element_id})["value"]
        self.m("WebDriver:ElementClear", {"id": list(e.values())[0]})
        self.m("WebDriver:ElementSendKeys", {"id": list(e.values())[0], "text": text})


def each_browser(url, check):
    """Runs check(page) in Chromium, then in Firefox, each in a browser of
    its own; gives what each said."""
    said = []
    for kind in (Chromium, Firefox):
        page = kind(url)
        try:
            said.append("%s: %s" % (page.name, check(page)))
        finally:
            page.quit()
    return "; ".join(said)
