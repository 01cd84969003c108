#!/usr/bin/env python3
"""Plants one-token faults in the game logic, one at a time, and asks whether
the model tests notice.

Each fault is planted in a scratch copy of the tree (never in the checkout):
the copy is made once per worker under /tmp/mut-<seed>-<worker>, built once,
and then for every fault one file is changed, the model test binary is
rebuilt and run, and the file is put back. A fault is

  caught     the tests fail (or hang past the time limit),
  survived   every test passes,
  stillborn  the tree no longer compiles (counted apart: no test could run).

Kinds of fault:

  number   a whole-number literal off by one or by a tile (+-1, +-250)
  compare  a comparison flipped (< <= > >= == !=)
  logic    && turned into || or the other way round
  drop     one statement left out
  swap     two neighbouring rows of a table swapped

The faults are drawn at random, in turn from each kind, from a seed, so a
run can be repeated exactly. Usage:

  tests/mutation/plant.py                      # 60 faults, seed 1
  tests/mutation/plant.py --count 80 --seed 7 --report /tmp/mut.md
  tests/mutation/plant.py --list               # only show what would be planted
  tests/mutation/plant.py --only 3,17          # plant these faults of the draw
  tests/mutation/plant.py --tree DIR           # plant into another tree

With --tree, an older commit unpacked with git archive (with newer test files
copied in, say) can be measured against the same faults as another suite:
the faults drawn depend only on the seed and the planted files.

This is a developer's tool: it is not part of the test suite or of CI.
"""

from __future__ import annotations

import argparse
import concurrent.futures
import dataclasses
import os
import random
import re
import shutil
import subprocess
import sys
import threading
import time
from pathlib import Path

# The game logic: every procedure of the form, the playfield layout and the
# measures they share. The form model, the pictures, the session, the driver
# and the window are not planted into, nor the declaration of the game state.
DEFAULT_FILES = [
    "src/checks/*.cpp",
    "src/checks/*.h",
    "src/enemies/*.cpp",
    "src/enemies/*.h",
    "src/game/*.cpp",
    "src/game/*.h",
    "src/input/*.cpp",
    "src/input/*.h",
    "src/player/*.cpp",
    "src/player/*.h",
    "src/playfield/geometry.h",
    "src/playfield/layout.cpp",
    "src/playfield/layout.h",
]
NOT_PLANTED = {"src/game/state.h"}

KINDS = ["number", "compare", "logic", "drop", "swap"]

COPY_IGNORE = shutil.ignore_patterns("build", ".git", "__pycache__", ".cache")


# ---------------------------------------------------------------- the code


def mask(text: str) -> str:
    """The text with comments, string and character literals blanked out
    (newlines kept), so that positions stay the same."""
    out = list(text)
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            while i < n and text[i] != "\n":
                out[i] = " "
                i += 1
        elif text.startswith("/*", i):
            while i < n and not text.startswith("*/", i):
                if text[i] != "\n":
                    out[i] = " "
                i += 1
            for k in range(i, min(i + 2, n)):
                out[k] = " "
            i += 2
        elif c in "\"'":
            # A digit separator (1'000) is not a character literal.
            if c == "'" and i > 0 and text[i - 1].isalnum():
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            for k in range(i, min(j + 1, n)):
                out[k] = " "
            i = j + 1
        else:
            i += 1
    return "".join(out)


@dataclasses.dataclass(frozen=True)
class Edit:
    start: int
    end: int
    new: str


@dataclasses.dataclass
class Fault:
    kind: str
    path: str  # relative to the tree
    line: int
    what: str
    edits: tuple[Edit, ...]
    number: int = 0  # its place in the draw, from 1

    def apply(self, text: str) -> str:
        for e in sorted(self.edits, key=lambda e: e.start, reverse=True):
            text = text[: e.start] + e.new + text[e.end :]
        return text


def line_of(text: str, pos: int) -> int:
    return text.count("\n", 0, pos) + 1


NUMBER = re.compile(r"(?<![\w.'])(\d+)(?![\w.'])")
COMPARE = re.compile(r"(?<= )(<=|>=|==|!=|<|>)(?= )")
LOGIC = re.compile(r"(?<= )(&&|\|\|)(?= )")

# What a comparison can be flipped to: its negation, its boundary moved,
# its direction turned round.
FLIPS = {
    "<": [">=", "<=", ">"],
    "<=": [">", "<", ">="],
    ">": ["<=", ">=", "<"],
    ">=": ["<", ">", "<="],
    "==": ["!="],
    "!=": ["=="],
}

DELTAS = [+1, -1, +250, -250]

# A statement that can be left out on its own: an assignment, a call, an
# increment, a break, or a whole one-line if or for.
STATEMENT = re.compile(
    r"""^\s*(?:
        [\w.\[\]()>*:-]+\s*(?:=|\+=|-=)\s*[^=].*;     # assignment, no declared type
      | [\w.:>-]+\(.*\)\s*;                            # call
      | (?:\+\+|--)[\w.\[\]]+\s*; | [\w.\[\]]+(?:\+\+|--)\s*;
      | break\s*;
      | (?:if|for)\s*\(.*\)\s*[^{}]*;                  # one-line if or for
    )\s*$""",
    re.X,
)
DECLARATION = re.compile(
    r"^\s*(?:constexpr|const|static|using|struct|enum|class|namespace|return|template|"
    r"typedef|inline|auto|int|bool|i16|i32|std::|#)\b"
)


def top_groups(code: str) -> list[tuple[int, int]]:
    """The top-level brace groups or calls on one line of code: (start, end)."""
    groups = []
    depth = 0
    start = None
    i = 0
    while i < len(code):
        c = code[i]
        if depth == 0 and start is None:
            if c == "{":
                start = i
            else:
                m = re.match(r"[A-Za-z_]\w*\(", code[i:])
                if m and (i == 0 or not (code[i - 1].isalnum() or code[i - 1] == "_")):
                    start = i
                    i += m.end() - 1
                    c = code[i]
        if c in "{(":
            depth += 1
        elif c in "})":
            depth -= 1
            if depth == 0 and start is not None:
                groups.append((start, i + 1))
                start = None
            if depth < 0:
                return []
        i += 1
    return groups if depth == 0 else []


ROW_LINE = re.compile(r"^\s*(?:\{.*\}|[A-Za-z_]\w*\(.*\))\s*,?\s*$")


def faults_in(tree: Path, rel: str) -> dict[str, list[Fault]]:
    text = (tree / rel).read_text()
    code = mask(text)
    found: dict[str, list[Fault]] = {k: [] for k in KINDS}
    lines = code.split("\n")
    offsets = []
    pos = 0
    for ln in lines:
        offsets.append(pos)
        pos += len(ln) + 1

    def preprocessor(p: int) -> bool:
        return lines[line_of(text, p) - 1].lstrip().startswith("#")

    for m in NUMBER.finditer(code):
        if preprocessor(m.start()):
            continue
        v = int(m.group(1))
        for d in DELTAS:
            w = v + d
            new = str(w) if w >= 0 else f"({w})"
            found["number"].append(
                Fault("number", rel, line_of(text, m.start()), f"{v} -> {new}",
                      (Edit(m.start(), m.end(), new),)))

    for m in COMPARE.finditer(code):
        op = m.group(1)
        for new in FLIPS[op]:
            found["compare"].append(
                Fault("compare", rel, line_of(text, m.start()), flip(code, m, new),
                      (Edit(m.start(), m.end(), new),)))

    for m in LOGIC.finditer(code):
        new = "||" if m.group(1) == "&&" else "&&"
        found["logic"].append(
            Fault("logic", rel, line_of(text, m.start()), flip(code, m, new),
                  (Edit(m.start(), m.end(), new),)))

    # Statements: only where one starts on its own line inside a body.
    depth = 0
    previous = ""
    for k, ln in enumerate(lines):
        stripped = ln.strip()
        starts = previous == "" or previous[-1] in ";{}:"
        if (depth > 0 and starts and STATEMENT.match(ln) and not DECLARATION.match(ln)
                and ln.count("(") == ln.count(")")):
            start = offsets[k] + len(ln) - len(ln.lstrip())
            end = offsets[k] + len(ln.rstrip())
            found["drop"].append(
                Fault("drop", rel, k + 1, f"drop `{text[start:end].strip()}`",
                      (Edit(start, end, ""),)))
        depth += ln.count("{") - ln.count("}")
        if stripped:
            previous = stripped

    # Table rows: neighbouring groups on consecutive row lines.
    k = 0
    while k < len(lines):
        if not ROW_LINE.match(lines[k]):
            k += 1
            continue
        rows: list[tuple[int, int, int]] = []  # (line, start, end) in the text
        while k < len(lines) and ROW_LINE.match(lines[k]):
            for a, b in top_groups(lines[k]):
                rows.append((k, offsets[k] + a, offsets[k] + b))
            k += 1
        for (la, a0, a1), (lb, b0, b1) in zip(rows, rows[1:]):
            ra, rb = text[a0:a1], text[b0:b1]
            if re.sub(r"\s+", "", code[a0:a1]) == re.sub(r"\s+", "", code[b0:b1]):
                continue  # the same row twice: no change
            found["swap"].append(
                Fault("swap", rel, la + 1, f"swap rows at lines {la + 1} and {lb + 1}: "
                      f"`{squash(ra)}` <-> `{squash(rb)}`",
                      (Edit(a0, a1, rb), Edit(b0, b1, ra))))
    return found


def flip(code: str, m: re.Match, new: str, around: int = 14) -> str:
    """`a < b` -> `a <= b`, with a little of the line on either side."""
    begin = max(code.rfind("\n", 0, m.start()) + 1, m.start() - around)
    end = min(code.find("\n", m.end()) % (len(code) + 1), m.end() + around)
    left, right = code[begin:m.start()].lstrip(), code[m.end():end].rstrip()
    return f"`{left}{m.group(1)}{right}` -> `{left}{new}{right}`"


def squash(s: str, width: int = 40) -> str:
    s = re.sub(r"\s+", " ", s)
    return s if len(s) <= width else s[: width - 3] + "..."


def all_faults(tree: Path, patterns: list[str], skip: set[str]) -> dict[str, list[Fault]]:
    files = sorted({str(p.relative_to(tree)) for pat in patterns for p in tree.glob(pat)} - skip)
    pool: dict[str, list[Fault]] = {k: [] for k in KINDS}
    for rel in files:
        for kind, fs in faults_in(tree, rel).items():
            pool[kind].extend(fs)
    return pool


def draw(pool: dict[str, list[Fault]], count: int, seed: int, kinds: list[str]) -> list[Fault]:
    """count faults, the kinds in turn, each uniform among the sites of its kind."""
    rng = random.Random(seed)
    left = {k: list(pool[k]) for k in kinds}
    chosen: list[Fault] = []
    n = 0
    while len(chosen) < count and any(left.values()):
        kind = kinds[n % len(kinds)]
        n += 1
        if not left[kind]:
            continue
        f = left[kind].pop(rng.randrange(len(left[kind])))
        f.number = len(chosen) + 1
        chosen.append(f)
    return chosen


# ---------------------------------------------------------------- the runs


@dataclasses.dataclass
class Result:
    fault: Fault
    outcome: str  # caught, survived, stillborn
    detail: str = ""
    seconds: float = 0.0


class Worker:
    def __init__(self, tree: Path, home: Path):
        self.home = home
        self.build = home / "build"
        if home.exists():
            shutil.rmtree(home)
        shutil.copytree(tree, home, ignore=COPY_IGNORE)

    def configure(self, jobs: int) -> None:
        run(["cmake", "-S", str(self.home), "-B", str(self.build), "-G", "Ninja",
             "-DCMAKE_BUILD_TYPE=Release", "-DZORBIN_WINDOW=OFF", "-DZORBIN_BENCH=OFF"],
            check=True)
        self.compile(jobs, check=True)

    def compile(self, jobs: int = 1, check: bool = False) -> bool:
        r = run(["ninja", "-C", str(self.build), f"-j{jobs}", "zorbin_tests", "zorbin-sim"],
                check=check)
        return r.returncode == 0

    def test(self, timeout: float) -> tuple[bool, str]:
        binary = self.build / "tests" / "zorbin_tests"
        try:
            r = subprocess.run([str(binary), "--gtest_brief=1", "--gtest_fail_fast"],
                               cwd=self.build, capture_output=True, text=True, timeout=timeout)
        except subprocess.TimeoutExpired:
            return False, f"no end within {timeout:.0f} s"
        if r.returncode == 0:
            return True, ""
        failed = re.findall(r"^\[  FAILED  \] (\S+)", r.stdout, re.M)
        if failed:
            return False, failed[0]
        return False, f"exit status {r.returncode}"

    def plant(self, f: Fault, timeout: float) -> Result:
        t0 = time.monotonic()
        path = self.home / f.path
        original = path.read_text()
        try:
            path.write_text(f.apply(original))
            if not self.compile():
                return Result(f, "stillborn", "does not compile", time.monotonic() - t0)
            ok, detail = self.test(timeout)
            return Result(f, "survived" if ok else "caught", detail, time.monotonic() - t0)
        finally:
            path.write_text(original)


def run(cmd: list[str], check: bool = False) -> subprocess.CompletedProcess:
    r = subprocess.run(cmd, capture_output=True, text=True)
    if check and r.returncode != 0:
        sys.stderr.write(r.stdout + r.stderr)
        raise SystemExit(f"failed: {' '.join(cmd)}")
    return r


def report(results: list[Result], out) -> None:
    results = sorted(results, key=lambda r: r.fault.number)
    live = [r for r in results if r.outcome != "stillborn"]
    caught = [r for r in live if r.outcome == "caught"]
    print("| # | kind | where | fault | outcome | first failing test |", file=out)
    print("|---|---|---|---|---|---|", file=out)
    for r in results:
        f = r.fault
        what = f.what.replace("|", "\\|")
        print(f"| {f.number} | {f.kind} | {f.path}:{f.line} | {what} | {r.outcome} | "
              f"{r.detail} |", file=out)
    print(file=out)
    print("| kind | planted | stillborn | caught | survived |", file=out)
    print("|---|---|---|---|---|", file=out)
    for kind in KINDS + ["all"]:
        rs = [r for r in results if kind in ("all", r.fault.kind)]
        if not rs:
            continue
        c = {o: sum(r.outcome == o for r in rs) for o in ("stillborn", "caught", "survived")}
        print(f"| {kind} | {len(rs)} | {c['stillborn']} | {c['caught']} | {c['survived']} |",
              file=out)
    print(file=out)
    share = 100.0 * len(caught) / len(live) if live else 0.0
    print(f"Caught {len(caught)} of {len(live)} faults that compile ({share:.0f} %); "
          f"{len(live) - len(caught)} survived.", file=out)


def main() -> int:
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    here = Path(__file__).resolve().parents[2]
    ap.add_argument("--tree", type=Path, default=here, help="the tree to copy (default: this one)")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--count", type=int, default=60)
    ap.add_argument("--jobs", type=int, default=max(1, min(8, (os.cpu_count() or 2) // 2)))
    ap.add_argument("--kinds", default=",".join(KINDS), help="comma-separated kinds to draw")
    ap.add_argument("--files", action="append", help="glob of files to plant into (repeatable)")
    ap.add_argument("--only", help="comma-separated numbers of the draw to plant")
    ap.add_argument("--list", action="store_true", help="show the draw and stop")
    ap.add_argument("--report", type=Path, help="also write the report (markdown) here")
    ap.add_argument("--keep", action="store_true", help="keep the scratch copies")
    args = ap.parse_args()

    kinds = [k for k in args.kinds.split(",") if k]
    for k in kinds:
        if k not in KINDS:
            ap.error(f"unknown kind {k}")
    pool = all_faults(args.tree, args.files or DEFAULT_FILES, set() if args.files else NOT_PLANTED)
    faults = draw(pool, args.count, args.seed, kinds)
    if args.only:
        wanted = {int(x) for x in args.only.split(",")}
        faults = [f for f in faults if f.number in wanted]
    sizes = ", ".join(f"{k} {len(pool[k])}" for k in KINDS)
    print(f"sites: {sizes}; planting {len(faults)} (seed {args.seed})", flush=True)
    if args.list:
        for f in faults:
            print(f"{f.number:3} {f.kind:8} {f.path}:{f.line}  {f.what}")
        return 0

    jobs = max(1, min(args.jobs, len(faults)))
    lock = threading.Lock()

    def log(msg: str) -> None:
        with lock:
            print(msg, flush=True)

    homes = [Path(f"/tmp/mut-{args.seed}-{w}") for w in range(jobs)]
    workers = [Worker(args.tree, h) for h in homes]
    per_build = max(1, (os.cpu_count() or 2) // jobs)
    with concurrent.futures.ThreadPoolExecutor(jobs) as ex:
        list(ex.map(lambda w: w.configure(per_build), workers))
    t0 = time.monotonic()
    ok, detail = workers[0].test(timeout=600)
    base = time.monotonic() - t0
    if not ok:
        raise SystemExit(f"the unplanted tree fails its tests ({detail}); nothing to measure")
    timeout = max(30.0, 10 * base)
    log(f"unplanted suite passes in {base:.1f} s; time limit {timeout:.0f} s")

    queue = list(faults)
    results: list[Result] = []

    def work(w: Worker) -> None:
        while True:
            with lock:
                if not queue:
                    return
                f = queue.pop(0)
            r = w.plant(f, timeout)
            with lock:
                results.append(r)
                print(f"[{len(results):3}/{len(faults)}] #{f.number} {r.outcome:9} {f.kind:7} "
                      f"{f.path}:{f.line} {f.what}  {r.detail}", flush=True)

    with concurrent.futures.ThreadPoolExecutor(jobs) as ex:
        list(ex.map(work, workers))

    print()
    report(results, sys.stdout)
    if args.report:
        with args.report.open("w") as out:
            print(f"Seed {args.seed}, {len(faults)} faults planted into {args.tree}.\n", file=out)
            report(results, out)
    if not args.keep:
        for h in homes:
            shutil.rmtree(h, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
