"""Vyr never mistakes its own drawing for the game, under Wine (whose screen copies see the overlay):
F2 again on the ball just aimed and F2 on a ball touching it aim exactly as on a table without
Vyr, F2 on the aim point finds nothing there, `vyr-cli capture` leaves the overlay out of its
picture; and the overlay is on top of a table whose process was killed and started again."""

import json
import os
import signal
import time

import harness
from harness import GAME_TITLE
from vyr_session import (CYAN, LABEL_TABLE, MAGENTA, MAIN_TITLE, OWN_KEY, RED, SETTINGS_KEY, STATUS, VYR_CLI_EXE,
                         YELLOW, VyrTestCase)

AT = (20, 20)
CUE, OBJECT, FIRST, SECOND = (110, 130), (200, 200), (400, 300), (425, 300)  # the last two touch
BALLS = [CUE, OBJECT, FIRST, SECOND]
TABLE = ("--layout", "3", "--at", f"{AT[0]},{AT[1]}", "--balls", ";".join(f"{x},{y}" for x, y in BALLS))
VYR_PLACE = "850,640"  # beside the table, not on it
NO_BALL = "光标下没有找到球"
# Every colour Vyr draws but white (the cue ball's path), which the balls have too.
VYR_COLOURS = {RED, YELLOW, CYAN, MAGENTA, 0x00FF80, 0x0080FF, 0xFF8000, 0x8000FF}


class OwnDrawing(VyrTestCase):
    required = VyrTestCase.required + (VYR_CLI_EXE,)

    def start(self, smart):
        s = self.session
        s.probe("reg-set", SETTINGS_KEY, "mzfs", "2")  # F2 aims
        s.probe("reg-set", OWN_KEY, "WindowPlace", VYR_PLACE)
        s.probe("reg-set", OWN_KEY, "SmartPocket", "1" if smart else "0")
        s.mouse_move(5, 5)
        self.table = self.start_table(*TABLE)
        # The table as the game shows it, before Vyr draws anything.
        self.clean = s.screenshot().crop(AT[0], AT[1], 800, 600)
        self.clean_path = s.work / "clean.bmp"
        self.clean.save(self.clean_path)
        self.vyr = self.start_vyr()
        self.wait_status(STATUS[3])

    def cli(self, *args):
        result = self.session.run(VYR_CLI_EXE, *args)
        self.assertEqual(result.returncode, 0, result.stderr)
        return json.loads(result.stdout)

    def expected(self, point, smart):
        """Where the aim puts the cursor for F2 at this window point, on the table without Vyr."""
        shot = self.session.winpath(self.clean_path)
        if smart:
            planned = self.cli("shots", shot, "--layout", "3", "--ball", f"{point[0]},{point[1]}")
            if planned["shots"] and planned["shots"][0]["possible"] and planned["shots"][0]["clear"]:
                return planned["shots"][0]["aim"]
        return self.cli("aim", shot, *point, "--layout", "3")["cursor"]

    def cursor(self):
        x, y = self.session.cursor()
        return [x - AT[0], y - AT[1]]

    def f2(self, point, expected):
        """F2 with the cursor on a window point (one xdotool call, so that no aim-loop tick falls
        between the move and the key); passes once the cursor lands on `expected`."""
        s = self.session
        for _ in range(4):
            s.xdotool("mousemove", AT[0] + point[0], AT[1] + point[1], "key", "F2")
            try:
                return s.wait_until(lambda: self.cursor() == list(expected), 2.0, 0.05)
            except AssertionError:
                pass  # an aim-loop tick may have put the cursor back on the last aim point first
        self.fail(f"F2 at {point}: the cursor at {self.cursor()}, not on the aim point {expected}")

    def test_f2_again_and_on_a_touching_ball_aims_exactly(self):
        for smart in (False, True):
            with self.subTest(smart_pocket=smart):
                try:
                    self.start(smart)
                    point = (OBJECT[0] + 2, OBJECT[1] - 1)
                    aim = self.expected(point, smart)
                    # F2 on the ball, then again with its rings and lines drawn over it.
                    for _ in range(3):
                        self.f2(point, aim)
                    # The X server shows the overlay's new drawing a moment after the cursor moved.
                    self.session.wait_until(
                        lambda: self.session.screenshot().crop(AT[0], AT[1], 800, 600).colours() & {RED, CYAN}, 2.0, 0.1,
                        message="the aim is drawn")
                    # F2 on the aim point, in the middle of its ring (and, with the planner, at the
                    # end of the cue ball's path): empty cloth, no ball.
                    self.session.key("F2")
                    self.session.wait_until(lambda: self.table_line() == NO_BALL, 3, 0.1, "no ball there")
                    self.assertEqual(self.cursor(), list(aim))
                    # A ball touching one just aimed at, while that one's rings are drawn.
                    first = (FIRST[0] - 3, FIRST[1] + 2)
                    self.f2(first, self.expected(first, smart))
                    second = (SECOND[0] + 4, SECOND[1] - 3)
                    self.f2(second, self.expected(second, smart))
                finally:
                    self.end_programs()

    def test_capture_leaves_the_overlay_out(self):
        s = self.session
        self.start(True)
        point = (OBJECT[0] + 2, OBJECT[1] - 1)
        self.f2(point, self.expected(point, True))
        # The cursor may land on the aim point a moment before the overlay shows the aim.
        s.wait_until(lambda: s.screenshot().crop(AT[0], AT[1], 800, 600).colours() & {RED, CYAN}, 2, 0.1,
                     "the aim is drawn")
        picture = s.work / "capture.bmp"
        out = self.cli("capture", "-o", s.winpath(picture))
        self.assertEqual(out["rect"], [AT[0], AT[1], 800, 600])
        captured = harness.Bitmap.load(picture)
        self.assertFalse(captured.colours() & VYR_COLOURS)
        self.assertEqual(captured.diff(self.clean), [])
        # And the overlay comes back on the screen.
        s.wait_until(lambda: s.screenshot().crop(AT[0], AT[1], 800, 600).colours() & {RED, CYAN}, 3, 0.2,
                     "the overlay back")

    def test_overlay_on_top_of_a_table_killed_and_started_again(self):
        s = self.session
        self.start(False)
        point = (OBJECT[0] + 2, OBJECT[1] - 1)
        aim = self.expected(point, False)
        for _ in range(2):
            # Ended abruptly, by its process id, as a crash ends it; then started again.
            os.kill(self.table.pid, signal.SIGKILL)
            self.table.wait(10)
            s.wait_until(lambda: s.probe("window", GAME_TITLE) is None, 10, message="the table to go")
            self.table = self.start_table(*TABLE)
            time.sleep(2.5)  # a tracker tick sees the new table
            self.f2(point, aim)
            s.wait_until(lambda: CYAN in s.screenshot().crop(AT[0], AT[1], 800, 600).colours(), 3, 0.2,
                         "the guide lines on the screen")
