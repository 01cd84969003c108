"""A page of the game in headless Chromium as the keys and games tests drive
it: scripts run in it, keys pressed by the DevTools protocol's key events, a
game played and stopped, downloads into a folder of their own."""
import glob
import os
import subprocess
import tempfile
import time

import webcheck
from webcheck import H, W, fail

KEYS = {"F2": ("F2", "F2", 113), "Right": ("ArrowRight", "ArrowRight", 39),
        "Up": ("ArrowUp", "ArrowUp", 38), "P": ("p", "KeyP", 80), "Tab": ("Tab", "Tab", 9),
        "Escape": ("Escape", "Escape", 27), "A": ("a", "KeyA", 65), "D": ("d", "KeyD", 68),
        "W": ("w", "KeyW", 87)}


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
    def __init__(self, url):
        self.url = url
        self.d = webcheck.chromium()
        webcheck.chromium_viewport(self.d, W, H + webcheck.MENU_BAR + webcheck.LINKS_BAR)
        self.downloads = tempfile.mkdtemp()
        self.d.execute_cdp_cmd("Browser.setDownloadBehavior",
                               {"behavior": "allow", "downloadPath": self.downloads})

    def quit(self):
        self.d.quit()

    def run(self, expr):
        return self.d.execute_script("return " + expr)

    def click(self, selector):
        self.run("document.querySelector(%r).click() || 0" % selector)

    def until(self, what, probe):
        v = webcheck.until(100, 0.1, probe)
        if not v:
            fail("Chromium: " + what)
        return v

    def load(self):
        self.d.get(self.url)
        self.until("the page drew no first frame", lambda: self.run(
            "!!window.zorbinPage && window.zorbinPage.stats.firstFrame !== null"))

    def key(self, name, down=None):
        """A key pressed and let go (down None), pressed (True) or let go."""
        k, code, vk = KEYS[name]
        for kind in (("rawKeyDown", "keyUp") if down is None else
                     ("rawKeyDown",) if down else ("keyUp",)):
            self.d.execute_cdp_cmd("Input.dispatchKeyEvent", {
                "type": kind, "key": k, "code": code, "windowsVirtualKeyCode": vk,
                "nativeVirtualKeyCode": vk})

    def recording(self):
        return self.run("window.zorbinPage.recording()")

    def play(self, keys):
        """A game started with F2, each key held a moment, then Stop; the
        recording so far."""
        self.key("F2")
        self.until("F2 started no game", lambda: "menu start" in self.recording())
        time.sleep(0.5)
        for k in keys:
            self.key(k, True)
            time.sleep(0.3)
            self.key(k, False)
        self.click("#file-menu [data-menu=stop]")
        self.until("Stop ended no game", lambda: "menu stop" in self.recording())
        return self.recording()

    def downloaded(self):
        """The text of the one file downloaded, once it is whole."""
        path = self.until("nothing was downloaded", lambda: (lambda f: f[0] if f and not glob.glob(
            os.path.join(self.downloads, "*.crdownload")) else None)(
                glob.glob(os.path.join(self.downloads, "*.zs"))))
        with open(path) as f:
            return f.read()
