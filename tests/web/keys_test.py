#!/usr/bin/python3
"""Keys of the player's own in the page, in headless Chromium and Firefox:

  - the Keys panel sets a game key by the key pressed, refuses the page's
    own keys (P, F2, Escape, Tab) and swaps a key another game key has;
  - the keys are kept over a reload;
  - the remapped keys play: the recording holds the game's own codes (D
    set for Right reaches the game as Right, A for Jump as Space, and the
    arrow Right, no game key's now, as no key of the game), and it replays
    in zorbin-sim for Node.js;
  - Defaults brings the game's own keys back, also over a reload.

    keys_test.py WEB-DIR SERVE-PY ZORBIN-SIM-JS
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import webcheck  # noqa: E402
from page_driver import each_browser, replays  # noqa: E402
from webcheck import fail  # noqa: E402

web_dir, serve_py, sim_js = sys.argv[1:4]
node = webcheck.find_program("ZORBIN_NODE", "node", "nodejs")


def shown(p):
    return p.run("Array.from(document.querySelectorAll('[data-game-key]'))"
                 ".map((b) => b.dataset.gameKey + '=' + b.textContent).join(' ')")


def set_key(p, game_key, name):
    """Presses the key for a game key in the panel; what the panel says."""
    p.click("[data-game-key=%s]" % game_key)
    p.key(name)
    return p.run("document.getElementById('keys-message').textContent")


def main(p):
    p.load()
    defaults = shown(p)
    if defaults != "Left=Left Right=Right Up=Up Down=Down Jump=Space":
        fail(p.name + ": the keys at first are %s" % defaults)
    p.click("#keys-open")
    p.until("Keys opened no panel", lambda: p.run("!document.getElementById('keys-panel').hidden"))
    for refused in ("P", "F2", "Escape", "Tab"):
        said = set_key(p, "Jump", refused)
        if "cannot be Jump" not in said or "Jump=Press" not in shown(p):
            fail(p.name + ": %s was not refused for Jump: %r, %s" % (refused, said, shown(p)))
    if "menu start" in p.recording():
        fail(p.name + ": F2 pressed for the panel started a game")
    p.key("W")  # Jump, still waiting, takes W
    set_key(p, "Right", "D")
    said = set_key(p, "Left", "W")  # Jump's: Jump takes Left's arrow
    if "Left=W" not in shown(p) or "Jump=Left" not in shown(p) or "Jump" not in said:
        fail(p.name + ": Jump's key set for Left swapped nothing: %r, %s" % (said, shown(p)))
    set_key(p, "Jump", "A")
    mine = shown(p)
    if mine != "Left=W Right=D Up=Up Down=Down Jump=A":
        fail(p.name + ": the keys set are %s" % mine)
    p.click("#keys-close")
    p.load()
    if shown(p) != mine:
        fail(p.name + ": after a reload the keys are %s, not %s" % (shown(p), mine))

    script = p.play([("D", 39), ("Right", 255), ("A", 32)])
    lines = script.splitlines()
    for want in ("keydown 39", "keyup 39", "keydown 32", "keyup 32", "keydown 255"):
        if want not in lines:
            fail(p.name + ": the recording of the remapped keys has no %r: %s"
                 % (want, [l for l in lines if l.startswith("key")]))
    if any(l in ("keydown 68", "keydown 65") for l in lines):
        fail(p.name + ": a player's own key reached the game as itself")
    replays(node, sim_js, script, "The recording played with remapped keys")

    p.click("#keys-open")
    p.click("#keys-defaults")
    if shown(p) != defaults:
        fail(p.name + ": Defaults left %s" % shown(p))
    p.load()
    if shown(p) != defaults:
        fail(p.name + ": after Defaults and a reload the keys are %s" % shown(p))
    return "%d lines replayed" % len(lines)


with webcheck.Server(serve_py, web_dir) as server:
    print("web: the player's own keys play and are kept (%s)" % each_browser(server.url, main))
