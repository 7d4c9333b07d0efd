"""The practice table under Wine: its window, its pictures, its balls, its clicks and its arguments."""

import contextlib
import struct
import unittest

import harness
from harness import GAME_TITLE

# What the practice table paints, as 0x00BBGGRR.
PLAIN_CLOTH = 0x3C8228  # the table without --layout
PANEL = 0x322A26        # below a reference picture
LOGO = 0x7C5B0F         # the game's logo at (10, 15)
BALL_COLOURS = [0xFFFFFF, 0x00FFFF, 0xFF0000, 0x0000FF, 0x800080, 0x0080FF, 0x008000, 0x000080, 0x000000]
# The colours that Vyr's table classification looks for at window (400, 30) and (36, 150).
MAIN_PROBE = {1: 0x1A394E, 2: 0x4F598D, 3: 0x415C94, 4: 0x161310}
NO_CHANGE = {0x415D92, 0x425C94, 0x1F1716}
SECOND_PROBE = 0x265A9A

WS_POPUP = 0x80000000
WS_CAPTION = 0x00C00000
WS_THICKFRAME = 0x00040000


def single(value):
    """The value as the single-precision float that the program holds."""
    return struct.unpack("<f", struct.pack("<f", value))[0]


# Ball radius per layout (None: the plain table); the standard 8-ball radius where no layout says.
RADIUS = {None: single(12.6), 0: single(12.6), 1: single(10.2), 2: single(13.2), 3: single(12.6), 4: single(16.0)}


def in_ball(px, py, cx, cy, radius):
    return (px - cx) ** 2 + (py - cy) ** 2 <= radius * radius


class PracticeTableTest(harness.SessionTestCase):
    required = (harness.PRACTICE_TABLE_EXE, harness.PROBE_EXE)

    # --- helpers ----------------------------------------------------------------------------------

    def picture(self, layout):
        path = harness.ASSETS / f"table{layout}.bmp"
        if not path.is_file():
            self.skipTest(f"{path.name} is missing")
        return harness.Bitmap.load(path)

    def start(self, *args):
        return self.session.start_practice_table(*args)

    @contextlib.contextmanager
    def table(self, *args):
        """A practice table for the block, ended afterwards even when the block failed."""
        table = self.start(*args)
        try:
            yield table
        finally:
            table.stop()

    def window_shot(self, rect):
        """The window's pixels on the screen, once the window has painted its first pixel."""
        s = self.session
        left, top, right, bottom = rect
        s.wait_until(lambda: s.probe("pixel", left, top)["colour"] != 0, message="the table to paint")
        return s.screenshot().crop(left, top, right - left, bottom - top)

    def assert_ball(self, shot, centre, radius, colour, background):
        """Every pixel around the centre is the ball's colour exactly when it lies in the disc,
        otherwise the background's (a colour, or a Bitmap of the window's background)."""
        cx, cy = centre
        reach = int(radius) + 2
        wrong = []
        for py in range(int(cy) - reach, int(cy) + reach + 2):
            for px in range(int(cx) - reach, int(cx) + reach + 2):
                if not (0 <= px < shot.width and 0 <= py < shot.height):
                    continue
                if in_ball(px, py, cx, cy, radius):
                    expected = colour
                else:
                    expected = background if isinstance(background, int) else background.pixel(px, py)
                if shot.pixel(px, py) != expected:
                    wrong.append((px, py, hex(shot.pixel(px, py)), hex(expected)))
        self.assertEqual(wrong[:8], [], f"{len(wrong)} wrong pixels around the ball at {centre}")

    # --- the window -------------------------------------------------------------------------------

    def test_window_has_the_game_title_and_the_requested_rectangle(self):
        cases = [
            ((), [100, 50, 900, 650]),
            (("--at", "300,200"), [300, 200, 1100, 800]),
            (("--size", "640,480"), [100, 50, 740, 530]),
            (("--at", "-20,700", "--size", "1024,300"), [-20, 700, 1004, 1000]),
        ]
        for args, rect in cases:
            with self.subTest(args=args), self.table(*args) as table:
                window = table.window  # found by FindWindowW with the exact title
                self.assertEqual(window["title"], GAME_TITLE)
                self.assertEqual(window["rect"], rect)
                self.assertTrue(window["style"] & WS_POPUP)
                self.assertEqual(window["style"] & (WS_CAPTION | WS_THICKFRAME), 0)
                self.assertFalse(window["topmost"])
                self.assertFalse(window["iconic"])

    def test_plain_table_pixels_read_back_exactly(self):
        s = self.session
        table = self.start()
        left, top, right, bottom = table.window["rect"]
        inside = [(left, top), (right - 1, bottom - 1), (left + 400, top + 30), (left + 10, top + 15)]
        outside = [(left - 1, top), (left, top - 1), (right, bottom - 1), (right - 1, bottom)]
        s.wait_until(lambda: s.probe("pixel", left + 400, top + 300)["colour"] == PLAIN_CLOTH,
                     message="the cloth at the table's centre")
        shot = s.screenshot()
        for x, y in inside:
            with self.subTest(point=(x, y)):
                self.assertEqual(s.probe("pixel", x, y)["colour"], PLAIN_CLOTH)
                self.assertEqual(shot.pixel(x, y), PLAIN_CLOTH)
        for x, y in outside:
            with self.subTest(point=(x, y)):
                self.assertNotEqual(shot.pixel(x, y), PLAIN_CLOTH)

    # --- clicks -----------------------------------------------------------------------------------

    def test_button_releases_are_recorded_in_window_coordinates(self):
        s = self.session
        clicks = s.work / "clicks-release.txt"
        self.start("--at", "200,100", "--size", "640,480", "--clicks", s.winpath(clicks))
        self.assertEqual(s.read_text(clicks), "")  # created at start, nothing yet
        # A click beside the window is not the table's.
        s.mouse_move(199, 99)
        s.click("left")
        cases = [
            ("left", (250, 130), "left 50 30"),
            ("right", (200, 100), "right 0 0"),
            ("left", (839, 579), "left 639 479"),
            ("right", (600, 400), "right 400 300"),
        ]
        expected = []
        for button, (x, y), line in cases:
            with self.subTest(button=button, point=(x, y)):
                s.mouse_move(x, y)
                s.click(button)
                expected.append(line)
                got = s.wait_until(lambda: s.read_text(clicks).splitlines() if
                                   len(s.read_text(clicks).splitlines()) >= len(expected) else None,
                                   message=f"the {button} click at {(x, y)}")
                self.assertEqual(got, expected)

    # --- balls ------------------------------------------------------------------------------------

    def test_balls_are_hard_edged_discs_in_the_ball_colours_in_order(self):
        s = self.session
        # Nine balls in a row, one of them on a half pixel; then two that overlap (the later on top).
        centres = [(60 + 80 * i, 300) for i in range(9)]
        centres[4] = (380.5, 300.5)
        with self.table("--balls", ";".join(f"{x},{y}" for x, y in centres)) as table:
            shot = self.window_shot(table.window["rect"])
        for i, centre in enumerate(centres):
            with self.subTest(ball=i, centre=centre):
                self.assertEqual(shot.pixel(round(centre[0]), round(centre[1])), BALL_COLOURS[i])
                self.assert_ball(shot, centre, RADIUS[None], BALL_COLOURS[i], PLAIN_CLOTH)

        table = self.start("--balls", "200,200;210,200")
        shot = self.window_shot(table.window["rect"])
        self.assertEqual(shot.pixel(205, 200), BALL_COLOURS[1])
        self.assertEqual(shot.pixel(190, 200), BALL_COLOURS[0])
        self.assertEqual(shot.pixel(220, 200), BALL_COLOURS[1])

    def test_ball_radius_follows_the_layout(self):
        for layout in (1, 2, 3, 4):
            with self.subTest(layout=layout):
                picture = self.picture(layout)
                with self.table("--layout", str(layout), "--balls", "300,250") as table:
                    shot = self.window_shot(table.window["rect"])
                self.assert_ball(shot, (300, 250), RADIUS[layout], BALL_COLOURS[0], picture)

    def test_a_ball_can_be_dragged(self):
        s = self.session
        clicks = s.work / "clicks-drag.txt"
        table = self.start("--balls", "200,150;400,300", "--clicks", s.winpath(clicks))
        left, top = table.window["rect"][:2]
        # Grab the first ball 5 pixels right of its centre and let go at window (505, 400).
        s.mouse_move(left + 205, top + 150)
        s.mouse_down("left")
        for step in range(1, 6):
            s.mouse_move(left + 205 + 60 * step, top + 150 + 50 * step)
        s.mouse_up("left")
        s.wait_until(lambda: s.read_text(clicks), message="the release")
        self.assertEqual(s.read_text(clicks).splitlines(), ["left 505 400"])
        s.wait_until(lambda: s.probe("pixel", left + 500, top + 400)["colour"] == BALL_COLOURS[0],
                     message="the ball at its new place")
        shot = self.window_shot(table.window["rect"])
        self.assert_ball(shot, (500, 400), RADIUS[None], BALL_COLOURS[0], PLAIN_CLOTH)
        self.assert_ball(shot, (400, 300), RADIUS[None], BALL_COLOURS[1], PLAIN_CLOTH)
        self.assertEqual(shot.pixel(200, 150), PLAIN_CLOTH)

    # --- layouts ----------------------------------------------------------------------------------

    def test_layouts_show_their_picture_at_the_window_origin(self):
        s = self.session
        cases = [  # layout, extra arguments, expected window size
            (1, (), (800, 600)),
            (2, (), (1024, 768)),
            (3, (), (800, 600)),
            (4, (), (1024, 768)),
            (2, ("--size", "800,600"), (800, 600)),
        ]
        for layout, extra, (width, height) in cases:
            with self.subTest(layout=layout, extra=extra):
                picture = self.picture(layout)
                with self.table("--at", "40,30", "--layout", str(layout), *extra) as table:
                    rect = table.window["rect"]
                    self.assertEqual(rect, [40, 30, 40 + width, 30 + height])
                    shot = self.window_shot(rect)
                    probes = [s.probe("pixel", 40 + x, 30 + y)["colour"] for x, y in ((400, 30), (10, 15), (36, 150))]
                shown = min(picture.height, height)
                self.assertEqual(shot.crop(0, 0, width, shown).diff(picture.crop(0, 0, width, shown)), [])
                if height > shown:
                    self.assertEqual(shot.colours((0, shown, width, height)), {PANEL})
                self.assertEqual(probes[0], MAIN_PROBE[layout])
                self.assertEqual(probes[1], LOGO)
                if layout == 4:
                    self.assertEqual(probes[2], SECOND_PROBE)

    def test_tint_makes_the_cloth_one_shade_greener_and_nothing_else(self):
        picture = self.picture(3)
        with self.table("--at", "40,30", "--layout", "3", "--tint", "1") as table:
            shot = self.window_shot(table.window["rect"]).crop(0, 0, 800, 464)
        # The cloth between the pocket points (x 56 to 743, y 72 to 418) differs in green by one.
        for x, y in ((56, 72), (400, 250), (743, 418), (100, 400)):
            seen, drawn = shot.pixel(x, y), picture.pixel(x, y)
            self.assertEqual(seen & 0xFF00FF, drawn & 0xFF00FF)
            self.assertEqual(abs(((seen >> 8) & 255) - ((drawn >> 8) & 255)), 1, (x, y))
        # The frame, the logo and everything outside the cloth are the picture's own.
        outside = [(x, y) for x, y in ((400, 30), (10, 15), (55, 250), (744, 250), (400, 71), (400, 419), (700, 440))]
        self.assertEqual([shot.pixel(x, y) for x, y in outside], [picture.pixel(x, y) for x, y in outside])

    def test_layout_0_is_an_unknown_table_with_the_logo(self):
        s = self.session
        table = self.start("--layout", "0")
        left, top, right, bottom = table.window["rect"]
        self.assertEqual((right - left, bottom - top), (800, 600))
        shot = self.window_shot(table.window["rect"])
        self.assertEqual(shot.pixel(10, 15), LOGO)
        self.assertEqual(s.probe("pixel", left + 10, top + 15)["colour"], LOGO)
        frame = s.probe("pixel", left + 400, top + 30)["colour"]
        self.assertNotIn(frame, set(MAIN_PROBE.values()) | NO_CHANGE)
        self.assertNotEqual(frame, PLAIN_CLOTH)

    def test_keys_1_to_4_switch_the_layout_and_the_window_size(self):
        s = self.session
        for layout in (1, 2, 3, 4):
            self.picture(layout)
        table = self.start("--at", "0,0", "--layout", "1", "--balls", "300,250")
        s.mouse_move(700, 500)
        s.click("left")  # gives the table the focus
        s.wait_until(lambda: s.probe("window", GAME_TITLE)["foreground"], message="the table in front")
        for key, size in (("4", (1024, 768)), ("3", (800, 600)), ("2", (1024, 768)), ("1", (800, 600))):
            with self.subTest(key=key):
                s.key(key)
                s.wait_until(lambda: s.probe("pixel", 400, 30)["colour"] == MAIN_PROBE[int(key)],
                             message=f"layout {key} after the key")
                rect = s.probe("window", GAME_TITLE)["rect"]
                self.assertEqual(rect, [0, 0, *size])
                shot = s.screenshot()
                self.assert_ball(shot, (300, 250), RADIUS[int(key)], BALL_COLOURS[0], self.picture(int(key)))
                self.assertTrue(table.alive)

    # --- arguments --------------------------------------------------------------------------------

    def test_bad_arguments_exit_2_with_a_message(self):
        s = self.session
        ten_balls = ";".join(f"{20 * i + 20},100" for i in range(10))
        cases = [
            (("--bogus",), "--bogus"),
            (("--at",), "--at"),
            (("--at", "100"), "--at"),
            (("--at", "1,2,3"), "--at"),
            (("--at", "x,5"), "--at"),
            (("--at", "1,2", "--at", "3,4"), "twice"),
            (("--size", "0,600"), "--size"),
            (("--size", "800,-1"), "--size"),
            (("--size", "4097,600"), "--size"),
            (("--at", "-2147483648,0"), "--at"),
            (("--layout", "5"), "--layout"),
            (("--layout", "-1"), "--layout"),
            (("--layout", "one"), "--layout"),
            (("--tint", "65"), "--tint"),
            (("--tint", "-1"), "--tint"),
            (("--balls", "1,2;"), "--balls"),
            (("--balls", "1;2"), "--balls"),
            (("--balls", "nan,2"), "--balls"),
            (("--balls", ten_balls), "at most 9"),
            (("--clicks", ""), "--clicks"),
        ]
        for args, mention in cases:
            with self.subTest(args=args):
                result = s.run(harness.PRACTICE_TABLE_EXE, *args, timeout=60)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertIn(mention, result.stderr)
        self.assertIsNone(s.probe("window", GAME_TITLE))


if __name__ == "__main__":
    unittest.main()
