"""Vyr learns a table it has never seen while the player plays: the practice table with a cloth two
shades off Vyr's picture, balls moved by hand from scene to scene. The second line of the main panel
says what Vyr compares with; the learned picture is saved, used after a restart, and forgotten by
the relearn button; a folder that cannot be written leaves the learning in memory."""

import json
import time
from pathlib import Path, PureWindowsPath

import harness
from vyr_session import COMMAND3, SETTINGS_KEY, STATUS, VYR_CLI_EXE, VyrTestCase

AT = (100, 50)
BALLS = 4
# Places on the cloth between the pocket points (window pixels), each used once: no pixel of the
# cloth is under a ball twice, so every one settles a few scenes after its ball has gone.
PLACES = [(90 + 60 * c, 110 + 85 * r) for r in range(4) for c in range(11)]
PLACES += [(x + 30, y + 42) for x, y in PLACES]
LEARNED = "球台：已学会"


class TableLearning(VyrTestCase):
    required = VyrTestCase.required + (VYR_CLI_EXE,)

    def setUp(self):
        super().setUp()
        self.session.probe("reg-set", SETTINGS_KEY, "mzfs", "2")  # aims with F2
        windows = PureWindowsPath(self.cli("tables")["folders"][0])
        self.assertEqual(windows.drive.upper(), "C:")
        self.folder_windows = windows
        self.folder = Path(self.session.prefix) / "drive_c" / Path(*windows.parts[1:])  # %APPDATA%\Vyr\tables
        self.assertFalse(self.folder.exists())

    def cli(self, *args):
        result = self.session.run(VYR_CLI_EXE, *args)
        self.assertEqual(result.returncode, 0, result.stderr)
        return json.loads(result.stdout)

    def table(self, balls, tint=2):
        spots = ";".join(f"{x},{y}:{n + 2}" for n, (x, y) in enumerate(balls))  # object balls: the cue ball starts no aim
        return self.start_table("--layout", "3", "--at", f"{AT[0]},{AT[1]}", "--tint", str(tint), "--balls", spots)

    def wait_line(self, text, timeout=6.0):
        return self.session.wait_until(lambda: self.table_line() == text, timeout, 0.2, f"the second line {text!r}")

    def move_vyr_off_the_table(self):
        """Drags Vyr's window by its panel below and right of the table: Vyr learns nothing of what
        lies under its own window, so that part of the table would wait for it to move."""
        self.drag_vyr_below(AT[1] + 600)

    def drag(self, frm, to):
        s = self.session
        s.mouse_move(AT[0] + frm[0], AT[1] + frm[1])
        s.mouse_down("left")
        for step in range(1, 4):
            s.mouse_move(AT[0] + frm[0] + (to[0] - frm[0]) * step // 3, AT[1] + frm[1] + (to[1] - frm[1]) * step // 3)
        s.mouse_up("left")

    def watch(self, texts, seconds):
        """Notes every change of the second line for a while."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            line = self.table_line()
            if not texts or texts[-1] != line:
                texts.append(line)
            time.sleep(0.2)

    def learning_percent(self):
        """NN of "球台：学习中 NN%", or None while the line says something else."""
        line = self.table_line()
        if line.startswith("球台：学习中 ") and line.endswith("%"):
            return int(line[len("球台：学习中 "):-1])
        return None

    def play(self, balls, places, scenes, texts, until=None):
        """Moves every ball to a new place, scene after scene, letting two ticks see each scene at
        rest; stops early when the second line says `until`."""
        for _ in range(scenes):
            for i in range(BALLS):
                place = next(places)
                self.drag(balls[i], place)
                balls[i] = place
            self.session.mouse_move(AT[0] + 400, AT[1] + 560)  # off the table, as a player does between shots
            self.watch(texts, 4.6)
            if until is not None and texts[-1] == until:
                break

    def test_learns_the_table_saves_it_and_starts_with_it(self):
        s = self.session
        places = iter(PLACES)
        balls = [next(places) for _ in range(BALLS)]
        self.table(balls)
        self.start_vyr()
        self.move_vyr_off_the_table()
        texts = []
        self.watch(texts, 3)
        self.play(balls, places, 10, texts, until=LEARNED)
        self.assertEqual(texts[-1], LEARNED, texts)
        # From the built-in picture, through learning, to learned.
        shown = [t for t in texts if t]
        self.assertTrue(shown[0] == "球台：内置图片" or shown[0].startswith("球台：学习中 "), texts)
        self.assertTrue(all(t.startswith("球台：学习中 ") and t.endswith("%") for t in shown[1:-1]), texts)
        self.assertTrue(any(t.startswith("球台：学习中 ") and t != "球台：学习中 0%" for t in shown), texts)

        # The saved picture is the empty table, pixel for pixel.
        self.end_programs()
        self.table([])
        empty = s.work / "empty.bmp"
        self.cli("capture", "-o", s.winpath(empty))
        self.end_programs()
        truth = harness.Bitmap.load(empty).crop(0, 0, 800, 464)
        self.assertEqual(harness.Bitmap.load(self.folder / "3.bmp").diff(truth), [])
        three = self.cli("tables")["tables"][2]
        self.assertEqual(three["in_use"].lower(), str(self.folder_windows / "3.bmp").lower())
        progress = three["progress"][0]
        self.assertEqual((progress["settled"], progress["learned"]), (1.0, True), progress)

        # Restarted: learned at once, and F2 aims where vyr-cli aims with the true picture.
        table = self.table(balls)
        self.start_vyr()
        self.wait_status(STATUS[3])
        self.assertEqual(self.table_line(), LEARNED)
        shot = s.work / "shot.bmp"
        self.cli("capture", "-o", s.winpath(shot))
        (s.work / "truth").mkdir(exist_ok=True)
        truth.save(s.work / "truth" / "3.bmp")
        x, y = balls[0][0] + 2, balls[0][1] - 1
        expected = self.cli("aim", s.winpath(shot), x, y, "--layout", "3", "--tables", s.winpath(s.work / "truth"))
        self.assertTrue(expected["found"])
        s.mouse_move(AT[0] + x, AT[1] + y)
        s.key("F2")
        s.wait_until(lambda: [s.cursor()[0] - AT[0], s.cursor()[1] - AT[1]] == expected["cursor"], 3,
                     message="the cursor on vyr-cli's aim point")
        self.assertEqual(self.table_line(), LEARNED)

        # The player switches to another cloth: Vyr looks at once, notices within a few scenes,
        # drops the picture and learns again.
        table.stop()
        s.wait_until(lambda: s.probe("window", harness.GAME_TITLE) is None, 10, message="the table to go")
        self.table(balls, tint=5)
        texts = []
        self.watch(texts, 2)
        self.play(balls, places, 5, texts, until="球台：图片不符，重新学习")
        self.assertEqual(texts[-1], "球台：图片不符，重新学习", texts)
        self.assertFalse((self.folder / "3.bmp").exists())

        # The relearn button forgets the table, files and all: the built-in picture again.
        self.press(COMMAND3)
        self.wait_line("球台：内置图片", 3)
        self.assertFalse((self.folder / "3.bmp").exists())
        self.assertFalse((self.folder / "3.progress").exists())
        # Learning from the start: at most the pixels under the balls at rest count after one scene.
        self.session.wait_until(lambda: self.learning_percent() is not None and self.learning_percent() <= 5, 6, 0.2,
                                "learning again from the start")

    def test_a_folder_that_cannot_be_written(self):
        # A file where the tables folder should be: nothing can be saved there.
        self.folder.parent.mkdir(parents=True, exist_ok=True)
        self.folder.write_bytes(b"not a folder")
        places = iter(PLACES)
        balls = [next(places) for _ in range(BALLS)]
        self.table(balls)
        self.start_vyr()
        texts = []
        self.play(balls, places, 4, texts)
        self.assertEqual(texts[-1], "球台：无法保存", texts)
        self.assertTrue(any(t.startswith("球台：学习中 ") for t in texts), texts)  # it learned before it had to save
        # Room again: the next scene is saved, and the line says what the learning does.
        self.folder.unlink()
        self.play(balls, places, 8, texts)  # a save is due every third scene, or at the check of a learned table
        self.assertTrue(texts[-1].startswith("球台：学习中 ") or texts[-1] == LEARNED, texts)
        self.assertTrue((self.folder / "3.progress").is_file())
