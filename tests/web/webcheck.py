"""What the browser tests of the page share: the local server, screenshots
turned into raw RGB, the screenshot checker of the window's end-to-end tests
(e2e_look), counts of coloured pixels, and the title screen as the native
driver loads it.

The browser tests run it in Debian's python3, with its Pillow (and selenium
for Chromium); the trace comparison needs only the standard library.
"""
import io
import json
import math
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time

W, H = 650, 505


def fail(what):
    print("web: " + what, file=sys.stderr, flush=True)
    sys.exit(1)


def find_program(setting, *names):
    """A program from the environment variable `setting`, else the first of
    `names` on the PATH."""
    if os.environ.get(setting):
        return os.environ[setting]
    for name in names:
        path = shutil.which(name)
        if path:
            return path
    fail("none of %s is on the PATH (./dev test installs it; %s names another)"
         % (", ".join(names), setting))


class Server:
    """The page's folder served on 127.0.0.1 by the project's own server, on
    any free port or on `port`."""

    def __init__(self, serve_py, folder, port=0):
        self.proc = subprocess.Popen([sys.executable, serve_py, folder, str(port)],
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                     text=True)
        self.url = self.proc.stdout.readline().strip()
        if not self.url.startswith("http://127.0.0.1:"):
            self.stop()
            fail("the server did not say where it listens")

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            self.proc.wait(10)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()


def png_shot(data):
    """The Shot of a PNG image."""
    from PIL import Image  # Debian's python3-pil; only the browser tests need it

    with Image.open(io.BytesIO(data)) as im:
        rgb = im.convert("RGB")
        return Shot(rgb.width, rgb.height, rgb.tobytes())


class Shot:
    """A picture of the playfield: RGB bytes, `width` pixels a row."""

    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, rgb

    def at(self, x, y):
        k = (y * self.width + x) * 3
        return self.rgb[k], self.rgb[k + 1], self.rgb[k + 2]

    def count(self, kind, x, y, w, h):
        """How many pixels of the rectangle are of a kind, as the window's
        end-to-end tests count them."""
        n = 0
        for row in range(y, y + h):
            for col in range(x, x + w):
                r, g, b = self.at(col, row)
                if kind == "red":
                    n += r >= 200 and g < 60 and b < 60
                elif kind == "yellow":
                    n += r >= 200 and g >= 200 and b < 60
                elif kind == "white":
                    n += r >= 200 and g >= 200 and b >= 200
                elif kind == "lit":
                    n += r + g + b > 0
        return n


class Look:
    """The window's screenshot checker (tests/e2e/look.cpp) on a 1x shot."""

    def __init__(self, looker):
        self.looker = looker
        self.dir = tempfile.mkdtemp()
        self.path = os.path.join(self.dir, "shot.rgb")

    def run(self, shot, *args):
        if shot.width != W or shot.height != H:
            fail("the checker looks at 650 x 505 pictures, not %d x %d" % (shot.width, shot.height))
        with open(self.path, "wb") as f:
            f.write(shot.rgb)
        p = subprocess.run([self.looker, self.path, str(W), "0"] + list(args),
                           capture_output=True, text=True)
        if p.returncode not in (0, 1):
            fail("e2e_look failed: " + p.stderr.strip())
        return p.returncode == 0, p.stdout

    def shows(self, shot, *controls):
        return self.run(shot, "shows", *controls)[0]

    def find(self, shot, *quarters):
        return self.run(shot, "find", *quarters)[1].split("\n")[:-1]

    def count(self, shot, *arrays):
        return [int(v) for v in self.run(shot, "count", *arrays)[1].split()]

    # The player's poses, as the window's play-through names them.
    def figure(self, first, x, y):
        return ["Imgoma%d@%d,%d" % (first, x, y), "Imgoma%d@%d,%d" % (first + 1, x + 250, y),
                "Imgoma%d@%d,%d" % (first + 2, x, y + 250),
                "Imgoma%d@%d,%d" % (first + 3, x + 250, y + 250)]

    def shows_set(self, shot, first, x, y):
        return self.shows(shot, *self.figure(first, x, y))

    def standing(self, shot):
        return sorted(set(self.find(shot, "Imgoma1", "Imgoma2", "Imgoma3", "Imgoma4") +
                          self.find(shot, "Imgoma17", "Imgoma18", "Imgoma19", "Imgoma20")))

    def jumping(self, shot):
        return self.find(shot, "Imgoma5", "Imgoma6", "Imgoma7", "Imgoma8")

    def dead(self, shot):
        return self.find(shot, "Imgoma9", "Imgoma10", "Imgoma11", "Imgoma12")

    def heads(self, shot):
        return self.find(shot, "Imgoma1", "Imgoma2")


# The section banner "Section nr." and the score line, as the window's tests
# find them.
BANNER = (272, 152, 105, 25)


def banner_up(shot):
    return shot.count("white", *BANNER) >= 200


def banner_gone(shot):
    return shot.count("white", *BANNER) < 100


def score_line(shot):
    return shot.count("white", 8, 0, 180, 50) > 20


def title_pictures(sim):
    """Every picture visible at the title screen, in the form's drawing
    order, as NAME@X,Y: the native driver's Load line."""
    p = subprocess.run([sim], input="", capture_output=True, text=True, check=True)
    load = json.loads(p.stdout.splitlines()[0])
    return ["%s@%d,%d" % (name, c["Left"], c["Top"]) for name, c in load["controls"].items()
            if name.startswith("Img") and c.get("Visible")]


def until(tries, pause, probe):
    """Calls probe() until it returns something true; gives the last result."""
    result = None
    for _ in range(tries):
        result = probe()
        if result:
            return result
        time.sleep(pause)
    return result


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
    # Where the kernel gives no user namespaces, Firefox 140 puts a warning
    # bar over the page, which takes 95 pixels of the viewport.
    "security.sandbox.warn_unprivileged_namespaces": False,
}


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


def firefox(prefs=None):
    """Headless Firefox on a fresh profile of the quiet PREFS and `prefs`:
    its process, profile folder and Marionette."""
    profile = tempfile.mkdtemp()
    with open(os.path.join(profile, "user.js"), "w") as f:
        for name, value in {**PREFS, **(prefs or {})}.items():
            f.write("user_pref(%s, %s);\n" % (json.dumps(name), json.dumps(value)))
    binary = find_program("ZORBIN_FIREFOX", "firefox-esr", "firefox")
    proc = subprocess.Popen([binary, "--headless", "--marionette", "--no-remote", "--profile",
                             profile, "--width=800", "--height=720", "about:blank"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                            env={**os.environ, "MOZ_CRASHREPORTER_DISABLE": "1"})
    port_file = os.path.join(profile, "MarionetteActivePort")
    port = until(300, 0.1, lambda: os.path.exists(port_file) and open(port_file).read())
    if not port:
        proc.kill()
        fail("Firefox did not open its Marionette port")
    return proc, profile, Marionette(int(port))


def firefox_page(url, what, width=800, height=600):
    """Firefox with the page loaded at `url` in a viewport of width x height
    and its first frame drawn: its process, profile folder and Marionette."""
    proc, profile, m = firefox()
    try:
        m("WebDriver:NewSession", {"capabilities": {}})
        firefox_viewport(m, width, height)
        m("WebDriver:Navigate", {"url": url})
        if not until(100, 0.1, lambda: m.script(
                "!!window.zorbinPage && window.zorbinPage.stats.firstFrame !== null")):
            fail("%s: the page drew no first frame" % what)
    except BaseException:
        proc.kill()
        raise
    return proc, profile, m


def firefox_close(proc, profile):
    """Ends Firefox and removes its profile."""
    proc.terminate()
    try:
        proc.wait(20)
    except subprocess.TimeoutExpired:
        proc.kill()
    shutil.rmtree(profile, ignore_errors=True)


def firefox_viewport(m, width, height):
    """Sizes Firefox's window so that its viewport is width x height CSS
    pixels, whatever bars the browser has above it."""
    for _ in range(3):
        inner = m.script("[innerWidth, innerHeight]")
        if inner == [width, height]:
            return
        rect = m("WebDriver:GetWindowRect")
        m("WebDriver:SetWindowRect", {"width": rect["width"] + width - inner[0],
                                      "height": rect["height"] + height - inner[1]})
        until(20, 0.1, lambda: m.script("[innerWidth, innerHeight]") == [width, height])
    fail("Firefox's viewport is %s, not %dx%d" % (m.script("[innerWidth, innerHeight]"),
                                                   width, height))


def chromium(*flags):
    """Debian's Chromium, headless, driven through chromedriver by selenium."""
    from selenium import webdriver  # Debian's python3-selenium
    from selenium.webdriver.chrome.service import Service

    options = webdriver.ChromeOptions()
    options.binary_location = find_program("ZORBIN_CHROMIUM", "chromium", "chromium-browser")
    flags = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
             "--disable-background-networking", "--disable-component-update", "--disable-sync",
             "--user-data-dir=" + tempfile.mkdtemp(), "--window-size=800,720",
             "--force-device-scale-factor=1"] + list(flags)
    if os.geteuid() == 0:
        flags.append("--no-sandbox")  # Chromium's sandbox refuses to run as root
    for f in flags:
        options.add_argument(f)
    driver = find_program("ZORBIN_CHROMEDRIVER", "chromedriver")
    return webdriver.Chrome(options=options, service=Service(driver))


def chromium_viewport(d, width, height, dpr=1):
    """The viewport in CSS pixels and the screen's density, whatever the
    window around it (headless Chromium's window is taller than its viewport
    by a different amount in each version)."""
    d.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
        "width": width, "height": height, "deviceScaleFactor": dpr, "mobile": False})


def chromium_png(d):
    """A screenshot of the whole viewport in device pixels, as PNG."""
    import base64

    return base64.b64decode(d.execute_cdp_cmd("Page.captureScreenshot", {"format": "png"})["data"])


def chromium_shot(d, p, png=None):
    """The playfield as the screen shows it: the whole viewport in device
    pixels (or the screenshot `png`), cut at the playfield's place `p`
    (zorbinPage.playfield()). A clip in CSS pixels would be rounded by the
    browser, differently in each version, wherever the density makes the
    playfield's place fractional."""
    full = png_shot(png or chromium_png(d))
    return crop(full, *(round(p[k] * p["dpr"]) for k in ("x", "y", "width", "height")))


def crop(shot, x, y, w, h):
    if x < 0 or y < 0 or x + w > shot.width or y + h > shot.height:
        fail("the playfield (%d, %d, %d x %d) is not within the screenshot of %d x %d"
             % (x, y, w, h, shot.width, shot.height))
    return Shot(w, h, b"".join(shot.rgb[((y + row) * shot.width + x) * 3:
                                        ((y + row) * shot.width + x + w) * 3]
                               for row in range(h)))


def sharp_faults(shot, frame, regions, tolerance=3):
    """Where a screenshot of the playfield at any scale is not the 1x frame
    drawn sharp: a device pixel that lies wholly within one playfield pixel,
    a device pixel away from its edges, must have that pixel's colour; one
    nearer an edge, a colour between those of the playfield pixels within a
    device pixel of it, each channel (so an edge blurs by one device pixel
    at most). Looks at the device pixels of `regions` (playfield pixels:
    x, y, w, h); gives the first few faults."""
    sx, sy = shot.width / W, shot.height / H
    faults = []

    def span(d, s, n):
        # The playfield pixels within a device pixel of device pixel d.
        lo = max(0, int((d - 1) / s))
        hi = min(n - 1, int((d + 2) / s - 1e-9))
        return lo, hi

    for rx, ry, rw, rh in regions:
        for y in range(max(0, int(ry * sy)), min(shot.height, int((ry + rh) * sy))):
            y0, y1 = span(y, sy, H)
            for x in range(max(0, int(rx * sx)), min(shot.width, int((rx + rw) * sx))):
                x0, x1 = span(x, sx, W)
                got = shot.at(x, y)
                near = [frame.at(i, j) for j in range(y0, y1 + 1) for i in range(x0, x1 + 1)]
                lo = [min(c[k] for c in near) - tolerance for k in range(3)]
                hi = [max(c[k] for c in near) + tolerance for k in range(3)]
                if any(not lo[k] <= got[k] <= hi[k] for k in range(3)):
                    faults.append("device pixel (%d, %d) is %s, not within %s to %s of the "
                                  "playfield pixels (%d-%d, %d-%d)" % (
                                      x, y, got, lo, hi, x0, x1, y0, y1))
                    if len(faults) >= 5:
                        return faults
    return faults


def sampled(shot):
    """The 1x frame read off a screenshot of the playfield at any scale: the
    device pixel at the centre of each playfield pixel."""
    sx, sy = shot.width / W, shot.height / H
    return Shot(W, H, bytes(c for y in range(H) for x in range(W)
                            for c in shot.at(int((x + 0.5) * sx), int((y + 0.5) * sy))))


def picture_regions(pictures):
    """The playfield pixels of pictures named NAME@LEFT,TOP (twips), 17 x 17
    each, with a pixel of the black around them."""
    out = []
    for name in pictures:
        left, top = (int(v) for v in name.split("@")[1].split(","))
        out.append((max(0, left // 15 - 1), max(0, top // 15 - 1), 19, 19))
    return out


MENU_BAR, LINKS_BAR = 25, 24


def area(width, height, dpr):
    """The device pixels between the page's bars in a viewport of width x
    height CSS pixels: whole device pixels, below the menu bar and above
    the links bar."""
    return (round(width * dpr),
            math.floor((height - LINKS_BAR) * dpr) - math.ceil(MENU_BAR * dpr))


def expected_fit(dw, dh):
    """The scale the host's rule gives an area of dw x dh device pixels."""
    return min(dw / W, dh / H)


def edge_blends(shot, frame, regions):
    """Between whole scales, how the device pixels that an edge between two
    playfield pixels of very different colours crosses near their middle
    come out: (blended, pure). A smooth downscale blends them; plain
    nearest-neighbour gives one side's colour, columns of uneven widths."""
    sx, sy = shot.width / W, shot.height / H
    blended = pure = 0
    for rx, ry, rw, rh in regions:
        for y in range(max(0, int(ry * sy)), min(shot.height, int((ry + rh) * sy))):
            # A row of device pixels within one row of playfield pixels.
            j0, j1 = int(y / sy), int((y + 1) / sy - 1e-9)
            if j0 != j1 or j1 >= H:
                continue
            for x in range(max(0, int(rx * sx)), min(shot.width, int((rx + rw) * sx))):
                i = round((x + 0.5) / sx)  # the edge nearest the pixel's centre
                if not 0 < i < W or abs(i * sx - (x + 0.5)) > 0.2:
                    continue
                a, b = frame.at(i - 1, j0), frame.at(i, j0)
                k = max(range(3), key=lambda k: abs(a[k] - b[k]))
                if abs(a[k] - b[k]) < 150:
                    continue
                lo, hi = sorted((a[k], b[k]))
                margin = (hi - lo) // 10
                if lo + margin < shot.at(x, y)[k] < hi - margin:
                    blended += 1
                else:
                    pure += 1
    return blended, pure


# The canvas as the page left it against the same screen drawn whole
# afresh, in one task of the page (no game event between the two): how many
# bytes differ, and the first device pixel that does.
DRAWN_AS_WHOLE = """(() => {
  const c = document.getElementById('playfield');
  const g = c.getContext('2d');
  const before = g.getImageData(0, 0, c.width, c.height).data;
  window.zorbinPage.repaint();
  const after = g.getImageData(0, 0, c.width, c.height).data;
  let n = 0, first = -1;
  for (let i = 0; i < before.length; i++) {
    if (before[i] !== after[i]) {
      n++;
      if (first < 0) first = i;
    }
  }
  const at = first >> 2;
  return [n, at % c.width, Math.floor(at / c.width), first < 0 ? [] :
          Array.from(before.slice(first & ~3, (first & ~3) + 3)),
          first < 0 ? [] : Array.from(after.slice(first & ~3, (first & ~3) + 3))];
})()"""


def drawn_as_whole(run, what):
    """Fails unless the page's screen, drawn where the game changed it, is
    what a drawing of the whole screen gives. `run` evaluates an expression
    in the page."""
    n, x, y, was, fresh = run(DRAWN_AS_WHOLE)
    if n:
        fail("%s: the screen drawn where it changed differs from the whole drawn afresh in "
             "%d bytes; first at device pixel (%d, %d): %s, afresh %s" % (what, n, x, y, was, fresh))
