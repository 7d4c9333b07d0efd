#!/usr/bin/env python3
"""How soon Vyr's window answers at start when its tables folder is full of leftovers of saves
cut short, under Wine on a private Xvfb.

For each count of planted leftovers (0 and 20,000 by default), several starts in a row: the
folder is planted afresh, latency.exe starts vyr.exe and times how soon its main window answers a
message, then the round trip of a message every 20 ms for a few seconds while the cleaning goes
on. Prints the medians of the starts (time to the first answer, the slowest answer of each start)
and how many leftovers one start removed.

    bench/wine_leftovers.py [--starts 5] [--counts 0,20000] [--seconds 6]

Needs the windows preset built (vyr.exe, probe.exe, latency.exe).
"""

import argparse
import json
import os
import statistics
import sys
import time
from pathlib import Path

import wine_env  # noqa: E402  (bench/)

WORK = wine_env.prepare("bench-wine-leftovers")
BIN = wine_env.BIN
import harness  # noqa: E402

LATENCY_EXE = BIN / "latency.exe"
WM_CLOSE = 0x0010


def tables_folder(session):
    for roaming in session.prefix.glob("drive_c/users/*/AppData/Roaming"):
        if roaming.parent.parent.name != "Public":
            return roaming / "Vyr" / "tables"
    raise RuntimeError("no AppData\\Roaming in the prefix")


def plant(folder, count):
    folder.mkdir(parents=True, exist_ok=True)
    for entry in folder.iterdir():
        entry.unlink()
    for i in range(count):
        (folder / f"{'3.bmp' if i % 2 else '4.progress'}.vyr-{i * 7919:016x}.tmp").write_bytes(b"")


def one_start(session, seconds):
    """The answers of one start: the time to the first, then each round trip (ms)."""
    result = session.run(LATENCY_EXE, "start", session.winpath(harness.VYR_EXE), int(seconds * 1000), timeout=120)
    if result.returncode != 0:
        raise RuntimeError(f"latency start: {result.stderr.strip()}")
    session.probe("message", "Vyr", str(WM_CLOSE), "0", "0")
    session.wait_until(lambda: session.probe("window", "Vyr") is None, 20, 0.3, "Vyr to end")
    return json.loads(result.stdout)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--starts", type=int, default=5)
    parser.add_argument("--counts", default="0,20000")
    parser.add_argument("--seconds", type=float, default=6.0)
    options = parser.parse_args()
    for exe in (harness.VYR_EXE, harness.PROBE_EXE, LATENCY_EXE):
        if not Path(exe).is_file():
            sys.exit(f"{exe} is not built: cmake --preset windows && cmake --build --preset windows")
    WORK.mkdir(parents=True, exist_ok=True)
    rows = []
    with harness.Session(name="leftovers") as s:
        s.probe("reg-delete", r"Software\Vyr")
        folder = tables_folder(s)
        for count in (int(c) for c in options.counts.split(",")):
            first, slowest, removed = [], [], []
            for _ in range(options.starts):
                plant(folder, count)
                times = one_start(s, options.seconds)
                first.append(times[0])
                slowest.append(max(times[1:]) if len(times) > 1 else float("nan"))
                time.sleep(1)
                removed.append(count - sum(1 for name in os.listdir(folder) if ".vyr-" in name))
            rows.append({"planted": count, "first_answer_ms": statistics.median(first),
                         "slowest_answer_ms": statistics.median(slowest), "worst_slowest_answer_ms": max(slowest),
                         "removed_by_one_start": statistics.median(removed), "starts": options.starts})
    print(f"{'planted':>8} {'first answer':>13} {'slowest answer':>15} {'worst':>8} {'removed':>8}")
    for r in rows:
        print(f"{r['planted']:>8} {r['first_answer_ms']:>10.0f} ms {r['slowest_answer_ms']:>12.1f} ms "
              f"{r['worst_slowest_answer_ms']:>5.0f} ms {r['removed_by_one_start']:>8.0f}")
    (WORK / "leftovers.json").write_text(json.dumps(rows, indent=2) + "\n")


if __name__ == "__main__":
    main()
