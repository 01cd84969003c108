#!/usr/bin/python3
"""Every game played kept in the browser, and the Games list, in headless
Chromium and Firefox:

  - each game played is kept: two games stopped, the list shows both
    after a reload, newest first and best first (each order chosen first
    once);
  - a game downloaded from the list is the game played and replays in
    zorbin-sim for Node.js with status 0 and every expect holding; Watch
    replays it in the page, to its end, without keeping it again; Delete
    removes it, also over a reload;
  - a game in play when the page is reloaded is kept; past the newest 50
    and the best 20 the other games go once a new one is kept;
  - a game the browser's full storage refuses is said plainly and changes
    no game kept before.

    games_test.py WEB-DIR SERVE-PY ZORBIN-SIM-JS
"""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import webcheck  # noqa: E402
from page_driver import each_browser, replays  # noqa: E402
from webcheck import fail  # noqa: E402

web_dir, serve_py, sim_js = sys.argv[1:4]
node = webcheck.find_program("ZORBIN_NODE", "node", "nodejs")


def kept(p):
    return sorted(p.run("Object.keys(localStorage).filter((k) => k.startsWith('zorbin-game/'))"))


def listed(p, order):
    """The ids of the Games list's rows, in `order`."""
    p.run("(() => { const o = document.getElementById('games-order'); o.value = '%s';"
          " o.dispatchEvent(new Event('change')); return 0; })()" % order)
    return p.run("Array.from(document.querySelectorAll('#games-list .game'))"
                 ".map((r) => r.dataset.id)")


def status(p):
    return p.run("document.getElementById('replay').textContent")


def main(p):
    p.load()
    if kept(p):
        fail(p.name + ": a new browser has games kept: %s" % kept(p))
    first = p.play([("Right", 39)]).splitlines()
    p.until("the first game was not kept", lambda: len(kept(p)) == 1)
    p.play([("Up", 38)])
    p.until("the second game was not kept", lambda: len(kept(p)) == 2)
    two = kept(p)
    by_end = sorted(two, key=lambda i: int(i.split("/")[1]))  # oldest first
    scores = {i: int(i.split("/")[2]) for i in two}

    for orders in (("best", "newest"), ("newest", "best")):
        p.load()
        p.click("#games-open")
        got = {o: listed(p, o) for o in orders}
        if got["newest"] != by_end[::-1]:
            fail(p.name + ": after a reload newest first is %s, kept %s" % (got["newest"], two))
        if sorted(got["best"]) != two or \
                [scores[i] for i in got["best"]] != sorted(scores.values(), reverse=True):
            fail(p.name + ": after a reload best first is %s, kept %s" % (got["best"], two))
        rows = p.run("document.querySelectorAll('#games-list .game')[0].innerText")
        if str(scores[got[orders[-1]][0]]) not in rows:
            fail(p.name + ": the list's row does not show the game's score: %r" % rows)
        p.click("#games-close")

    # The older game downloaded from the list: the first game played.
    p.click("#games-open")
    listed(p, "newest")
    p.click("#games-list .game:last-child button:nth-child(2)")
    downloaded = p.downloaded()
    played = first[:first.index("menu stop") + 1]
    if downloaded.splitlines()[:len(played)] != played:
        fail(p.name + ": the game downloaded is not the first game played")
    replays(node, sim_js, downloaded, "The game downloaded from the list")

    # Delete the newest: gone from the list, from the browser, after a reload.
    p.click("#games-list .game:first-of-type button:nth-child(3)")
    if kept(p) != [by_end[0]] or listed(p, "newest") != [by_end[0]]:
        fail(p.name + ": Delete left %s, the list %s" % (kept(p), listed(p, "newest")))
    p.load()
    if kept(p) != [by_end[0]]:
        fail(p.name + ": after a reload the games kept are %s" % kept(p))

    # Watch: the page's own replay of the kept game, to its end.
    p.click("#games-open")
    p.click("#games-list .game button")
    p.until("Watch played no replay to its end", lambda: "went as recorded" in status(p))
    if kept(p) != [by_end[0]]:
        fail(p.name + ": watching a game kept it again: %s" % kept(p))

    # A game in play when the page goes is kept.
    p.key("F2")
    p.until("F2 started no game", lambda: "menu start" in p.recording())
    time.sleep(0.3)
    p.load()
    if len(kept(p)) != 2:
        fail(p.name + ": the game in play when the page was reloaded was not kept: %s" % kept(p))

    # Past the newest 50 and the best 20 the oldest go once a game is kept.
    old = ["zorbin-game/%d/%d/1/60000/%016x" % (1000 + k, (k * 37) % 101 * 100, k)
           for k in range(70)]
    p.run("(() => { for (const id of %r) localStorage.setItem(id, 'x'); return 0; })()" % old)
    p.play([("Up", 38)])
    p.until("the new game was not kept", lambda: any(i not in old and i not in two
                                                    for i in kept(p)))
    games = [(i, int(i.split("/")[1]), int(i.split("/")[2])) for i in set(old) | set(kept(p))]
    newest = sorted(games, key=lambda g: -g[1])[:50]
    best = sorted(games, key=lambda g: (-g[2], g[1]))[:20]
    if kept(p) != sorted({g[0] for g in newest + best}):
        fail(p.name + ": of %d games the %d kept are not the newest 50 and the best 20"
             % (len(games), len(kept(p))))

    # The browser's storage full: said plainly, no game kept before lost.
    before = {i: p.run("localStorage.getItem(%r)" % i) for i in kept(p)}
    p.run("(() => { const set = Storage.prototype.setItem; Storage.prototype.setItem ="
          " function (k, v) { if (k.startsWith('zorbin-game/')) throw new DOMException("
          "'full', 'QuotaExceededError'); return set.call(this, k, v); }; return 0; })()")
    p.play([("Up", 38)])
    said = p.until("a game that could not be kept was not said", lambda: status(p))
    if "could not be kept" not in said or "storage" not in said:
        fail(p.name + ": a full storage was said as %r" % said)
    if {i: p.run("localStorage.getItem(%r)" % i) for i in kept(p)} != before:
        fail(p.name + ": a game that could not be kept changed those kept before")
    return "%d lines replayed" % len(downloaded.splitlines())


with webcheck.Server(serve_py, web_dir) as server:
    print("web: every game kept, listed, downloaded, watched and deleted (%s)"
          % each_browser(server.url, main))
