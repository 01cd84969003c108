#!/usr/bin/python3
"""The game's page served by zorbin-scores, played for the table in
headless Chromium through the real server:

  - Play for the table: the name typed, a live seed from the server, the
    game on it started by F2 (keys) and stopped by the touch control's Stop
    (by touch); Submit lists it on the live table, and its listed score is
    what zorbin-sim --verify gives for the downloaded recording;
  - the server stopped mid-way: Submit says the server cannot be reached and
    the recording is kept, also across a reload; with the server back the
    same recording is submitted and listed;
  - Watch (/?watch=ID) plays the listed game to the same final screen as the
    game had when it ended, and re-proves it in the browser;
  - from a plain static server the page shows none of it.

    play_for_table_test.py WEB-DIR SERVE-PY ZORBIN-SCORES ZORBIN-SIM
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
from webcheck import fail, until  # noqa: E402

web_dir, serve_py, scores_bin, sim = sys.argv[1:5]
work = tempfile.mkdtemp(prefix="zorbin-play-table-")
NAME = "Ann Lee"

# A digest of the playfield's canvas as the page drew it.
CANVAS = """const c = document.getElementById('playfield');
const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
let h = 2166136261;
for (let i = 0; i < d.length; i++) h = Math.imul(h ^ d[i], 16777619) >>> 0;
return [c.width, c.height, h];"""


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Scores:
    def __init__(self, port):
        self.log = open(os.path.join(work, "server.log"), "a")
        self.proc = subprocess.Popen(
            [scores_bin, "--listen", "127.0.0.1:%d" % port, "--data", os.path.join(work, "data"),
             "--web", web_dir, "--rate", "0"], stdout=subprocess.PIPE, stderr=self.log, text=True)
        line = self.proc.stdout.readline()
        if not line.startswith("listening on "):
            fail("zorbin-scores did not start on port %d: %r" % (port, line))
        self.url = line.split()[-1]

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            self.proc.wait(30)
        self.log.close()


def key_event(d, name, down):
    k, code, vk = {"F2": ("F2", "F2", 113), "Right": ("ArrowRight", "ArrowRight", 39)}[name]
    d.execute_cdp_cmd("Input.dispatchKeyEvent", {
        "type": "rawKeyDown" if down else "keyUp", "key": k, "code": code,
        "windowsVirtualKeyCode": vk, "nativeVirtualKeyCode": vk})


def tap(d, selector):
    """A finger's tap on the middle of an element."""
    x, y = d.execute_script("const r = document.querySelector(arguments[0])"
                            ".getBoundingClientRect(); return [r.x + r.width / 2, "
                            "r.y + r.height / 2];", selector)
    for kind in ("touchStart", "touchEnd"):
        d.execute_cdp_cmd("Input.dispatchTouchEvent", {
            "type": kind, "touchPoints": [] if kind == "touchEnd" else [{"x": x, "y": y}]})


def text_of(d, element_id):
    return d.execute_script("const e = document.getElementById(arguments[0]); "
                            "return !e || e.hidden ? null : e.textContent", element_id)


def page_up(d, url):
    d.get(url)
    if not until(300, 0.1, lambda: d.execute_script(
            "return !!window.zorbinPage && window.zorbinPage.stats.firstFrame !== null")):
        fail("the game's page drew no first frame at %s" % url)


def health_asked(d):
    return d.execute_script("return performance.getEntriesByType('resource').some("
                            "(r) => r.name.endsWith('/api/health') && r.responseEnd > 0)")


def play_for_table(d):
    """Play for the table by the page's controls: the game on the live seed,
    started by F2, a walk, stopped by the touch control. Gives the seed
    the server gave (from the recording) and the canvas at the game's end."""
    if not until(300, 0.1, lambda: text_of(d, "for-table")):
        fail("the page served by zorbin-scores offers no Play for the table")
    d.execute_script("document.getElementById('for-table').click()")
    box = d.find_element("id", "table-name")
    box.clear()
    box.send_keys(NAME)
    d.find_element("id", "table-seed").click()
    if not until(300, 0.1, lambda: (text_of(d, "watch-note") or "").startswith("A game for the")):
        fail("no live seed: %s" % text_of(d, "table-answer"))
    key_event(d, "F2", True)
    key_event(d, "F2", False)
    until(100, 0.1, lambda: d.execute_script("return zorbinPage.recording()").count(
        "menu start") == 1)
    # A walk, pressed anew until it is past the section's banner and counted.
    deadline = time.time() + 10
    while time.time() < deadline and not re.search(r"^keydown 39\nwait [1-9]", d.execute_script(
            "return zorbinPage.recording()"), re.M):
        key_event(d, "Right", True)
        time.sleep(0.5)
        key_event(d, "Right", False)
    # Stop by touch: the first touch shows the touch controls.
    tap(d, "#playfield")
    if not until(100, 0.1, lambda: d.execute_script("return zorbinPage.touchShown()")):
        fail("a touch did not show the touch controls")
    tap(d, "#actions [data-menu=stop]")
    if not until(300, 0.1, lambda: (text_of(d, "table-what") or "").startswith(
            "Your game for the live table ended")):
        fail("the end of the game offered no Submit: %s" % text_of(d, "table-what"))
    # A key hides the touch controls (the recording is kept already), so
    # the playfield has the whole screen, as it has when watched.
    d.execute_script("document.activeElement.blur()")
    key_event(d, "Right", True)
    key_event(d, "Right", False)
    if not until(100, 0.1, lambda: not d.execute_script("return zorbinPage.touchShown()")):
        fail("a key did not hide the touch controls")
    d.execute_script("zorbinPage.repaint()")
    return d.execute_script(CANVAS)


def submit(d):
    d.find_element("id", "table-submit").click()
    return until(300, 0.1, lambda: (lambda t: t if t and t != "Sending\u2026" else None)(
        text_of(d, "table-answer")))


def verified_score(recording):
    path = os.path.join(work, "downloaded.zs")
    with open(path, "wb") as f:
        f.write(recording)
    p = subprocess.run([sim, "--verify", path], capture_output=True, text=True)
    if p.returncode != 0:
        fail("zorbin-sim --verify refuses the listed recording: " + p.stderr)
    games = json.loads(p.stdout)["games"]
    return max(g["score"] for g in games)


def main():
    port = free_port()
    server = Scores(port)
    d = webcheck.chromium("--touch-events=enabled")
    try:
        page_up(d, server.url)
        end_screen = play_for_table(d)
        answer = submit(d)
        if not re.match(r"[\d,]+ on the live table: place \d+\. See it in the table$", answer):
            fail("Submit answered %r, not a place on the live table" % answer)
        href = d.execute_script("return document.querySelector('#table-answer a').href")
        entry_id = int(href.split("at=")[1])
        with urllib.request.urlopen(server.url + "api/games/%d" % entry_id, timeout=60) as a:
            entry = json.load(a)
        with urllib.request.urlopen(server.url + "api/games/%d/recording" % entry_id,
                                    timeout=60) as a:
            recording = a.read()
        if entry["table"] != "live" or entry["name"] != NAME or \
                entry["score"] != verified_score(recording):
            fail("the listed entry %s is not the verified live game of %s" % (entry, NAME))

        # The server goes away before the next game is sent: kept, also
        # across a reload (the page from its service worker), then sent.
        play_for_table(d)
        server.stop()
        answer = submit(d)
        if answer != "The server cannot be reached: the recording is kept, try again.":
            fail("with the server stopped, Submit answered %r" % answer)
        kept = d.execute_script("return JSON.parse(localStorage.getItem('zorbin-pending'))")
        page_up(d, "http://127.0.0.1:%d/" % port)
        if not until(300, 0.1, lambda: text_of(d, "table-answer") ==
                     "The server cannot be reached: the recording is kept, try again."):
            fail("after a reload with the server stopped the kept recording is not said: %r"
                 % text_of(d, "table-answer"))
        server = Scores(port)
        page_up(d, server.url)
        if not until(300, 0.1, lambda: (text_of(d, "table-what") or "").startswith(
                "A game of yours")):
            fail("with the server back the kept recording is not offered")
        answer = submit(d)
        if not re.match(r"[\d,]+ on the (live|open) table: place \d+\.", answer or ""):
            fail("the kept recording, sent again, was answered %r" % answer)
        with urllib.request.urlopen(server.url + "api/scores?table=live", timeout=60) as a:
            live = json.load(a)["entries"]
        with urllib.request.urlopen(server.url + "api/scores?table=open", timeout=60) as a:
            listed = live + json.load(a)["entries"]
        if len(listed) != 2 or d.execute_script("return localStorage.getItem('zorbin-pending')"):
            fail("after the second Submit the tables list %s and the page keeps %s"
                 % (listed, kept))

        # Watch the first game: the same final screen, re-proved here.
        page_up(d, server.url + "?watch=%d" % entry_id)
        if not until(600, 0.1, lambda: "went as recorded" in (text_of(d, "replay") or "")):
            fail("Watch did not play the game to its end: %r" % text_of(d, "replay"))
        d.execute_script("zorbinPage.repaint()")
        watched = d.execute_script(CANVAS)
        if watched != end_screen:
            fail("Watch ended on another screen (%s) than the game (%s)" % (watched, end_screen))
        note = until(300, 0.1, lambda: (lambda t: t if t and "re-prov" in t and
                                        "\u2026" not in t else None)(text_of(d, "watch-note")))
        want = "re-proved here: " + "{:,}".format(entry["score"])
        if not note or not note.endswith(want) or NAME not in note:
            fail("Watch says %r, not %s's game %s" % (note, NAME, want))
        print("play for the table: a live game submitted and listed as zorbin-sim proves it; "
              "kept while the server was away and sent when it was back; watched to the same "
              "screen and re-proved here")
    finally:
        d.quit()
        server.stop()

    # From a plain static server: nothing of the table.
    with webcheck.Server(serve_py, web_dir) as plain:
        d = webcheck.chromium()
        try:
            page_up(d, plain.url)
            if not until(300, 0.1, lambda: health_asked(d)):
                fail("the page never asked whether a score server serves it")
            shown = d.execute_script("return ['for-table', 'table-link', 'table-panel', "
                                     "'watch-note'].filter((id) => "
                                     "document.getElementById(id) && "
                                     "!document.getElementById(id).hidden)")
            if shown:
                fail("from a plain static server the page shows %s" % shown)
        finally:
            d.quit()
    print("play for the table: a page from a plain static server shows none of it")


try:
    main()
finally:
    shutil.rmtree(work, ignore_errors=True)
