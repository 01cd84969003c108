#!/usr/bin/python3
"""The game's page served by zorbin-scores, played for the table in
headless browsers through the real server:

  - Play for the table: the name typed, a live seed from the server, a
    game on it played to its end, Submit: the game is listed on the live
    table with the score zorbin-sim --verify gives for the downloaded
    recording, and Watch (/?watch=ID) plays it to the same final screen as
    the game had when it ended and re-proves it in the browser;
  - in Chromium, a game started by F2 and walked by keys, stopped by the
    touch control's Stop, and a game played wholly by touch (Start, the
    pad's Right held, Stop: the DevTools protocol's touch events);
  - in Firefox, a game played by keys alone (Marionette's key events) to
    game over, the player led each life into a hole of the floor above;
  - in Chromium, the server stopped mid-way: Submit says the server cannot
    be reached and the recording is kept, also across a reload; with the
    server back the same recording is submitted and listed;
  - from a plain static server the page shows none of it, in either.

    play_for_table_test.py WEB-DIR SERVE-PY ZORBIN-SCORES ZORBIN-SIM [chromium|firefox]

With a browser named, only that browser's part runs.
"""
import json
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import webcheck  # noqa: E402
from page_driver import Chromium, Firefox  # noqa: E402
from webcheck import fail  # noqa: E402

web_dir, serve_py, scores_bin, sim = sys.argv[1:5]
browsers = sys.argv[5:6] or ["chromium", "firefox"]
work = tempfile.mkdtemp(prefix="zorbin-play-table-")
NAME = "Ann Lee"
# Wide enough for every link of the links bar, unfolded.
SIZE = (900, 640)
UNREACHABLE = "The server cannot be reached: the recording is kept, try again."

# A digest of the playfield's canvas as the page drew it.
CANVAS = """(() => {
  const c = document.getElementById('playfield');
  const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
  let h = 2166136261;
  for (let i = 0; i < d.length; i++) h = Math.imul(h ^ d[i], 16777619) >>> 0;
  return [c.width, c.height, h];
})()"""


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Scores:
    def __init__(self, port, data):
        self.log = open(os.path.join(work, "server.log"), "a")
        self.proc = subprocess.Popen(
            [scores_bin, "--listen", "127.0.0.1:%d" % port, "--data", data,
             "--web", web_dir, "--rate", "0"], stdout=subprocess.PIPE, stderr=self.log, text=True)
        line = self.proc.stdout.readline()
        if not line.startswith("listening on "):
            fail("zorbin-scores did not start on port %d: %r" % (port, line))
        self.url = line.split()[-1]

    def get(self, path):
        with urllib.request.urlopen(self.url + path, timeout=60) as a:
            return a.read()

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            self.proc.wait(30)
        self.log.close()


def ended(p):
    return (p.text("table-what") or "").startswith("Your game for the live table ended")


def play_for_table(p, game):
    """Play for the table by the page's controls: a live seed, then
    game(p) plays on it to the game's end. Gives the canvas at the end,
    with the touch controls hidden (the playfield takes the whole screen,
    as it does when watched)."""
    p.until("the page served by zorbin-scores offers no Play for the table",
            lambda: p.text("for-table"))
    p.click("#for-table")
    p.type_into("table-name", NAME)
    p.click("#table-seed")
    p.until("no live seed: %s" % p.text("table-answer"),
            lambda: (p.text("watch-note") or "").startswith("A game for the"))
    game(p)
    p.until("the end of the game offered no Submit: %s" % p.text("table-what"),
            lambda: ended(p))
    if p.run("zorbinPage.touchShown()"):
        # A tap on the Touch link hides them (the recording is kept already).
        p.tap("#touch-toggle")
        p.until("the Touch link did not hide the touch controls",
                lambda: not p.run("zorbinPage.touchShown()"))
    p.run("zorbinPage.repaint() || 0")
    return p.run(CANVAS)


def walked(p):
    """The player has walked: he stands away from the start place (a key
    while the section's banner shows only takes the banner away)."""
    x = re.search(r"^expect playerx (\d+)$", p.recording(), re.M)
    return x and int(x.group(1)) != 7500


def keys_then_touch_stop(p):
    """Started by F2, walked by Right pressed anew until the player has
    walked, stopped by the touch control's Stop (the
    first touch shows the touch controls)."""
    p.key("F2")
    p.until("F2 started no game", lambda: p.recording().count("menu start") == 1)
    deadline = time.monotonic() + 60
    while not walked(p):
        if time.monotonic() > deadline:
            fail("%s: Right pressed for 60 s did not walk: %s" % (p.name, p.events()))
        p.key("Right", True)
        webcheck.until(5, 0.1, lambda: walked(p))
        p.key("Right", False)
    p.tap("#playfield")
    p.until("a touch did not show the touch controls", lambda: p.run("zorbinPage.touchShown()"))
    p.tap("#actions [data-menu=stop]")


def wholly_by_touch(p):
    """The first touch shows the touch controls; Start, the pad's Right held
    until the player has walked (the touch source repeats it; a death on
    the way keeps it from the game until the banner of the respawn, which
    the held finger takes), Stop."""
    p.tap("#playfield")
    p.until("a touch did not show the touch controls", lambda: p.run("zorbinPage.touchShown()"))
    p.tap("#actions [data-menu=start]")
    p.until("Start by touch started no game", lambda: p.recording().count("menu start") == 1)
    p.touch("touchStart", p.centre("#pad [data-key=Right]"))
    p.until("the pad's Right held did not walk: %s" % p.events(), lambda: walked(p), 60)
    p.touch("touchEnd")
    p.tap("#actions [data-menu=stop]")
    keys = {l for l in p.events() if l.startswith("key")}
    if keys != {"keydown 39", "keyup 39"}:
        fail("%s: the game by touch had other keys than the pad's Right: %s" % (p.name, keys))


def state(p, *fields):
    """Fields of the game's state record as the recording so far closes."""
    script = p.recording()
    return [int(re.search(r"^expect %s (-?\d+)$" % f, script, re.M).group(1)) for f in fields]


def keys_to_game_over(p):
    """Started by F2, then keys to the quickest death from the start place:
    left along the bottom floor to the ladder at 6750, up it, left on the
    floor above into its hole; each key held until the player moves or a
    moment has passed (a key pressed while the player dies reaches no
    game; the next takes the banner of the respawn; a mine or a creature
    on the way takes the life as well), until the last life is taken."""
    p.key("F2")
    p.until("F2 started no game", lambda: p.recording().count("menu start") == 1)
    deadline = time.monotonic() + 300
    while not ended(p):
        if time.monotonic() > deadline:
            fail("%s: no game over in 300 s of keys: %s" % (p.name, p.events()[-10:]))
        x, y = state(p, "playerx", "playery")
        if y == 6315:
            name = "Left" if x > 6750 else "Right" if x < 6750 else "Up"
        else:
            name = "Up" if x == 6750 and 5065 < y < 6315 else "Left"
        p.key(name, True)
        webcheck.until(15, 0.1, lambda: ended(p) or state(p, "playerx", "playery") != [x, y])
        p.key(name, False)


def submit(p):
    p.click("#table-submit")
    return p.until("Submit had no answer", lambda: (
        lambda t: t if t and t != "Sending\u2026" else None)(p.text("table-answer")), 60)


def verified(recording):
    """zorbin-sim --verify's verdict of a recording."""
    path = os.path.join(work, "downloaded.zs")
    with open(path, "wb") as f:
        f.write(recording)
    p = subprocess.run([sim, "--verify", path], capture_output=True, text=True)
    if p.returncode != 0:
        fail("zorbin-sim --verify refuses the listed recording: " + p.stderr)
    return json.loads(p.stdout)


def listed(p, server, answer, how):
    """The entry Submit answered with: on the live table, NAME's, its score
    what zorbin-sim --verify proves of its recording as downloaded, and a
    row of the live table; gives the entry and the verdict."""
    if not re.match(r"[\d,]+ on the live table: place \d+\. See it in the table$", answer):
        fail("%s, %s: Submit answered %r, not a place on the live table" % (p.name, how, answer))
    href = p.run("document.querySelector('#table-answer a').href")
    entry_id = int(href.split("at=")[1])
    entry = json.loads(server.get("api/games/%d" % entry_id))
    verdict = verified(server.get("api/games/%d/recording" % entry_id))
    score = max(g["score"] for g in verdict["games"])
    if entry["table"] != "live" or entry["name"] != NAME or entry["score"] != score:
        fail("%s, %s: the listed entry %s is not the verified live game of %s (%s)"
             % (p.name, how, entry, NAME, verdict))
    rows = json.loads(server.get("api/scores?table=live&limit=100"))["entries"]
    if not any(r["id"] == entry_id and r["score"] == score and r["name"] == NAME for r in rows):
        fail("%s, %s: the live table does not list entry %d: %s" % (p.name, how, entry_id, rows))
    return entry, verdict


def watched(p, server, entry, end_screen, how):
    """Watch plays the listed game to the same final screen and re-proves
    it here."""
    p.load(server.url + "?watch=%d" % entry["id"])
    p.until("%s: Watch did not play the game to its end: %r" % (how, p.text("replay")),
            lambda: "went as recorded" in (p.text("replay") or ""),
            entry["game_ms"] / 1000 + 120)
    p.run("zorbinPage.repaint() || 0")
    screen = p.run(CANVAS)
    if screen != end_screen:
        fail("%s, %s: Watch ended on another screen (%s) than the game (%s)"
             % (p.name, how, screen, end_screen))
    note = p.until("%s: Watch did not re-prove the game: %r" % (how, p.text("watch-note")),
                   lambda: (lambda t: t if t and "re-prov" in t and "\u2026" not in t
                            else None)(p.text("watch-note")), 120)
    want = "re-proved here: " + "{:,}".format(entry["score"])
    if not note.endswith(want) or NAME not in note:
        fail("%s, %s: Watch says %r, not %s's game %s" % (p.name, how, note, NAME, want))


def chromium():
    port = free_port()
    data = os.path.join(work, "chromium")
    server = Scores(port, data)
    p = Chromium(server.url, "--touch-events=enabled", size=SIZE)
    try:
        p.load()
        games = []
        for how, game in (("keys, then Stop by touch", keys_then_touch_stop),
                          ("wholly by touch", wholly_by_touch)):
            end_screen = play_for_table(p, game)
            games.append((how, end_screen) + listed(p, server, submit(p), how))

        # The server goes away before the next game is sent: kept, also
        # across a reload (the page from its service worker), then sent.
        play_for_table(p, keys_then_touch_stop)
        server.stop()
        answer = submit(p)
        if answer != UNREACHABLE:
            fail("with the server stopped, Submit answered %r" % answer)
        p.load("http://127.0.0.1:%d/" % port)
        p.until("after a reload with the server stopped the kept recording is not said: %r"
                % p.text("table-answer"), lambda: p.text("table-answer") == UNREACHABLE)
        server = Scores(port, data)
        p.load(server.url)
        p.until("with the server back the kept recording is not offered",
                lambda: (p.text("table-what") or "").startswith("A game of yours"))
        answer = submit(p)
        if not re.match(r"[\d,]+ on the (live|open) table: place \d+\.", answer or ""):
            fail("the kept recording, sent again, was answered %r" % answer)
        entries = [e for table in ("live", "open") for e in json.loads(
            server.get("api/scores?table=%s" % table))["entries"]]
        if len(entries) != 3 or p.run("localStorage.getItem('zorbin-pending')"):
            fail("after the third Submit the tables list %s and the page keeps %s"
                 % (entries, p.run("localStorage.getItem('zorbin-pending')")))

        for how, end_screen, entry, _ in games:
            watched(p, server, entry, end_screen, how)
    finally:
        p.quit()
        server.stop()
    print("play for the table in Chromium: by keys and by touch, each game listed as "
          "zorbin-sim proves it, watched to the same screen and re-proved here; one kept "
          "while the server was away and sent when it was back")
    plain_static(Chromium)


def plain_static(browser):
    """From a plain static server: nothing of the table."""
    with webcheck.Server(serve_py, web_dir) as plain:
        p = browser(plain.url)
        try:
            p.load()
            p.until("the page never asked whether a score server serves it", lambda: p.run(
                "performance.getEntriesByType('resource').some("
                "(r) => r.name.endsWith('/api/health') && r.responseEnd > 0)"))
            shown = p.run("['for-table', 'table-link', 'table-panel', 'watch-note']"
                          ".filter((id) => document.getElementById(id) && "
                          "!document.getElementById(id).hidden)")
            if shown:
                fail("%s: from a plain static server the page shows %s" % (p.name, shown))
        finally:
            p.quit()
    print("play for the table in %s: a page from a plain static server shows none of it"
          % p.name)


def firefox():
    server = Scores(free_port(), os.path.join(work, "firefox"))
    p = Firefox(server.url, size=SIZE)
    try:
        p.load()
        end_screen = play_for_table(p, keys_to_game_over)
        entry, verdict = listed(p, server, submit(p), "by keys")
        if [g["ended"] for g in verdict["games"]] != ["game over"]:
            fail("Firefox: the game played by keys did not end in game over: %s" % verdict)
        watched(p, server, entry, end_screen, "by keys")
    finally:
        p.quit()
        server.stop()
    print("play for the table in Firefox: by keys to game over (%s in %.0f s), listed as "
          "zorbin-sim proves it, watched to the same screen and re-proved here"
          % ("{:,}".format(entry["score"]), entry["game_ms"] / 1000))
    plain_static(Firefox)


try:
    for b in browsers:
        {"chromium": chromium, "firefox": firefox}[b]()
finally:
    shutil.rmtree(work, ignore_errors=True)
