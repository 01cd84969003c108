#!/usr/bin/python3
"""The page's surroundings in headless Chromium (and Firefox for a file
opened from disk), from a copy of the built folder served on 127.0.0.1:

  - the one-line key help in the menu bar, which keeps its height;
  - the icon of the manifest is the player as the playfield shows him;
  - recordings given to "Play a recording...": a bad file says why in the
    status line, and so does a file that cannot be read; a 20 MB file says it is larger than the page plays, and
    the game plays on; a valid recording of 3 MB (thousands of waits)
    plays to its end; each try begins with a clean status line;
  - Exit shows no frame: the canvas is not displayed and no pixel of the
    game is left on the screen;
  - after one visit, with the server stopped and the network off, a reload
    plays (F2 and the banner); a new build (another service worker) then
    replaces the kept files, and the old ones go;
  - opened from disk, Chromium says the page must be served over HTTP, and
    Firefox plays it.

    offline_test.py WEB-DIR SERVE-PY E2E-LOOK ZORBIN-SIM
"""
import json
import os
import re
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import webcheck  # noqa: E402
from webcheck import W, fail  # noqa: E402

web_dir, serve_py, looker, sim = sys.argv[1:5]
web_dir = os.path.abspath(web_dir)
look = webcheck.Look(looker)
title = webcheck.title_pictures(sim)

# A copy of the page that the test can turn into a "new build".
site = tempfile.mkdtemp()
shutil.copytree(web_dir, site, dirs_exist_ok=True)
work = tempfile.mkdtemp()


def page(expr):
    return d.execute_script("return " + expr)


def wait_for(what, expr, tries=100):
    if not webcheck.until(tries, 0.1, lambda: page(expr)):
        fail("%s (%s)" % (what, expr))


def press(key, code, vk):
    for kind in ("rawKeyDown", "keyUp"):
        d.execute_cdp_cmd("Input.dispatchKeyEvent", {
            "type": kind, "key": key, "code": code, "windowsVirtualKeyCode": vk,
            "nativeVirtualKeyCode": vk})


def f2():
    press("F2", "F2", 113)


def shot():
    return webcheck.chromium_shot(d, page("window.zorbinPage.playfield()"))


def loaded():
    wait_for("the page drew no first frame",
             "window.zorbinPage && window.zorbinPage.stats.firstFrame !== null")


def plays():
    """F2 starts a game behind the section banner."""
    f2()
    if not webcheck.until(30, 0.1, lambda: (lambda s: look.shows_set(s, 1, 7500, 6315) and
                                            webcheck.banner_up(s))(shot())):
        fail("F2 did not start a game behind its banner")


def status():
    return page("document.getElementById('replay').textContent")


def give(path):
    node = d.execute_cdp_cmd("Runtime.evaluate", {"expression": "document.getElementById('file')"})
    d.execute_cdp_cmd("DOM.setFileInputFiles",
                      {"files": [path], "objectId": node["result"]["objectId"]})


def write(name, text):
    path = os.path.join(work, name)
    with open(path, "w") as f:
        f.write(text)
    return path


def cache_names():
    return d.execute_async_script(
        "const done = arguments[0]; caches.keys().then(done, (e) => done(String(e)));")


def sw_version(folder):
    with open(os.path.join(folder, "sw.js")) as f:
        return re.search(r"const VERSION = '([0-9a-f]+)';", f.read()).group(1)


def icon_is_the_player(s):
    """The 192-pixel icon, every one of its 5 x 5 blocks, against the
    player's four quarters on the 1x playfield at his start place (but for
    their last row and column, which the next quarter covers there: they
    stand 16 2/3 pixels apart)."""
    from PIL import Image

    with open(os.path.join(site, "manifest.webmanifest")) as f:
        manifest = json.load(f)
    if manifest["name"] != "Zorbin Remake" or manifest["background_color"] != "#000000" or \
            manifest["display"] not in ("fullscreen", "standalone"):
        fail("the manifest does not name the game, its black ground and its display: %s"
             % manifest)
    for icon in manifest["icons"]:
        with Image.open(os.path.join(site, icon["src"])) as im:
            if "%dx%d" % im.size != icon["sizes"] or im.format != "PNG":
                fail("%s is %s %s, not the manifest's %s PNG"
                     % (icon["src"], im.format, im.size, icon["sizes"]))
    with Image.open(os.path.join(site, "icon-192.png")) as im:
        rgba = im.convert("RGBA")
    factor, offset = 192 // 34, (192 - 34 * (192 // 34)) // 2
    for q, (left, top) in enumerate(((7500, 6315), (7750, 6315), (7500, 6565), (7750, 6565))):
        for y in range(16):
            for x in range(16):
                want = s.at(left // 15 + x, top // 15 + y)
                for by in range(factor):
                    for bx in range(factor):
                        r, g, b, a = rgba.getpixel((offset + (q % 2 * 17 + x) * factor + bx,
                                                    offset + (q // 2 * 17 + y) * factor + by))
                        got = (r, g, b) if a else (0, 0, 0)
                        if got != want or a not in (0, 255):
                            fail("icon pixel (%d, %d) of quarter %d is %s, the player's is %s"
                                 % (x, y, q + 1, (r, g, b, a), want))


server = webcheck.Server(serve_py, site)
port = server.url.rsplit(":", 1)[1].strip("/")
d = webcheck.chromium()
seen = []
try:
    # The playfield at exactly 1x, between the bars.
    webcheck.chromium_viewport(d, webcheck.W, webcheck.H + webcheck.MENU_BAR + webcheck.LINKS_BAR)
    d.set_script_timeout(30)
    d.get(server.url)
    loaded()

    # The key help, in the menu bar, whose height stays.
    bar = page("(() => { const k = document.getElementById('keys').getBoundingClientRect(); "
               "const l = document.getElementById('menubar').getBoundingClientRect(); "
               "return [k.top, k.bottom, l.top, l.height, k.width, l.bottom]; })()")
    keys = page("document.getElementById('keys').textContent")
    if not all(w in keys for w in ("F2", "arrows", "Down", "Space")) or bar[3] != 25 or \
            bar[0] < bar[2] or bar[1] > bar[5] or bar[4] < 400:
        fail("no one-line key help within the menu bar: %r at %s" % (keys, bar))

    # A bad file: its name and why in the status line.
    give(write("bad.zs", "seed 1\nwalk left\n"))
    wait_for("a bad file gave no message", "document.getElementById('replay').textContent")
    bad = status()
    if "bad.zs" not in bad or "line 2" not in bad:
        fail("the bad file's message does not say which file and line: %r" % bad)

    # A file gone before it is read: a read error, said in place of the last.
    give(os.path.join(work, "gone.zs"))
    wait_for("a file that cannot be read gave no message",
             "document.getElementById('replay').textContent.includes('gone.zs')")
    if "could not be read" not in status() or "bad.zs" in status():
        fail("the read error's message is not the status line alone: %r" % status())

    # 20 MB: too large, said before it is read; the old message is gone.
    big = os.path.join(work, "big.zs")
    with open(big, "wb") as f:
        f.write(b"wait 0\n" * (20 * 1024 * 1024 // 7 + 1))
    give(big)
    wait_for("the 20 MB file gave no message of its own",
             "document.getElementById('replay').textContent.includes('big.zs')")
    if "16.0 MiB" not in status() or "larger" not in status() or "gone.zs" in status():
        fail("the 20 MB file's message does not state the limit: %r" % status())
    if page("window.zorbinPage.ended()"):
        fail("the page ended on a file too large")
    plays()
    s = shot()
    icon_is_the_player(s)

    # A valid recording of 3 MB: the game so far with 450 000 waits of 0 ms.
    lines = page("window.zorbinPage.recording()").splitlines()
    if not lines[0].startswith("# zorbin-remake ") or not lines[1].startswith("seed "):
        fail("the recording does not begin with its build and seed: %r" % lines[:2])
    long_path = write("long.zs", "\n".join(lines[:2] + ["wait 0"] * 450000 + lines[2:]) + "\n")
    size = os.path.getsize(long_path)
    if size < 3 * 1000 * 1000:
        fail("the long recording is only %d bytes" % size)
    give(long_path)
    if not webcheck.until(200, 0.1, lambda: "recorded" in status() or "differs" in status() or
                          "long.zs" in status()):
        fail("the 3 MB recording did not play to its end: %r" % status())
    if "recorded" not in status():
        fail("the 3 MB recording did not play as recorded: %r" % status())
    if page("window.zorbinPage.ended()") or not webcheck.banner_up(shot()):
        fail("after the 3 MB replay the game is not back at its banner")
    seen.append("a %.1f MB recording played" % (size / 1e6))

    # A bad file again: the replay's message gives way to the new one.
    give(write("bad2.zs", "seed 1\nkeydown\n"))
    wait_for("the second bad file gave no message",
             "document.getElementById('replay').textContent.includes('bad2.zs')")
    if "recorded" in status():
        fail("the old message stayed beside the new one: %r" % status())

    # Exit: the panel, and no frame under it.
    # Where the playfield was; the bars around it have coloured links.
    p = page("window.zorbinPage.playfield()")
    field = [round(p[k]) for k in ("x", "y", "width", "height")]
    before = webcheck.png_shot(webcheck.chromium_png(d))
    if not before.count("yellow", *field):
        fail("the playfield shows no yellow before Exit: the check below would prove nothing")
    d.find_element("id", "file-button").click()
    d.find_element("css selector", ".item[data-command='2']").click()
    wait_for("Exit did not end the program", "window.zorbinPage.ended()")
    if page("getComputedStyle(document.getElementById('playfield')).display") != "none":
        fail("the canvas is still displayed after Exit")
    after = webcheck.png_shot(webcheck.chromium_png(d))
    coloured = sum(1 for y in range(field[1], field[1] + field[3])
                   for x in range(field[0], field[0] + field[2])
                   if (lambda r, g, b: max(r, g, b) - min(r, g, b) > 40)(*after.at(x, y)))
    if coloured:
        fail("%d coloured pixels of the game are left on the screen after Exit" % coloured)
    if "ended" not in page("document.getElementById('ended').textContent"):
        fail("the page does not say the game has ended")
    d.find_element("id", "again").click()
    loaded()

    # Offline: the service worker keeps the files after this visit.
    wait_for("no service worker took the page",
             "navigator.serviceWorker && navigator.serviceWorker.controller !== null", 200)
    first = sw_version(site)
    if cache_names() != ["zorbin-" + first]:
        fail("the kept files are not in the cache of this build: %s" % cache_names())
    server.stop()
    d.execute_cdp_cmd("Network.enable", {})
    d.execute_cdp_cmd("Network.emulateNetworkConditions", {
        "offline": True, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1})
    gone = d.execute_async_script(
        "const done = arguments[0]; fetch('no-such-file').then(() => done('reached'), "
        "() => done('offline'));")
    if gone != "offline":
        fail("the network is still there: %s" % gone)
    d.refresh()
    loaded()
    plays()
    seen.append("offline reload played")

    # A new build: another page and service worker in the same place.
    with open(os.path.join(site, "index.html")) as f:
        html = f.read()
    with open(os.path.join(site, "index.html"), "w") as f:
        f.write(html.replace("<title>", '<meta name="zorbin-build" content="next">\n<title>'))
    with open(os.path.join(site, "sw.js")) as f:
        script = f.read()
    with open(os.path.join(site, "sw.js"), "w") as f:
        f.write(script.replace(first, "0123456789abcdef"))
    d.execute_cdp_cmd("Network.emulateNetworkConditions", {
        "offline": False, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1})
    server = webcheck.Server(serve_py, site, port)
    d.refresh()
    loaded()
    if not webcheck.until(100, 0.1, lambda: cache_names() == ["zorbin-0123456789abcdef"]):
        fail("the new build did not replace the kept files: %s" % cache_names())
    d.refresh()
    loaded()
    wait_for("the new build's page is not the one shown",
             "document.querySelector('meta[name=zorbin-build]') !== null", 50)
    seen.append("a new build replaced the old files")

    # Opened from disk: Chromium refuses the wasm; the page says why.
    d.get("file://" + os.path.join(web_dir, "index.html"))
    wait_for("Chromium opened from disk says nothing",
             "!document.getElementById('notice').hidden", 100)
    notice = page("document.getElementById('notice').textContent")
    if "served over HTTP" not in notice or "./dev serve" not in notice or \
            page("getComputedStyle(document.getElementById('playfield')).display") != "none":
        fail("from disk Chromium's page does not say to serve it over HTTP: %r" % notice)
    seen.append("from disk Chromium says to serve it")
finally:
    d.quit()
    server.stop()

# Firefox from disk: it plays.
proc, profile, m = webcheck.firefox()
try:
    m("WebDriver:NewSession", {"capabilities": {}})
    m("WebDriver:Navigate", {"url": "file://" + os.path.join(web_dir, "index.html")})
    if not webcheck.until(100, 0.1, lambda: m.script(
            "!!window.zorbinPage && window.zorbinPage.stats.firstFrame !== null")):
        fail("Firefox opened from disk drew no frame: %r"
             % m.script("document.getElementById('notice').textContent"))
    if not m.script("document.getElementById('notice').hidden"):
        fail("Firefox plays from disk but says it cannot")
    seen.append("Firefox plays from disk")
    m("WebDriver:DeleteSession")
finally:
    webcheck.firefox_close(proc, profile)
shutil.rmtree(site, ignore_errors=True)
shutil.rmtree(work, ignore_errors=True)
print("web: the key help, the icon, a bad file, a read error, a 20 MB file, " + ", ".join(seen) +
      ", and Exit leaves no frame")
