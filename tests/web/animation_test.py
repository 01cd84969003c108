#!/usr/bin/python3
"""The game saved as an animation in the page, in headless Chromium and
Firefox, against zorbin-export's file of the same recording:

  - a short game played, stopped and paused (its recording then stands
    still), then the Games panel's Download as animation: the file
    downloaded is an animated WebP that Pillow reads, with as many frames
    and as long in all as zorbin-export's of the page's recording, and the
    playfield of its frames, outside the label boxes (whose fonts are the
    browser's), zorbin-export's pixel for pixel;
  - that game, kept, downloaded from its row of the Games list, and its
    row's Animation, reached by Tab with its focus shown and pressed with
    Enter: the same again of the recording downloaded;
  - a game played while an animation is made: its clock goes on, a key
    held walks the player;
  - Cancel: nothing is downloaded of it, and the next one is made whole;
  - where the browser writes no WebP (a copy of the page whose worker asks
    for PNG), the page says so, gives the zorbin-export command and the
    recording to download, and downloads no animation.

    animation_test.py WEB-DIR SERVE-PY ZORBIN-EXPORT
"""
import glob
import io
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import webcheck  # noqa: E402
from page_driver import Chromium as Page  # noqa: E402
from webcheck import H, W, fail  # noqa: E402

web_dir, serve_py, export = sys.argv[1:4]

# Generous: a loaded machine runs the browsers slowly.
TRIES, PAUSE = 600, 0.1


def made(p):
    """What the page says of the last animation it made, or None."""
    return p.run("window.zorbinPage.stats.animation || null")


def box(p):
    return p.run("(() => { const b = document.getElementById('animation');"
                 " return {shown: !b.hidden, text: b.textContent}; })()")


def webp_files(folder):
    """The whole .webp files downloaded (none while one is still coming)."""
    if glob.glob(os.path.join(folder, "*.crdownload")) + glob.glob(os.path.join(folder, "*.part")):
        return None
    return sorted(glob.glob(os.path.join(folder, "*.webp")))


def frames(data):
    """The frames of an animated WebP as Pillow composes them: (RGB bytes,
    duration) each."""
    from PIL import Image

    out = []
    with Image.open(io.BytesIO(data)) as im:
        if im.format != "WEBP" or not getattr(im, "is_animated", False):
            fail("not an animated WebP: %s, animated %s" % (im.format, getattr(im, "is_animated", None)))
        if im.size != (W, H):
            fail("the animation is %dx%d, not %dx%d" % (im.size + (W, H)))
        for k in range(im.n_frames):
            im.seek(k)
            out.append((im.convert("RGB").tobytes(), im.info["duration"]))
    return out


def exported(script, folder):
    """zorbin-export's file of the recording."""
    folder = tempfile.mkdtemp(dir=folder)
    zs = os.path.join(folder, "game.zs")
    webp = os.path.join(folder, "game.webp")
    with open(zs, "w") as f:
        f.write(script)
    r = subprocess.run([export, zs, webp], capture_output=True, text=True)
    if r.returncode != 0:
        fail("zorbin-export failed (status %d): %s" % (r.returncode, r.stderr.strip()))
    with open(webp, "rb") as f:
        return f.read()


def outside(boxes):
    """The pixels of the playfield outside every label box, a flag each."""
    mask = bytearray([1]) * (W * H)
    for x, y, w, h in boxes:
        for row in range(max(0, y), min(H, y + h)):
            start = row * W + max(0, x)
            end = row * W + min(W, x + w)
            mask[start:end] = bytes(end - start)
    return mask


def playfield_faults(page_frames, export_frames, boxes):
    """The frames (first, last and a few between) whose pixels outside the
    label boxes are not zorbin-export's."""
    mask = outside(boxes)
    n = len(export_frames)
    faults = []
    for k in sorted({0, n // 3, n // 2, 2 * n // 3, n - 1}):
        a, b = page_frames[k][0], export_frames[k][0]
        wrong = [i for i in range(W * H) if mask[i] and a[3 * i:3 * i + 3] != b[3 * i:3 * i + 3]]
        # The labels' fonts are the browser's, but a caption zorbin-export
        # writes is written here too.
        for x, y, w, h in boxes:
            inside = [3 * (row * W + col) for row in range(max(0, y), min(H, y + h))
                      for col in range(max(0, x), min(W, x + w))]
            if any(b[i:i + 3] != b"\0\0\0" for i in inside) and \
                    all(a[i:i + 3] == b"\0\0\0" for i in inside):
                faults.append("frame %d: the label at (%d, %d) is blank" % (k, x, y))
        if wrong:
            i = wrong[0]
            faults.append("frame %d: %d pixels, the first at (%d, %d): %s, not %s" % (
                k, len(wrong), i % W, i // W, tuple(a[3 * i:3 * i + 3]), tuple(b[3 * i:3 * i + 3])))
    return faults


class Browser:
    """What the checks need of a browser: a script run in the page, a key
    pressed or let go, Tab or Enter pressed, a control clicked, a wait for
    what is needed."""

    name = ""

    def until(self, what, probe):
        v = webcheck.until(TRIES, PAUSE, probe)
        if not v:
            fail("%s: %s" % (self.name, what))
        return v

    def click(self, selector):
        self.run("document.querySelector(%r).click() || 0" % selector)


class Chromium(Browser):
    name = "Chromium"

    def __init__(self, url):
        self.p = Page(url)
        self.downloads = self.p.downloads
        self.p.load()

    def run(self, expr):
        return self.p.run(expr)

    def key(self, k, down):
        self.p.key(k, down)

    def press(self, k):
        """Tab or Enter, pressed and let go (Enter with its character, which
        presses a button)."""
        vk = {"Tab": 9, "Enter": 13}[k]
        down = {"type": "rawKeyDown"} if k == "Tab" else {"type": "keyDown", "text": "\r"}
        for event in (down, {"type": "keyUp"}):
            self.p.d.execute_cdp_cmd("Input.dispatchKeyEvent", dict(
                event, key=k, code=k, windowsVirtualKeyCode=vk, nativeVirtualKeyCode=vk))

    def after_download(self):
        pass

    def slow(self, on):
        """The page's processor made four times slower, or not: the work
        takes long enough to be seen while it goes on."""
        self.p.d.execute_cdp_cmd("Emulation.setCPUThrottlingRate", {"rate": 4 if on else 1})

    def quit(self):
        self.p.quit()
        shutil.rmtree(self.downloads, ignore_errors=True)


# WebDriver's codes of the keys the checks press.
WEBDRIVER_KEYS = {"F2": "\ue032", "Right": "\ue014", "P": "p", "Tab": "\ue004",
                  "Enter": "\ue007"}


class Firefox(Browser):
    name = "Firefox"

    def __init__(self, url):
        self.downloads = tempfile.mkdtemp()
        # Downloads saved into that folder, unasked.
        webcheck.PREFS.update({
            "browser.download.folderList": 2,
            "browser.download.dir": self.downloads,
            "browser.download.useDownloadDir": True,
            "browser.download.always_ask_before_handling_new_types": False,
            "browser.helperApps.neverAsk.saveToDisk": "image/webp,text/plain",
            "browser.download.alwaysOpenPanel": False,
        })
        self.proc, self.profile, self.m = webcheck.firefox_page(
            url, "Firefox", W, H + webcheck.MENU_BAR + webcheck.LINKS_BAR)

    def run(self, expr):
        return self.m.script(expr)

    def key(self, k, down):
        self.m("WebDriver:PerformActions", {"actions": [{"type": "key", "id": "keyboard", "actions": [
            {"type": "keyDown" if down else "keyUp", "value": WEBDRIVER_KEYS[k]}]}]})

    def press(self, k):
        self.key(k, True)
        self.key(k, False)

    def after_download(self):
        """Firefox shows a picture it downloaded in a tab of its own, which
        hides the page's: that tab closed, the page's is shown again."""
        page = self.m("WebDriver:GetWindowHandle")["value"]
        for handle in self.m("WebDriver:GetWindowHandles"):
            if handle != page:
                self.m("WebDriver:SwitchToWindow", {"handle": handle})
                self.m("WebDriver:CloseWindow")
        self.m("WebDriver:SwitchToWindow", {"handle": page})
        self.until("the page is not shown again", lambda: not self.run("document.hidden"))

    def slow(self, on):
        """Firefox has no way to slow the page: its animation of the long
        game is seen while it goes on as it is."""

    def quit(self):
        webcheck.firefox_close(self.proc, self.profile)
        shutil.rmtree(self.downloads, ignore_errors=True)


def recording(b):
    return b.run("window.zorbinPage.recording()")


def player_x(b):
    return int(next(l.split()[2] for l in reversed(recording(b).splitlines())
                    if l.startswith("expect playerx ")))


def lines(b, line):
    return recording(b).splitlines().count(line)


def start_game(b):
    n = lines(b, "menu start")
    b.key("F2", True)
    b.key("F2", False)
    b.until("F2 started no game", lambda: lines(b, "menu start") > n)


def stop_game(b):
    n = lines(b, "menu stop")
    b.click("#file-menu [data-menu=stop]")
    b.until("Stop ended no game", lambda: lines(b, "menu stop") > n)


def saved(b, count, ext=".webp"):
    """Waits for the `count`-th file of the kind (.webp, .zs) to be
    downloaded whole; its name and bytes."""
    def whole():
        if glob.glob(os.path.join(b.downloads, "*.crdownload")) + \
                glob.glob(os.path.join(b.downloads, "*.part")):
            return None
        f = sorted(glob.glob(os.path.join(b.downloads, "*" + ext)))
        return f if len(f) >= count else None

    files = b.until("no %s was downloaded (the page says: %s; %s)" % (
        ext, box(b), os.listdir(b.downloads)), whole)
    if len(files) != count:
        fail("%s: %d %s files downloaded, not %d" % (b.name, len(files), ext, count))
    b.after_download()
    newest = max(files, key=os.path.getmtime)
    with open(newest, "rb") as f:
        return os.path.basename(newest), f.read()


def games_open(b):
    b.click("#games-open")
    b.until("the Games panel did not open", lambda: b.run(
        "!document.getElementById('games-panel').hidden"))


def from_games(b, selector="#save-animation"):
    """The Games panel opened (which pauses a game in play) and its button
    pressed: the panel closes for the animation's progress."""
    games_open(b)
    b.click(selector)
    b.until("the Games panel stayed open", lambda: b.run(
        "document.getElementById('games-panel').hidden"))


def paused(b):
    """The game paused: its recording, which stays as it is while paused
    (the wait to now is the game's time, which stands still)."""
    b.key("P", True)
    b.key("P", False)
    b.until("P did not pause the game", lambda: b.run("window.zorbinPage.paused()"))
    return recording(b)


def same_as_export(b, what, data, script, folder):
    """The animation downloaded is zorbin-export's of the script: as many
    frames, each as long, the playfield outside the labels the same."""
    if box(b)["shown"]:
        fail("%s: the progress box stays after the animation was saved: %s" % (b.name, box(b)["text"]))
    ours = frames(data)
    export_data = exported(script, folder)
    theirs = frames(export_data)
    if len(ours) != len(theirs):
        fail("%s: %s has %d frames, zorbin-export's %d" % (b.name, what, len(ours), len(theirs)))
    if len(ours) < 20:
        fail("%s: %s, a game of a walk and Stop, made only %d frames" % (b.name, what, len(ours)))
    durations = ([d for _, d in ours], [d for _, d in theirs])
    if durations[0] != durations[1]:
        first = next(k for k in range(len(ours)) if durations[0][k] != durations[1][k])
        fail("%s: %s: frame %d lasts %d ms, zorbin-export's %d ms (in all %d ms and %d ms)" % (
            b.name, what, first, durations[0][first], durations[1][first], sum(durations[0]),
            sum(durations[1])))
    boxes = made(b)["labels"]
    if not boxes:
        fail("%s: the page says %s had no labels" % (b.name, what))
    faults = playfield_faults(ours, theirs, boxes)
    if faults:
        fail("%s: the playfield of %s is not zorbin-export's: %s" % (b.name, what, "; ".join(faults)))
    print("web: %s: %s: %d frames, %d ms, %d bytes (zorbin-export's %d), made in %.0f ms" % (
        b.name, what, len(ours), sum(durations[0]), len(data), len(export_data),
        made(b)["tookMs"]))


def game_so_far(b, folder):
    """A short game, stopped, then paused, saved as an animation from the
    Games panel: zorbin-export's of the page's recording."""
    start_game(b)
    x = player_x(b)
    b.key("Right", True)
    # A few seconds of walking: some tens of frames.
    b.until("the player did not walk", lambda: player_x(b) != x and clock(recording(b)) >= 3000)
    b.key("Right", False)
    stop_game(b)
    script = paused(b)
    from_games(b)
    _, data = saved(b, 1)
    if recording(b) != script:
        fail("%s: the paused game's recording changed" % b.name)
    same_as_export(b, "the game so far", data, script, folder)


# The focus of the page, and whether it shows (an outline of 2 pixels).
FOCUS = ("(() => { const e = document.activeElement; const s = getComputedStyle(e);"
         " return {at: e.id || e.className || e.tagName, text: e.textContent,"
         " shows: s.outlineStyle !== 'none' && parseFloat(s.outlineWidth) >= 2,"
         " row: !!e.closest('#games-list .game')}; })()")


def kept_game(b, folder):
    """The game just stopped, kept: its recording downloaded from its row of
    the Games list, then its Animation reached with Tab (each control on
    the way showing its focus) and pressed with Enter: zorbin-export's of
    the recording downloaded."""
    games_open(b)
    rows = b.run("document.querySelectorAll('#games-list .game').length")
    if rows != 1:
        fail("%s: the Games list has %d games, not the one stopped" % (b.name, rows))
    b.click("#games-list .game button:nth-child(2)")
    zs, script = saved(b, 1, ".zs")
    if b.run("document.getElementById('games-panel').hidden"):
        fail("%s: Download closed the Games panel" % b.name)
    seen = []
    for _ in range(12):
        b.press("Tab")
        seen.append(b.run(FOCUS))
        if seen[-1]["row"] and seen[-1]["text"] == "Animation":
            break
    else:
        fail("%s: Tab in the Games panel went %s, never to the game's Animation" % (
            b.name, [f["text"] or f["at"] for f in seen]))
    if not all(f["shows"] for f in seen):
        fail("%s: a control of the Games panel does not show its focus: %s" % (b.name, seen))
    b.press("Enter")
    b.until("Enter on Animation did not close the Games panel", lambda: b.run(
        "document.getElementById('games-panel').hidden"))
    name, data = saved(b, 2)
    if name != zs[:-3] + ".webp":
        fail("%s: the kept game's animation is %s, its recording %s" % (b.name, name, zs))
    same_as_export(b, "the kept game", data, script.decode(), folder)


def clock(script):
    """The game's clock at the end of a recording."""
    return sum(int(l.split()[1]) for l in script.splitlines() if l.startswith("wait "))


# How long the player walks in the first game: long enough that the
# animation of it is still being made when a key has walked the player of
# the next game.
WALK_MS = 30000


def play_goes_on(b):
    """A long game, then a new one in play while the program run is saved
    as an animation: meanwhile the game's clock goes on and a key walks the
    player."""
    b.key("P", True)
    b.key("P", False)
    b.until("P did not let the game go on", lambda: not b.run("window.zorbinPage.paused()"))
    start_game(b)
    b.key("Right", True)
    b.until("the first game did not run", lambda: clock(recording(b)) >= WALK_MS)
    b.key("Right", False)
    stop_game(b)
    start_game(b)
    x = player_x(b)
    b.slow(True)
    from_games(b)
    if not box(b)["shown"]:
        fail("%s: no progress shows while the animation is made" % b.name)
    # The Games panel paused the game: P lets it go on.
    b.key("P", True)
    b.key("P", False)
    b.until("P did not let the game go on", lambda: not b.run("window.zorbinPage.paused()"))
    b.key("Right", True)
    b.until("the player did not walk while the animation was made", lambda: player_x(b) != x)
    if made(b):
        fail("%s: the animation was made before the player walked: no proof that play goes on"
             % b.name)
    saved(b, 3)
    b.key("Right", False)
    b.slow(False)
    a = made(b)
    if a["wakes"] < 3:
        fail("%s: the game woke %d times while its animation was made in %.0f ms with a key held"
             % (b.name, a["wakes"], a["tookMs"]))
    print("web: %s: a program run of %d ms made into %d frames in %.0f ms as the player walked"
          " on (%d wakes of the game meanwhile)" % (b.name, a["ms"], a["frames"], a["tookMs"],
                                                    a["wakes"]))


def cancel(b):
    """Cancel while the animation is made: the box goes, nothing of it is
    downloaded, and the next one is made whole."""
    b.slow(True)
    from_games(b)
    games_open(b)
    wait = b.run("Array.from(document.querySelectorAll('#save-animation, #games-list .animate'))"
                 ".map((e) => e.disabled)")
    if len(wait) < 2 or not all(wait):
        fail("%s: while an animation is made the Games panel's buttons for one are %s, not all"
             " disabled" % (b.name, wait))
    b.click("#games-close")
    b.click("#animation-close")
    if box(b)["shown"] or made(b):
        fail("%s: Cancel left %s" % (b.name, "the box" if box(b)["shown"] else "an animation"))
    games_open(b)
    if b.run("Array.from(document.querySelectorAll('#save-animation, #games-list .animate'))"
             ".some((e) => e.disabled)"):
        fail("%s: after Cancel the Games panel's buttons for an animation stay disabled" % b.name)
    b.slow(False)
    b.click("#save-animation")
    # Had the cancelled one gone on, it would be downloaded first, as a fourth.
    saved(b, 4)


def main(b, folder):
    game_so_far(b, folder)
    kept_game(b, folder)
    play_goes_on(b)
    cancel(b)


def no_encoder(url):
    """A browser whose canvas writes PNG where it is asked for WebP (as one
    without a WebP encoder does), shown by a copy of the page whose worker
    asks for PNG: the page says it cannot make the animation, gives the
    command that does and the recording to download, and downloads no
    animation."""
    b = Chromium(url)
    try:
        start_game(b)
        stop_game(b)
        script = paused(b)
        from_games(b)
        note = b.until("the page said nothing of the missing encoder", lambda: b.run(
            "(() => { const n = document.getElementById('animation-note');"
            " return !n.hidden && n.textContent; })()"))
        command = b.run("document.querySelector('#animation-note code').textContent").split()
        if len(command) != 3 or command[0] != "zorbin-export" or not command[1].endswith(".zs") \
                or command[2] != command[1][:-3] + ".webp":
            fail("Chromium without WebP: the command given is %r (%s)" % (" ".join(command), note))
        if "image/png" not in box(b)["text"]:
            fail("Chromium without WebP: the page does not say why: %s" % box(b)["text"])
        b.click("#animation-note a")
        zs = b.until("the recording was not downloaded", lambda: (lambda f: f if f and not glob.glob(
            os.path.join(b.downloads, "*.crdownload")) else None)(
                glob.glob(os.path.join(b.downloads, "*.zs"))))
        if [os.path.basename(f) for f in zs] != [command[1]]:
            fail("Chromium without WebP: downloaded %s, not %s" % (zs, command[1]))
        with open(zs[0]) as f:
            if f.read() != script:
                fail("Chromium without WebP: the recording downloaded is not the game's")
        if webp_files(b.downloads):
            fail("Chromium without WebP: an animation was downloaded")
        b.click("#animation-close")
        if box(b)["shown"]:
            fail("Chromium without WebP: Close left the box")
        print("web: Chromium without WebP: %s" % note)
    finally:
        b.quit()


def run(kind, url):
    folder = tempfile.mkdtemp()
    b = kind(url)
    try:
        main(b, folder)
    finally:
        b.quit()
        shutil.rmtree(folder, ignore_errors=True)


with webcheck.Server(serve_py, web_dir) as server:
    for kind in (Chromium, Firefox):
        run(kind, server.url)
pngs = tempfile.mkdtemp()
try:
    site = os.path.join(pngs, "web")
    shutil.copytree(web_dir, site)
    worker = os.path.join(site, "animation_worker.js")
    with open(worker) as f:
        code = f.read()
    asked = "{type: 'image/webp', quality: 1}"
    if asked not in code:
        fail("the worker does not ask for %s" % asked)
    with open(worker, "w") as f:
        f.write(code.replace(asked, "{type: 'image/png'}"))
    with webcheck.Server(serve_py, site) as server:
        no_encoder(server.url)
finally:
    shutil.rmtree(pngs, ignore_errors=True)
print("web: the page's animations are zorbin-export's")
