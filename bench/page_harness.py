#!/usr/bin/python3
"""Measures the web page playing section 1 in headless Chromium against a
bare canvas page: what the browser's renderer costs (CPU time of its
processes, from /proc) and how often its threads wake (voluntary and
involuntary context switches), per second and per game event.

    page_harness.py WEB_DIR [MORE_WEB_DIRS...]

The game's page gets F2, a key at the banner, then Up every second (Up does
nothing at the start place), as the window harness does; its game events
are the page's own wakes (zorbinPage.stats.wakes). The bare page draws two
small rectangles at the game page's rate of events under the same keys,
which is what any canvas page costs the browser for frames like the
game's. The runs are interleaved, three of each unless ZORBIN_BENCH_RUNS
says otherwise, over ZORBIN_BENCH_SECONDS (20) each; each figure is given
as min / median / max with the game's ratio to the bare page's. More than
one web folder (a build from before a change, say) are measured in the
same runs. ZORBIN_BENCH_VIEWPORT (WxH) sets the viewport. ZORBIN_WINDOW_CPU (the window harness's % of a core while
playing) puts the page's renderer CPU beside the window's.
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
HZ = os.sysconf("SC_CLK_TCK")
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


def renderers():
    """The pids of Chromium's renderer processes."""
    out = []
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open("/proc/%s/cmdline" % pid, "rb") as f:
                cmdline = f.read()
        except OSError:
            continue
        # Chromium rewrites the command lines of its children as one string.
        if b"--type=renderer" in cmdline and b"chrom" in cmdline.split(b" ")[0]:
            out.append(pid)
    return out


def sample(pids):
    """(CPU ticks, context switches) of the processes and all their threads."""
    ticks = switches = 0
    for pid in pids:
        try:
            with open("/proc/%s/stat" % pid) as f:
                fields = f.read().rsplit(")", 1)[1].split()
            ticks += int(fields[11]) + int(fields[12])
            for tid in os.listdir("/proc/%s/task" % pid):
                with open("/proc/%s/task/%s/status" % (pid, tid)) as f:
                    for line in f:
                        if line.startswith(("voluntary_ctxt", "nonvoluntary_ctxt")):
                            switches += int(line.split()[1])
        except OSError:
            pass
    return ticks, switches


def measure(d, seconds, wakes_expr):
    """Plays under the window harness's keys for `seconds`; the renderer's
    % of a core, its wake-ups a second and per page event, and the events."""
    key(d, "F2")
    time.sleep(0.5)
    key(d, "Up")
    time.sleep(1)
    pids = renderers()
    t0 = time.monotonic()
    c0, s0 = sample(pids)
    e0 = d.execute_script("return " + wakes_expr)
    while time.monotonic() - t0 < seconds:
        time.sleep(1)
        key(d, "Up")
    e1 = d.execute_script("return " + wakes_expr)
    c1, s1 = sample(pids)
    secs = time.monotonic() - t0
    events = max(1, e1 - e0)
    return {"cpu": 100.0 * (c1 - c0) / HZ / secs, "wakeups": (s1 - s0) / secs,
            "per_event": (s1 - s0) / events, "events": events / secs, "secs": secs}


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


def spread(values, fmt="%.2f"):
    values = sorted(values)
    return "/".join(fmt % v for v in (values[0], statistics.median(values), values[-1]))


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    dirs = sys.argv[1:]
    runs = int(os.environ.get("ZORBIN_BENCH_RUNS", "3"))
    seconds = float(os.environ.get("ZORBIN_BENCH_SECONDS", "20"))
    bare_dir = tempfile.mkdtemp()
    servers = [webcheck.Server(SERVE_PY, folder) for folder in dirs]
    bare_server = webcheck.Server(SERVE_PY, bare_dir)
    d = webcheck.chromium()
    games = [[] for _ in dirs]
    bares = []
    try:
        for _ in range(runs):
            for k, server in enumerate(servers):
                games[k].append(game_run(d, server.url, seconds))
            # The bare page at the rate of events the game had.
            rate = statistics.median(g["events"] for g in games[0])
            bares.append(bare_run(d, bare_dir, bare_server, max(1, round(1000 / rate)), seconds))
    finally:
        d.quit()
        for s in servers + [bare_server]:
            s.stop()

    bare = {f: statistics.median(b[f] for b in bares) for f in ("cpu", "wakeups", "per_event")}
    print("page harness: %d interleaved runs of %.0f s in a %dx%d viewport, min/median/max"
          % (runs, seconds, *VIEWPORT))
    print("bare canvas page: renderer %s %% of a core, %s wake-ups/s, %s per event "
          "(%s events/s)" % (spread([b["cpu"] for b in bares]),
                             spread([b["wakeups"] for b in bares], "%.0f"),
                             spread([b["per_event"] for b in bares]),
                             spread([b["events"] for b in bares], "%.1f")))
    window = os.environ.get("ZORBIN_WINDOW_CPU")
    for folder, runs_of in zip(dirs, games):
        cpu = statistics.median(g["cpu"] for g in runs_of)
        per = statistics.median(g["per_event"] for g in runs_of)
        cpu_ratio = cpu / bare["cpu"] if bare["cpu"] else float("inf")
        print("game page %s: renderer %s %% of a core (%.2fx the bare page's; target <= 1.5x), "
              "%s wake-ups/s, %s per event (%.2fx the bare page's; target <= 1x), "
              "%s events/s" % (folder, spread([g["cpu"] for g in runs_of]), cpu_ratio,
                               spread([g["wakeups"] for g in runs_of], "%.0f"),
                               spread([g["per_event"] for g in runs_of]),
                               per / bare["per_event"] if bare["per_event"] else float("inf"),
                               spread([g["events"] for g in runs_of], "%.1f")))
        if window:
            print("  beside the window's %s %% of a core: %.2fx (target <= 3x)"
                  % (window, cpu / float(window) if float(window) else float("inf")))
        else:
            print("  beside the window: set ZORBIN_WINDOW_CPU to the window harness's "
                  "playing % of a core")
    return 0


if __name__ == "__main__":
    sys.exit(main())
