"""A whole aiming session with vyr.exe beside the practice table, with real input: the three aim
modes, the aim loop, the rebound lines, the fine-tune keys, F4, F9, a shot through the overlay
and the keys given back at the end."""

import json
import math
import time

import harness
from harness import GAME_TITLE
from vyr_session import (VYR_CLI_EXE, CYAN, MAGENTA, MAIN_TITLE, POCKETS, RADIUS, RED, SETTINGS_KEY, STATUS, YELLOW, LABEL3,
                         VyrTestCase)

AT = (100, 50)
BALLS = {3: [(200, 200), (500, 300), (650, 160)], 4: [(300, 250), (700, 400), (520, 180)]}
NUMBERS = (2, 6, 7)  # object balls, of colours no drawing of Vyr's has (the cue ball starts no aim)
AUTO, RIGHT, HOTKEY = "0", "1", "2"


class Aiming(VyrTestCase):
    required = VyrTestCase.required + (VYR_CLI_EXE,)

    # --- set-up -------------------------------------------------------------------------------

    def start(self, layout, mode, fine_tune="0", checks="11110", extra_table_args=()):
        """The practice table with its balls, then Vyr with these stored settings, recognised."""
        s = self.session
        s.probe("reg-set", SETTINGS_KEY, "mzfs", mode)
        s.probe("reg-set", SETTINGS_KEY, "wtfs", fine_tune)
        s.probe("reg-set", SETTINGS_KEY, "Check", checks)
        self.layout = layout
        balls = ";".join(f"{x},{y}:{n}" for (x, y), n in zip(BALLS[layout], NUMBERS))
        s.mouse_move(5, 5)
        self.table = self.start_table("--layout", str(layout), "--at", f"{AT[0]},{AT[1]}", "--balls", balls,
                                      "--clicks", s.winpath(s.work / "clicks.txt"), *extra_table_args)
        self.vyr = self.start_vyr()
        self.wait_status(STATUS[layout])
        left, top, right, bottom = s.probe("window", GAME_TITLE)["rect"]
        self.window = (left, top, right - left, bottom - top)
        # The table as the ball finder sees it, before anything is drawn over it.
        self.clean = s.screenshot().crop(*self.window)
        self.clean_path = s.work / "window.bmp"
        self.clean.save(self.clean_path)

    def expected_aim(self, x, y, *options):
        """What vyr-cli computes for the cursor at window point (x, y) on the clean screenshot."""
        result = self.session.run(VYR_CLI_EXE, "aim", self.session.winpath(self.clean_path), x, y,
                                  "--layout", self.layout, *options)
        self.assertEqual(result.returncode, 0, result.stderr)
        return json.loads(result.stdout)

    # --- observation --------------------------------------------------------------------------

    def at(self, x, y):
        """Moves the mouse to a window point."""
        self.session.mouse_move(self.window[0] + x, self.window[1] + y)

    def cursor_in_window(self):
        x, y = self.session.cursor()
        return [x - self.window[0], y - self.window[1]]

    def wait_cursor(self, point, timeout=3.0, message="the cursor on the aim point"):
        return self.session.wait_until(lambda: self.cursor_in_window() == list(point), timeout, 0.05, message)

    def cursor_stays(self, seconds=1.2):
        before = self.cursor_in_window()
        time.sleep(seconds)
        return self.cursor_in_window() == before

    def shot(self):
        return self.session.screenshot().crop(*self.window)

    def near(self, picture, x, y, colour, reach=1):
        """True when a pixel within `reach` of window point (x, y) has the colour."""
        return any(picture.pixel(x + dx, y + dy) == colour
                   for dx in range(-reach, reach + 1) for dy in range(-reach, reach + 1)
                   if 0 <= x + dx < picture.width and 0 <= y + dy < picture.height)

    def line_drawn(self, picture, x1, y1, x2, y2, colour, samples=9):
        """A line in the colour passes near evenly spaced points between the two ends."""
        return all(self.near(picture, round(x1 + (x2 - x1) * k / (samples + 1)),
                             round(y1 + (y2 - y1) * k / (samples + 1)), colour)
                   for k in range(1, samples + 1))

    def ring_drawn(self, picture, cx, cy, r, colour):
        """The outline at radius r round (cx, cy), and the inside left as it was."""
        rr = round(r)
        ring = all(picture.pixel(cx + dx, cy + dy) == colour for dx, dy in ((rr, 0), (-rr, 0), (0, rr), (0, -rr)))
        return ring and picture.pixel(cx, cy) != colour

    def wait_picture(self, test, message, timeout=3.0):
        return self.session.wait_until(lambda: test(self.shot()), timeout, 0.2, message)

    # --- the tests ----------------------------------------------------------------------------

    def test_hot_key_aim_in_layouts_3_and_4(self):
        for layout in (3, 4):
            with self.subTest(layout=layout):
                try:
                    self.start(layout, HOTKEY)
                    bx, by = BALLS[layout][0]
                    expected = self.expected_aim(bx + 3, by - 2)
                    self.assertTrue(expected["found"])
                    s = expected["selected"]
                    px, py = POCKETS[layout][s - 1]
                    ax, ay = expected["aim_points"][s]
                    # The ring round the ball is the solver's own mark: the aim loop's next tick
                    # (within 500 ms) redraws the aim without it. Aim again until a screenshot
                    # falls between the two.
                    for _ in range(8):
                        self.at(bx + 3, by - 2)
                        self.session.key("F2")
                        self.wait_cursor(expected["cursor"])
                        picture = self.shot()
                        if self.ring_drawn(picture, bx, by, RADIUS[layout], RED):
                            break
                    self.assertTrue(self.ring_drawn(picture, bx, by, RADIUS[layout], RED), "the red ring")
                    self.assertTrue(self.line_drawn(picture, px, py, ax, ay, CYAN), "the cyan aim line")
                finally:
                    self.end_programs()

    def test_f2_does_nothing_in_another_mode(self):
        self.start(3, RIGHT)
        bx, by = BALLS[3][0]
        self.at(bx, by)
        self.session.key("F2")
        self.assertTrue(self.cursor_stays())
        self.assertEqual(self.shot(), self.clean)

    def test_right_button_and_automatic_modes(self):
        for mode in (RIGHT, AUTO):
            with self.subTest(mode=mode):
                try:
                    self.start(3, mode)
                    bx, by = BALLS[3][1]
                    expected = self.expected_aim(bx - 2, by + 1)
                    self.at(bx - 2, by + 1)
                    if mode == RIGHT:
                        self.session.click("right")
                        self.wait_cursor(expected["cursor"])
                    else:
                        self.wait_cursor(expected["cursor"], timeout=1.5,
                                         message="the automatic aim within about 1 s")
                finally:
                    self.end_programs()

    def test_aim_loop_choice_end_and_outside(self):
        self.start(3, HOTKEY)
        bx, by = BALLS[3][0]
        first = self.expected_aim(bx, by)
        self.at(bx, by)
        self.session.key("F2")
        self.wait_cursor(first["cursor"])
        old = first["selected"]
        # Near another pocket's aim point: the next tick selects it and the cursor jumps onto it.
        other = next(i for i in range(1, 7) if i != old and math.dist(first["aim_points"][i], (bx, by)) < 30)
        ox, oy = first["aim_points"][other]
        self.at(ox + 2, oy + 1)
        self.wait_cursor([ox, oy], message="the cursor on the newly chosen aim point")
        op, np_ = POCKETS[3][old - 1], POCKETS[3][other - 1]
        oax, oay = first["aim_points"][old]
        self.wait_picture(lambda p: self.line_drawn(p, *op, oax, oay, RED) and self.line_drawn(p, *np_, ox, oy, CYAN),
                          "a red line for the old pocket and a cyan one for the new")
        # Outside the table rectangle the overlay is blank, and the aim stays (F8 in mode 1 still
        # puts the cursor back on the aim point).
        self.at(bx, 20)
        self.wait_picture(lambda p: p == self.clean, "a blank overlay outside the table")
        self.session.key("F8")
        self.wait_cursor([ox, oy], message="F8 with the aim still engaged")
        # Inside the table and 3r or more from the ball: the aim ends; the overlay stays blank.
        self.at(bx + 120, by + 90)
        time.sleep(1.2)
        self.assertEqual(self.shot(), self.clean)
        self.session.key("F8")
        self.assertTrue(self.cursor_stays(0.8))

    def test_rebound_lines_and_the_shot(self):
        self.start(3, HOTKEY)
        (ax_, ay_), (bx, by) = BALLS[3][0], BALLS[3][1]
        for x, y in ((ax_, ay_), (bx, by)):
            self.at(x, y)
            expected = self.expected_aim(x, y)
            self.session.key("F2")
            self.wait_cursor(expected["cursor"])
        self.session.key("F3")
        # Q = the first ball, C = the second; mirrors in the cushion lines x 56 and 743, y 81 and 412.
        self.wait_picture(lambda p: self.line_drawn(p, ax_, ay_, bx, by, MAGENTA)
                          and self.line_drawn(p, bx, by, 2 * 56 - ax_, ay_, YELLOW, samples=3),
                          "the magenta line between the balls and the yellow rebound lines")
        # The shot: a left click ends the aim, and the lines are gone with the next tick.
        clicks = self.session.work / "clicks.txt"
        before = self.session.read_text(clicks)
        self.session.click("left")
        # (The tick after it re-aims on the ball under the cursor: its own marks come back, the
        # rebound lines do not.)
        self.wait_picture(lambda p: p.count(MAGENTA) == 0
                          and not self.line_drawn(p, bx, by, 2 * 56 - ax_, ay_, YELLOW, samples=3),
                          "the rebound lines to go")
        # The click went through the overlay to the table.
        self.session.wait_until(lambda: len(self.session.read_text(clicks)) > len(before), 3,
                                message="the click to reach the table")
        self.assertIn("left", self.session.read_text(clicks)[len(before):])

    def test_fine_tune_keys(self):
        for fine_tune in ("0", "1"):
            with self.subTest(fine_tune_mode=int(fine_tune) + 1):
                try:
                    self.fine_tune(fine_tune)
                finally:
                    self.end_programs()

    def fine_tune(self, fine_tune):
        self.start(3, HOTKEY, fine_tune=fine_tune)
        bx, by = BALLS[3][0]
        expected = self.expected_aim(bx, by)
        self.at(bx, by)
        self.session.key("F2")
        aim = expected["cursor"]
        self.wait_cursor(aim)
        s = expected["selected"]
        px, py = POCKETS[3][s - 1]
        if fine_tune == "1":
            # One pixel per press, at once.
            for key, step in (("F8", (1, 0)), ("F8", (2, 0)), ("F6", (2, -1)), ("F5", (1, -1)), ("F7", (1, 0))):
                self.session.key(key)
                self.wait_cursor([aim[0] + step[0], aim[1] + step[1]], message=f"{key} moving the cursor")
        else:
            # The pockets move by 5 with the next tick that recognises the table: the aim line then
            # starts 5 pixels left of the pocket.
            self.session.key("F5")
            self.wait_cursor(aim)
            self.wait_picture(lambda p: self.near(p, px - 5, py, CYAN, 0), "the pocket shifted 5 left", timeout=5.0)

    def test_f4_and_f9(self):
        s = self.session
        self.start(3, HOTKEY)
        bx, by = BALLS[3][0]
        expected = self.expected_aim(bx, by)
        self.at(bx, by)
        s.key("F2")
        self.wait_cursor(expected["cursor"])
        # F4 ends the aim, then draws the cyan line again and puts the cursor back.
        self.at(bx, by + 5)
        s.key("F4")
        self.wait_cursor(expected["cursor"])
        sel = expected["selected"]
        px, py = POCKETS[3][sel - 1]
        ax, ay = expected["aim_points"][sel]
        picture = self.shot()
        self.assertTrue(self.line_drawn(picture, px, py, ax, ay, CYAN))
        self.assertFalse(self.ring_drawn(picture, bx, by, RADIUS[3], RED))
        # F9: hidden, shown, hidden.
        seen = []
        for _ in range(3):
            was = s.probe("window", MAIN_TITLE)["visible"]
            s.key("F9")
            seen.append(s.wait_until(lambda: s.probe("window", MAIN_TITLE)["visible"] != was, 3,
                                     message="F9 to switch the main window") and not was)
        self.assertEqual(seen, [False, True, False])

    def test_shutdown_gives_the_keys_back(self):
        s = self.session
        self.start(3, HOTKEY)
        held = s.probe("hotkeys")
        self.assertFalse(any(held.values()), held)
        self.click_control(LABEL3)
        self.assertIsNotNone(self.vyr.wait(10))
        free = s.probe("hotkeys")
        self.assertTrue(all(free.values()), free)

