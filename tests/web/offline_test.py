#!/usr/bin/python3
"""The page's surroundings in headless Chromium (and Firefox for a file
opened from disk), from a copy of the built folder served on 127.0.0.1:

  - the one-line key help in the menu bar, which keeps its height;
  - the icon of the manifest is the player as the playfield shows him;
  - recordings given to "Play a recording...": a bad file says why in the
    status line, and so does a file that cannot be read; a 20 MB file is
    refused in the words of the game's own checker, and the game plays on; a valid recording of 3 MB (thousands of waits)
    plays to its end; each try begins with a clean status line;
  - Exit shows no frame: the canvas is not displayed and no pixel of the
    game is left on the screen;
  - after one visit, with the server stopped and the network off, a reload
    plays (F2 and the banner); a new build (another service worker) then
    replaces the kept files, and the old ones go;
  - the first visit sends no file twice: the service worker keeps what the
    page fetched, revalidated (the server's log counts the whole answers);
  - a zorbin.wasm cut short on the server (an upload under way) is never
    kept, and once the server has it whole the page starts; a kept file
    written over in the cache never reaches the page, which starts from
    the network, and the build's file is kept again; kept code that does
    not start (a build made over a cut wasm) is dropped, and the page
    starts from the network;
  - opened from disk, Chromium says the page must be served over HTTP, and
    Firefox plays it.

    offline_test.py WEB-DIR SERVE-PY E2E-LOOK ZORBIN-SIM
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import webcheck  # noqa: E402
from webcheck import W, fail  # noqa: E402

web_dir, serve_py, looker, sim = sys.argv[1:5]
web_dir = os.path.abspath(web_dir)
src_web = os.path.dirname(os.path.abspath(serve_py))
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


def build_sw(folder):
    """Writes the folder's service worker again as the build does, for the
    files it holds now; gives its cache's version."""
    with open(os.path.join(folder, "sw.js")) as f:
        names = re.findall(r"\{name: '([^']+)'", f.read())
    cmake = webcheck.find_program("ZORBIN_CMAKE", "cmake")
    subprocess.run([cmake, "-DWEB_DIR=" + folder, "-DTEMPLATE=" + os.path.join(src_web, "sw.js.in"),
                    "-DFILES=" + ";".join(names), "-P",
                    os.path.join(src_web, "service_worker.cmake")], check=True)
    return sw_version(folder)


class LoggedServer(webcheck.Server):
    """The server, with the requests it answered: (path, status, bytes of
    the body) from its log."""

    def __init__(self, folder, port=0):
        self.log = tempfile.TemporaryFile("w+")
        self.proc = subprocess.Popen([sys.executable, serve_py, folder, str(port)],
                                     stdout=subprocess.PIPE, stderr=self.log, text=True)
        self.url = self.proc.stdout.readline().strip()
        if not self.url.startswith("http://127.0.0.1:"):
            self.stop()
            fail("the server did not say where it listens")

    def answered(self):
        self.log.seek(0)
        line = re.compile(r'^serve: "GET (\S+) HTTP/[0-9.]+" (\d+) (\d+)$', re.M)
        return [(m.group(1), int(m.group(2)), int(m.group(3)))
                for m in line.finditer(self.log.read())]


def visit(url, what):
    """Opens the page; gives whether it started (else it says why)."""
    d.get(url)
    if not webcheck.until(100, 0.1, lambda: page(
            "window.zorbinPage && window.zorbinPage.stats.firstFrame !== null || "
            "!document.getElementById('notice').hidden")):
        fail("%s: the page neither started nor said why" % what)
    return page("!!window.zorbinPage")


def installed():
    """The outcome of the service worker's install: 'activated', or
    'redundant' where it failed."""
    return d.execute_async_script("""
const done = arguments[0];
navigator.serviceWorker.register('sw.js').then((r) => {
  const w = r.installing || r.waiting || r.active;
  if (!w) return done('none');
  const over = () => w.state === 'activated' || w.state === 'redundant';
  if (over()) return done(w.state);
  w.addEventListener('statechange', () => { if (over()) done(w.state); });
}, (e) => done('refused: ' + e));""")


def kept_size(name):
    """The bytes of a kept file, or -1."""
    return d.execute_async_script("""
const [name, done] = arguments;
caches.match(name).then((r) => r ? r.arrayBuffer() : null)
  .then((b) => done(b ? b.byteLength : -1), (e) => done(String(e)));""", name)


def half(folder, name):
    """Cuts a file of the folder to half its bytes, as an upload under way
    leaves it; gives the whole."""
    path = os.path.join(folder, name)
    with open(path, "rb") as f:
        whole = f.read()
    with open(path, "wb") as f:
        f.write(whole[:len(whole) // 2])
    return whole


def restore(folder, name, whole):
    with open(os.path.join(folder, name), "wb") as f:
        f.write(whole)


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

    # 20 MB: too large, said before it is read in the words the game's
    # checker of recordings refuses it with; the old message is gone.
    big = os.path.join(work, "big.zs")
    with open(big, "wb") as f:
        f.write(b"wait 0\n" * (20 * 1024 * 1024 // 7 + 1))
    checked = subprocess.run([sim, "--verify", big], capture_output=True, text=True)
    if checked.returncode != 4 or not checked.stderr.strip():
        fail("zorbin-sim --verify did not refuse the 20 MB file: %d %r" %
             (checked.returncode, checked.stderr))
    give(big)
    wait_for("the 20 MB file gave no message of its own",
             "document.getElementById('replay').textContent.includes('big.zs')")
    if status() != "big.zs: " + checked.stderr.strip():
        fail("the 20 MB file's message is not the checker's %r: %r" %
             (checked.stderr.strip(), status()))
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
    next_version = build_sw(site)
    if next_version == first:
        fail("the new build's service worker has the old one's cache")
    d.execute_cdp_cmd("Network.emulateNetworkConditions", {
        "offline": False, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1})
    server = webcheck.Server(serve_py, site, port)
    d.refresh()
    loaded()
    if not webcheck.until(100, 0.1, lambda: cache_names() == ["zorbin-" + next_version]):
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

# The kept files, in a browser of its own: each origin (a server on a port
# of its own) has its own service worker and cache.
d = webcheck.chromium()
servers = []
try:
    d.set_script_timeout(60)

    # The first visit: the service worker keeps what the page fetched,
    # revalidated, and the server sends no file twice.
    once = tempfile.mkdtemp()
    shutil.copytree(web_dir, once, dirs_exist_ok=True)
    servers.append(LoggedServer(once))
    if not visit(servers[-1].url, "a first visit"):
        fail("the page did not start on its first visit")
    wait_for("no service worker took the page on its first visit",
             "navigator.serviceWorker.controller !== null", 200)
    if cache_names() != ["zorbin-" + sw_version(once)]:
        fail("the first visit kept no files: %s" % cache_names())
    sent = {}
    for path, status, size in servers[-1].answered():
        name = path.lstrip("/") or "index.html"
        if status == 200:
            sent.setdefault(name, []).append(size)
    twice = {name: sizes for name, sizes in sent.items() if len(sizes) > 1 and name != "sw.js"}
    if twice:
        fail("the first visit fetched whole files twice (bytes each time): %s" % twice)
    seen.append("a first visit sent each file once (%d bytes, %d requests)"
                % (sum(sum(v) for v in sent.values()), len(servers[-1].answered())))

    # A zorbin.wasm cut short on the server: the page cannot start, and
    # nothing is kept; once the server has the whole file, the page starts.
    cut = tempfile.mkdtemp()
    shutil.copytree(web_dir, cut, dirs_exist_ok=True)
    whole = half(cut, "zorbin.wasm")
    servers.append(LoggedServer(cut))
    if visit(servers[-1].url, "a wasm cut short"):
        fail("the page started with half its code")
    outcome = installed()
    if cache_names() or outcome == "activated":
        fail("with half its code on the server the service worker %s and kept %s"
             % (outcome, cache_names()))
    restore(cut, "zorbin.wasm", whole)
    if not visit(servers[-1].url, "the wasm made whole"):
        fail("the server has the whole wasm again and the page still does not start: %r"
             % page("document.getElementById('notice').textContent"))
    wait_for("no service worker took the page once its files were whole",
             "navigator.serviceWorker.controller !== null", 200)
    if cache_names() != ["zorbin-" + sw_version(cut)] or kept_size("zorbin.wasm") != len(whole):
        fail("the whole files were not kept: %s, wasm %s bytes"
             % (cache_names(), kept_size("zorbin.wasm")))

    # A kept file gone bad (the cache written over): it never reaches the
    # page, the page starts from the network, and the build's file is kept
    # again.
    d.execute_async_script("""
const [cache, done] = arguments;
fetch('zorbin.wasm').then((r) => r.arrayBuffer()).then((b) => caches.open(cache)
  .then((c) => c.put('zorbin.wasm', new Response(
    b.slice(0, b.byteLength >> 1), {headers: {'Content-Type': 'application/wasm'}}))))
  .then(() => done(), (e) => done(String(e)));""", "zorbin-" + sw_version(cut))
    if kept_size("zorbin.wasm") != len(whole) // 2:
        fail("the test could not write over the kept wasm: %s" % kept_size("zorbin.wasm"))
    if not visit(servers[-1].url, "a kept wasm gone bad"):
        fail("with a kept wasm gone bad the page does not start: %r"
             % page("document.getElementById('notice').textContent"))
    if not webcheck.until(100, 0.1, lambda: kept_size("zorbin.wasm") == len(whole)):
        fail("the build's wasm was not kept again: %s bytes" % kept_size("zorbin.wasm"))
    seen.append("a wasm cut short on the server or in the cache was never kept")

    # Kept code that does not start, although it is its build's (a build
    # made over a wasm cut short): the page drops the kept files and starts
    # from the network once the server has a wasm that does.
    bad = tempfile.mkdtemp()
    shutil.copytree(web_dir, bad, dirs_exist_ok=True)
    whole = half(bad, "zorbin.wasm")
    version = build_sw(bad)
    servers.append(LoggedServer(bad))
    visit(servers[-1].url, "a build of half a wasm")
    wait_for("no service worker took the page of half a wasm",
             "navigator.serviceWorker.controller !== null", 200)
    if cache_names() != ["zorbin-" + version]:
        fail("the build of half a wasm was not kept: %s" % cache_names())
    restore(bad, "zorbin.wasm", whole)
    if not visit(servers[-1].url, "kept code that does not start"):
        fail("kept code that does not start was not dropped for the network's: %r"
             % page("document.getElementById('notice').textContent"))
    if not webcheck.until(100, 0.1, lambda: cache_names() == []):
        fail("the kept code that did not start is still kept: %s" % cache_names())
    seen.append("kept code that did not start gave way to the network's")
finally:
    d.quit()
    for s in servers:
        s.stop()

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
for folder in (site, work, once, cut, bad):
    shutil.rmtree(folder, ignore_errors=True)
print("web: the key help, the icon, a bad file, a read error, a 20 MB file, " + ", ".join(seen) +
      ", and Exit leaves no frame")
