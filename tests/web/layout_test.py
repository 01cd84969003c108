#!/usr/bin/python3
"""The page's layout in headless Chromium and Firefox with two sets of
fonts: DejaVu alone, and DejaVu with Noto, whose lines are a third taller,
preferred for the page's text. With either, the menu bar and the links bar
keep their heights, the playfield stands between them at the largest scale
that keeps its shape (or the largest whole one, as the page's setting,
kept over a reload), its pictures where they belong and sharp, and a
status text far too long for the bar moves nothing.

At the sizes of phones and tablets, portrait and landscape (SIZES), with
the touch controls (a touch screen in Chromium, the Touch link in Firefox)
and without: no control lies over the playfield, over another control or
off the screen; the touch controls are 48 CSS pixels at the least and
larger on a tablet; the links fold behind Menu where they do not fit
(Menu opening their list on the screen, each a finger's height), and a
message of the status line shows; the key help shows only where there is
a keyboard; the Keys and Games panels lie within the screen, their
controls a finger's size, none cut or over another. Tab goes from
control to control, each showing the focus, while the arrows still play
and Tab reaches no game. Firefox lays the page out at the top of its
window where the window can be that wide, and in a frame of the phone's
size where it cannot.

    layout_test.py WEB-DIR SERVE-PY E2E-LOOK ZORBIN-SIM
"""
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import webcheck  # noqa: E402
from webcheck import H, W, fail  # noqa: E402

web_dir, serve_py, looker, sim = sys.argv[1:5]
look = webcheck.Look(looker)
title = webcheck.title_pictures(sim)

MENU_BAR, LINKS_BAR = webcheck.MENU_BAR, webcheck.LINKS_BAR
DEJAVU = "/usr/share/fonts/truetype/dejavu"
NOTO = "/usr/share/fonts/truetype/noto"
FONT_SETS = {
    "DejaVu": ([DEJAVU], None),
    "DejaVu and Noto": ([DEJAVU, NOTO], "Noto Sans"),
}

# The bars, the viewport and the playfield as the page lays them out.
LAYOUT = """return (() => {
  const box = (id) => document.getElementById(id).getBoundingClientRect();
  const c = document.createElement('canvas').getContext('2d');
  const width = (font) => { c.font = font; return c.measureText('Download the recording').width; };
  return {inner: [innerWidth, innerHeight], menu: box('menubar').bottom,
          links: [box('links').top, box('links').height], field: window.zorbinPage.playfield(),
          sansIsDejaVu: width('40px sans-serif') === width('40px "DejaVu Sans"')};
})()"""
# The phones' and tablets' viewports, portrait and landscape.
SIZES = ((320, 568), (390, 844), (568, 320), (640, 360), (844, 390), (820, 1180), (1280, 800))
# Every control of the page that shows, the key help and the status line,
# with the playfield: boxes in CSS pixels of the viewport.
BOXES = """return (() => {
  const out = [];
  const shown = '#file-button, #keys-open, #games-open, #keys, #more, #link-items > a, ' +
                '#link-items > label, #replay, #touch button';
  for (const el of document.querySelectorAll(shown)) {
    const r = el.getBoundingClientRect();
    if (r.width <= 0 || r.height <= 0) continue;
    out.push({name: el.getAttribute('aria-label') || el.id || el.textContent.trim(),
              touch: el.closest('#touch') !== null, x: r.left, y: r.top, width: r.width,
              height: r.height});
  }
  return {inner: [innerWidth, innerHeight], field: window.zorbinPage.playfield(), boxes: out,
          touch: window.zorbinPage.touchShown(),
          folded: document.getElementById('links').classList.contains('folded')};
})()"""
MESSAGE = ("document.getElementById('replay').textContent = "
           "'bad.zs: line 2: \"walk\" is no command of a script'")


def overlap(a, b):
    """How far two boxes overlap, the lesser of the two ways."""
    return min(min(a["x"] + a["width"], b["x"] + b["width"]) - max(a["x"], b["x"]),
               min(a["y"] + a["height"], b["y"] + b["height"]) - max(a["y"], b["y"]))


# Menu opened: the links' boxes, then Menu closed again.
FOLDED = """return (() => {
  const more = document.getElementById('more');
  more.click();
  const out = Array.from(document.querySelectorAll('#link-items > a, #link-items > label'))
      .map((e) => e.getBoundingClientRect())
      .map((r) => ({x: r.left, y: r.top, width: r.width, height: r.height}));
  more.click();
  return out;
})()"""


def boxes_hold(what, v, message, read):
    """No control over the playfield, another control or off the screen;
    touch controls of 48 CSS pixels at the least; the message shown. Gives
    the touch controls' least side."""
    inner, p, boxes = v["inner"], v["field"], v["boxes"]
    names = [b["name"] for b in boxes]
    for b in boxes:
        if b["x"] < -0.01 or b["y"] < -0.01 or b["x"] + b["width"] > inner[0] + 0.01 or \
                b["y"] + b["height"] > inner[1] + 0.01:
            fail("%s: %s %s is off the screen %s" % (what, b["name"], b, inner))
        if overlap(b, p) > 0.5:
            fail("%s: %s %s lies over the playfield %s" % (what, b["name"], b, p))
    for k, a in enumerate(boxes):
        for b in boxes[k + 1:]:
            if overlap(a, b) > 0.5:
                fail("%s: %s %s and %s %s overlap" % (what, a["name"], a, b["name"], b))
    touch = [b for b in boxes if b["touch"]]
    if v["touch"] != bool(touch) or (touch and len(touch) != 9):
        fail("%s: the touch controls %s do not all show" % (what, [b["name"] for b in touch]))
    if touch and min(min(b["width"], b["height"]) for b in touch) < 48:
        fail("%s: a touch control is under 48 CSS pixels: %s" % (what, touch))
    status = next((b for b in boxes if b["name"] == "replay"), None)
    if message and (not status or status["width"] < 150):
        fail("%s: the status line's message does not show: %s" % (what, status))
    if not v["folded"] and not {"save", "Whole scales"} <= set(names):
        fail("%s: the links neither show nor fold: %s" % (what, names))
    if v["folded"] and "more" not in names:
        fail("%s: the links folded, but no Menu shows: %s" % (what, names))
    if v["folded"]:
        # Menu opens the links' list on the screen, each a finger's height.
        items = read(FOLDED)
        if len(items) != 5 or any(b["x"] < 0 or b["y"] < 0 or b["x"] + b["width"] > inner[0] or
                                  b["y"] + b["height"] > inner[1] or b["height"] < 48
                                  for b in items):
            fail("%s: Menu's list of the links is not all on the screen: %s" % (what, items))
    return min(min(b["width"], b["height"]) for b in touch) if touch else None


# Each panel opened (Keys, Games with a few games kept): its box, its
# controls' boxes, whether it is cut or scrolls sideways; then closed, and
# the game let go on if the panel paused it.
PANEL = """return (() => {
  document.getElementById('%s-open').click();
  const panel = document.getElementById('%s-panel');
  const box = (e) => { const r = e.getBoundingClientRect();
                       return {x: r.left, y: r.top, width: r.width, height: r.height}; };
  // The first game's controls of the list's.
  const list = panel.querySelector('#games-list');
  const controls = Array.from(panel.querySelectorAll('button, select'))
      .filter((e) => !list || !list.contains(e) ||
                     e.closest('.game') === list.querySelector('.game'))
      .map((e) => Object.assign(box(e), {name: e.id || e.textContent}));
  const out = {shown: !panel.hidden, panel: box(panel), controls,
               sideways: [panel, list].some((e) => e && e.scrollWidth > e.clientWidth + 1)};
  document.getElementById('%s-close').click();
  out.closed = panel.hidden;
  if (window.zorbinPage.paused()) document.getElementById('pause').click();
  return out;
})()"""
GAMES = ("(() => { for (let k = 0; k < 4; ++k) localStorage.setItem('zorbin-game/' + "
         "(1798000000000 + k * 86400000) + '/' + (123450 * k) + '/' + (k + 1) + '/' + "
         "(k * 612345) + '/00000000000000' + k, 'x'); return 0; })()")


def panels_hold(what, inner, read):
    """The Keys and Games panels within the screen, their controls within
    the panel, a finger's size, apart, the first game's too."""
    for name in ("keys", "games"):
        v = read(PANEL % (name, name, name))
        w = "%s, the %s panel" % (what, name.capitalize())
        if not v["shown"] or not v["closed"]:
            fail("%s did not open and close: %s" % (w, v))
        p = v["panel"]
        if p["x"] < -0.01 or p["y"] < -0.01 or p["x"] + p["width"] > inner[0] + 0.01 or \
                p["y"] + p["height"] > inner[1] + 0.01:
            fail("%s %s is off the screen %s" % (w, p, inner))
        if v["sideways"]:
            fail("%s is cut at its side: %s" % (w, p))
        controls = v["controls"]
        if len(controls) != 7:
            fail("%s has the controls %s" % (w, [c["name"] for c in controls]))
        for c in controls:
            if overlap(c, p) < min(c["width"], c["height"]) - 0.5:
                fail("%s: %s %s is not within the panel %s" % (w, c["name"], c, p))
            if min(c["width"], c["height"]) < 48:
                fail("%s: %s is under 48 CSS pixels: %s" % (w, c["name"], c))
        for k, a in enumerate(controls):
            for b in controls[k + 1:]:
                if overlap(a, b) > 0.5:
                    fail("%s: %s %s and %s %s overlap" % (w, a["name"], a, b["name"], b))


def sizes_hold(name, read, resize, touch, sizes=SIZES):
    """boxes_hold at every size of `sizes`, with no message and with one;
    gives the touch controls' sizes."""
    sides = {}
    read(GAMES)
    for message in (False, True):
        read(MESSAGE if message else "document.getElementById('replay').textContent = ''")
        for width, height in sizes:
            resize(width, height)
            what = "%s, %dx%d%s" % (name, width, height, ", a message" if message else "")
            v = settled(lambda: read(BOXES), width, height)
            if not v:
                fail("%s: the page did not take the new size" % what)
            if touch and any(b["name"] == "keys" for b in v["boxes"]):
                fail("%s: the key help shows on a touch screen" % what)
            if not touch and not any(b["name"] == "keys" for b in v["boxes"]):
                fail("%s: no key help with a keyboard" % what)
            sides[(width, height)] = boxes_hold(what, v, message, read)
            if not message:
                panels_hold(what, v["inner"], read)
    read("document.getElementById('replay').textContent = ''")
    return sides


# Tab from the playfield round the page: the controls in order, each with
# its focus shown; what has the focus after each press.
FOCUS = """return (() => {
  const e = document.activeElement;
  // The playfield's focus shows as a ring round it.
  const s = getComputedStyle(e.id === 'playfield' ? document.getElementById('ring') : e);
  return [e === document.body ? 'body' : e.id || e.getAttribute('aria-label') || e.textContent.trim(),
          e === document.body || s.display !== 'none' && s.outlineStyle !== 'none' &&
          parseFloat(s.outlineWidth) >= 2];
})()"""
TAB_ORDER = ["file-button", "keys-open", "games-open", "playfield", "save", "open",
             "touch-toggle", "Full screen", "whole-scales"]


def tab_order(name, read, press):
    """Tab from the File button through every control to the last, each
    showing the focus; with a link focused the arrows still play and
    nothing scrolls; Tab reaches no game."""
    read("document.getElementById('playfield').focus()")
    press("F2")
    read("document.getElementById('file-button').focus()")
    seen = [read(FOCUS)]
    for _ in TAB_ORDER[1:]:
        press("Tab")
        seen.append(read(FOCUS))
        if seen[-1][0] == "save":
            press("Right")
    if [at for at, _ in seen] != TAB_ORDER:
        fail("%s: Tab went %s, not %s" % (name, seen, TAB_ORDER))
    if not all(shows for _, shows in seen):
        fail("%s: a control with the focus does not show it: %s" % (name, seen))
    lines = read("window.zorbinPage.recording()").splitlines()
    if "keydown 39" not in lines or "keydown 9" in lines:
        fail("%s: with a link focused Right did not play, or Tab reached the game: %s"
             % (name, [l for l in lines if l.startswith("key")]))
    if read("[scrollX, scrollY, document.documentElement.scrollTop]") != [0, 0, 0]:
        fail("%s: the page scrolled" % name)
    read("document.getElementById('playfield').focus()")
    return len(seen)


LONG_STATUS = ("document.getElementById('replay').textContent = "
               "'The replay differs from the recording: ' + 'line 212: expected playerx 7250, "
               "found 7500; '.repeat(20)")


def settled(read, width, height):
    """The layout once the page has taken the viewport's new size: the same
    in two reads a tenth of a second apart."""
    last = [None]

    def probe():
        v = read()
        same = v == last[0] and v["inner"] == [width, height]
        last[0] = v
        return v if same else None
    return webcheck.until(50, 0.1, probe)


def fonts_conf(dirs, prefer):
    folder = tempfile.mkdtemp()
    for d in dirs:
        if not os.path.isdir(d):
            fail("the fonts in %s are not installed (./dev test installs them)" % d)
    aliases = "".join("<alias binding=\"strong\"><family>%s</family><prefer><family>%s</family>"
                      "</prefer></alias>" % (f, prefer) for f in ("sans-serif", "system-ui")
                      ) if prefer else ""
    path = os.path.join(folder, "fonts.conf")
    with open(path, "w") as f:
        f.write("<?xml version=\"1.0\"?><!DOCTYPE fontconfig SYSTEM \"fonts.dtd\"><fontconfig>%s"
                "<cachedir>%s</cachedir>%s<include ignore_missing=\"yes\">/etc/fonts/conf.d"
                "</include></fontconfig>" % ("".join("<dir>%s</dir>" % d for d in dirs),
                                              os.path.join(folder, "cache"), aliases))
    return path


def check(what, layout, shot, frame, whole_only=False):
    """The bars' heights, the playfield between them at the scale of the
    host's rule (the largest that keeps its shape; with whole scales only,
    the largest whole one where 1x fits), and its pictures drawn sharp: at
    whole scales every playfield pixel a block of one colour, the pictures
    where they belong; between them every edge blurred by one device pixel at most."""
    inner_w, inner_h = layout["inner"]
    p = layout["field"]
    if layout["menu"] != MENU_BAR or layout["links"] != [inner_h - LINKS_BAR, LINKS_BAR]:
        fail("%s: the bars moved: menu bar ends at %s, links bar at %s in a viewport of %s"
             % (what, layout["menu"], layout["links"], layout["inner"]))
    if p["y"] < MENU_BAR - 0.01 or p["y"] + p["height"] > inner_h - LINKS_BAR + 0.01 or \
            p["x"] < 0 or p["x"] + p["width"] > inner_w + 0.01:
        fail("%s: the playfield %s is not between the bars" % (what, p))
    fit = webcheck.expected_fit(*webcheck.area(inner_w, inner_h, p["dpr"]))
    scale = int(fit) if whole_only and fit >= 1 else fit
    if abs(p["scale"] - scale) > 1e-6 or p["whole"] != (scale == int(scale)):
        fail("%s: the playfield is at %s, not at %s" % (what, p, scale))
    if shot is None:
        return
    if p["whole"]:
        scale = int(scale)
        if (shot.width, shot.height) != (W * scale, H * scale):
            fail("%s: a %d-fold playfield came out %dx%d" % (what, scale, shot.width, shot.height))
        small = webcheck.Shot(W, H, bytes(c for y in range(H) for x in range(W)
                                          for c in shot.at(x * scale, y * scale)))
        if not look.shows(small, *title):
            fail("%s: the pictures are not where they belong: %s"
                 % (what, look.run(small, "shows", *title)[1].strip()))
        return
    faults = webcheck.sharp_faults(shot, frame, webcheck.picture_regions(title))
    if faults:
        fail("%s: at %.3f-fold the pictures are not sharp: %s" % (what, scale, "; ".join(faults)))


def chromium_layout(d, fonts, width, height, dpr, long_status):
    webcheck.chromium_viewport(d, width, height, dpr)
    what = "Chromium, %s, %dx%d@%sx%s" % (fonts, width, height, dpr,
                                         ", a long status" if long_status else "")
    layout = settled(lambda: d.execute_script(LAYOUT), width, height)
    if not layout:
        fail("%s: the page did not take the new size" % what)
    if layout["field"]["dpr"] != dpr:
        fail("%s: the page sees %s device pixels a pixel" % (what, layout["field"]))
    layout["what"] = what
    return layout


def chromium(server, fonts):
    d = webcheck.chromium()
    seen = []
    try:
        webcheck.chromium_viewport(d, 800, 600)
        d.get(server.url)
        if not webcheck.until(50, 0.1, lambda: d.execute_script(
                "return !!window.zorbinPage && window.zorbinPage.stats.firstFrame !== null")):
            fail("Chromium, %s: the page drew no first frame" % fonts)
        frame = None
        for long_status in (False, True):
            if long_status:
                d.execute_script(LONG_STATUS)
            # 1x exactly first: the frame the other scales are held to.
            for width, height, dpr in ((650, 554, 1), (800, 600, 1), (1400, 1120, 1),
                                       (1300, 1059, 1), (800, 660, 2), (650, 554, 2),
                                       (700, 560, 1.5), (600, 480, 1), (390, 700, 3)):
                layout = chromium_layout(d, fonts, width, height, dpr, long_status)
                shot = webcheck.chromium_shot(d, layout["field"])
                frame = frame or shot
                check(layout["what"], layout, shot, frame)
                seen.append(layout)
        # Whole scales only, as the page's setting: kept over a reload.
        d.execute_script("document.getElementById('whole-scales').click()")
        for reload in (False, True):
            if reload:
                d.refresh()
                webcheck.until(50, 0.1, lambda: d.execute_script(
                    "return !!window.zorbinPage && window.zorbinPage.stats.firstFrame !== null"))
            for width, height, dpr in ((1400, 1120, 1), (700, 560, 1.5), (600, 480, 1)):
                layout = chromium_layout(d, fonts, width, height, dpr, False)
                layout["what"] += ", whole scales only" + (" after a reload" if reload else "")
                check(layout["what"], layout, webcheck.chromium_shot(d, layout["field"]),
                      frame, whole_only=True)
                seen.append(layout)
        d.execute_script("document.getElementById('whole-scales').click()")
        return seen
    finally:
        d.quit()


CDP_KEYS = {"F2": ("F2", "F2", 113), "Tab": ("Tab", "Tab", 9),
            "Right": ("ArrowRight", "ArrowRight", 39)}


def chromium_sizes(server):
    """The boxes at every size, by mouse and on a touch screen, and Tab."""
    report = []
    for touch in (False, True):
        d = webcheck.chromium()
        try:
            dpr = 3 if touch else 1

            def resize(width, height):
                d.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
                    "width": width, "height": height, "deviceScaleFactor": dpr, "mobile": touch})

            resize(800, 600)
            if touch:
                d.execute_cdp_cmd("Emulation.setTouchEmulationEnabled",
                                  {"enabled": True, "maxTouchPoints": 5})
            d.get(server.url)
            if not webcheck.until(50, 0.1, lambda: d.execute_script(
                    "return !!window.zorbinPage && window.zorbinPage.stats.firstFrame !== null")):
                fail("Chromium: the page drew no first frame")
            read = lambda e: d.execute_script(e if e.startswith("return") else "return " + e)
            sides = sizes_hold("Chromium, %s" % ("touch" if touch else "mouse"), read, resize,
                               touch)
            if touch:
                if sides[(820, 1180)] <= sides[(390, 844)] or \
                        sides[(1280, 800)] <= sides[(844, 390)]:
                    fail("Chromium: the touch controls do not grow on a tablet: %s" % sides)
                report.append("touch controls of %s CSS pixels" % sorted(set(sides.values())))
            else:
                resize(800, 600)

                def press(name):
                    k, code, vk = CDP_KEYS[name]
                    for kind in ("rawKeyDown", "keyUp"):
                        d.execute_cdp_cmd("Input.dispatchKeyEvent", {
                            "type": kind, "key": k, "code": code, "windowsVirtualKeyCode": vk,
                            "nativeVirtualKeyCode": vk})
                report.append("Tab round %d" % tab_order("Chromium", read, press))
        finally:
            d.quit()
    return report


# Firefox's window is 500 CSS pixels wide at the least: the narrower
# sizes are those of a frame in a page of the test's own, allowed full
# screen as the top of a window is, and wholly in its window's viewport.
FIREFOX_LEAST = 500
FRAME = """<!DOCTYPE html><html><head><meta charset="utf-8"><style>
  html, body { margin: 0; overflow: hidden; } iframe { display: block; border: 0; }
</style></head><body><iframe allow="fullscreen" src="%s"></iframe></body></html>"""
# What the page sees of the device besides its viewport, which at the top
# and in the frame is the same: its density, whether it may go full screen
# (else the Full screen controls hide), the pointer's kind (the key help
# hides for a finger), and whether it has the focus.
DEVICE = ("[window.top === window, devicePixelRatio, document.fullscreenEnabled, "
          "matchMedia('(pointer: coarse)').matches, matchMedia('(hover: none)').matches, "
          "document.hasFocus()]")


def firefox_framed(server, m, read, device):
    """sizes_hold without the touch controls and with them (the Touch link)
    at the sizes narrower than Firefox's window, the page in a frame of
    each size; gives the touch controls' sizes. Full screen itself is never
    entered here (a frame's full screen is not the phone's): Chromium's
    touch test enters it."""
    narrow = [s for s in SIZES if s[0] < FIREFOX_LEAST]
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, "frame.html"), "w") as f:
            f.write(FRAME % server.url)
        with webcheck.Server(serve_py, folder) as outer:
            webcheck.firefox_viewport(m, FIREFOX_LEAST, max(h for _, h in narrow))
            m("WebDriver:Navigate", {"url": outer.url + "frame.html"})

            def resize(width, height):
                m("WebDriver:SwitchToParentFrame")
                read("(() => { Object.assign(document.querySelector('iframe').style, "
                     "{width: '%dpx', height: '%dpx'}); return 0; })()" % (width, height))
                m("WebDriver:SwitchToFrame", {"id": 0})

            resize(*narrow[0])
            if not webcheck.until(100, 0.1, lambda: read(
                    "!!window.zorbinPage && window.zorbinPage.stats.firstFrame !== null")):
                fail("Firefox, in a frame: the page drew no first frame")
            seen = read(DEVICE)
            if seen[0] or seen[1:] != device[1:]:
                fail("Firefox: the page in a frame sees another device %s than at the top %s"
                     " (at the top, density, full screen, coarse pointer, no hover, focus)"
                     % (seen, device))
            sizes_hold("Firefox, in a frame", read, resize, False, narrow)
            read("document.getElementById('touch-toggle').click()")
            if not read("window.zorbinPage.touchShown()"):
                fail("Firefox, in a frame: the Touch link did not show the touch controls")
            return sizes_hold("Firefox, in a frame, the Touch link", read, resize, False, narrow)


def firefox_sizes(server):
    """The boxes at every size, without the touch controls and with them
    (the Touch link), and Tab."""
    proc, profile, m = webcheck.firefox_page(server.url, "Firefox")
    try:
        read = lambda e: m("WebDriver:ExecuteScript", {
            "script": e if e.startswith("return") else "return " + e, "args": []})["value"]
        resize = lambda w, h: webcheck.firefox_viewport(m, w, h)
        wide = [s for s in SIZES if s[0] >= FIREFOX_LEAST]
        sizes_hold("Firefox", read, resize, False, wide)
        read("document.getElementById('touch-toggle').click()")
        if not read("window.zorbinPage.touchShown()"):
            fail("Firefox: the Touch link did not show the touch controls")
        # With a keyboard, the key help shows beside the touch controls.
        sides = sizes_hold("Firefox, the Touch link", read, resize, False, wide)
        read("document.getElementById('touch-toggle').click()")
        resize(800, 600)
        keys = {"F2": "\ue032", "Tab": "\ue004", "Right": "\ue014"}
        n = tab_order("Firefox", read, lambda name: m.keys(keys[name]))
        device = read(DEVICE)
        if not device[0]:
            fail("Firefox: the page is not at the top of its window")
        sides.update(firefox_framed(server, m, read, device))
        m("WebDriver:DeleteSession")
        return ["touch controls of %s CSS pixels" % sorted(set(sides.values())),
                "Tab round %d" % n, "Firefox in a frame at %s" % ", ".join(
                    "%dx%d" % s for s in SIZES if s[0] < FIREFOX_LEAST)]
    finally:
        webcheck.firefox_close(proc, profile)


def firefox(server, fonts):
    proc, profile, m = webcheck.firefox_page(server.url, "Firefox, %s" % fonts)
    seen = []
    try:
        frame = None
        for long_status in (False, True):
            if long_status:
                m.script("(() => { %s; return 0; })()" % LONG_STATUS)
            for width, height in ((650, 554), (800, 600), (640, 500)):
                webcheck.firefox_viewport(m, width, height)
                what = "Firefox, %s, %dx%d%s" % (fonts, width, height,
                                                 ", a long status" if long_status else "")
                layout = settled(lambda: m("WebDriver:ExecuteScript", {
                    "script": LAYOUT, "args": []})["value"], width, height)
                if not layout:
                    fail("%s: the page did not take the new size" % what)
                p = layout["field"]
                full = webcheck.png_shot(__import__("base64").b64decode(
                    m("WebDriver:TakeScreenshot", {"full": False})["value"]))
                shot = webcheck.crop(full, *(round(p[k]) for k in ("x", "y", "width", "height")))
                frame = frame or shot
                check(what, layout, shot, frame)
                seen.append(layout)
        m("WebDriver:DeleteSession")
        return seen
    finally:
        webcheck.firefox_close(proc, profile)


with webcheck.Server(serve_py, web_dir) as server:
    report = []
    for fonts, (dirs, prefer) in FONT_SETS.items():
        os.environ["FONTCONFIG_FILE"] = fonts_conf(dirs, prefer)
        for name, run in (("Chromium", chromium), ("Firefox", firefox)):
            layouts = run(server, fonts)
            # The font set is the one asked for: Noto, where preferred, is
            # the page's sans-serif.
            if any(v["sansIsDejaVu"] == bool(prefer) for v in layouts):
                fail("%s, %s: the page's sans-serif is %sDejaVu Sans" % (
                    name, fonts, "still " if prefer else "not "))
            report.append("%s with %s (%d layouts)" % (name, fonts, len(layouts)))
    os.environ["FONTCONFIG_FILE"] = fonts_conf(*FONT_SETS["DejaVu"])
    report += chromium_sizes(server) + firefox_sizes(server)
    print("web: the bars keep their heights and the playfield its place in " +
          ", ".join(report))
