#!/usr/bin/python3
"""Measures the web page playing section 1 in headless Chromium against a
bare canvas page, and at rest at the title against a static page: what the
browser costs (CPU time of its processes and their threads, the
scheduler's count in /proc/PID/task/*/schedstat) and how often its threads
wake (voluntary and involuntary context switches), per second and per game
event. Only the harness's own browser is measured: the processes that
descend from the chromedriver it started (the browser, its zygotes,
renderers, GPU and utility processes), never another browser on the
machine. "Renderer" figures are its renderer processes; "whole browser"
figures are all of them.

    page_harness.py WEB_DIR [MORE_WEB_DIRS...]

The game's page gets F2, a key at the banner, then Up every second (Up does
nothing at the start place), as the window harness does; its game events
are the page's own wakes (zorbinPage.stats.wakes). The bare page draws two
small rectangles at the game page's rate of events under the same keys,
which is what any canvas page costs the browser for frames like the
game's. The runs are interleaved, three of each unless ZORBIN_BENCH_RUNS
says otherwise, over ZORBIN_BENCH_SECONDS (20) each; each figure is given
as min / median / max with the game's ratio to the bare page's. At rest,
the game's page is left at its title with no key and no gamepad, beside a
static page of text, for ZORBIN_BENCH_REST_SECONDS (20) each, interleaved
as well. More than one web folder (a build from before a change, say) are
measured in the same runs. ZORBIN_BENCH_VIEWPORT (WxH) sets the viewport.
ZORBIN_WINDOW_CPU (the window harness's % of a core while playing) puts
the page's renderer CPU beside the window's.
"""

import os
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
import webcheck  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
SERVE_PY = os.path.join(HERE, "..", "src", "web", "serve.py")
# The viewport in CSS pixels: 800 x 600 puts the playfield between whole
# scales (smoothed), 650 x 554 at exactly 1x.
VIEWPORT = tuple(int(v) for v in os.environ.get("ZORBIN_BENCH_VIEWPORT", "800x600").split("x"))

BARE_PAGE = """<!doctype html>
<meta charset="utf-8">
<title>Bare canvas</title>
<style>html, body { margin: 0; background: #000; } canvas { display: block; }</style>
<canvas id="c" width="800" height="600" tabindex="0"></canvas>
<script>
'use strict';
// Two 40 x 40 places of a small picture redrawn every EVERY ms, as a game
// moving two figures would; keys are heard and do nothing.
const canvas = document.getElementById('c');
const ctx = canvas.getContext('2d', {alpha: false});
const small = document.createElement('canvas');
small.width = 40;
small.height = 40;
const sctx = small.getContext('2d');
const picture = sctx.createImageData(40, 40);
let n = 0;
window.bareStats = {wakes: 0};
addEventListener('keydown', () => {});
addEventListener('keyup', () => {});
function tick() {
  window.bareStats.wakes++;
  n++;
  for (let k = 0; k < picture.data.length; k += 4) {
    picture.data[k] = (n * 7 + k) & 255;
    picture.data[k + 1] = (n * 13) & 255;
    picture.data[k + 2] = 128;
    picture.data[k + 3] = 255;
  }
  sctx.putImageData(picture, 0, 0);
  ctx.drawImage(small, 100 + (n % 20), 200);
  ctx.drawImage(small, 400, 200 + (n % 20));
  setTimeout(tick, EVERY);
}
setTimeout(tick, EVERY);
canvas.focus();
</script>
"""

KEYS = {"F2": ("F2", "F2", 113), "Up": ("ArrowUp", "ArrowUp", 38)}


def key(d, name):
    k, code, vk = KEYS[name]
    for kind in ("rawKeyDown", "keyUp"):
        d.execute_cdp_cmd("Input.dispatchKeyEvent", {
            "type": kind, "key": k, "code": code, "windowsVirtualKeyCode": vk,
            "nativeVirtualKeyCode": vk})


STATIC_PAGE = """<!doctype html>
<meta charset="utf-8">
<title>Static page</title>
<style>html, body { margin: 0; background: #000; color: #fff; }</style>
<p>A page of text with no script: what the browser costs at rest.</p>
"""


def own_processes(d):
    """The pids of the harness's own browser: every process that descends
    from the chromedriver it started, but chromedriver itself."""
    root = d.service.process.pid
    children = {}
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % pid) as f:
                ppid = int(f.read().rsplit(")", 1)[1].split()[1])
        except (OSError, ValueError, IndexError):
            continue
        children.setdefault(ppid, []).append(int(pid))
    out, todo = [], list(children.get(root, []))
    while todo:
        pid = todo.pop()
        out.append(pid)
        todo += children.get(pid, [])
    return out


def is_renderer(pid):
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            return b"--type=renderer" in f.read()
    except OSError:
        return False


def sample(pids):
    """Each process's (CPU ns, context switches), all its threads."""
    out = {}
    for pid in pids:
        ns = switches = 0
        try:
            for tid in os.listdir("/proc/%d/task" % pid):
                try:
                    with open("/proc/%d/task/%s/schedstat" % (pid, tid)) as f:
                        ns += int(f.read().split()[0])
                    with open("/proc/%d/task/%s/status" % (pid, tid)) as f:
                        for line in f:
                            if line.startswith(("voluntary_ctxt", "nonvoluntary_ctxt")):
                                switches += int(line.split()[1])
                except OSError:
                    pass  # a thread that ended
        except OSError:
            continue  # a process that ended
        out[pid] = (ns, switches)
    return out


def used(before, after, pids):
    """CPU ns and context switches of the processes between two samples (a
    process that began in between counts from nothing; one that ended is
    lost, so a figure can come out short, never below nothing)."""
    ns = switches = 0
    for pid in pids:
        if pid not in after:
            continue
        n0, s0 = before.get(pid, (0, 0))
        ns += max(0, after[pid][0] - n0)
        switches += max(0, after[pid][1] - s0)
    return ns, switches


def span(d, seconds, between=None):
    """Samples the browser's processes for `seconds`, calling between() each
    second; the renderers' and the whole browser's % of a core and wake-ups
    a second, and the seconds."""
    pids = own_processes(d)
    t0 = time.monotonic()
    s0 = sample(pids)
    while time.monotonic() - t0 < seconds:
        time.sleep(min(1, max(0.0, seconds - (time.monotonic() - t0))))
        if between:
            between()
    pids = sorted(set(pids) | set(own_processes(d)))
    s1 = sample(pids)
    secs = time.monotonic() - t0
    out = {"secs": secs}
    for what, chosen in (("renderer", [p for p in pids if is_renderer(p)]), ("browser", pids)):
        ns, switches = used(s0, s1, chosen)
        out[what] = {"cpu": 100.0 * ns / 1e9 / secs, "wakeups": switches / secs,
                     "switches": switches}
    return out


def measure(d, seconds, wakes_expr):
    """Plays under the window harness's keys for `seconds`; the renderers'
    and the whole browser's % of a core, wake-ups a second and per page
    event, and the events a second."""
    key(d, "F2")
    time.sleep(0.5)
    key(d, "Up")
    time.sleep(1)
    e0 = d.execute_script("return " + wakes_expr)
    out = span(d, seconds, lambda: key(d, "Up"))
    e1 = d.execute_script("return " + wakes_expr)
    events = max(1, e1 - e0)
    for what in ("renderer", "browser"):
        out[what]["per_event"] = out[what]["switches"] / events
    out["events"] = events / out["secs"]
    return out


def game_run(d, url, seconds):
    d.get(url)
    if not webcheck.until(100, 0.1, lambda: d.execute_script(
            "return !!(window.zorbinPage && window.zorbinPage.stats.firstFrame !== null)")):
        webcheck.fail("the game's page did not show its first frame")
    webcheck.chromium_viewport(d, *VIEWPORT)
    time.sleep(1)
    return measure(d, seconds, "window.zorbinPage.stats.wakes")


def bare_run(d, folder, server, every_ms, seconds):
    with open(os.path.join(folder, "bare.html"), "w") as f:
        f.write(BARE_PAGE.replace("EVERY", str(every_ms)))
    d.get(server.url.rstrip("/") + "/bare.html")
    webcheck.chromium_viewport(d, *VIEWPORT)
    time.sleep(1)
    return measure(d, seconds, "window.bareStats.wakes")


def rest_run(d, url, seconds, game):
    """The page left alone (the game's at its title, no key, no pad)."""
    d.get(url)
    if game and not webcheck.until(100, 0.1, lambda: d.execute_script(
            "return !!(window.zorbinPage && window.zorbinPage.stats.firstFrame !== null)")):
        webcheck.fail("the game's page did not show its first frame")
    webcheck.chromium_viewport(d, *VIEWPORT)
    time.sleep(2)
    return span(d, seconds)


def spread(values, fmt="%.2f"):
    values = sorted(values)
    return "/".join(fmt % v for v in (values[0], statistics.median(values), values[-1]))


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    dirs = sys.argv[1:]
    runs = int(os.environ.get("ZORBIN_BENCH_RUNS", "3"))
    seconds = float(os.environ.get("ZORBIN_BENCH_SECONDS", "20"))
    rest_seconds = float(os.environ.get("ZORBIN_BENCH_REST_SECONDS", "20"))
    bare_dir = tempfile.mkdtemp()
    with open(os.path.join(bare_dir, "static.html"), "w") as f:
        f.write(STATIC_PAGE)
    servers = [webcheck.Server(SERVE_PY, folder) for folder in dirs]
    bare_server = webcheck.Server(SERVE_PY, bare_dir)
    d = webcheck.chromium()
    games = [[] for _ in dirs]
    bares = []
    rests = [[] for _ in dirs]
    statics = []
    try:
        for _ in range(runs):
            for k, server in enumerate(servers):
                games[k].append(game_run(d, server.url, seconds))
            # The bare page at the rate of events the game had.
            rate = statistics.median(g["events"] for g in games[0])
            bares.append(bare_run(d, bare_dir, bare_server, max(1, round(1000 / rate)), seconds))
        if rest_seconds > 0:
            for _ in range(runs):
                for k, server in enumerate(servers):
                    rests[k].append(rest_run(d, server.url, rest_seconds, True))
                statics.append(rest_run(d, bare_server.url.rstrip("/") + "/static.html",
                                        rest_seconds, False))
    finally:
        d.quit()
        for s in servers + [bare_server]:
            s.stop()

    def median(runs_of, what, field):
        return statistics.median(r[what][field] for r in runs_of)

    def ratio(a, b):
        return "%.2fx" % (a / b) if b else "-"

    print("page harness: %d interleaved runs of %.0f s in a %dx%d viewport, min/median/max; "
          "only this harness's own browser is measured" % (runs, seconds, *VIEWPORT))
    for what, name in (("renderer", "renderers"), ("browser", "whole browser")):
        print("bare canvas page, %s: %s %% of a core, %s wake-ups/s, %s per event "
              "(%s events/s)" % (name, spread([b[what]["cpu"] for b in bares]),
                                 spread([b[what]["wakeups"] for b in bares], "%.0f"),
                                 spread([b[what]["per_event"] for b in bares]),
                                 spread([b["events"] for b in bares], "%.1f")))
    window = os.environ.get("ZORBIN_WINDOW_CPU")
    for folder, runs_of in zip(dirs, games):
        for what, name in (("renderer", "renderers"), ("browser", "whole browser")):
            cpu = median(runs_of, what, "cpu")
            per = median(runs_of, what, "per_event")
            print("game page %s, %s: %s %% of a core (%s the bare page's%s), %s wake-ups/s, "
                  "%s per event (%s the bare page's%s), %s events/s"
                  % (folder, name, spread([g[what]["cpu"] for g in runs_of]),
                     ratio(cpu, median(bares, what, "cpu")),
                     "; target <= 1.5x" if what == "renderer" else "",
                     spread([g[what]["wakeups"] for g in runs_of], "%.0f"),
                     spread([g[what]["per_event"] for g in runs_of]),
                     ratio(per, median(bares, what, "per_event")),
                     "; target <= 1x" if what == "renderer" else "",
                     spread([g["events"] for g in runs_of], "%.1f")))
        cpu = median(runs_of, "renderer", "cpu")
        if window:
            print("  renderers beside the window's %s %% of a core: %.2fx (target <= 3x)"
                  % (window, cpu / float(window) if float(window) else float("inf")))
        else:
            print("  beside the window: set ZORBIN_WINDOW_CPU to the window harness's "
                  "playing % of a core")
    if statics:
        print("at rest over %.0f s, whole browser: static page of text %s %% of a core, "
              "%s wake-ups/s" % (rest_seconds, spread([r["browser"]["cpu"] for r in statics]),
                                 spread([r["browser"]["wakeups"] for r in statics], "%.0f")))
        for folder, runs_of in zip(dirs, rests):
            print("at rest, whole browser: game page %s at its title, no key, no pad: %s %% of "
                  "a core (%s the static page's), %s wake-ups/s (%s the static page's; "
                  "target <= 1x); its renderers %s %%, %s wake-ups/s"
                  % (folder, spread([r["browser"]["cpu"] for r in runs_of]),
                     ratio(median(runs_of, "browser", "cpu"), median(statics, "browser", "cpu")),
                     spread([r["browser"]["wakeups"] for r in runs_of], "%.0f"),
                     ratio(median(runs_of, "browser", "wakeups"),
                           median(statics, "browser", "wakeups")),
                     spread([r["renderer"]["cpu"] for r in runs_of]),
                     spread([r["renderer"]["wakeups"] for r in runs_of], "%.0f")))
    return 0


if __name__ == "__main__":
    sys.exit(main())
