#!/usr/bin/python3
"""The score table's page and the browser's verifier, measured in headless
Chromium against the real zorbin-scores on loopback (bounded in count and
time):

  - /scores with a million entries in the open table: its first paint
    (first-contentful-paint) and the moment its first page of entries
    stands (the page's own mark), each load with the browser's cache off,
    ZORBIN_BENCH_RUNS (10) loads; its weight: the bytes of its files as
    sent, gzip-compressed (the verifier, loaded only to re-prove, apart);
  - re-proving a one-hour recording made by the recorder in the page
    (zorbinReprove: the game's verifier compiled to wasm), first with the
    verifier's load, then ZORBIN_BENCH_RUNS more, each its median and
    spread; the native verifier's figure is `./dev bench`'s BM_Verify.

    table_page.py BUILD_DIR WEB_DIR
"""
import json
import os
import statistics
import subprocess
import sys
import tempfile
import urllib.request

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
import webcheck  # noqa: E402
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import fill_table  # noqa: E402

build, web = sys.argv[1:3]
RUNS = int(os.environ.get("ZORBIN_BENCH_RUNS", "10"))
ENTRIES = int(os.environ.get("ZORBIN_BENCH_ENTRIES", "1000000"))
work = tempfile.mkdtemp(prefix="zorbin-table-bench-")


def server():
    p = subprocess.Popen([os.path.join(build, "zorbin-scores"), "--listen", "127.0.0.1:0",
                          "--data", os.path.join(work, "data"), "--web", web, "--rate", "0",
                          "--quiet"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    line = p.stdout.readline()
    if not line.startswith("listening on "):
        p.kill()
        webcheck.fail("zorbin-scores did not start")
    return p, line.split()[-1]


def spread(values):
    return "median %.1f ms (%.1f to %.1f)" % (statistics.median(values), min(values), max(values))


hour = subprocess.run([os.path.join(build, "scores_hour_recording")], capture_output=True,
                      check=True).stdout
proc, url = server()
req = urllib.request.Request(url + "api/games?name=Bench&table=open", data=hour, method="POST",
                             headers={"Authorization": "Bearer " + "b" * 32,
                                      "Content-Type": "text/plain"})
with urllib.request.urlopen(req, timeout=60) as a:
    hour_id = json.load(a)["id"]
proc.terminate()
proc.wait(30)

fill_table.fill(os.path.join(work, "data", "scores.sqlite3"), ENTRIES)

proc, url = server()
d = webcheck.chromium()
try:
    d.execute_cdp_cmd("Network.enable", {})
    d.execute_cdp_cmd("Network.setCacheDisabled", {"cacheDisabled": True})
    paints, shown, weights = [], [], []
    for _ in range(RUNS + 1):
        d.get("about:blank")
        d.get(url + "scores?table=open")
        if not webcheck.until(300, 0.05, lambda: d.execute_script(
                "return performance.getEntriesByName('zorbin-table-shown').length > 0 && "
                "performance.getEntriesByName('first-contentful-paint').length > 0")):
            webcheck.fail("the table's page showed no entries")
        fcp, mark, bytes_sent, rows = d.execute_script("""
          const nav = performance.getEntriesByType('navigation')[0];
          const files = [nav].concat(performance.getEntriesByType('resource')
              .filter((r) => !r.name.includes('/api/')));
          return [performance.getEntriesByName('first-contentful-paint')[0].startTime,
                  performance.getEntriesByName('zorbin-table-shown')[0].startTime,
                  files.reduce((n, r) => n + r.encodedBodySize, 0),
                  document.querySelectorAll('#rows tr').length];""")
        if rows != 25:
            webcheck.fail("the table's page shows %d entries, not 25" % rows)
        paints.append(fcp)
        shown.append(mark)
        weights.append(bytes_sent)
    # The first load warms the server's files: left out.
    paints, shown = paints[1:], shown[1:]
    print("table page, %d entries, %d loads with no cache: first paint %s; entries shown %s"
          % (ENTRIES, RUNS, spread(paints), spread(shown)))
    print("table page weight: %d bytes gzip-compressed (HTML, CSS and scripts; the verifier "
          "apart)" % weights[-1])

    got = d.execute_async_script("""
      const done = arguments[arguments.length - 1];
      (async () => {
        const bytes = new Uint8Array(await (await fetch('/api/games/%d/recording')).arrayBuffer());
        const out = [];
        let t = performance.now();
        let r = await zorbinReprove(bytes);
        out.push(performance.now() - t);
        const first = r;
        for (let k = 0; k < %d; k++) {
          t = performance.now();
          r = await zorbinReprove(bytes);
          out.push(performance.now() - t);
        }
        return {times: out, status: first.status, score: first.best && first.best.score,
                size: bytes.length};
      })().then(done, (e) => done({error: String(e)}));""" % (hour_id, RUNS))
    if "error" in got or got["status"] != 0:
        webcheck.fail("the one-hour recording was not re-proved in the page: %s" % got)
    wasm = sum(len(urllib.request.urlopen(urllib.request.Request(
        url + name, headers={"Accept-Encoding": "gzip"})).read())
        for name in ("zorbin-verify.js", "zorbin-verify.wasm"))
    print("re-proving a one-hour recording (%d bytes, score %d) in the page: first, with the "
          "verifier's load, %.1f ms; then %s (the verifier: %d bytes gzip-compressed)"
          % (got["size"], got["score"], got["times"][0], spread(got["times"][1:]), wasm))
finally:
    d.quit()
    proc.terminate()
    proc.wait(30)
    subprocess.run(["rm", "-rf", work])
