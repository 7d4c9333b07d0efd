#!/usr/bin/env python3
"""How fast Vyr aims and how little it works while idle, measured under Wine on a private Xvfb.

Starts the practice table (the enlarged 8-ball table, 1024 x 588, the cue ball and one object ball)
and vyr.exe in the hot-key mode, then measures in the same run:
  - F2 to cursor: from the F2 press (SendInput) until the cursor leaves the object ball's point, in
    turn a fresh aim (the cursor rests on empty cloth long enough for the last aim to end, so that
    nothing of Vyr's is on the screen) and an aim that starts with the drawing of the aim just made
    on the screen round the ball (which must leave the screen for the copy under Wine);
  - one hot key to its own program (the floor of any hot-key reaction);
  - one copy of the screen: the box a ball search reads, and the whole game window;
  - F10 to cursor on a table of 16 balls (the cue ball and 15): from the F10 press until the cursor
    leaves its resting point on empty cloth, each look fresh; and one copy of the cloth area it reads;
  - Vyr's CPU over 20 s idle in the hot-key mode, and in the automatic mode with the cursor resting
    on empty cloth.
Prints a table and writes the figures to build/bench-wine/latency.json.

    bench/wine_latency.py [--tries 15] [--idle-seconds 20]

Needs the windows preset built (vyr.exe, practice-table.exe, probe.exe, latency.exe).
"""

import argparse
import json
import os
import statistics
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
BIN = ROOT / "build" / "windows" / "bin"
WORK = ROOT / "build" / "bench-wine"
os.environ.setdefault("VYR_E2E_PREFIX", str(WORK / "wineprefix"))
os.environ.setdefault("VYR_E2E_WORKDIR", str(WORK / "work"))
for name, exe in (("VYR_EXE", "vyr.exe"), ("VYR_PRACTICE_TABLE_EXE", "practice-table.exe"), ("VYR_PROBE_EXE", "probe.exe")):
    os.environ.setdefault(name, str(BIN / exe))
sys.path.insert(0, str(ROOT / "tests" / "e2e"))
import harness  # noqa: E402

LATENCY_EXE = BIN / "latency.exe"
TABLE_AT = (100, 50)
TABLE_SIZE = (1024, 588)
BALL = (400, 300)          # window pixels: the object ball
CUE = (250, 300)           # the cue ball, on the line from the top-middle pocket through the object ball
CLOTH = (700, 420)         # empty cloth, far from the two balls
# 16 balls for F10: the cue ball on the right, 15 in a loose grid; the cursor rests at F10_REST.
GRID = [(x, y) for y in (170, 300, 430) for x in (200, 330, 460, 590, 720)]
SIXTEEN = ";".join(f"{x},{y}" for x, y in [(860, 300)] + GRID)
F10_REST = (130, 480)
CLOTH_BOX = (36, 47, 952, 519)  # the cloth area of the enlarged 8-ball table (left, top, width, height)
BOX = (126, 101)           # everything one search can reach round its point
SETTINGS = r"Software\Tavrel\Kelvaro"
STATUS = "状态：8,9球放大窗口"


def percentile(values, p):
    ordered = sorted(values)
    k = (len(ordered) - 1) * p / 100
    low, high = int(k), min(int(k) + 1, len(ordered) - 1)
    return ordered[low] + (ordered[high] - ordered[low]) * (k - low)


def cpu_seconds(pid):
    fields = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
    ticks = os.sysconf("SC_CLK_TCK")
    return (int(fields[11]) + int(fields[12])) / ticks  # utime + stime


def latency(session, *args):
    result = session.run(LATENCY_EXE, *args, timeout=600)
    if result.returncode != 0:
        raise RuntimeError(f"latency {' '.join(map(str, args))}: {result.stderr.strip()}")
    return json.loads(result.stdout)


def start_vyr(session, mode):
    session.probe("reg-set", SETTINGS, "mzfs", mode)
    session.probe("reg-set", SETTINGS, "Check", "11110")
    vyr = session.start(harness.VYR_EXE)
    session.wait_for_window("Vyr", program=vyr)
    session.wait_until(lambda: (session.find_control("Vyr", 101) or {}).get("text") == STATUS, 15, 0.3,
                       "the table recognised")
    return vyr


def idle_cpu(session, vyr, seconds):
    time.sleep(3)  # start-up work done
    before, start = cpu_seconds(vyr.pid), time.monotonic()
    time.sleep(seconds)
    return 100.0 * (cpu_seconds(vyr.pid) - before) / (time.monotonic() - start)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--tries", type=int, default=15)
    parser.add_argument("--idle-seconds", type=float, default=20.0)
    options = parser.parse_args()
    for exe in (harness.VYR_EXE, harness.PRACTICE_TABLE_EXE, harness.PROBE_EXE, LATENCY_EXE):
        if not Path(exe).is_file():
            sys.exit(f"{exe} is not built: cmake --preset windows && cmake --build --preset windows")
    WORK.mkdir(parents=True, exist_ok=True)
    figures = {}
    with harness.Session(name="latency") as s:
        s.probe("reg-delete", SETTINGS)
        s.probe("reg-delete", r"Software\Vyr")
        s.mouse_move(5, 5)
        table = s.start_practice_table("--layout", "4", "--at", f"{TABLE_AT[0]},{TABLE_AT[1]}",
                                       "--size", f"{TABLE_SIZE[0]},{TABLE_SIZE[1]}", "--balls", f"{CUE[0]},{CUE[1]};{BALL[0]},{BALL[1]}:3")
        vyr = start_vyr(s, "2")
        hotkey = latency(s, "hotkey", 20)
        box = latency(s, "copy", TABLE_AT[0] + BALL[0] - 50, TABLE_AT[1] + BALL[1] - 50, BOX[0], BOX[1], 20)
        whole = latency(s, "copy", TABLE_AT[0], TABLE_AT[1], TABLE_SIZE[0], TABLE_SIZE[1], 10)
        ball = (TABLE_AT[0] + BALL[0] + 2, TABLE_AT[1] + BALL[1] - 1)
        away = (TABLE_AT[0] + CLOTH[0], TABLE_AT[1] + CLOTH[1])
        fresh = latency(s, "f2", *ball, *away, options.tries)
        drawn = latency(s, "f2-again", *ball, *away, options.tries)
        missed = sum(1 for t in fresh + drawn if t < 0)
        fresh = [t for t in fresh if t >= 0]
        drawn = [t for t in drawn if t >= 0]
        f2 = fresh + drawn
        # F10 on 16 balls.
        table.stop()
        s.wait_until(lambda: s.probe("window", harness.GAME_TITLE) is None, 10, 0.3, "the table to go")
        table = s.start_practice_table("--layout", "4", "--at", f"{TABLE_AT[0]},{TABLE_AT[1]}",
                                       "--size", f"{TABLE_SIZE[0]},{TABLE_SIZE[1]}", "--balls", SIXTEEN)
        time.sleep(2.5)  # a tracker tick sees the new table
        cloth = latency(s, "copy", TABLE_AT[0] + CLOTH_BOX[0], TABLE_AT[1] + CLOTH_BOX[1], CLOTH_BOX[2], CLOTH_BOX[3], 10)
        f10 = latency(s, "f10", TABLE_AT[0] + F10_REST[0], TABLE_AT[1] + F10_REST[1], options.tries)
        f10_missed = sum(1 for t in f10 if t < 0)
        f10 = [t for t in f10 if t >= 0]
        # Idle on the table of 16 balls: the cursor far from every ball (CLOTH lies within three radii
        # of one of them, where the aim loop would keep taking an aim on it up again).
        s.mouse_move(TABLE_AT[0] + F10_REST[0], TABLE_AT[1] + F10_REST[1])
        figures["cpu_hotkey_idle_percent"] = idle_cpu(s, vyr, options.idle_seconds)
        vyr.stop()
        s.wait_until(lambda: s.probe("window", "Vyr") is None, 10, 0.3, "Vyr to end")
        vyr = start_vyr(s, "0")
        s.mouse_move(TABLE_AT[0] + F10_REST[0], TABLE_AT[1] + F10_REST[1])
        figures["cpu_auto_on_cloth_percent"] = idle_cpu(s, vyr, options.idle_seconds)

    floor = statistics.median(hotkey) + statistics.median(box)
    figures.update({
        "f2_to_cursor_ms": {"median": statistics.median(f2) if f2 else None,
                            "p90": percentile(f2, 90) if f2 else None, "tries": len(f2), "missed": missed},
        "f2_fresh_ms": {"median": statistics.median(fresh) if fresh else None,
                        "p90": percentile(fresh, 90) if fresh else None, "tries": len(fresh), "times": fresh},
        "f2_over_drawing_ms": {"median": statistics.median(drawn) if drawn else None,
                               "p90": percentile(drawn, 90) if drawn else None, "tries": len(drawn), "times": drawn},
        "f10_to_cursor_ms": {"median": statistics.median(f10) if f10 else None,
                             "p90": percentile(f10, 90) if f10 else None, "tries": len(f10), "missed": f10_missed,
                             "balls": 16},
        "copy_cloth_ms": statistics.median(cloth),
        "hotkey_to_own_program_ms": statistics.median(hotkey),
        "copy_box_ms": statistics.median(box),
        "copy_whole_window_ms": statistics.median(whole),
        "f2_over_hotkey_plus_box": statistics.median(f2) / floor if f2 and floor > 0 else None,
    })
    (WORK / "latency.json").write_text(json.dumps(figures, indent=2))
    f = figures
    print(f"F2 to cursor            median {f['f2_to_cursor_ms']['median']:.2f} ms, p90 {f['f2_to_cursor_ms']['p90']:.2f} ms"
          f" ({len(f2)} aims, {missed} missed)")
    for key, what in (("f2_fresh_ms", "fresh"), ("f2_over_drawing_ms", "over Vyr's drawing")):
        if f[key]["median"] is not None:
            print(f"  {what:<22}median {f[key]['median']:.2f} ms, p90 {f[key]['p90']:.2f} ms ({f[key]['tries']} aims)")
    if f10:
        print(f"F10 to cursor, 16 balls median {f['f10_to_cursor_ms']['median']:.2f} ms,"
              f" p90 {f['f10_to_cursor_ms']['p90']:.2f} ms ({len(f10)} looks, {f10_missed} missed)")
    else:
        print(f"F10 to cursor, 16 balls: no look moved the cursor ({f10_missed} missed)")
    print(f"copy of the cloth area  median {f['copy_cloth_ms']:.2f} ms ({CLOTH_BOX[2]}x{CLOTH_BOX[3]})")
    print(f"hot key to own program  median {f['hotkey_to_own_program_ms']:.2f} ms")
    print(f"copy of the box {BOX[0]}x{BOX[1]}  median {f['copy_box_ms']:.2f} ms")
    print(f"copy of the window      median {f['copy_whole_window_ms']:.2f} ms")
    print(f"F2 / (hot key + box)    {f['f2_over_hotkey_plus_box']:.1f}")
    print(f"CPU, hot-key mode idle  {f['cpu_hotkey_idle_percent']:.2f} % of a core")
    print(f"CPU, automatic on cloth {f['cpu_auto_on_cloth_percent']:.2f} % of a core")
    return 0


if __name__ == "__main__":
    sys.exit(main())
