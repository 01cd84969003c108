"""What the browser tests of the page share: the local server, screenshots
turned into raw RGB, the screenshot checker of the window's end-to-end tests
(e2e_look), counts of coloured pixels, and the title screen as the native
driver loads it.

The browser tests run it in Debian's python3, with its Pillow (and selenium
for Chromium); the trace comparison needs only the standard library.
"""
import io
import json
import os
import shutil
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
    """The page's folder served on 127.0.0.1 by the project's own server."""

    def __init__(self, serve_py, folder):
        self.proc = subprocess.Popen([sys.executable, serve_py, folder, "0"],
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
