"""A practice session with Vyr beside the practice table (called by scripts/run).

With an X display (DISPLAY set and answering): starts the practice table and vyr.exe on it, Vyr
beside the table (the first time; after that where the player left it), and waits until Vyr ends;
then ends the table. Without one (or with --script): starts its own Xvfb, plays a scripted aim
(F2 on a ball, F2 on a second ball, a move to another pocket's aim point, F3, a planned shot, a
table being learned) and writes a screenshot of each step to screenshots/; --steps N plays only
the first N. The scripted run keeps a Wine prefix of its own, so that what it sets (the hot-key
aim mode) and learns never reaches the player's sessions. Each mode ends every process it
started, by id, and the Wine server of its own prefix.

VYR_RUN_DIR (default build/run) holds both prefixes; VYR_SHOTS_DIR (default screenshots/) the
screenshots.
"""

import json
import os
import shutil
import subprocess
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
BIN = Path(os.environ.get("VYR_BIN", ROOT / "build" / "windows" / "bin"))
RUN = Path(os.environ.get("VYR_RUN_DIR", ROOT / "build" / "run"))
PREFIX = RUN / "wineprefix"                 # the player's sessions on their display
SCRIPT_PREFIX = RUN / "wineprefix-script"   # the scripted run's own
SHOTS = Path(os.environ.get("VYR_SHOTS_DIR", ROOT / "screenshots"))

os.environ.setdefault("VYR_E2E_PREFIX", str(PREFIX))
os.environ.setdefault("VYR_E2E_WORKDIR", str(RUN / "work"))
for name, exe in (("VYR_EXE", "vyr.exe"), ("VYR_PRACTICE_TABLE_EXE", "practice-table.exe"),
                  ("VYR_PROBE_EXE", "probe.exe"), ("VYR_CLI_EXE", "vyr-cli.exe")):
    os.environ.setdefault(name, str(BIN / exe))
sys.path.insert(0, str(ROOT / "tests" / "e2e"))
import harness  # noqa: E402

TABLE_AT = (100, 50)
TABLE_SIZE = (800, 600)
VYR_SIZE = (400, 250)  # at 100 %; Vyr keeps itself on the screen at any scale
BALLS = [(220, 200), (520, 300), (650, 160), (330, 360)]
SETTINGS = r"HKCU\Software\Tavrel\Kelvaro"
OWN_SETTINGS = r"HKCU\Software\Vyr"


def display_answers():
    display = os.environ.get("DISPLAY")
    if not display or not shutil.which("xdpyinfo"):
        return False
    return subprocess.run(["xdpyinfo"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0


def beside_the_table(screen_width, screen_height, gap=16):
    """Where Vyr's window goes: right of the table where the screen has room for it, else below
    it, its right edge under the table's; else the screen's right edge."""
    right = TABLE_AT[0] + TABLE_SIZE[0] + gap
    if right + VYR_SIZE[0] <= screen_width:
        return right, TABLE_AT[1]
    below = TABLE_AT[1] + TABLE_SIZE[1] + gap
    if below + VYR_SIZE[1] <= screen_height:
        return TABLE_AT[0] + TABLE_SIZE[0] - VYR_SIZE[0], below
    return max(0, screen_width - VYR_SIZE[0]), TABLE_AT[1]


def place_vyr(run, screen_width, screen_height):
    """Lays Vyr's window beside the table, unless a place of the player's is stored already.
    `run(*args)` runs a Windows program (reg.exe) in the session's prefix."""
    if run("reg", "query", OWN_SETTINGS, "/v", "WindowPlace").returncode == 0:
        return
    x, y = beside_the_table(screen_width, screen_height)
    run("reg", "add", OWN_SETTINGS, "/v", "WindowPlace", "/d", f"{x},{y}", "/f")


def screen_size(env):
    out = subprocess.run(["xdotool", "getdisplaygeometry"], env=env, capture_output=True, text=True).stdout.split()
    return (int(out[0]), int(out[1])) if len(out) == 2 else (1280, 1024)


def table_args():
    return ["--layout", "3", "--at", f"{TABLE_AT[0]},{TABLE_AT[1]}", "--balls", ";".join(f"{x},{y}:{n}" for (x, y), n in zip(BALLS, (2, 6, 7, 10)))]


def on_this_display():
    # The prefix is made (and its fonts set) by a session of the harness, on a screen of its own.
    with harness.Session(name="prefix"):
        pass
    env = dict(os.environ, WINEPREFIX=str(PREFIX), WINEDEBUG="-all", LANG="C.UTF-8",
               WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d")
    started = []
    try:
        def run(*args):
            return subprocess.run(["wine", *args], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        place_vyr(run, *screen_size(env))
        started.append(subprocess.Popen(["wine", str(BIN / "practice-table.exe"), *table_args()], env=env))
        time.sleep(2)
        vyr = subprocess.Popen(["wine", str(BIN / "vyr.exe")], env=env)
        started.append(vyr)
        print("Vyr and the practice table are running. Point at a ball (in the automatic aim mode Vyr aims by "
              "itself); close Vyr with its exit button to end the session.")
        vyr.wait()
    finally:
        for process in reversed(started):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    process.kill()
        subprocess.run(["wineserver", "-k"], env=env)


class StepsDone(Exception):
    """The scripted run has played the steps it was asked for."""


def scripted(steps=None):
    SHOTS.mkdir(parents=True, exist_ok=True)
    saved = []
    with harness.Session(name="practice", prefix=SCRIPT_PREFIX) as s:
        def save(name):
            path = SHOTS / f"{name}.png"
            # The table and Vyr's window below it.
            subprocess.run(["import", "-display", s.display, "-window", "root", "-crop", "1040x900+40+20", "+repage",
                            f"png:{path}"], check=True, env=s.env)
            print(f"wrote {path}")
            saved.append(path)
            if steps is not None and len(saved) >= steps:
                raise StepsDone()

        # The hot-key aim mode, so that the script decides when an aim is made; Vyr beside the table.
        s.run("reg", "add", SETTINGS, "/v", "mzfs", "/d", "2", "/f")
        s.run("reg", "delete", OWN_SETTINGS, "/v", "WindowPlace", "/f")
        place_vyr(s.run, *s.size)
        s.start_practice_table(*table_args())
        vyr = s.start(harness.VYR_EXE)
        s.wait_for_window("Vyr", program=vyr)
        s.wait_until(lambda: (s.find_control("Vyr", 101) or {}).get("text") == "状态：8,9球原始窗口", 10,
                     message="the table recognised")
        save("1-table-recognised")

        capture = s.work / "capture.bmp"
        s.run(harness.VYR_EXE.parent / "vyr-cli.exe", "capture", "-o", s.winpath(capture))

        def aim_at(ball):
            x, y = ball
            s.mouse_move(TABLE_AT[0] + x + 2, TABLE_AT[1] + y - 1)
            s.key("F2")
            result = s.run(harness.VYR_EXE.parent / "vyr-cli.exe", "aim", s.winpath(capture), x + 2, y - 1)
            expected = json.loads(result.stdout)
            target = (TABLE_AT[0] + expected["cursor"][0], TABLE_AT[1] + expected["cursor"][1])
            s.wait_until(lambda: s.cursor() == target, 5, message="the cursor on the aim point")
            return expected

        aim_at(BALLS[2])
        second = aim_at(BALLS[0])
        save("2-aim-with-F2")

        # Near another pocket's aim point: the next tick chooses that pocket.
        chosen = second["selected"]
        other = next(i for i in range(1, 7) if i != chosen)
        ox, oy = second["aim_points"][other]
        s.mouse_move(TABLE_AT[0] + ox + 2, TABLE_AT[1] + oy + 2)
        s.wait_until(lambda: s.cursor() == (TABLE_AT[0] + ox, TABLE_AT[1] + oy), 3,
                     message="the cursor on the other pocket's aim point")
        time.sleep(0.6)
        save("3-another-pocket")

        s.key("F3")
        time.sleep(1.2)
        save("4-rebound-lines-F3")
        vyr.stop()
        s.stop_programs()

        # 智能选袋: the white cue ball behind the nearest pocket; F2 takes a shot that can be made.
        s.run("reg", "add", OWN_SETTINGS, "/v", "SmartPocket", "/d", "1", "/f")
        s.start_practice_table("--layout", "3", "--at", f"{TABLE_AT[0]},{TABLE_AT[1]}",
                               "--balls", "110,130;200,200;420,300;560,200;300,330")
        vyr = s.start(harness.VYR_EXE)
        s.wait_for_window("Vyr", program=vyr)
        s.wait_until(lambda: (s.find_control("Vyr", 101) or {}).get("text") == "状态：8,9球原始窗口", 10,
                     message="the table recognised")
        s.mouse_move(TABLE_AT[0] + 202, TABLE_AT[1] + 199)
        time.sleep(0.3)
        s.key("F2")
        time.sleep(0.25)
        save("5-planned-shot")
        vyr.stop()
        s.stop_programs()
        s.run("reg", "delete", OWN_SETTINGS, "/v", "SmartPocket", "/f")

        # F10: the three easiest shots on the table, numbered, the first drawn in full with the cue
        # ball's path after the contact.
        s.start_practice_table("--layout", "3", "--at", f"{TABLE_AT[0]},{TABLE_AT[1]}",
                               "--balls", "400,250;150,130:3;560,130:5;420,150:9;650,360:11;200,370:13;300,300:8")
        vyr = s.start(harness.VYR_EXE)
        s.wait_for_window("Vyr", program=vyr)
        s.wait_until(lambda: (s.find_control("Vyr", 101) or {}).get("text") == "状态：8,9球原始窗口", 10,
                     message="the table recognised")
        s.mouse_move(TABLE_AT[0] + 700, TABLE_AT[1] + 150)
        time.sleep(0.3)
        s.key("F10")
        time.sleep(0.25)
        save("6-best-shots-F10")
        vyr.stop()
        s.stop_programs()

        # A table Vyr has never seen (a textured cloth), played on: the second line says how much
        # of it Vyr has learned.
        sys.path.insert(0, str(ROOT / "tests" / "pylib"))
        import table_art
        felt = s.work / "felt.bmp"
        table_art.textured(table_art.built_in(3), 3).write(felt)
        appdata = list(Path(s.prefix).glob("drive_c/users/*/AppData/Roaming/Vyr"))
        for folder in appdata:
            shutil.rmtree(folder, ignore_errors=True)
        s.start_practice_table("--layout", "3", "--at", f"{TABLE_AT[0]},{TABLE_AT[1]}", "--picture", s.winpath(felt),
                               "--ball-count", "10", "--shuffle", "5", "--seed", "3", "--cue")
        vyr = s.start(harness.VYR_EXE)
        s.wait_for_window("Vyr", program=vyr)
        s.mouse_move(TABLE_AT[0] + 700, TABLE_AT[1] + 520)

        def learning_under_way():
            text = (s.find_control("Vyr", 104) or {}).get("text", "")
            return text.startswith("球台：学习中 ") and text != "球台：学习中 0%"
        s.wait_until(learning_under_way, 150, 0.5, "learning under way")
        save("7-learning")
        vyr.stop()


def main():
    args = sys.argv[1:]
    steps = None
    if "--steps" in args:
        steps = int(args[args.index("--steps") + 1])
    if display_answers() and "--script" not in args:
        on_this_display()
    else:
        try:
            scripted(steps)
        except StepsDone:
            pass


if __name__ == "__main__":
    main()
