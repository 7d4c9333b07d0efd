"""vyr-cli as a user runs it: on screenshots of the four tables with balls drawn in, and on broken files."""

import json
import re
import math
import os
import resource
import shutil
import signal
import stat
import struct
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "pylib"))
from bmpfile import Picture  # noqa: E402

CLI = os.environ.get("VYR_CLI", "build/linux/bin/vyr-cli")
ASSETS = Path(os.environ.get("VYR_ASSETS_DIR", Path(__file__).resolve().parents[2] / "assets"))

RADIUS = {1: 10.2, 2: 13.2, 3: 12.6, 4: 16.0}
STATUS = {1: "状态：斯诺克原始窗口", 2: "状态：斯诺克放大窗口", 3: "状态：8,9球原始窗口", 4: "状态：8,9球放大窗口"}
MAIN_PROBE = {1: 0x1A394E, 2: 0x4F598D, 3: 0x415C94, 4: 0x161310}
POCKETS = {
    1: [(35, 58), (400, 50), (765, 58), (35, 430), (400, 438), (765, 430)],
    2: [(44, 67), (513, 58), (981, 67), (44, 544), (513, 553), (981, 544)],
    3: [(56, 81), (400, 72), (743, 81), (56, 412), (400, 418), (743, 412)],
    4: [(72, 95), (512, 83), (952, 95), (72, 520), (512, 530), (952, 520)],
}
INVALID = 4294967295
RED, YELLOW, CYAN = 255, 65535, 16776960

_tables = {}


def table(layout):
    if layout not in _tables:
        _tables[layout] = Picture.read(ASSETS / f"table{layout}.bmp")
    return _tables[layout]


class CliTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)

    def shot(self, layout, balls=(), name="shot.bmp", window_height=None):
        """A screenshot of the game window: the table from the top-left corner, balls drawn in."""
        picture = table(layout).grown(window_height or (600 if table(layout).width == 800 else 768))
        for x, y in balls:
            picture.ball(x, y, RADIUS[layout])
        path = Path(self.dir.name) / name
        picture.write(path)
        return str(path)

    def run_cli(self, *args, timeout=120, cwd=None):
        """vyr-cli with these arguments; bytes pass as they are (a file name need not be UTF-8)."""
        argv = [os.path.abspath(CLI), *(a if isinstance(a, bytes) else str(a) for a in args)]
        return subprocess.run(argv, capture_output=True, timeout=timeout, cwd=cwd)

    def ok(self, *args, timeout=120, cwd=None):
        result = self.run_cli(*args, timeout=timeout, cwd=cwd)
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        self.assertEqual(result.stderr, b"")
        return json.loads(result.stdout.decode("utf-8"))

    def refused(self, *args, naming, timeout=120):
        result = self.run_cli(*args, timeout=timeout)
        self.assertEqual(result.returncode, 2, result.stdout)
        self.assertEqual(result.stdout, b"")
        message = result.stderr.decode("utf-8")
        self.assertEqual(message.count("\n"), 1, message)
        self.assertTrue(message.endswith("\n"), message)
        self.assertEqual(len(message.splitlines()), 1, message)
        self.assertIn(naming, message)
        return message


class Classify(CliTest):
    def test_each_layout(self):
        for layout in (1, 2, 3, 4):
            with self.subTest(layout=layout):
                out = self.ok("classify", self.shot(layout))
                self.assertEqual(out["layout"], layout)
                self.assertEqual(out["status"], STATUS[layout])
                self.assertEqual(out["probes"]["main"], MAIN_PROBE[layout])
                self.assertEqual(out["probes"]["second"], 0x265A9A if layout == 4 else None)
                self.assertIsNone(out["probes"]["frame"])

    def test_unknown_table_and_off_the_picture(self):
        picture = table(3).grown(600)
        picture.set(400, 30, 0x102030)
        unknown = Path(self.dir.name) / "unknown.bmp"
        picture.write(unknown)
        out = self.ok("classify", unknown)
        self.assertEqual((out["layout"], out["status"]), (0, "状态：未知类型。请设置"))
        self.assertEqual(out["probes"], {"main": 0x102030, "second": None, "frame": 0x7C5B0F})
        # A picture too small for the main probe: off the picture reads the invalid colour.
        small = Picture(300, 100, 0x333333)
        path = Path(self.dir.name) / "small.bmp"
        small.write(path)
        out = self.ok("classify", path)
        self.assertEqual(out["status"], "状态：游戏窗口被遮住。请设置")
        self.assertEqual(out["probes"], {"main": INVALID, "second": None, "frame": 0x333333})

    def test_colour_that_changes_nothing(self):
        picture = table(4).grown(768)
        picture.set(36, 150, 0x112233)  # the rail does not confirm the enlarged 8-ball table
        path = Path(self.dir.name) / "nochange.bmp"
        picture.write(path)
        out = self.ok("classify", path)
        self.assertEqual((out["layout"], out["status"]), (0, "状态："))
        self.assertEqual(out["probes"], {"main": 0x161310, "second": 0x112233, "frame": None})


class Find(CliTest):
    BALLS = {1: (300, 200), 2: (600, 300), 3: (250, 330), 4: (700, 400)}

    def test_a_ball_on_each_table(self):
        for layout, (x, y) in self.BALLS.items():
            shot = self.shot(layout, [(x, y)])
            for mode in ("hotkey", "right", "auto"):
                with self.subTest(layout=layout, mode=mode):
                    out = self.ok("find", shot, x + 3, y - 2, "--mode", mode)
                    self.assertEqual(out["layout"], layout)
                    self.assertTrue(out["found"])
                    self.assertEqual(out["centre"], [x, y])
                    self.assertAlmostEqual(out["radius"], RADIUS[layout], places=5)

    def test_empty_cloth_and_the_default_mode(self):
        out = self.ok("find", self.shot(3, [(250, 330)]), 500, 250)
        self.assertEqual(out, {"layout": 3, "found": False, "centre": [500, 250], "radius": 0})

    def test_ball_touching_a_cushion(self):
        # The top cushion of the snooker table lies just above the pocket line y = 50..58.
        x, y = 250, 58 + 11
        out = self.ok("find", self.shot(1, [(x, y)]), x, y)
        self.assertTrue(out["found"])
        self.assertEqual(out["centre"], [x, y])

    def test_two_touching_balls(self):
        # Side by side and touching, the two read as one wide region; the finder takes the ball
        # under the point, in every mode, whichever of the two it is.
        r = RADIUS[3]
        a, b = (300, 250), (300 + math.floor(2 * r), 250)  # no cloth between them
        shot = self.shot(3, [a, b])
        for ball, (x, y) in ((a, (a[0] + 4, a[1] - 3)), (b, (b[0] - 2, b[1] + 5))):
            for mode in ("hotkey", "right", "auto"):
                with self.subTest(ball=ball, mode=mode):
                    out = self.ok("find", shot, x, y, "--mode", mode)
                    self.assertTrue(out["found"])
                    self.assertEqual(out["centre"], list(ball))
                    self.assertAlmostEqual(out["radius"], r, places=5)

    def test_layout_given_by_hand(self):
        shot = self.shot(3, [(250, 330)])
        # The picture of another layout differs everywhere: nothing is found.
        self.assertFalse(self.ok("find", shot, 250, 330, "--layout", "1")["found"])
        out = self.ok("find", shot, 250, 330, "--layout", "0")
        self.assertEqual(out, {"layout": 0, "found": False, "centre": None, "radius": 0})


class Aim(CliTest):
    def test_aim_with_guides_and_cursor(self):
        ball = (200, 200)
        out = self.ok("aim", self.shot(3, [ball]), 203, 198)
        self.assertTrue(out["found"])
        self.assertEqual(out["ball"], list(ball))
        self.assertEqual(out["pockets"], [[0, 0]] + [list(p) for p in POCKETS[3]])
        # The nearest pocket is the top left one; its ghost-ball point is (219, 216).
        self.assertEqual(out["selected"], 1)
        self.assertEqual(out["aim_points"][1], [219, 216])
        self.assertEqual(out["cursor"], [219, 216])
        # Every aim point lies two radii beyond the ball, away from its pocket.
        for (px, py), (ax, ay) in zip(POCKETS[3], out["aim_points"][1:]):
            self.assertAlmostEqual(math.dist(ball, (ax, ay)), 2 * RADIUS[3], delta=0.8)
            self.assertGreater(math.dist((px, py), (ax, ay)), math.dist((px, py), ball))
        ops = out["drawing"]
        # The ball and the six aim points; no combination ring without a target.
        self.assertEqual([op["op"] for op in ops], ["clear"] + ["circle"] * 7 + ["line", "show"])
        self.assertEqual(ops[1], {"op": "circle", "x": 200, "y": 200, "r": 12.6, "colour": RED})
        self.assertNotIn(YELLOW, [op.get("colour") for op in ops])
        self.assertEqual(ops[8], {"op": "line", "x1": 56, "y1": 81, "x2": 219, "y2": 216, "colour": CYAN})

    def test_switches_target_and_offset(self):
        shot = self.shot(3, [(200, 200)])
        quiet = self.ok("aim", shot, 200, 200, "--no-guides", "--no-cursor")
        self.assertEqual(quiet["drawing"], [{"op": "clear"}])
        self.assertIsNone(quiet["cursor"])
        self.assertEqual(quiet["aim_points"][1], [219, 216])
        shifted = self.ok("aim", shot, 200, 200, "--offset", "3,-2", "--target", "400,300")
        self.assertEqual(shifted["cursor"], [222, 214])
        self.assertEqual(shifted["pockets"][0], [400, 300])
        ax, ay = shifted["aim_points"][0]
        self.assertLess(ax, 200)  # beyond the ball, away from the target
        self.assertLess(ay, 200)
        # A target given: its aim point has the yellow ring.
        self.assertIn({"op": "circle", "x": ax, "y": ay, "r": 12.6, "colour": YELLOW}, shifted["drawing"])

    def test_no_ball(self):
        out = self.ok("aim", self.shot(2, []), 500, 300)
        self.assertFalse(out["found"])
        self.assertIsNone(out["ball"])
        self.assertIsNone(out["cursor"])
        self.assertEqual(out["drawing"], [])


class PlayerTables(CliTest):
    def folder(self, name="tables"):
        path = Path(self.dir.name) / name
        path.mkdir(exist_ok=True)
        return path

    def test_tables_lists_what_is_in_use_and_why_others_are_not(self):
        folder = self.folder()
        good = table(3).encode()
        eight = bytearray(good[:54]) + bytes(1024) + bytes(800 * 464)
        struct.pack_into("<H", eight, 28, 8)
        struct.pack_into("<I", eight, 10, 54 + 1024)
        wrong_colour = table(3).grown(464)
        wrong_colour.set(400, 30, 0x1A394E)
        cases = {
            "truncated": (good[: len(good) // 3], "truncated"),
            "8-bit": (bytes(eight), "8-bit"),
            "wrong size": (Picture(640, 480, 0x336633).encode(), "smaller than the 800 x 464"),
            "wrong colour": (wrong_colour.encode(), "(400, 30)"),
        }
        for name, (data, reason) in cases.items():
            with self.subTest(case=name):
                (folder / "3.bmp").write_bytes(data)
                out = self.ok("tables", "--tables", folder)
                three = out["tables"][2]
                self.assertEqual(three["layout"], 3)
                self.assertEqual(three["in_use"], "built-in")
                self.assertEqual(len(three["rejected"]), 1)
                self.assertIn(reason, three["rejected"][0]["reason"])
                # The aim still works with the built-in picture.
                self.assertTrue(self.ok("find", self.shot(3, [(250, 330)]), 250, 330, "--tables", folder)["found"])
        (folder / "3.bmp").write_bytes(table(3).grown(600).encode())  # a capture of the whole window
        out = self.ok("tables", "--tables", folder)
        self.assertEqual(out["folders"], [str(folder)])
        self.assertEqual(out["tables"][2], {"layout": 3, "in_use": str(folder / "3.bmp"), "rejected": []})
        self.assertEqual([t["in_use"] for t in out["tables"][:2] + out["tables"][3:]], ["built-in"] * 3)

    def test_special_files_are_listed_with_what_they_are_and_never_read(self):
        # A FIFO would hold vyr-cli until something writes into it, /dev/zero never ends: each
        # run has a short time-out, so that a regression fails instead of hanging.
        folder = self.folder()
        beside = self.folder("beside")
        (beside / "3.bmp").write_bytes(table(3).encode())
        cases = {
            "FIFO": (lambda p: os.mkfifo(p), "not a regular file: a FIFO"),
            "link to /dev/zero": (lambda p: p.symlink_to("/dev/zero"), "not a regular file: a device"),
            "folder": (lambda p: p.mkdir(), "not a regular file: a folder"),
            "dangling link": (lambda p: p.symlink_to(folder / "gone.bmp"), "a link to nothing (dangling)"),
            "loop of links": (lambda p: (p.symlink_to(folder / "loop.bmp"), (folder / "loop.bmp").symlink_to(p)),
                              "a loop of links"),
        }
        for name, (make, reason) in cases.items():
            with self.subTest(case=name):
                for entry in folder.iterdir():
                    entry.rmdir() if entry.is_dir() and not entry.is_symlink() else entry.unlink()
                make(folder / "3.bmp")
                out = self.ok("tables", "--tables", folder, "--tables", beside, timeout=20)
                three = out["tables"][2]
                self.assertEqual(three["in_use"], str(beside / "3.bmp"))
                self.assertEqual(len(three["rejected"]), 1, three)
                self.assertEqual(three["rejected"][0]["file"], str(folder / "3.bmp"))
                self.assertIn(reason, three["rejected"][0]["reason"])
                # The other commands that read the tables folders come back as promptly.
                self.assertTrue(self.ok("find", self.shot(3, [(250, 330)]), 250, 330, "--tables", folder,
                                        timeout=20)["found"])
                # As a screenshot it is refused the same way.
                message = self.refused("classify", folder / "3.bmp", naming=reason, timeout=20)
                self.assertIn(str(folder / "3.bmp"), message)

    def tinted(self, layout, balls, shade=1):
        """The table with its cloth one shade greener, as the practice table's --tint draws it."""
        picture = table(layout).grown(600 if table(layout).width == 800 else 768)
        (x0, y0), (x1, y1) = POCKETS[layout][0], POCKETS[layout][5]
        top, bottom = POCKETS[layout][1][1], POCKETS[layout][4][1]
        for y in range(top, bottom + 1):
            for x in range(x0, x1 + 1):
                c = picture.pixel(x, y)
                picture.set(x, y, (c & 0xFF00FF) | (min(((c >> 8) & 255) + shade, 255) << 8))
        for x, y in balls:
            picture.ball(x, y, RADIUS[layout])
        return picture

    def test_learn_gives_back_the_empty_table(self):
        layout = 3
        spots = [[(200, 200), (500, 300)], [(300, 150), (620, 380)], [(420, 260), (150, 330)],
                 [(250, 380), (680, 140)], [(560, 220), (330, 260)]]
        shots = []
        for i, balls in enumerate(spots):
            path = Path(self.dir.name) / f"capture{i}.bmp"
            self.tinted(layout, balls).write(path)
            shots.append(str(path))
        target = self.folder("learned") / "3.bmp"
        out = self.ok("learn", *shots, "-o", target)
        self.assertEqual(out, {"layout": 3, "captures": 5, "file": str(target), "undecided": 0, "box": None,
                               "valid": True, "reason": ""})
        learned = Picture.read(target)
        expected = self.tinted(layout, [])
        self.assertEqual((learned.width, learned.height), (800, 464))
        self.assertEqual(learned.rows, expected.rows[:464])
        # With the learned picture a ball on the tinted table is found; with the built-in one not.
        shot = Path(self.dir.name) / "tinted.bmp"
        self.tinted(layout, [(400, 300)]).write(shot)
        self.assertFalse(self.ok("find", shot, 400, 300)["found"])
        self.assertTrue(self.ok("find", shot, 400, 300, "--tables", target.parent)["found"])

    def test_learn_from_table_sized_captures_decides_as_from_window_sized_ones(self):
        # Five captures of exactly the table's size (800 x 464), six balls in each, the cloth one shade
        # off the built-in picture; the first ball pushed a short way between some of them. No pixel
        # lies within a ball and three pixels of one in more than two captures: three show it.
        spots = [[(237, 147), (361, 175), (607, 345), (583, 309), (314, 163), (599, 129)],
                 [(246, 140), (543, 116), (556, 251), (334, 167), (425, 130), (122, 128)],
                 [(657, 135), (636, 161), (373, 157), (555, 238), (491, 336), (506, 199)],
                 [(667, 129), (229, 364), (541, 324), (220, 266), (384, 242), (487, 117)],
                 [(141, 295), (569, 118), (294, 268), (105, 176), (409, 276), (656, 259)]]
        expected = self.tinted(3, [])
        learned = {}
        for height in (464, 600):
            shots = []
            for i, balls in enumerate(spots):
                picture = self.tinted(3, balls)
                picture.rows = picture.rows[:height]
                picture.height = height
                path = Path(self.dir.name) / f"capture{height}-{i}.bmp"
                picture.write(path)
                shots.append(str(path))
            target = self.folder(f"learned{height}") / "3.bmp"
            out = self.ok("learn", *shots, "-o", target)
            self.assertEqual((out["undecided"], out["valid"]), (0, True), out)
            learned[height] = Picture.read(target)
            self.assertEqual(learned[height].rows, expected.rows[:464], f"{height} rows high")
        self.assertEqual(learned[464].rows, learned[600].rows)

    def test_learn_refuses_pixels_without_a_majority_and_writes_nothing(self):
        first, second = Path(self.dir.name) / "a.bmp", Path(self.dir.name) / "b.bmp"
        table(1).grown(600).ball(300, 200, 10.2).write(first)
        table(1).grown(600).ball(500, 300, 10.2).write(second)
        target = Path(self.dir.name) / "out.bmp"
        message = self.refused("learn", first, second, "-o", target, naming="add a capture")
        left, top, right, bottom = map(int, re.search(r"between \((\d+), (\d+)\) and \((\d+), (\d+)\)", message).groups())
        self.assertLessEqual((left, top), (300 - 10, 200 - 10))
        self.assertGreaterEqual((right, bottom), (500 + 10, 300 + 10))
        self.assertFalse(target.exists())

    def test_learn_counts_a_capture_seen_twice_once_and_leaves_the_old_file(self):
        shot = Path(self.dir.name) / "same.bmp"
        self.tinted(3, [(200, 200), (500, 300)]).write(shot)
        target = self.folder("learned") / "3.bmp"
        target.write_bytes(b"an older file")
        # Five captures of one scene: the balls could be part of the table, so nothing settles.
        message = self.refused("learn", shot, shot, shot, shot, shot, "-o", target,
                               naming=f"{800 * 464} pixels between (0, 0) and (799, 463)")
        self.assertIn("nothing was written", message)
        self.assertEqual(target.read_bytes(), b"an older file")
        self.assertEqual(sorted(p.name for p in target.parent.iterdir()), ["3.bmp"])  # no temporary file left

    def test_tables_shows_learning_progress_files(self):
        folder = self.folder()
        (folder / "3.progress").write_bytes(b"VyrLearn" + bytes(40))
        (folder / "4.progress").write_bytes(b"nonsense")
        out = self.ok("tables", "--tables", folder)
        three, four = out["tables"][2], out["tables"][3]
        self.assertEqual(three["progress"][0]["file"], str(folder / "3.progress"))
        self.assertIn("version 0", three["progress"][0]["reason"])
        self.assertIn("too short", four["progress"][0]["reason"])
        self.assertNotIn("progress", out["tables"][0])
        self.assertEqual(three["in_use"], "built-in")

    def test_tables_lists_a_progress_file_that_is_no_file_with_its_reason(self):
        folder = self.folder()
        (folder / "1.progress").symlink_to(folder / "gone.progress")
        (folder / "2.progress").symlink_to(folder / "4.progress")
        (folder / "4.progress").symlink_to(folder / "2.progress")
        os.mkfifo(folder / "3.progress")
        tables = self.ok("tables", "--tables", folder, timeout=20)["tables"]
        reasons = [[(p["file"], p["reason"]) for p in t.get("progress", [])] for t in tables]
        self.assertEqual(reasons, [[(str(folder / "1.progress"), "a link to nothing (dangling)")],
                                   [(str(folder / "2.progress"), "a loop of links")],
                                   [(str(folder / "3.progress"), "not a regular file: a FIFO (named pipe)")],
                                   [(str(folder / "4.progress"), "a loop of links")]])

    def test_tables_refuses_a_progress_file_by_its_size_unread(self):
        # A gigabyte (sparse: it takes no disk) that begins as a progress file of table 3 does.
        folder = self.folder()
        header = b"VyrLearn" + struct.pack("<5I", 1, 3, 800, 464, 7)
        with open(folder / "3.progress", "wb") as f:
            f.write(header)
            f.truncate(1 << 30)
        with open(Path(self.dir.name) / "out.json", "w+b") as out:
            child = subprocess.Popen([os.path.abspath(CLI), "tables", "--tables", str(folder)], stdout=out,
                                     stderr=subprocess.STDOUT)
            _, status, usage = os.wait4(child.pid, 0)
            child.returncode = os.waitstatus_to_exitcode(status)
            out.seek(0)
            self.assertEqual(child.returncode, 0)
            three = json.loads(out.read())["tables"][2]
        expected = 40 + 4 * 800 * 464
        self.assertEqual(three["progress"], [{"file": str(folder / "3.progress"),
                                              "reason": f"too long: {1 << 30} bytes where the progress of table 3 "
                                                        f"takes {expected}; not read"}])
        # Reading it would have taken a gigabyte of memory (ru_maxrss is in kilobytes).
        self.assertLess(usage.ru_maxrss, 400 * 1024)

    def test_learn_refusals(self):
        a, small, odd = (Path(self.dir.name) / n for n in ("a.bmp", "small.bmp", "odd.bmp"))
        table(2).grown(768).write(a)
        Picture(1024, 500, 0x112233).write(small)
        Picture(300, 200, 0x112233).write(odd)
        out = Path(self.dir.name) / "out.bmp"
        self.refused("learn", a, "-o", out, "--layout", "9", naming="--layout")
        self.refused("learn", "-o", out, naming="learn")
        self.refused("learn", a, naming="-o")
        self.refused("learn", a, small, "-o", out, naming="small.bmp")
        self.refused("learn", odd, "-o", out, naming="odd.bmp")                    # no known table
        self.refused("learn", small, "--layout", "2", "-o", out, naming="small.bmp")  # smaller than table 2

    def diagnose(self, picture):
        path = Path(self.dir.name) / "diagnose.bmp"
        picture.write(path)
        return self.ok("diagnose", path)

    def test_diagnose_names_the_likely_cause(self):
        red_cloth = table(4).grown(768)
        (x0, y0), (x1, y1) = POCKETS[4][0], POCKETS[4][5]
        for y in range(POCKETS[4][1][1], POCKETS[4][4][1] + 1):
            for x in range(x0, x1 + 1):
                red_cloth.set(x, y, 0x2020A0)
        covered = table(1).grown(600)
        for y in range(0, 60):
            for x in range(0, 500):
                covered.set(x, y, 0xC0C0C0)
        unknown = table(1).grown(600)
        unknown.set(400, 30, 0x010203)
        cases = [
            ("matching", table(2).grown(768).ball(500, 300, 13.2), 2, "matches Vyr's picture"),
            ("tinted", self.tinted(3, []), 3, "Capture your own table"),
            ("not green", red_cloth, 4, "not green"),
            ("covered", covered, 0, "covers the top-left corner"),
            ("unknown", unknown, 0, "Choose the layout by hand"),
            ("scaled", Picture(1000, 750, 0x223344), 0, "scale the game"),
            ("another size", Picture(700, 500, 0x223344), 0, "800 or 1024 pixels wide"),
        ]
        for name, picture, layout, advice in cases:
            with self.subTest(case=name):
                out = self.diagnose(picture)
                self.assertEqual(out["layout"], layout)
                self.assertTrue(any(advice in line for line in out["advice"]), out["advice"])
                self.assertEqual(out["probes"]["frame"]["expected"], 0x7C5B0F)
                self.assertEqual(out["probes"]["main"]["expected"], [0x1A394E, 0x4F598D, 0x415C94, 0x161310])
        out = self.diagnose(table(2).grown(768))
        self.assertEqual(out["match"]["2"], {"all": 1, "cloth": 1})
        self.assertLess(out["match"]["1"]["all"], 0.5)

    def test_capture_needs_windows(self):
        self.refused("capture", "-o", Path(self.dir.name) / "c.bmp", naming="Windows")


class SafeWrites(CliTest):
    """learn -o (and capture -o, on Windows) write through one writer: a temporary file that nobody
    can prepare, renamed over a regular file or a link only; everything else is refused, exit 2,
    one line, and left as it was."""

    def setUp(self):
        super().setUp()
        self.out = Path(self.dir.name) / "out"
        self.out.mkdir()
        self.precious = Path(self.dir.name) / "precious.txt"
        self.precious.write_bytes(b"the user's own file")
        # Five captures, a ball elsewhere in each: every pixel is decided.
        self.captures = [self.shot(3, [(150 + 120 * i, 180 + 40 * i)], name=f"capture{i}.bmp") for i in range(5)]

    def learn(self, target, **run):
        return self.run_cli("learn", *self.captures, "-o", target, **run)

    def entries(self):
        return sorted(p.name for p in self.out.iterdir())

    def test_a_link_at_the_target_is_replaced_never_followed(self):
        cases = {
            "a link to the user's file": lambda t: t.symlink_to(self.precious),
            "a dangling link": lambda t: t.symlink_to(Path(self.dir.name) / "nothing"),
            "a regular file": lambda t: t.write_bytes(b"old"),
            # Links under the names of the temporary file that earlier versions always used.
            "links at the old temporary names": lambda t: (Path(f"{t}.tmp").symlink_to(self.precious),
                                                          Path(f"{t}.tmp{os.getpid() + 1}").symlink_to(self.precious)),
        }
        for name, make in cases.items():
            with self.subTest(case=name):
                shutil.rmtree(self.out)
                self.out.mkdir()
                target = self.out / "o.bmp"
                make(target)
                before = self.entries()
                result = self.learn(target)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(json.loads(result.stdout)["undecided"], 0)
                self.assertFalse(target.is_symlink())
                self.assertEqual(Picture.read(target).width, 800)
                self.assertEqual(self.precious.read_bytes(), b"the user's own file")
                self.assertEqual(self.entries(), sorted(set(before) | {"o.bmp"}))  # no temporary file left
                for old in self.out.glob("o.bmp.tmp*"):
                    self.assertTrue(old.is_symlink())

    def test_what_is_no_regular_file_is_refused_and_left_alone(self):
        root = os.geteuid() == 0
        cases = {
            "a folder": (lambda t: t.mkdir(), stat.S_ISDIR, "not a regular file: a folder, left as it is"),
            "a FIFO": (lambda t: os.mkfifo(t), stat.S_ISFIFO, "not a regular file: a FIFO (named pipe), left as it is"),
        }
        if root:  # device nodes like /dev/full and /dev/null, made here
            cases["a /dev/full-like device"] = (lambda t: os.mknod(t, stat.S_IFCHR | 0o666, os.makedev(1, 7)),
                                                stat.S_ISCHR, "not a regular file: a device, left as it is")
            cases["a /dev/null-like device"] = (lambda t: os.mknod(t, stat.S_IFCHR | 0o666, os.makedev(1, 3)),
                                                stat.S_ISCHR, "not a regular file: a device, left as it is")
        for name, (make, kind, reason) in cases.items():
            with self.subTest(case=name):
                shutil.rmtree(self.out)
                self.out.mkdir()
                target = self.out / "o.bmp"
                make(target)
                before = os.lstat(target)
                message = self.refused("learn", *self.captures, "-o", target, naming=reason, timeout=20)
                self.assertIn(str(target), message)
                after = os.lstat(target)
                self.assertTrue(kind(after.st_mode))
                self.assertEqual((after.st_ino, after.st_rdev), (before.st_ino, before.st_rdev))
                self.assertEqual(self.entries(), ["o.bmp"])

    def test_a_missing_folder_is_an_error_and_is_not_made(self):
        missing = Path(self.dir.name) / "no" / "such" / "o.bmp"
        self.refused("learn", *self.captures, "-o", missing,
                     naming=f"the folder {missing.parent} does not exist")
        self.assertFalse((Path(self.dir.name) / "no").exists())
        self.refused("learn", *self.captures, "-o", self.precious / "o.bmp", naming=f"{self.precious} is not a folder")
        self.assertEqual(self.precious.read_bytes(), b"the user's own file")

    def private_mounts(self):
        """A shell in a mount namespace of its own: its mounts vanish with it. Skips where the system
        allows none (not root)."""
        if shutil.which("unshare") is None or subprocess.run(["unshare", "--mount", "true"],
                                                             capture_output=True).returncode != 0:
            self.skipTest("no mount namespace may be made here")
        return ["unshare", "--mount", "--propagation", "private", "sh", "-ec"]

    def test_a_full_disk_fails_the_write_and_leaves_the_old_file(self):
        target = self.out / "o.bmp"
        target.write_bytes(b"old")
        # A file size limit: the write stops part way with "File too large", as on a full disk.
        def limited():
            resource.setrlimit(resource.RLIMIT_FSIZE, (4096, 4096))
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        argv = [os.path.abspath(CLI), "learn", *self.captures, "-o", str(target)]
        result = subprocess.run(argv, capture_output=True, timeout=120, preexec_fn=limited)
        self.assertEqual(result.returncode, 2, result.stderr)
        self.assertEqual(result.stderr.decode(), f"vyr-cli: {target}: cannot write: File too large\n")
        self.assertEqual((target.read_bytes(), self.entries()), (b"old", ["o.bmp"]))
        # A disk that is really full: a small file system of its own.
        result = subprocess.run([*self.private_mounts(),
                                 'out="$1"; shift; mount -t tmpfs -o size=64k vyr-full "$out"; echo old > "$out/o.bmp"; '
                                 '"$0" learn "$@" -o "$out/o.bmp" || echo "status $?"; cat "$out/o.bmp"; ls -a "$out"',
                                 os.path.abspath(CLI), str(self.out), *self.captures],
                                capture_output=True, timeout=120)
        self.assertEqual(result.stderr.decode(), f"vyr-cli: {self.out}/o.bmp: cannot write: No space left on device\n")
        self.assertEqual(result.stdout.decode().split(), ["status", "2", "old", ".", "..", "o.bmp"])

    def test_a_folder_that_may_not_be_written(self):
        target = self.out / "o.bmp"
        target.write_bytes(b"old")
        # Read-only for everyone, root included: the folder mounted read-only.
        result = subprocess.run([*self.private_mounts(),
                                 'out="$1"; shift; mount --bind "$out" "$out"; mount -o remount,bind,ro "$out"; '
                                 'exec "$0" learn "$@" -o "$out/o.bmp"',
                                 os.path.abspath(CLI), str(self.out), *self.captures],
                                capture_output=True, timeout=120)
        self.assertEqual(result.returncode, 2)
        self.assertEqual(result.stderr.decode(),
                         f"vyr-cli: {target}: cannot create a file in {self.out}: Read-only file system\n")
        # And for a player without the right to write there (the user nobody, when the tests run as root).
        self.out.chmod(0o555)
        self.addCleanup(self.out.chmod, 0o755)
        Path(self.dir.name).chmod(0o755)
        user = {"user": 65534, "group": 65534, "extra_groups": []} if os.geteuid() == 0 else {}
        result = subprocess.run([os.path.abspath(CLI), "learn", *self.captures, "-o", str(target)],
                                capture_output=True, timeout=120, **user)
        self.assertEqual(result.returncode, 2)
        self.assertEqual(result.stderr.decode(),
                         f"vyr-cli: {target}: cannot create a file in {self.out}: Permission denied\n")
        self.assertEqual((target.read_bytes(), self.entries()), (b"old", ["o.bmp"]))


class BrokenInput(CliTest):
    def write(self, name, data):
        path = Path(self.dir.name) / name
        path.write_bytes(data)
        return str(path)

    def test_broken_files(self):
        good = Path(self.shot(1)).read_bytes()
        eight_bit = bytearray(good[:54]) + bytes(1024) + bytes(800 * 462)
        struct.pack_into("<H", eight_bit, 28, 8)
        struct.pack_into("<I", eight_bit, 10, 54 + 1024)
        zero_size = bytearray(good[:54])
        struct.pack_into("<ii", zero_size, 18, 0, 0)
        cases = {
            "missing.bmp": None,
            "empty.bmp": b"",
            "truncated.bmp": good[: len(good) // 2],
            "text.bmp": b"this is not a picture at all, just some words\n" * 3,
            "eight.bmp": bytes(eight_bit),
            "zero.bmp": bytes(zero_size),
            "header-only.bmp": good[:20],
        }
        for name, data in cases.items():
            path = str(Path(self.dir.name) / name) if data is None else self.write(name, data)
            for command in (["classify", path], ["find", path, "10", "10"], ["aim", path, "10", "10"],
                            ["diagnose", path], ["learn", path, "-o", str(Path(self.dir.name) / "o.bmp")]):
                with self.subTest(file=name, command=command[0]):
                    self.refused(*command, naming=name)

    def test_bad_arguments(self):
        shot = self.shot(1)
        cases = [
            ([], "command"),
            (["shoot", shot], "shoot"),
            (["classify"], "classify"),
            (["find", shot, "10"], "find"),
            (["find", shot, "ten", "10"], "X"),
            (["find", shot, "10", "99999999999"], "Y"),
            (["find", shot, "10", "10", "--mode", "left"], "--mode"),
            (["find", shot, "10", "10", "--layout"], "--layout"),
            (["find", shot, "10", "10", "--layout", "7"], "--layout"),
            (["aim", shot, "10", "10", "--target", "5"], "--target"),
            (["aim", shot, "10", "10", "--offset", "1,x"], "--offset"),
            (["find", shot, "10", "10", "--no-guides"], "--no-guides"),
            (["tables", "--layout", "1"], "tables"),
            (["diagnose"], "diagnose"),
            (["diagnose", shot, "--fast"], "--fast"),
            (["capture", "--now"], "--now"),
        ]
        for args, naming in cases:
            with self.subTest(args=args):
                self.refused(*args, naming=naming)


class HostileNames(CliTest):
    """File names and arguments with line breaks, control characters and bytes that are not UTF-8."""

    def test_an_error_is_one_line_whatever_the_name_holds(self):
        shot = self.shot(1)
        cases = [
            (["classify", Path(self.dir.name) / "two\nlines.bmp"], "two\\nlines.bmp"),
            (["classify", Path(self.dir.name) / "cr\rtab\t.bmp"], "cr\\rtab\\t.bmp"),
            (["classify", Path(self.dir.name) / "esc\x1b[2J.bmp"], "esc\\x1B[2J.bmp"),
            (["classify", Path(self.dir.name) / "next\u0085line\u2028.bmp"], "next\\u0085line\\u2028.bmp"),
            (["find", shot, "1\n0", "10"], "X: not a whole number: '1\\n0'"),
            (["find", shot, "10", "10", "--mode", "auto\nright"], "'auto\\nright'"),
            (["shoot\nnow"], "shoot\\nnow: unknown command"),
            ([os.fsencode(self.dir.name) + b"/bad\xff\xfe.bmp"], "bad\\xFF\\xFE.bmp"),
            (["classify", os.fsencode(self.dir.name) + b"/bad\xff\xfe.bmp"], "bad\\xFF\\xFE.bmp"),
            (["classify", os.fsencode(self.dir.name) + b"/cut\xe4\xb8.bmp"], "cut\\xE4\\xB8.bmp"),
        ]
        for args, shown in cases:
            with self.subTest(args=args):
                self.refused(*args, naming=shown)
        # Backslashes and well-formed UTF-8 are shown as they are.
        self.refused("classify", Path(self.dir.name) / "桌球\\x.bmp", naming="桌球\\x.bmp")

    def test_json_output_always_parses(self):
        # A folder whose name is not UTF-8: its bytes come back as the text \xHH.
        raw = os.fsencode(self.dir.name) + b"/t\xff\xc3"
        os.mkdir(raw)
        with open(raw + b"/3.bmp", "wb") as f:
            f.write(table(3).encode())
        result = self.run_cli("tables", "--tables", raw)
        self.assertEqual(result.returncode, 0, result.stderr)
        out = json.loads(result.stdout.decode("utf-8"))
        shown = self.dir.name + "/t\\xFF\\xC3"
        self.assertEqual(out["folders"], [shown])
        self.assertEqual(out["tables"][2]["in_use"], shown + "/3.bmp")
        # A rejected file, and a file written by learn, the same way.
        with open(raw + b"/1.bmp", "wb") as f:
            f.write(b"BM\n broken")
        out = json.loads(self.run_cli("tables", "--tables", raw).stdout.decode("utf-8"))
        self.assertEqual(out["tables"][0]["rejected"][0]["file"], shown + "/1.bmp")
        captures = []
        spots = [[(200, 200), (500, 300)], [(300, 150), (620, 380)], [(420, 260), (150, 330)],
                 [(250, 380), (680, 140)], [(560, 220), (330, 260)]]
        for i, balls in enumerate(spots):  # the balls elsewhere each time: every pixel is decided
            picture = table(3).grown(600)
            for x, y in balls:
                picture.ball(x, y, RADIUS[3])
            captures.append(Path(self.dir.name) / f"capture{i}.bmp")
            picture.write(captures[-1])
        result = self.run_cli("learn", *captures, "-o", raw + b"/learned\x80.bmp")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(json.loads(result.stdout.decode("utf-8"))["file"], shown + "/learned\\x80.bmp")
        self.assertTrue(os.path.exists(raw + b"/learned\x80.bmp"))
        # Control characters in a name are escaped by JSON itself.
        line = Path(self.dir.name) / "a\nb"
        line.mkdir()
        self.assertEqual(self.ok("tables", "--tables", line)["folders"], [str(line)])


class CommandLine(CliTest):
    """One parser for every command: each takes the options it declares and no others."""

    def test_an_option_a_command_does_not_take_is_refused_whatever_its_value(self):
        shot = self.shot(1)
        output = Path(self.dir.name) / "o.bmp"
        cases = [
            (["tables", "--mode", "hotkey"], "--mode"),
            (["tables", "--mode", "auto"], "--mode"),
            (["tables", "--layout", "1"], "--layout"),
            (["tables", "--no-guides"], "--no-guides"),
            (["classify", shot, "--layout", "1"], "--layout"),
            (["classify", shot, "--tables", self.dir.name], "--tables"),
            (["find", shot, "10", "10", "--target", "1,2"], "--target"),
            (["find", shot, "10", "10", "--no-guides"], "--no-guides"),
            (["diagnose", shot, "--mode", "hotkey"], "--mode"),
            (["diagnose", shot, "--fast"], "--fast"),
            (["capture", "--tables", self.dir.name], "--tables"),
            (["learn", shot, "-o", output, "--tables", self.dir.name], "--tables"),
            (["find", "--help", shot, "10", "10"], "--help"),
        ]
        for args, option in cases:
            with self.subTest(args=args):
                message = self.refused(*args, naming=f"{args[0]}: {option} is not an option of this command")
                self.assertIn("it takes", message)
                self.assertFalse(output.exists())

    def test_an_option_without_its_value_names_the_value(self):
        shot = self.shot(1)
        cases = [
            (["find", shot, "10", "10", "--layout"], "find: --layout needs a value (N)"),
            (["find", shot, "10", "10", "--tables", "--mode", "auto"], "find: --tables needs a value (DIR)"),
            (["aim", shot, "10", "10", "--target"], "aim: --target needs a value (X,Y)"),
            (["diagnose", shot, "--tables"], "diagnose: --tables needs a value (DIR)"),
            (["tables", "--tables"], "tables: --tables needs a value (DIR)"),
            (["capture", "-o"], "capture: -o needs a value (FILE)"),
            (["learn", shot, "-o"], "learn: -o needs a value (FILE)"),
        ]
        for args, naming in cases:
            with self.subTest(args=args):
                self.refused(*args, naming=naming)

    def test_help_only_alone(self):
        for flag in ("--help", "-h"):
            with self.subTest(flag=flag):
                result = self.run_cli(flag)
                self.assertEqual((result.returncode, result.stderr), (0, b""))
                usage = result.stdout.decode()
                for command in ("classify", "find", "aim", "tables", "capture", "learn", "diagnose"):
                    self.assertIn(f"vyr-cli {command}", usage)
                self.assertIn("[--layout N] [--mode auto|right|hotkey] [--tables DIR]", usage)
                self.refused(flag, "extra", naming=f"{flag} stands alone")
                self.refused(flag, "--help", naming=f"{flag} stands alone")

    def test_version_and_the_help_of_each_command(self):
        result = self.run_cli("--version")
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        self.assertRegex(result.stdout.decode(), r"^vyr-cli \d+\.\d+\.\d+\n$")
        self.refused("--version", "find", naming="--version stands alone")
        self.assertIn("vyr-cli --version", self.run_cli("--help").stdout.decode())
        for command in ("classify", "find", "aim", "tables", "capture", "learn", "diagnose", "shots"):
            for flag in ("--help", "-h"):
                with self.subTest(command=command, flag=flag):
                    result = self.run_cli(command, flag)
                    self.assertEqual((result.returncode, result.stderr), (0, b""))
                    text = result.stdout.decode()
                    self.assertTrue(text.startswith(f"usage: vyr-cli {command}"), text)
                    # After the usage line, the words are wrapped for a terminal.
                    self.assertLessEqual(max(len(line) for line in text.splitlines()[1:]), 100, text)
        find = self.run_cli("find", "--help").stdout.decode()
        self.assertIn("usage: vyr-cli find SHOT.bmp X Y [--layout N] [--mode auto|right|hotkey] [--tables DIR]\n", find)
        for word in ("SHOT.bmp", "X ", "Y ", "--layout N", "--mode auto|right|hotkey", "--tables DIR"):
            self.assertIn(f"\n  {word}", find)
        self.assertNotIn("aim SHOT.bmp", find)  # its own command only
        self.assertIn("-o FILE", self.run_cli("learn", "--help").stdout.decode())
        # Anything more, and it is an option the command does not take, as before.
        self.refused("tables", "--help", "--tables", naming="tables: --help is not an option of this command")

    def test_aim_needs_a_table_with_pockets(self):
        shot = self.shot(3, [(200, 200)])
        self.refused("aim", shot, 200, 200, "--layout", "0", naming="--layout 0")
        # A layout given by hand aims with that layout's pockets, not the recognised one's.
        out = self.ok("aim", shot, 200, 200, "--layout", "1")
        self.assertEqual(out["layout"], 1)
        self.assertEqual(out["pockets"][1:], [list(p) for p in POCKETS[1]])
        # An unknown table without --layout has no pockets at all, as in a fresh Vyr.
        picture = table(3).grown(600)
        picture.set(400, 30, 0x102030)
        unknown = Path(self.dir.name) / "unknown.bmp"
        picture.write(unknown)
        out = self.ok("aim", unknown, 200, 200)
        self.assertEqual((out["layout"], out["found"]), (0, False))
        self.assertEqual(out["pockets"], [[0, 0]] * 7)

    def test_arguments_in_any_order_and_negative_numbers(self):
        shot = self.shot(3, [(250, 330)])
        out = self.ok("find", "--mode", "auto", shot, "--tables", self.dir.name, 250, 330)
        self.assertEqual((out["found"], out["centre"]), (True, [250, 330]))
        self.assertEqual(self.ok("find", shot, -5, 330)["centre"], [-5, 330])
        plain = self.ok("aim", shot, 250, 330)["cursor"]
        self.assertEqual(self.ok("aim", shot, 250, 330, "--offset", "-3,-2")["cursor"], [plain[0] - 3, plain[1] - 2])
        # After "--" everything is a file name, even one that starts with a dash.
        dashed = Path(self.dir.name) / "-shot.bmp"
        Path(shot).rename(dashed)
        self.assertEqual(self.ok("classify", "--", "-shot.bmp", cwd=self.dir.name)["layout"], 3)
        self.refused("classify", "-shot.bmp", naming="-shot.bmp is not an option")
        self.refused("find", dashed, 1, 2, 3, naming="find: unexpected argument '3'")
        self.refused("find", dashed, 1, naming="find: expected SHOT.bmp X Y")


if __name__ == "__main__":
    unittest.main()
