"""Only the game's own pixels are learned: while a table Vyr has never seen (a textured cloth, balls
that jump every few seconds, a cue) is learned from an empty %APPDATA%\\Vyr, a plain window of another
program lies over the cloth for 75 s and Vyr's aims are drawn over the table again and again (each
one exact from the first scene at rest on; before it, a trigger finds no ball and draws nothing).
The saved picture is true under the window once it has moved away, holds none of Vyr's
colours, and F2 on a ball where the window lay is exact."""

import json
import sys
import time
from pathlib import Path, PureWindowsPath

import harness
from vyr_session import SETTINGS_KEY, STATUS, VYR_CLI_EXE, VyrTestCase

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "pylib"))
import table_art  # noqa: E402
from bmpfile import Picture  # noqa: E402

COVER_EXE = harness._path_from_env("VYR_COVER_EXE", harness._BUILD / "bin/cover.exe")
COVER_TITLE = "Vyr test cover"
AT = (100, 50)
LAYOUT = 3
LEARNED = "球台：已学会"
NO_BALL = "光标下没有找到球"
COVER = (300, 180, 180, 120)  # window pixels: left, top, width, height, over the cloth
COVER_SECONDS = 75
COVER_COLOUR = 0xD0C8C8         # the window's plain colour (200, 200, 208), 0x00BBGGRR
AIM_SECONDS = 24              # aims drawn over the table while it is learned
# Every colour Vyr draws but white (the cue ball's path), which the balls have too.
VYR_COLOURS = {0x0000FF, 0x00FFFF, 0xFFFF00, 0xFF00FF, 0x00FF80, 0x0080FF, 0xFF8000, 0x8000FF}


class NotTheGame(VyrTestCase):
    required = VyrTestCase.required + (VYR_CLI_EXE, COVER_EXE)

    def setUp(self):
        super().setUp()
        s = self.session
        s.probe("reg-set", SETTINGS_KEY, "mzfs", "2")  # aims with F2
        windows = PureWindowsPath(self.cli("tables")["folders"][0])
        self.folder = Path(s.prefix) / "drive_c" / Path(*windows.parts[1:])  # %APPDATA%\Vyr\tables
        self.assertFalse(self.folder.parent.exists(), "something of Vyr's in %APPDATA% at the start")
        built_in = table_art.built_in(LAYOUT)
        self.truth = table_art.textured(built_in, LAYOUT)
        self.truth.write(s.work / "textured.bmp")
        self.truth_dir = s.work / "truth"
        self.truth_dir.mkdir()
        self.truth.write(self.truth_dir / f"{LAYOUT}.bmp")
        self.cloth = table_art.cloth_pixels(built_in, LAYOUT)
        left, top, width, height = COVER
        self.under_cover = [(x, y) for x, y in self.cloth if left <= x < left + width and top <= y < top + height]

    def cli(self, *args):
        result = self.session.run(VYR_CLI_EXE, *args)
        self.assertEqual(result.returncode, 0, result.stderr)
        return json.loads(result.stdout)

    def table(self, *args):
        s = self.session
        return self.start_table("--layout", str(LAYOUT), "--at", f"{AT[0]},{AT[1]}",
                                "--picture", s.winpath(s.work / "textured.bmp"), *args)

    def move_vyr_off_the_table(self):
        self.drag_vyr_below(AT[1] + 600)

    def aim_exactly(self, ball):
        """F2 on a ball of the table on screen lands on vyr-cli's aim point for a copy of it, with the
        true picture as the reference; False when the balls jumped in between (the aim tells nothing),
        or when Vyr found no ball there before it had seen the table at rest (no aim is drawn then):
        from the first scene at rest on, it compares with the cloth that scene showed."""
        s = self.session
        shot = s.work / "shot.bmp"
        self.cli("capture", "-o", s.winpath(shot))
        x, y = round(ball[0]) + 1, round(ball[1])
        expected = self.cli("aim", s.winpath(shot), x, y, "--layout", str(LAYOUT), "--tables", s.winpath(self.truth_dir))
        if not expected["found"]:
            return False
        # The notice of an earlier trigger that found no ball has gone, so that it tells of this one.
        s.wait_until(lambda: self.table_line() != NO_BALL, 5, 0.2, message="the notice of no ball to go")
        # From the first scene Vyr has learned from, a ball is found whatever is settled.
        seen_a_scene = self.table_line().startswith("球台：学习中") or self.table_line() == LEARNED
        put = [AT[0] + x, AT[1] + y]
        s.mouse_move(*put)
        s.key("F2")

        def outcome():
            cursor = list(s.cursor())
            if [cursor[0] - AT[0], cursor[1] - AT[1]] == expected["cursor"]:
                return "aimed"
            if cursor == put and self.table_line() == NO_BALL:
                return "no ball"
            return None

        try:
            if s.wait_until(outcome, 2, 0.05, message="the cursor on vyr-cli's aim point") == "no ball":
                self.assertFalse(seen_a_scene, f"F2 at {put} found no ball once the table had been seen at rest; "
                                               f"vyr-cli's aim point {expected['cursor']}")
                return False
        except AssertionError:
            after = s.work / "after.bmp"
            self.cli("capture", "-o", s.winpath(after))
            if Picture.read(after).rows != Picture.read(shot).rows:
                return False  # the balls jumped during the aim
            raise
        return True

    def balls_outside_the_cover(self):
        s = self.session
        shot = s.work / "look.bmp"
        self.cli("capture", "-o", s.winpath(shot))
        balls = self.cli("suggest", s.winpath(shot), "--layout", str(LAYOUT), "--tables", s.winpath(self.truth_dir))
        left, top, width, height = COVER
        return [b["centre"] for b in balls["balls"]
                if not (left - 20 <= b["centre"][0] < left + width + 20 and top - 20 <= b["centre"][1] < top + height + 20)]

    def saved_wrong_under_cover(self):
        path = self.folder / f"{LAYOUT}.bmp"
        if not path.exists():
            return len(self.under_cover)
        try:
            saved = Picture.read(path)
        except Exception:  # being replaced at this moment
            return len(self.under_cover)
        return sum(1 for x, y in self.under_cover if saved.pixel(x, y) != self.truth.pixel(x, y))

    def test_a_window_over_the_cloth_and_vyrs_own_aims_are_never_learned(self):
        s = self.session
        self.assertGreater(len(self.under_cover), 15000)
        s.mouse_move(5, 5)
        self.table("--ball-count", "10", "--shuffle", "6", "--seed", "23", "--cue")
        self.start_vyr()
        self.wait_status(STATUS[LAYOUT])
        self.move_vyr_off_the_table()
        cover = s.start(COVER_EXE, AT[0] + COVER[0], AT[1] + COVER[1], COVER[2], COVER[3])
        s.wait_for_window(COVER_TITLE, program=cover)
        covered_at = time.monotonic()

        # Aims drawn over the table while it is learned: each one exact.
        exact = 0
        while time.monotonic() - covered_at < AIM_SECONDS:
            balls = self.balls_outside_the_cover()
            if balls and self.aim_exactly(balls[0]):
                exact += 1
                time.sleep(2.5)  # the aim stays drawn while the table is still
        self.assertGreaterEqual(exact, 2, "too few aims were made to tell anything")
        s.mouse_move(AT[0] + 820, AT[1] + 300)  # the mouse rests beside the table

        # The window stays; its colour never enters the picture (the picture is saved once the rest
        # of the table is learned, which the window does not hold back).
        time.sleep(max(0.0, COVER_SECONDS - (time.monotonic() - covered_at)))
        saved_path = self.folder / f"{LAYOUT}.bmp"
        if saved_path.exists():
            saved = Picture.read(saved_path)
            grey = sum(1 for x, y in self.under_cover if saved.pixel(x, y) == COVER_COLOUR)
            self.assertEqual(grey, 0, "the window's own colour was learned as the table")
        s.probe("move", COVER_TITLE, 1100, 60)  # beside the table, over nothing of the game

        # Once the cloth under it has been shown in a few scenes, the saved picture is true there.
        deadline = time.monotonic() + 240
        wrong = self.saved_wrong_under_cover()
        while wrong and time.monotonic() < deadline:
            time.sleep(3)
            wrong = self.saved_wrong_under_cover()
        self.assertEqual(wrong, 0, f"{wrong} of {len(self.under_cover)} cloth pixels under the window are not true")
        self.assertEqual(self.table_line(), LEARNED)
        saved = Picture.read(saved_path)
        colours = {saved.pixel(x, y) for x, y in self.cloth}
        self.assertEqual(colours & VYR_COLOURS, set(), "Vyr's own colours in the saved picture")

        # F2 on balls where the window lay is exact.
        self.end_table_only()
        inside = [(COVER[0] + 40, COVER[1] + 40), (COVER[0] + 130, COVER[1] + 80)]
        self.table("--balls", ";".join(f"{x},{y}:{n}" for (x, y), n in zip(inside, (2, 6))))  # no cue ball
        time.sleep(2.5)  # a tracker tick sees the table
        for ball in inside:
            self.assertTrue(self.aim_exactly(ball), f"no aim on the ball at {ball}")
