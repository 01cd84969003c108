#!/usr/bin/env python3
"""The driver built for Node.js (the game's rules as WebAssembly) prints
the same trace, byte for byte, as the native one: for the golden example
and for long random sessions with keys held and released at random
moments, Stop and Start, later sections and dumps; and it ends bad and
failing scripts with the same message and status.

    same_trace.py ZORBIN-SIM ZORBIN-SIM-JS EXAMPLES-DIR
"""
import os
import random
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import webcheck  # noqa: E402
from webcheck import fail  # noqa: E402

native, wasm, examples = sys.argv[1:4]
node = webcheck.find_program("ZORBIN_NODE", "node", "nodejs")


def random_session(k, commands):
    """A long game of random key presses, with `k` choosing everything."""
    rng = random.Random(k)
    lines = ["menu start"]
    held = set()
    for _ in range(commands):
        r = rng.random()
        if r < 0.45:
            lines.append("wait %d" % rng.choice(
                (rng.randint(0, 20), rng.randint(20, 300), rng.randint(300, 2500))))
        elif r < 0.85:
            code = rng.choice((37, 38, 39, 40, 32, 32, 39, 37, rng.randint(0, 255)))
            up = code in held and rng.random() < 0.7
            lines.append("%s %d" % ("keyup" if up else "keydown", code))
            (held.discard if up else held.add)(code)
        elif r < 0.88:
            lines.append("menu stop")
        elif r < 0.93:
            lines.append("menu start")
            if rng.random() < 0.4:
                # A later section: more mines, more ladders, a faster tick.
                lines.append("set section %d" % rng.randint(2, 12))
        elif r < 0.95:
            lines.append("dump")
        else:
            lines.append("wait %d" % rng.randint(3000, 20000))
    return "\n".join(lines) + "\n"


def run(program, args, script):
    cmd = ([node, program] if program.endswith(".js") else [program]) + args
    return subprocess.run(cmd, input=script.encode(), capture_output=True)


def same(what, args, script):
    a, b = run(native, args, script), run(wasm, args, script)
    if a.stdout != b.stdout:
        x, y = a.stdout.splitlines(), b.stdout.splitlines()
        n = next((k for k in range(min(len(x), len(y))) if x[k] != y[k]), min(len(x), len(y)))
        fail("%s: the traces part at line %d of %d/%d:\n native: %s\n   wasm: %s"
             % (what, n + 1, len(x), len(y), x[n][:300] if n < len(x) else "(end)",
                y[n][:300] if n < len(y) else "(end)"))
    if (a.returncode, a.stderr) != (b.returncode, b.stderr):
        fail("%s: native ends with %d %r, wasm with %d %r"
             % (what, a.returncode, a.stderr, b.returncode, b.stderr))
    return len(a.stdout.splitlines())


with open(os.path.join(examples, "start-and-walk.zs")) as f:
    golden = f.read()
total = same("start-and-walk.zs", ["--seed", "0"], golden)
with open(os.path.join(examples, "start-and-walk.seed0.jsonl"), "rb") as f:
    expected = f.read()
out = run(wasm, ["--seed", "0"], golden).stdout
if expected.strip() not in out:
    fail("the wasm driver's trace of start-and-walk.zs does not hold the golden lines")

sessions = 4
for k in range(sessions):
    total += same("random session %d" % k, ["--seed", str(1000003 * k + 7)],
                  random_session(k, 3000))
# Errors and a failing expect end both the same way.
for script in ("wait 10\nkeydown 37\nbogus 1\n", "menu start\nwait 500\nexpect score 5\n",
               "wait -1\n", "set rnd 4\n", "menu start\nwait 100\nmenu exit\nwait 5\n"):
    total += same("script %r" % script, [], script)
print("web: the wasm driver printed the same %d trace lines as the native one "
      "(start-and-walk.zs, %d random sessions, bad and failing scripts)" % (total, sessions))
