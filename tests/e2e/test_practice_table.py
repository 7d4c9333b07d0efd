"""The practice table under Wine: its window, its pictures, its balls (shaded, random, shuffled,
racked), the cue, its clicks and its arguments."""

import contextlib
import math
import struct
import sys
import unittest
from pathlib import Path

import harness
from harness import GAME_TITLE

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "pylib"))
import table_art  # noqa: E402
from bmpfile import Picture  # noqa: E402

# What the practice table paints, as 0x00BBGGRR.
PLAIN_CLOTH = 0x3C8228  # the table without --layout
PANEL = 0x322A26        # below a reference picture
LOGO = 0x7C5B0F         # the game's logo at (10, 15)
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


def channels(c):
    return c & 255, (c >> 8) & 255, (c >> 16) & 255


def window_background(picture, height):
    """A layout's picture (a bmpfile.Picture) over the panel, as the window of that height shows it."""
    return harness.Bitmap(picture.grown(height, PANEL).encode())


def ring_mean(shot, centre, radius):
    """The mean (red, green, blue) of a ball between its number spot and its rim."""
    cx, cy = centre
    total, count = [0, 0, 0], 0
    for y in range(int(cy - radius), int(cy + radius) + 2):
        for x in range(int(cx - radius), int(cx + radius) + 2):
            if 0.5 * radius <= math.hypot(x - cx, y - cy) <= radius - 1.5:
                for i, v in enumerate(channels(shot.pixel(x, y))):
                    total[i] += v
                count += 1
    return tuple(t / count for t in total)


def white(rgb):
    return min(rgb) > 150


def dark(rgb):
    return max(rgb) < 70


def red(rgb):
    return rgb[0] > rgb[1] + 50 and rgb[0] > rgb[2] + 50


def changed_pixels(shot, background):
    """Every (x, y) where the screenshot differs from the background (same size)."""
    return [(x, y) for x, y, _, _ in shot.diff(background, limit=10 ** 7)]


def find_balls(points, radius):
    """The balls that a set of changed pixels shows: groups of neighbouring pixels (8-connected),
    joined when their middles lie closer than a radius (a ball whose shading matched the cloth
    somewhere); each as (x, y, pixel count)."""
    left = set(points)
    groups = []
    while left:
        seed = left.pop()
        group, todo = [seed], [seed]
        while todo:
            x, y = todo.pop()
            for dx in (-1, 0, 1):
                for dy in (-1, 0, 1):
                    n = (x + dx, y + dy)
                    if n in left:
                        left.remove(n)
                        group.append(n)
                        todo.append(n)
        groups.append(group)
    balls = [[sum(p[0] for p in g) / len(g), sum(p[1] for p in g) / len(g), len(g)] for g in groups]
    joined = True
    while joined:
        joined = False
        for i in range(len(balls)):
            for j in range(i + 1, len(balls)):
                a, b = balls[i], balls[j]
                if math.hypot(a[0] - b[0], a[1] - b[1]) < radius:
                    n = a[2] + b[2]
                    balls[i] = [(a[0] * a[2] + b[0] * b[2]) / n, (a[1] * a[2] + b[1] * b[2]) / n, n]
                    del balls[j]
                    joined = True
                    break
            if joined:
                break
    return [tuple(b) for b in balls]


# The opening racks, as the game lays them out on the cloth of each layout.
POOL_RACK_ROWS = [[1], [9, 2], [10, 8, 3], [4, 14, 7, 11], [12, 6, 15, 13, 5]]


def expected_rack(layout):
    """Centre of every ball of the set, by index (0 the cue ball; snooker 16 to 21 the colours)."""
    left, top, right, bottom = table_art.cloth_rect(layout)
    length, depth = right + 1 - left, bottom + 1 - top
    cy = (top + bottom) // 2
    spacing = 2 * RADIUS[layout] + 0.5  # touching, at most half a pixel apart
    row_step = spacing * math.sqrt(3) / 2
    balls = {}
    if layout in (3, 4):
        head, foot = left + length // 4, left + length * 3 // 4
        balls[0] = (head, cy)
        for k, row in enumerate(POOL_RACK_ROWS):
            for j, number in enumerate(row):
                balls[number] = (foot + k * row_step, cy + (j - k / 2) * spacing)
        return balls
    baulk = left + length * 29 // 140
    d = depth * 23 // 140
    cx = (left + right) // 2
    pink = cx + (right - cx) // 2
    balls[0] = (baulk - d / 2, cy + d / 3)  # in the D
    red = 1
    for k in range(5):
        for j in range(k + 1):
            balls[red] = (pink + spacing + k * row_step, cy + (j - k / 2) * spacing)
            red += 1
    for index, spot in zip(range(16, 22), [(baulk, cy + d), (baulk, cy - d), (baulk, cy), (cx, cy), (pink, cy),
                                           (right - length * 51 // 560, cy)]):
        balls[index] = spot
    return balls


def write_bmp32(picture, path):
    """A bmpfile.Picture as a 32-bit BMP stored top-down."""
    body = b"".join(bytes(((c >> 16) & 255, (c >> 8) & 255, c & 255, 0)) for row in picture.rows for c in row)
    header = b"BM" + struct.pack("<IHHI", 54 + len(body), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, picture.width, -picture.height, 1, 32, 0, len(body), 3780, 3780, 0, 0)
    Path(path).write_bytes(header + info + body)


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

    def assert_ball(self, shot, centre, radius, background):
        """A ball stands at the centre: every pixel within radius - 1 of it differs from the
        background (a colour, or a Bitmap of the window's background), every pixel from
        radius + 1 on is the background's; in between the anti-aliased rim may be either."""
        cx, cy = centre
        reach = int(radius) + 3
        wrong = []
        for py in range(int(cy) - reach, int(cy) + reach + 2):
            for px in range(int(cx) - reach, int(cx) + reach + 2):
                if not (0 <= px < shot.width and 0 <= py < shot.height):
                    continue
                expected = background if isinstance(background, int) else background.pixel(px, py)
                d = math.hypot(px - cx, py - cy)
                if d <= radius - 1 and shot.pixel(px, py) == expected:
                    wrong.append((px, py, "cloth inside the ball"))
                if d >= radius + 1 and shot.pixel(px, py) != expected:
                    wrong.append((px, py, hex(shot.pixel(px, py)), hex(expected)))
        self.assertEqual(wrong[:8], [], f"{len(wrong)} wrong pixels around the ball at {centre}")

    def wait_for_change(self, rect, before, timeout=10.0):
        """The next screenshot of the window that differs from `before`."""
        s = self.session
        left, top, right, bottom = rect

        def changed():
            shot = s.screenshot().crop(left, top, right - left, bottom - top)
            return shot if shot != before else None
        return s.wait_until(changed, timeout, 0.2, "the table to change")

    def assert_balls_apart(self, balls, count, radius):
        self.assertEqual(len(balls), count, [tuple(round(v) for v in b) for b in balls])
        for i, a in enumerate(balls):
            # A whole ball: about as many pixels as its disc (the rim counts wholly or not at all).
            self.assertGreater(a[2], 0.8 * math.pi * (radius - 1) ** 2, a)
            self.assertLess(a[2], 1.2 * math.pi * (radius + 1) ** 2, a)
            for b in balls[i + 1:]:
                self.assertGreaterEqual(math.hypot(a[0] - b[0], a[1] - b[1]), 2 * radius + 1, (a, b))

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

    def test_balls_are_shaded_balls_of_the_8_ball_set_in_order(self):
        # Nine balls in a row, one of them on a half pixel; then two that overlap (the later on top).
        centres = [(60 + 80 * i, 300) for i in range(9)]
        centres[4] = (380.5, 300.5)
        with self.table("--balls", ";".join(f"{x},{y}" for x, y in centres)) as table:
            shot = self.window_shot(table.window["rect"])
        r = RADIUS[None]
        for i, centre in enumerate(centres):
            with self.subTest(ball=i, centre=centre):
                self.assert_ball(shot, centre, r, PLAIN_CLOTH)
                cx, cy = round(centre[0]), round(centre[1])
                colours = shot.colours((cx - 12, cy - 12, cx + 13, cy + 13))
                self.assertGreater(len(colours), 40, "a shaded ball shows many colours")
        # The cue ball is white, then the 1 (yellow), the 2 (blue), the 3 (red) ... the 8 (black).
        looks = [ring_mean(shot, centre, r) for centre in centres]
        self.assertTrue(white(looks[0]), looks[0])
        self.assertTrue(looks[1][0] > looks[1][2] + 80 and looks[1][1] > looks[1][2] + 80, looks[1])
        self.assertTrue(looks[2][2] > looks[2][0] + 50, looks[2])
        self.assertTrue(red(looks[3]), looks[3])
        self.assertTrue(dark(looks[8]), looks[8])
        # The rim blends into the cloth: on a diagonal pixel of the rim, between the two.
        rim, inside = shot.pixel(60 + 9, 300 + 9), shot.pixel(60 + 8, 300 + 8)
        self.assertTrue(channels(PLAIN_CLOTH)[0] < channels(rim)[0] < channels(inside)[0], (hex(rim), hex(inside)))

        table = self.start("--balls", "200,200;210,200")
        shot = self.window_shot(table.window["rect"])
        # Where both lie, the 1 (yellow, little blue) covers the cue ball.
        self.assertLess(channels(shot.pixel(202, 204))[2], 80, hex(shot.pixel(202, 204)))
        self.assertTrue(white(channels(shot.pixel(192, 200))), hex(shot.pixel(192, 200)))

    def test_ball_radius_follows_the_layout(self):
        for layout in (1, 2, 3, 4):
            with self.subTest(layout=layout):
                picture = self.picture(layout)
                with self.table("--layout", str(layout), "--balls", "300,250") as table:
                    shot = self.window_shot(table.window["rect"])
                self.assert_ball(shot, (300, 250), RADIUS[layout], picture)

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
        s.wait_until(lambda: s.probe("pixel", left + 500, top + 400)["colour"] != PLAIN_CLOTH,
                     message="the ball at its new place")
        shot = self.window_shot(table.window["rect"])
        self.assert_ball(shot, (500, 400), RADIUS[None], PLAIN_CLOTH)
        self.assert_ball(shot, (400, 300), RADIUS[None], PLAIN_CLOTH)
        self.assertTrue(white(ring_mean(shot, (500, 400), RADIUS[None])))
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
                self.assert_ball(shot, (300, 250), RADIUS[int(key)], self.picture(int(key)))
                self.assertTrue(table.alive)

    # --- other artwork: --picture -----------------------------------------------------------------

    art = {}

    def artwork(self, kind, layout):
        """A table_art picture (cached for the class) and its file."""
        key = (kind, layout)
        if key not in self.art:
            self.picture(layout)  # skips when the built-in picture is missing
            built_in = table_art.built_in(layout)
            made = {"textured": table_art.textured, "lit": table_art.lit_from_side,
                    "logo": table_art.with_logo}[kind](built_in, layout)
            path = self.session.work / f"{kind}{layout}.bmp"
            if kind == "lit":
                write_bmp32(made, path)  # a 32-bit picture stored top-down
            else:
                made.write(path)
            self.art[key] = (made, path)
        return self.art[key]

    def test_picture_shows_the_given_picture_pixel_for_pixel(self):
        s = self.session
        cases = [  # kind, layout, extra arguments, window size, ball
            ("textured", 3, ("--layout", "3"), (800, 600), (300, 250)),
            ("logo", 1, ("--layout", "1"), (800, 600), None),
            ("lit", 2, (), (1024, 768), None),  # without --layout: the picture's width
        ]
        for kind, layout, extra, (width, height), ball in cases:
            with self.subTest(kind=kind, layout=layout, extra=extra):
                made, path = self.artwork(kind, layout)
                args = ["--at", "0,0", "--picture", s.winpath(path), *extra]
                if ball:
                    args += ["--balls", f"{ball[0]},{ball[1]}"]
                with self.table(*args) as table:
                    self.assertEqual(table.window["rect"], [0, 0, width, height])
                    shot = self.window_shot(table.window["rect"])
                    probes = [s.probe("pixel", x, y)["colour"] for x, y in table_art.PROBES]
                background = window_background(made, height)
                changed = changed_pixels(shot, background)
                if ball:
                    self.assert_ball(shot, ball, RADIUS[layout], background)
                    far = [p for p in changed if math.hypot(p[0] - ball[0], p[1] - ball[1]) > RADIUS[layout] + 1]
                    self.assertEqual(far[:5], [])
                else:
                    self.assertEqual(changed[:5], [])
                self.assertEqual(probes, [made.pixel(x, y) for x, y in table_art.PROBES])
                self.assertEqual(probes[0], MAIN_PROBE[layout])

    def test_keys_and_tint_with_a_picture(self):
        s = self.session
        made, path = self.artwork("lit", 2)
        # The tint applies to the given picture: the cloth between the pocket points, nothing else.
        with self.table("--at", "0,0", "--picture", s.winpath(path), "--tint", "1") as table:
            shot = self.window_shot(table.window["rect"])
        for x, y in ((44, 58), (500, 300), (981, 553)):
            seen, drawn = channels(shot.pixel(x, y)), channels(made.pixel(x, y))
            self.assertEqual((seen[0], seen[2]), (drawn[0], drawn[2]), (x, y))
            self.assertEqual(abs(seen[1] - drawn[1]), 1, (x, y))
        for x, y in ((43, 300), (982, 300), (500, 57), (400, 30)):
            self.assertEqual(shot.pixel(x, y), made.pixel(x, y), (x, y))
        # Keys 1 to 4 still show the built-in tables.
        self.start("--at", "0,0", "--picture", s.winpath(path), "--balls", "300,250")
        s.mouse_move(700, 650)
        s.click("left")  # gives the table the focus
        s.wait_until(lambda: s.probe("window", GAME_TITLE)["foreground"], message="the table in front")
        s.key("3")
        s.wait_until(lambda: s.probe("pixel", 400, 30)["colour"] == MAIN_PROBE[3], message="layout 3 after the key")
        self.assertEqual(s.probe("window", GAME_TITLE)["rect"], [0, 0, 800, 600])
        shot = self.window_shot([0, 0, 800, 600])
        background = window_background(table_art.built_in(3), 600)
        self.assert_ball(shot, (300, 250), RADIUS[3], background)
        far = [p for p in changed_pixels(shot, background) if math.hypot(p[0] - 300, p[1] - 250) > RADIUS[3] + 1]
        self.assertEqual(far[:5], [])

    # --- random balls and shuffles --------------------------------------------------------------

    def test_the_same_seed_gives_the_same_places(self):
        background = window_background(table_art.built_in(3), 600)
        shots = {}
        for name, args in (("seed 7", ("--ball-count", "16", "--seed", "7")),
                           ("seed 7 again, with a slow shuffle", ("--ball-count", "16", "--seed", "7", "--shuffle", "600")),
                           ("seed 8", ("--ball-count", "16", "--seed", "8"))):
            with self.table("--at", "0,0", "--layout", "3", *args) as table:
                shots[name] = self.window_shot(table.window["rect"])
        balls = find_balls(changed_pixels(shots["seed 7"], background), RADIUS[3])
        self.assert_balls_apart(balls, 16, RADIUS[3])
        self.assertEqual(shots["seed 7"].diff(shots["seed 7 again, with a slow shuffle"]), [])
        self.assertNotEqual(shots["seed 7"].diff(shots["seed 8"]), [])
        # Every ball wholly on the cloth between the pocket points, a pixel inside.
        x0, y0, x1, y1 = 56, 72, 743, 418
        for x, y, _ in balls:
            self.assertTrue(x0 + RADIUS[3] < x < x1 - RADIUS[3] and y0 + RADIUS[3] < y < y1 - RADIUS[3], (x, y))

    def test_shuffle_moves_every_ball_and_they_never_overlap(self):
        cases = [  # layout, arguments, balls
            (3, ("--ball-count", "16", "--shuffle", "1"), 16),
            (1, ("--rack", "--shuffle", "1.5"), 22),  # the first shuffle breaks the rack
            (4, ("--balls", "300,300;340,300;380,300", "--shuffle", "0.75"), 3),
        ]
        for layout, args, count in cases:
            with self.subTest(layout=layout, args=args):
                height = 768 if layout in (2, 4) else 600
                background = window_background(table_art.built_in(layout), height)
                with self.table("--at", "0,0", "--layout", str(layout), *args) as table:
                    rect = table.window["rect"]
                    first = self.window_shot(rect)
                    second = self.wait_for_change(rect, first)
                    third = self.wait_for_change(rect, second)
                before = find_balls(changed_pixels(second, background), RADIUS[layout])
                after = find_balls(changed_pixels(third, background), RADIUS[layout])
                for balls in (before, after):
                    self.assert_balls_apart(balls, count, RADIUS[layout])
                # A new layout: hardly a ball where one stood before.
                stayed = [a for a in after if any(math.hypot(a[0] - b[0], a[1] - b[1]) < 1 for b in before)]
                self.assertLessEqual(len(stayed), 1, stayed)

    # --- the cue ---------------------------------------------------------------------------------

    def test_cue_and_aim_line_follow_the_mouse(self):
        s = self.session
        table = self.start("--at", "0,0", "--cue", "--balls", "300,300;600,150")
        r = RADIUS[None]
        tip = 300 - r - 6  # the tip stands off the ball
        s.mouse_move(600, 300)
        s.wait_until(lambda: s.probe("pixel", 450, 300)["colour"] != PLAIN_CLOTH, message="the aim line")
        shot = self.window_shot(table.window["rect"])
        for x in range(320, 596, 25):
            self.assertNotEqual(shot.pixel(x, 300), PLAIN_CLOTH, x)
            self.assertEqual(shot.pixel(x, 297), PLAIN_CLOTH, x)
            self.assertEqual(shot.pixel(x, 303), PLAIN_CLOTH, x)
        self.assertEqual(shot.pixel(610, 300), PLAIN_CLOTH)
        wood = channels(shot.pixel(round(tip - 40), 300))
        self.assertTrue(wood[0] > wood[1] > wood[2], wood)  # the cue, behind the ball
        self.assertEqual(shot.pixel(300, 300 - 40), PLAIN_CLOTH)
        # Down: the line follows, the cue swings above the ball.
        s.mouse_move(300, 550)
        s.wait_until(lambda: s.probe("pixel", 450, 300)["colour"] == PLAIN_CLOTH, message="the old line gone")
        shot = self.window_shot(table.window["rect"])
        for y in range(320, 546, 25):
            self.assertNotEqual(shot.pixel(300, y), PLAIN_CLOTH, y)
        wood = channels(shot.pixel(300, round(300 - r - 6 - 40)))
        self.assertTrue(wood[0] > wood[1] > wood[2], wood)
        self.assertEqual(shot.pixel(round(tip - 40), 300), PLAIN_CLOTH)
        # Everything else is the table: the cloth, the two balls, the line and the cue.
        stray = [(x, y) for x, y, _, _ in shot.diff(harness.Bitmap(Picture(800, 600, PLAIN_CLOTH).encode()),
                                                    limit=10 ** 6)
                 if abs(x - 300) > 5 and math.hypot(x - 600, y - 150) > r + 1 and math.hypot(x - 300, y - 300) > r + 1]
        self.assertEqual(stray[:5], [])

    # --- the rack --------------------------------------------------------------------------------

    def test_rack_lays_out_the_whole_set(self):
        for layout in (2, 3):
            with self.subTest(layout=layout):
                height = 768 if layout in (2, 4) else 600
                background = window_background(table_art.built_in(layout), height)
                with self.table("--at", "0,0", "--layout", str(layout), "--rack") as table:
                    shot = self.window_shot(table.window["rect"])
                expected = expected_rack(layout)
                r = RADIUS[layout]
                self.assertEqual(len(expected), 22 if layout == 2 else 16)
                for index, centre in expected.items():
                    self.assert_ball_middle(shot, background, centre, r, index)
                stray = [p for p in changed_pixels(shot, background)
                         if all(math.hypot(p[0] - c[0], p[1] - c[1]) > r + 1.5 for c in expected.values())]
                self.assertEqual(stray[:5], [], f"{len(stray)} pixels changed away from the rack")
                looks = {i: ring_mean(shot, c, r) for i, c in expected.items()}
                self.assertTrue(white(looks[0]), looks[0])
                if layout == 2:
                    self.assertTrue(all(red(looks[i]) for i in range(1, 16)), looks)
                    self.assertTrue(dark(looks[21]), looks[21])  # the black on its spot
                else:
                    self.assertTrue(dark(looks[8]), looks[8])  # the 8 in the middle of the third row

    def assert_ball_middle(self, shot, background, centre, radius, index):
        cx, cy = centre
        inside = [(x, y) for y in range(int(cy - radius), int(cy + radius) + 2)
                  for x in range(int(cx - radius), int(cx + radius) + 2)
                  if math.hypot(x - cx, y - cy) <= radius - 1.5]
        same = [p for p in inside if shot.pixel(*p) == background.pixel(*p)]
        self.assertEqual(same[:5], [], f"ball {index} at {centre}: cloth inside it")

    # --- arguments --------------------------------------------------------------------------------

    def test_help_lists_the_options(self):
        result = self.session.run(harness.PRACTICE_TABLE_EXE, "--help", timeout=60)
        self.assertEqual(result.returncode, 0, result.stderr)
        for option in ("--picture", "--ball-count", "--shuffle", "--seed", "--cue", "--rack", "--balls", "--tint",
                       "--play", "--play-log"):
            self.assertIn(option, result.stdout)
        self.assertIsNone(self.session.probe("window", GAME_TITLE))

    def test_bad_arguments_exit_2_with_a_message(self):
        s = self.session
        seventeen = ";".join(f"{20 * i + 20},100" for i in range(17))
        not_a_bmp = s.work / "not-a-picture.bmp"
        not_a_bmp.write_text("a text file, not a picture\n")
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
            (("--balls", seventeen), "at most 16"),
            (("--clicks", ""), "--clicks"),
            (("--ball-count", "17"), "16"),
            (("--layout", "2", "--ball-count", "23"), "--ball-count"),
            (("--ball-count", "0"), "--ball-count"),
            (("--ball-count", "3", "--balls", "100,100"), "cannot go together"),
            (("--rack", "--ball-count", "3"), "cannot go together"),
            (("--rack", "--balls", "100,100"), "cannot go together"),
            (("--shuffle", "0", "--rack"), "--shuffle"),
            (("--shuffle", "soon", "--rack"), "--shuffle"),
            (("--shuffle", "2"), "--shuffle needs balls"),
            (("--seed", "-1", "--ball-count", "3"), "--seed"),
            (("--seed", "3"), "--seed needs"),
            (("--cue", "yes"), "'yes'"),
            (("--picture", s.winpath(s.work / "missing.bmp")), "missing.bmp"),
            (("--picture", s.winpath(not_a_bmp)), "not-a-picture.bmp"),
            (("--picture", s.winpath(not_a_bmp), "--layout", "0"), "--layout 0"),
            (("--size", "100,80", "--ball-count", "16"), "do not fit"),
        ]
        for args, mention in cases:
            with self.subTest(args=args):
                result = s.run(harness.PRACTICE_TABLE_EXE, *args, timeout=60)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertIn(mention, result.stderr)
                self.assertEqual(len(result.stderr.strip().splitlines()), 1, result.stderr)
        self.assertIsNone(s.probe("window", GAME_TITLE))


if __name__ == "__main__":
    unittest.main()
