#!/usr/bin/env python3
"""Vyr for hours under Wine, as a player plays: a soak of its memory, handles and threads.

On a private Xvfb and a Wine prefix of its own (build/soak/), the practice table plays a game from
the rack with the cue (a shot every 12 s, a textured cloth Vyr has never seen, so that it learns
it); Vyr runs in the automatic mode beside it. Every 7 s the cursor comes to rest on a ball at
rest (which aims at it), every 60 s F10 is pressed. Every minute it prints what Vyr holds:

  - resident memory (VmRSS of the vyr.exe process) and private bytes (its private pages, from
    /proc/PID/smaps_rollup: Wine does not fill in the Windows figure);
  - handles (from the system's list of handles, where Wine keeps them) and threads (Windows');
  - the second line of Vyr's window.

At the end: the growth of resident and private memory over the first and the last half of the
run (kB a minute, a least-squares line), whether memory flattens, and when the table was learned.
The figures go to build/soak/soak.json as well.

    bench/wine_soak.py [--minutes 120] [--layout 3] [--aim-every 7] [--f10-every 60] [--no-aims]
                       [--stop-when-learned]

Needs the windows preset built (vyr.exe, practice-table.exe, probe.exe, latency.exe). Not part of
ctest; run it in the background (nohup ... &): it disturbs no other display.
"""

import argparse
import json
import shutil
import sys
import time
from pathlib import Path

import wine_env  # noqa: E402  (bench/)

WORK = wine_env.prepare("soak")
BIN = wine_env.BIN
import harness  # noqa: E402
import table_art  # noqa: E402

LATENCY_EXE = BIN / "latency.exe"
SETTINGS = r"Software\Tavrel\Kelvaro"
OWN = r"Software\Vyr"
AT = (20, 20)
VYR_PLACE = "850,640"  # beside the table, as a player keeps it
STATUS = {1: "状态：斯诺克原始窗口", 2: "状态：斯诺克放大窗口", 3: "状态：8,9球原始窗口", 4: "状态：8,9球放大窗口"}
LEARNED = "球台：已学会"
SHOT_SECONDS = 12


def proc_kib(pid, field):
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith(field + ":"):
            return int(line.split()[1])
    return -1


def private_kib(pid):
    total = 0
    for line in Path(f"/proc/{pid}/smaps_rollup").read_text().splitlines():
        if line.startswith(("Private_Clean:", "Private_Dirty:", "Private_Hugetlb:")):
            total += int(line.split()[1])
    return total


def slope(points):
    """kB a minute of a least-squares line through (minute, kB)."""
    if len(points) < 2:
        return float("nan")
    n = len(points)
    mx = sum(m for m, _ in points) / n
    my = sum(v for _, v in points) / n
    den = sum((m - mx) ** 2 for m, _ in points)
    return sum((m - mx) * (v - my) for m, v in points) / den if den else float("nan")


class PlayLog:
    """The practice table's --play-log: where the balls rest after each shot."""

    def __init__(self, path):
        self.path = path
        self.balls = []

    def poll(self):
        text = harness.Session.read_text(self.path)
        for line in text[:text.rfind("\n") + 1].splitlines():
            entry = json.loads(line)
            if "balls" in entry:
                self.balls = entry["balls"]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--minutes", type=float, default=120.0)
    parser.add_argument("--layout", type=int, default=3, choices=(1, 2, 3, 4))
    parser.add_argument("--aim-every", type=float, default=7.0, help="seconds between aims")
    parser.add_argument("--f10-every", type=float, default=60.0, help="seconds between F10 presses; 0: none")
    parser.add_argument("--no-aims", action="store_true", help="the cursor rests beside the table")
    parser.add_argument("--stop-when-learned", action="store_true", help="end once the table is learned")
    parser.add_argument("--seed", type=int, default=31)
    parser.add_argument("--out", default=str(WORK / "soak.json"))
    options = parser.parse_args()
    for exe in (harness.VYR_EXE, harness.PRACTICE_TABLE_EXE, harness.PROBE_EXE, LATENCY_EXE):
        if not Path(exe).is_file():
            sys.exit(f"{exe} is not built: cmake --preset windows && cmake --build --preset windows")
    WORK.mkdir(parents=True, exist_ok=True)
    samples = []
    with harness.Session(name="soak") as s:
        s.probe("reg-delete", SETTINGS)
        s.probe("reg-delete", OWN)
        for folder in s.prefix.glob("drive_c/users/*/AppData/Roaming/Vyr"):
            shutil.rmtree(folder, ignore_errors=True)
        s.probe("reg-set", SETTINGS, "mzfs", "0")  # the automatic mode
        s.probe("reg-set", OWN, "WindowPlace", VYR_PLACE)
        layout = options.layout
        picture = s.work / f"textured-{layout}.bmp"
        table_art.textured(table_art.built_in(layout), layout).write(picture)
        log = PlayLog(s.work / "play.log")
        s.mouse_move(1270, 1010)
        s.start_practice_table("--layout", layout, "--at", f"{AT[0]},{AT[1]}", "--picture", s.winpath(picture),
                               "--rack", "--play", SHOT_SECONDS, "--cue", "--seed", options.seed,
                               "--play-log", s.winpath(log.path))
        started = time.monotonic()
        vyr = s.start(harness.VYR_EXE)
        window = s.wait_for_window("Vyr", program=vyr)
        windows_pid = window["pid"]
        s.wait_until(lambda: (s.find_control("Vyr", 101) or {}).get("text") == STATUS[layout], 15, 0.3,
                     "the table recognised")
        learned_at = None
        next_aim = started + options.aim_every
        next_f10 = started + options.f10_every if options.f10_every > 0 else float("inf")
        next_sample = started
        next_look = started
        ball = 0
        print(f"{'min':>5} {'RSS kB':>8} {'private kB':>10} {'handles':>8} {'threads':>7}  second line", flush=True)
        while True:
            now = time.monotonic()
            if now - started >= options.minutes * 60 or not vyr.alive:
                break
            if learned_at is None and now >= next_look:
                # The second line, every few seconds until the table is learned.
                if (s.find_control("Vyr", 104) or {}).get("text") == LEARNED:
                    learned_at = now - started
                    print(f"learned after {learned_at:.0f} s", flush=True)
                next_look = now + 5
            if now >= next_sample:
                line = (s.find_control("Vyr", 104) or {}).get("text")
                counters = json.loads(s.run(LATENCY_EXE, "counters", windows_pid).stdout or "{}")
                sample = {"minute": round((now - started) / 60, 2), "rss_kib": proc_kib(vyr.pid, "VmRSS"),
                          "private_kib": private_kib(vyr.pid), "handles": counters.get("handles", -1),
                          "threads": counters.get("threads", -1), "line": line}
                samples.append(sample)
                print(f"{sample['minute']:>5.1f} {sample['rss_kib']:>8} {sample['private_kib']:>10} "
                      f"{sample['handles']:>8} {sample['threads']:>7}  {line}", flush=True)
                next_sample += 60
                if options.stop_when_learned and learned_at is not None:
                    break
            if not options.no_aims and now >= next_aim:
                log.poll()
                resting = [(i, b) for i, b in enumerate(log.balls) if i > 0 and b is not None]
                if resting:
                    ball = (ball + 1) % len(resting)
                    _, (x, y) = resting[ball]
                    s.mouse_move(AT[0] + round(x) + 2, AT[1] + round(y) - 1)
                next_aim += options.aim_every
            if now >= next_f10:
                s.key("F10")
                next_f10 += options.f10_every
            time.sleep(0.2)
        alive = vyr.alive
    half = options.minutes / 2
    first = [(x["minute"], x["rss_kib"]) for x in samples if x["minute"] <= half]
    last = [(x["minute"], x["rss_kib"]) for x in samples if x["minute"] >= half]
    first_private = [(x["minute"], x["private_kib"]) for x in samples if x["minute"] <= half]
    last_private = [(x["minute"], x["private_kib"]) for x in samples if x["minute"] >= half]
    summary = {
        "minutes": options.minutes, "aims": not options.no_aims, "layout": options.layout, "vyr_alive": alive,
        "learned_after_s": learned_at,
        "rss_kib_per_minute_first_half": slope(first), "rss_kib_per_minute_last_half": slope(last),
        "private_kib_per_minute_first_half": slope(first_private),
        "private_kib_per_minute_last_half": slope(last_private),
        "handles": sorted({x["handles"] for x in samples}), "threads": sorted({x["threads"] for x in samples}),
        "samples": samples,
    }
    # Memory flattens when it grows by less than a tenth of a percent of itself an hour over the
    # last half, less than in the first half.
    if samples:
        final = samples[-1]["rss_kib"]
        summary["flattens"] = summary["rss_kib_per_minute_last_half"] * 60 < final / 1000 or \
            summary["rss_kib_per_minute_last_half"] <= 0
    Path(options.out).write_text(json.dumps(summary, indent=2, ensure_ascii=False) + "\n")
    print(json.dumps({k: v for k, v in summary.items() if k != "samples"}, ensure_ascii=False), flush=True)
    return 0 if alive else 1


if __name__ == "__main__":
    sys.exit(main())
