#!/usr/bin/python3
"""The score table through the real server: zorbin-scores on 127.0.0.1
serving the game's page, the table's page and the API from one origin,
driven by headless Chromium (and the table's page once by Firefox):

  - the game's page starts and plays under the server's
    Content-Security-Policy (no violation), and its service worker
    registers; a game played there is a real recording, which
    zorbin-sim --verify proves;
  - submitted, it is listed on the table's page with the score the native
    verifier gives, and Re-prove, reached by the keyboard alone, replays it
    in the browser with the game's verifier to the same score;
  - forged recordings (an edited expect, a typed `set`) are refused with
    the verifier's line and never listed;
  - a name with markup is refused by the API, and one put into the
    database by hand is shown as text: no element made, no script run;
  - on a phone (390 px upright) the table fits its width.

    table_test.py WEB-DIR ZORBIN-SCORES ZORBIN-SIM
"""
import json
import os
import re
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import webcheck  # noqa: E402
from webcheck import fail, until  # noqa: E402

web_dir, scores_bin, sim = sys.argv[1:4]
MARKUP = "<img src=x onerror=alert(1)>"
work = tempfile.mkdtemp(prefix="zorbin-table-test-")

# Before any script of a page: every policy violation and every alert kept.
WATCH_PAGE = """
window.__violations = [];
window.__alerts = 0;
addEventListener('securitypolicyviolation',
                 (e) => __violations.push(e.violatedDirective + ' ' + e.blockedURI));
window.alert = () => { window.__alerts++; };
"""


class Scores:
    """zorbin-scores on a free loopback port, with a data folder of its own."""

    def __init__(self, data):
        self.err = open(os.path.join(work, "server.log"), "a")
        self.proc = subprocess.Popen(
            [scores_bin, "--listen", "127.0.0.1:0", "--data", data, "--web", web_dir,
             "--rate", "0"], stdout=subprocess.PIPE, stderr=self.err, text=True)
        line = self.proc.stdout.readline()
        if not line.startswith("listening on http://127.0.0.1:"):
            self.stop()
            fail("zorbin-scores did not say where it listens: %r" % line)
        self.url = line.split()[-1]

    def call(self, method, path, body=None, key=None):
        headers = {"Content-Type": "text/plain"}
        if key:
            headers["Authorization"] = "Bearer " + key
        req = urllib.request.Request(self.url + path.lstrip("/"), method=method, headers=headers,
                                     data=body.encode() if isinstance(body, str) else body)
        try:
            with urllib.request.urlopen(req, timeout=60) as a:
                return a.status, json.load(a)
        except urllib.error.HTTPError as e:
            return e.code, json.load(e)

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            self.proc.wait(30)
        self.err.close()


def key_event(d, name, down):
    k, code, vk = {"F2": ("F2", "F2", 113), "Right": ("ArrowRight", "ArrowRight", 39),
                   "Tab": ("Tab", "Tab", 9), "Enter": ("Enter", "Enter", 13)}[name]
    event = {"type": "rawKeyDown" if down else "keyUp", "key": k, "code": code,
             "windowsVirtualKeyCode": vk, "nativeVirtualKeyCode": vk}
    if down and name == "Enter":
        event.update(type="keyDown", text="\r")  # with its character, as a keyboard's
    d.execute_cdp_cmd("Input.dispatchKeyEvent", event)


def press(d, name):
    key_event(d, name, True)
    key_event(d, name, False)


def verified(text):
    """zorbin-sim --verify's verdict of a recording: the JSON, or None."""
    path = os.path.join(work, "check.zs")
    with open(path, "w") as f:
        f.write(text)
    p = subprocess.run([sim, "--verify", path], capture_output=True, text=True)
    return json.loads(p.stdout) if p.returncode == 0 else None


def best(verdict):
    games = verdict["games"]
    return max(games, key=lambda g: (g["score"], -games.index(g)))


def scored(d):
    m = re.findall(r"^expect score (\d+)$", d.execute_script("return zorbinPage.recording()"),
                   re.M)
    return bool(m) and int(m[-1]) > 0


def play_a_game(d, server):
    """A game played in the game's page as served by the server: its
    recording, once the score has risen."""
    d.get(server.url)
    if not until(300, 0.1, lambda: d.execute_script(
            "return !!window.zorbinPage && window.zorbinPage.stats.firstFrame !== null")):
        fail("the game's page drew no first frame under the server's policy")
    press(d, "F2")
    # Walking right from the start place gathers points on most seeds (a
    # key while the section's banner shows only takes the banner away: the
    # walk is pressed anew until it scores or ten seconds have passed).
    deadline = time.time() + 10
    while time.time() < deadline and not scored(d):
        key_event(d, "Right", True)
        until(10, 0.2, lambda: scored(d))
        key_event(d, "Right", False)
    recording = d.execute_script("return zorbinPage.recording()")
    if not re.search(r"^keydown 39$", recording, re.M):
        fail("the page's recording has no walk:\n" + recording)
    return recording


def table_rows(d):
    return d.execute_script("""return Array.from(document.querySelectorAll('#rows tr'), (tr) =>
        [tr.dataset.id, tr.querySelector('.name').textContent,
         tr.querySelector('.score').textContent, tr.querySelector('.rank').textContent,
         tr.classList.contains('mine')]);""")


def open_table(d, server, table="open"):
    d.get(server.url + "scores?table=" + table)
    if not until(300, 0.1, lambda: d.execute_script(
            "return performance.getEntriesByName('zorbin-table-shown').length > 0")):
        fail("the table's page showed no page of entries: %s" %
             d.execute_script("return document.getElementById('status').textContent"))


def main():
    server = Scores(os.path.join(work, "data"))
    d = webcheck.chromium()
    try:
        d.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": WATCH_PAGE})
        recording = play_a_game(d, server)
        if not until(300, 0.1, lambda: d.execute_script(
                "return navigator.serviceWorker.controller !== null")):
            fail("the game's page's service worker did not take the page under the server")
        violations = d.execute_script("return window.__violations")
        if violations:
            fail("the game's page broke the server's policy: %s" % violations)
        verdict = verified(recording)
        if verdict is None:
            fail("the page's recording does not verify in zorbin-sim")
        score = best(verdict)["score"]

        # Submitted, and forged ones refused.
        ann = "a" * 32
        status, entry = server.call("POST", "/api/games?name=Ann%20Lee", recording, ann)
        if status != 201 or entry["score"] != score:
            fail("the real recording was answered %d %s, not 201 with score %d"
                 % (status, entry, score))
        forgeries = {
            "an edited expect": re.sub(r"^expect score \d+$", "expect score 99990", recording,
                                       flags=re.M),
            "a typed set": recording.replace("\nexpect score", "\nset score 99990\nexpect score",
                                             1),
        }
        for what, forged in forgeries.items():
            status, answer = server.call("POST", "/api/games?name=Ann%20Lee", forged, ann)
            if status != 422 or not answer.get("error", "").startswith("line "):
                fail("a recording with %s was answered %d %s, not 422 with its line"
                     % (what, status, answer))
        status, answer = server.call("POST", "/api/games?name=" + urllib.request.quote(MARKUP),
                                     recording.replace("\n", "\n# again\n", 1), "m" * 32)
        if status != 400:
            fail("a name with markup was answered %d %s, not 400" % (status, answer))
        # One put into the database by hand (an older server, a slip) is still
    # text; it is listed after the real one (as long a game as can be).
        db = sqlite3.connect(os.path.join(work, "data", "scores.sqlite3"), timeout=30)
        db.execute("""INSERT INTO entries (hash, name_key, name, score, order_score, section,
            game_ms, recording_ms, game, games, ended, build, seed, tbl, submitted_ms,
            proved_with) VALUES ('by hand', 'by hand', ?, 0, 0, 1, 86400000, 86400000, 1, 1,
            'game over', NULL, '1', 'open', 1800000000000, 'by hand')""", (MARKUP,))
        db.commit()
        db.close()

        # The table's page: the entry with the native verifier's score, the
        # markup as text, the player's own row marked.
        d.execute_script("localStorage.setItem('zorbin-player', "
                         "JSON.stringify({name: 'ann lee', key: 'x'}))")
        open_table(d, server)
        rows = table_rows(d)
        listed = [r for r in rows if r[0] == str(entry["id"])]
        if len(rows) != 2 or not listed:
            fail("the open table lists %s: not the real recording and the hand-put entry alone"
                 % rows)
        if listed[0][1:] != ["Ann Lee", "{:,}".format(score), "1", True]:
            fail("the real recording is listed as %s, not Ann Lee (marked as ours) with %d at 1"
                 % (listed[0], score))
        shown = [r for r in rows if r[0] != str(entry["id"])][0]
        if shown[1] != MARKUP or shown[4]:
            fail("the name with markup is shown as %r" % shown[1])
        made = d.execute_script("return [document.querySelectorAll('main img').length, "
                                "window.__alerts, window.__violations]")
        if made != [0, 0, []]:
            fail("the name with markup made elements, alerts or violations: %s" % made)

        # Re-prove by the keyboard alone: Tab to the real entry's button, Enter.
        d.execute_script("document.activeElement.blur()")
        target = "Re-prove the game of Ann Lee, " + "{:,}".format(score) + " here"
        for _ in range(40):
            press(d, "Tab")
            if d.execute_script("return document.activeElement.getAttribute('aria-label')") \
                    == target:
                break
        else:
            fail("Tab never reached the entry's Re-prove button")
        press(d, "Enter")
        proof = until(300, 0.1, lambda: d.execute_script(
            "const p = document.querySelector('tr[data-id=\"%d\"] .proof.good, "
            "tr[data-id=\"%d\"] .proof.bad'); return p && p.textContent" % (entry["id"],
                                                                          entry["id"])))
        if proof != "re-proved here: " + "{:,}".format(score):
            fail("re-proved in the browser: %r, not the score %d" % (proof, score))

        # Upright on a phone: nothing wider than the screen.
        webcheck.chromium_viewport(d, 390, 844)
        open_table(d, server)
        wide = d.execute_script("return document.scrollingElement.scrollWidth")
        if wide > 390:
            fail("the table's page is %d px wide on a 390 px phone" % wide)
        print("table: a game of %d played in the page under the policy, listed and re-proved "
              "in Chromium; forgeries refused; markup shown as text" % score)
    finally:
        d.quit()

    # Firefox: the same table, the same proof.
    proc, profile, m = webcheck.firefox()
    try:
        m("WebDriver:NewSession", {"capabilities": {}})
        m("WebDriver:Navigate", {"url": server.url + "scores?table=open"})
        if not until(300, 0.1, lambda: m.script(
                "performance.getEntriesByName('zorbin-table-shown').length > 0")):
            fail("Firefox: the table's page showed no entries")
        m.script("document.querySelector('tr[data-id=\"%d\"] button').click()" % entry["id"])
        proof = until(300, 0.1, lambda: m.script(
            "(document.querySelector('.proof.good, .proof.bad') || {}).textContent"))
        if proof != "re-proved here: " + "{:,}".format(score):
            fail("Firefox: re-proved %r, not the score %d" % (proof, score))
        names = m.script("Array.from(document.querySelectorAll('#rows .name'), (n) => "
                         "n.textContent)")
        if MARKUP not in names or m.script("document.querySelectorAll('main img').length"):
            fail("Firefox: the name with markup is not shown as text: %s" % names)
        print("table: listed and re-proved in Firefox too")
    finally:
        webcheck.firefox_close(proc, profile)
        server.stop()


try:
    main()
finally:
    shutil.rmtree(work, ignore_errors=True)
