#!/usr/bin/python3
"""Makes the screenshots of the page and the score table in docs/screens/:

  - table-desktop.png (1100 x 760) and table-phone.png (390 x 844, two
    device pixels a pixel): the open table of zorbin-scores with a dozen
    games of random play (tests/export/random_recording, seeds 1 to 12)
    under a dozen names, the browser's player's rows marked and the best
    one re-proved in the browser;
  - watch-reproved.png (900 x 640): the best of them watched in the game's
    page to its end, re-proved there;
  - page-games.png (900 x 640): the page's Games list, best first, with
    the same games as kept in the browser (each under the summary
    zorbin-sim --verify gives of its first game, ended on 2027-01-04 from
    10:00 UTC a quarter of an hour apart).

The games and the screens are the same on every run; only the table's
dates are the day it is run. Needs the build (./dev build), the page
(./dev web), and Debian's python3 with selenium and Pillow, Chromium and
chromedriver (./dev test installs them).

    docs/screens/make_page_screens.py [BUILD_DIR [WEB_DIR]]
        (default build/release and build/web)
"""
import calendar
import hashlib
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.parse
import urllib.request

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tests", "web"))
import webcheck  # noqa: E402
from webcheck import fail  # noqa: E402

build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "release")
web = sys.argv[2] if len(sys.argv) > 2 else os.path.join(ROOT, "build", "web")
screens = os.path.join(ROOT, "docs", "screens")
# Who played which minute of random play: seeds whose minute is one game,
# so a game watched to its end shows its own score; the browser's player's
# end in game over, so the screen stands still once it is watched.
PLAYED = [("Ann Lee", 65), ("Bob", 95), ("Carla M.", 24), ("dev_42", 69), ("Ines", 84),
          ("Jo-Jo", 14), ("Kai", 25), ("Lena", 36), ("Mo", 64), ("Noor", 7), ("Ann Lee", 21),
          ("Bob", 20)]
ME = "Ann Lee"
FIRST_END = calendar.timegm((2027, 1, 4, 10, 0, 0)) * 1000  # in ms


def recording(seed):
    p = subprocess.run([os.path.join(build, "tests", "export", "random_recording"), "1",
                        str(seed)], capture_output=True, check=True)
    return p.stdout


def first_game(data):
    """What zorbin-sim --verify proves of a recording's first game."""
    with tempfile.NamedTemporaryFile(suffix=".zs") as f:
        f.write(data)
        f.flush()
        p = subprocess.run([os.path.join(build, "zorbin-sim"), "--verify", f.name],
                           capture_output=True, text=True, check=True)
    return json.loads(p.stdout)["games"][0]


def until(what, probe, seconds=120):
    deadline = time.monotonic() + seconds
    while True:
        v = probe()
        if v:
            return v
        if time.monotonic() > deadline:
            fail(what)
        time.sleep(0.1)


class Scores:
    """zorbin-scores on a free loopback port with a data folder of its own."""

    def __init__(self, data):
        self.proc = subprocess.Popen(
            [os.path.join(build, "zorbin-scores"), "--listen", "127.0.0.1:0", "--data", data,
             "--web", web, "--rate", "0"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
            text=True)
        line = self.proc.stdout.readline()
        if not line.startswith("listening on "):
            self.stop()
            fail("zorbin-scores did not say where it listens: %r" % line)
        self.url = line.split()[-1]

    def submit(self, name, key, data):
        req = urllib.request.Request(
            self.url + "api/games?name=%s&table=open" % urllib.parse.quote(name), data=data,
            method="POST", headers={"Content-Type": "text/plain", "Authorization": "Bearer " + key})
        try:
            with urllib.request.urlopen(req, timeout=60) as a:
                return json.load(a)
        except urllib.error.HTTPError as e:
            fail("the server refused %s's game: %s %s" % (name, e.code, e.read().decode()))

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            self.proc.wait(30)


def save(d, name):
    with open(os.path.join(screens, name), "wb") as f:
        f.write(webcheck.chromium_png(d))
    print("made docs/screens/" + name)


def as_player(d, server):
    """The browser's player is ME (the name the table marks)."""
    d.get(server.url + "scores?table=open")
    d.execute_script("localStorage.setItem('zorbin-player', JSON.stringify("
                     "{name: arguments[0], key: 'k'.repeat(32)}))", ME)


def table(d, server, width, height, dpr, mobile, name):
    d.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
        "width": width, "height": height, "deviceScaleFactor": dpr, "mobile": mobile})
    d.get(server.url + "scores?table=open")
    until("the table's page showed no entries", lambda: d.execute_script(
        "return document.querySelectorAll('#rows tr').length") >= len(PLAYED))
    d.execute_script("document.querySelector('#rows tr button').click()")
    until("the best entry was not re-proved", lambda: d.execute_script(
        "const p = document.querySelector('#rows tr .proof.good'); return p && p.textContent"))
    save(d, name)


def main(d, work):
    games = [recording(seed) for _, seed in PLAYED]
    server = Scores(os.path.join(work, "data"))
    try:
        entries = [server.submit(name, hashlib.sha256(name.encode()).hexdigest(), data)
                   for (name, _), data in zip(PLAYED, games)]
        as_player(d, server)
        table(d, server, 1100, 760, 1, False, "table-desktop.png")
        table(d, server, 390, 844, 2, True, "table-phone.png")

        # The best game of the browser's player, watched to its end (game over).
        mine = max((e for e in entries if e["name"] == ME), key=lambda e: e["score"])
        webcheck.chromium_viewport(d, 900, 640)
        d.get(server.url + "?watch=%d" % mine["id"])
        until("Watch did not play the game to its end", lambda: "went as recorded" in (
            d.execute_script("return document.getElementById('replay').textContent")), 300)
        until("Watch did not re-prove the game", lambda: "re-proved here" in (
            d.execute_script("return document.getElementById('watch-note').textContent")))
        save(d, "watch-reproved.png")
    finally:
        server.stop()

    # The Games list, with the games kept as the page keeps them, in the
    # page from a plain static server.
    with webcheck.Server(os.path.join(ROOT, "src", "web", "serve.py"), web) as plain:
        d.execute_cdp_cmd("Emulation.setTimezoneOverride", {"timezoneId": "UTC"})
        d.get(plain.url)
        kept = {}
        for k, data in enumerate(games):
            g = first_game(data)
            kept["zorbin-game/%d/%d/%d/%d/%016x" % (
                FIRST_END + k * 15 * 60000, g["score"], g["section"],
                g["end_ms"] - g["start_ms"], k)] = data.decode()
        d.execute_script("for (const [id, r] of Object.entries(arguments[0])) "
                         "localStorage.setItem(id, r);", kept)
        d.get(plain.url)
        until("the page drew no first frame", lambda: d.execute_script(
            "return !!window.zorbinPage && window.zorbinPage.stats.firstFrame !== null"))
        d.execute_script("document.getElementById('games-open').click()")
        until("the Games list shows no games", lambda: d.execute_script(
            "return document.querySelectorAll('#games-list .game').length") == len(games))
        save(d, "page-games.png")


work = tempfile.mkdtemp(prefix="zorbin-screens-")
browser = webcheck.chromium()
try:
    main(browser, work)
finally:
    browser.quit()
    shutil.rmtree(work, ignore_errors=True)
