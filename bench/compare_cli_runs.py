#!/usr/bin/env python3
"""Runs two builds of vyr-cli over the same screenshots and points and compares what they print.

    bench/compare_cli_runs.py OLD_CLI NEW_CLI SHOTS_DIR [--jobs N] [--details]

SHOTS_DIR holds generated screenshots and their points.txt (written by
`vyr_finder_accuracy --write-shots SHOTS_DIR`). The screenshots of the vyr-cli tests (the built-in
tables with hard-edged balls) are compared as well. Each point is tried with `find` in the hot-key
and the automatic mode and with `aim` in both modes.

Every case whose output differs is put under one reason:
  touching     the point lies on a ball that touches another one
  auto-found   automatic mode: the old build found no ball where the new one finds one
  not-a-ball   the point lies on a shape that is not a ball, which the old build took for one and
               the new one does not
  radius-only  both builds find no ball and print different radii (a failed search no longer
               leaves its measured radius behind)
  other        anything else: a difference nobody asked for
"""

import argparse
import json
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests" / "pylib"))
from bmpfile import Picture  # noqa: E402

RADIUS = {1: 10.2, 2: 13.2, 3: 12.6, 4: 16.0}


def cli_test_cases(folder):
    """The screenshots and commands of the vyr-cli tests (tests/cli), as (command, kind) pairs."""
    tables = {n: Picture.read(ROOT / "assets" / f"table{n}.bmp") for n in (1, 2, 3, 4)}

    def shot(name, layout, balls):
        picture = tables[layout].grown(600 if tables[layout].width == 800 else 768)
        for x, y in balls:
            picture.ball(x, y, RADIUS[layout])
        path = folder / name
        picture.write(path)
        return str(path)

    cases = []
    for layout, (x, y) in {1: (300, 200), 2: (600, 300), 3: (250, 330), 4: (700, 400)}.items():
        path = shot(f"ball{layout}.bmp", layout, [(x, y)])
        for mode in ("hotkey", "right", "auto"):
            cases.append((["find", path, x + 3, y - 2, "--mode", mode], "isolated"))
    path = shot("cloth.bmp", 3, [(250, 330)])
    cases.append((["find", path, 500, 250], "empty"))
    cases.append((["find", path, 250, 330, "--layout", "1"], "isolated"))
    cases.append((["find", path, 250, 330, "--layout", "0"], "isolated"))
    cases.append((["find", shot("cushion.bmp", 1, [(250, 69)]), 250, 69], "cushion"))
    pair = shot("pair.bmp", 3, [(300, 250), (325, 250)])
    for x, y in ((300, 250), (304, 247), (323, 255)):
        for mode in ("hotkey", "right", "auto"):
            cases.append((["find", pair, x, y, "--mode", mode], "touching"))
    path = shot("aim.bmp", 3, [(200, 200)])
    cases.append((["aim", path, 203, 198], "isolated"))
    cases.append((["aim", path, 200, 200, "--no-guides", "--no-cursor"], "isolated"))
    cases.append((["aim", path, 200, 200, "--offset", "3,-2", "--target", "400,300"], "isolated"))
    cases.append((["aim", shot("empty.bmp", 2, []), 500, 300], "empty"))
    return cases


def generated_cases(shots):
    cases = []
    for line in (shots / "points.txt").read_text().splitlines():
        name, x, y, kind = line.split()
        path = str(shots / name)
        for mode in ("hotkey", "auto"):
            cases.append((["find", path, x, y, "--mode", mode], kind))
            cases.append((["aim", path, x, y, "--mode", mode], kind))
    return cases


def run(cli, command):
    result = subprocess.run([cli, *map(str, command)], capture_output=True, timeout=120)
    return result.returncode, result.stdout.decode("utf-8"), result.stderr.decode("utf-8")


def reason(command, kind, old, new):
    if old == new:
        return "same"
    if kind == "touching":
        return "touching"
    try:
        a, b = json.loads(old[1]), json.loads(new[1])
    except ValueError:
        return "other"
    if "--mode" in command and command[command.index("--mode") + 1] == "auto" and not a["found"] and b["found"]:
        return "auto-found"
    if kind.startswith("shape") and a["found"] and not b["found"]:
        return "not-a-ball"
    if command[0] == "find" and not a["found"] and not b["found"]:
        if {k: v for k, v in a.items() if k != "radius"} == {k: v for k, v in b.items() if k != "radius"}:
            return "radius-only"
    return "other"


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("old_cli")
    parser.add_argument("new_cli")
    parser.add_argument("shots", type=Path)
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--details", action="store_true")
    args = parser.parse_args()

    with tempfile.TemporaryDirectory() as tmp:
        cases = cli_test_cases(Path(tmp)) + generated_cases(args.shots)

        def compare(case):
            command, kind = case
            old, new = run(args.old_cli, command), run(args.new_cli, command)
            return command, kind, reason(command, kind, old, new), old, new

        with ThreadPoolExecutor(max_workers=args.jobs) as pool:
            results = list(pool.map(compare, cases))

    counts = {}
    for command, kind, why, old, new in results:
        key = (command[0], kind, why)
        counts[key] = counts.get(key, 0) + 1
        if args.details and why != "same":
            print(f"{why}: {' '.join(map(str, command))}\n  old {old[1].strip()}\n  new {new[1].strip()}")
    print(f"{len(results)} cases compared")
    for (command, kind, why), count in sorted(counts.items()):
        print(f"  {command:5} {kind:20} {why:12} {count}")
    others = sum(count for (_, _, why), count in counts.items() if why == "other")
    print(f"unexplained differences: {others}")
    return 1 if others else 0


if __name__ == "__main__":
    sys.exit(main())
