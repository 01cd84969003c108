#!/usr/bin/python3
"""The page in headless Firefox from the local server: the title screen
compared pixel for pixel with the game's pictures, then F2 from the
browser's own key events (Marionette's, the WebDriver actions Firefox
itself dispatches), section 1 with its banner and the player, and a key
that starts play. Firefox is driven over its Marionette protocol with the
standard library alone.

    firefox_test.py WEB-DIR SERVE-PY E2E-LOOK ZORBIN-SIM [SHOTS-DIR]

With SHOTS-DIR the two screenshots are kept there as title.png and f2.png.
"""
import base64
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import webcheck  # noqa: E402
from webcheck import H, W, fail  # noqa: E402

web_dir, serve_py, looker, sim = sys.argv[1:5]
shots_dir = sys.argv[5] if len(sys.argv) > 5 else None
look = webcheck.Look(looker)

# A quiet profile: no first-run pages, updates, telemetry or lists fetched.
PREFS = {
    "marionette.port": 0,
    "browser.shell.checkDefaultBrowser": False,
    "browser.startup.homepage_override.mstone": "ignore",
    "browser.startup.page": 0,
    "datareporting.policy.dataSubmissionEnabled": False,
    "toolkit.telemetry.reportingpolicy.firstRun": False,
    "app.update.disabledForTesting": True,
    "app.normandy.enabled": False,
    "messaging-system.rsexperimentloader.enabled": False,
    "extensions.update.enabled": False,
    "extensions.getAddons.cache.enabled": False,
    "browser.safebrowsing.malware.enabled": False,
    "browser.safebrowsing.phishing.enabled": False,
    "browser.safebrowsing.downloads.enabled": False,
    "browser.safebrowsing.blockedURIs.enabled": False,
    "network.captive-portal-service.enabled": False,
    "network.connectivity-service.enabled": False,
    "network.dns.disablePrefetch": True,
    "media.gmp-manager.updateEnabled": False,
    "browser.newtabpage.enabled": False,
}
F2 = "\ue032"
ARROW_UP = "\ue013"


class Marionette:
    """Firefox's remote protocol: length-prefixed JSON messages."""

    def __init__(self, port):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=30)
        self.buf = b""
        self.id = 0
        self.read()  # the greeting

    def read(self):
        while b":" not in self.buf:
            self.buf += self.recv()
        length, rest = self.buf.split(b":", 1)
        while len(rest) < int(length):
            rest += self.recv()
        self.buf = rest[int(length):]
        return json.loads(rest[:int(length)])

    def recv(self):
        data = self.sock.recv(65536)
        if not data:
            fail("Firefox closed the connection")
        return data

    def __call__(self, command, params=None):
        self.id += 1
        body = json.dumps([0, self.id, command, params or {}]).encode()
        self.sock.sendall(str(len(body)).encode() + b":" + body)
        _, _, error, result = self.read()
        if error:
            fail("%s: %s" % (command, error))
        return result

    def script(self, expr):
        return self("WebDriver:ExecuteScript", {"script": "return " + expr, "args": []})["value"]

    def keys(self, *values):
        actions = []
        for v in values:
            actions += [{"type": "keyDown", "value": v}, {"type": "keyUp", "value": v}]
        self("WebDriver:PerformActions",
             {"actions": [{"type": "key", "id": "keyboard", "actions": actions}]})
        self("WebDriver:ReleaseActions")


def firefox():
    profile = tempfile.mkdtemp()
    with open(os.path.join(profile, "user.js"), "w") as f:
        for name, value in PREFS.items():
            f.write("user_pref(%s, %s);\n" % (json.dumps(name), json.dumps(value)))
    binary = webcheck.find_program("ZORBIN_FIREFOX", "firefox-esr", "firefox")
    proc = subprocess.Popen([binary, "--headless", "--marionette", "--no-remote", "--profile",
                             profile, "--width=800", "--height=720", "about:blank"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                            env={**os.environ, "MOZ_CRASHREPORTER_DISABLE": "1"})
    port_file = os.path.join(profile, "MarionetteActivePort")
    port = webcheck.until(300, 0.1, lambda: os.path.exists(port_file) and open(port_file).read())
    if not port:
        proc.kill()
        fail("Firefox did not open its Marionette port")
    return proc, profile, Marionette(int(port))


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
    proc, profile, m = firefox()
    try:
        m("WebDriver:NewSession", {"capabilities": {}})
        m("WebDriver:Navigate", {"url": server.url})
        if not webcheck.until(100, 0.1, lambda: m.script(
                "!!window.zorbinPage && window.zorbinPage.stats.firstFrame !== null")):
            fail("the page drew no first frame in Firefox")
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
        print("web: Firefox drew the first frame %.0f ms after navigation; the title, F2, "
              "section 1 and a key that starts play as expected" % first_frame)
        m("WebDriver:DeleteSession")
    finally:
        proc.terminate()
        try:
            proc.wait(20)
        except subprocess.TimeoutExpired:
            proc.kill()
        shutil.rmtree(profile, ignore_errors=True)
