"""vyr-cli shots as a user runs it: every ball on a screenshot with shaded balls, and the shots planned."""

import json
import math
import os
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
WHITE, RED, BLUE, YELLOW = 0xFFFFFF, 0x2020D0, 0xB04A1C, 0x00D7FF

_tables = {}


def table(layout):
    if layout not in _tables:
        _tables[layout] = Picture.read(ASSETS / f"table{layout}.bmp")
    return _tables[layout]


def _normalised(x, y, z):
    n = math.sqrt(x * x + y * y + z * z)
    return x / n, y / n, z / n


LIGHT = _normalised(-0.45, -0.55, 0.70)
HALFWAY = _normalised(LIGHT[0], LIGHT[1], LIGHT[2] + 1.0)


def shaded_ball(picture, cx, cy, r, colour):
    """A ball lit from the upper left with a highlight, its edge blended into the table beneath."""
    base = (colour & 255, (colour >> 8) & 255, (colour >> 16) & 255)
    for y in range(math.floor(cy - r - 1), math.ceil(cy + r + 1) + 1):
        for x in range(math.floor(cx - r - 1), math.ceil(cx + r + 1) + 1):
            if not (0 <= x < picture.width and 0 <= y < picture.height):
                continue
            total, inside = [0.0, 0.0, 0.0], 0
            for sy in range(4):
                for sx in range(4):
                    dx = x + (sx + 0.5) / 4 - 0.5 - cx
                    dy = y + (sy + 0.5) / 4 - 0.5 - cy
                    if dx * dx + dy * dy > r * r:
                        continue
                    u, v = dx / r, dy / r
                    z = math.sqrt(max(0.0, 1 - u * u - v * v))
                    diffuse = max(0.0, u * LIGHT[0] + v * LIGHT[1] + z * LIGHT[2])
                    specular = 0.6 * max(0.0, u * HALFWAY[0] + v * HALFWAY[1] + z * HALFWAY[2]) ** 28
                    for c in range(3):
                        total[c] += min(255.0, base[c] * (0.55 + 0.5 * diffuse) + 255 * specular)
                    inside += 1
            if inside == 0:
                continue
            cover = inside / 16
            under = picture.pixel(x, y)
            beneath = (under & 255, (under >> 8) & 255, (under >> 16) & 255)
            out = [round(total[c] / inside * cover + beneath[c] * (1 - cover)) for c in range(3)]
            picture.set(x, y, out[0] | (out[1] << 8) | (out[2] << 16))


class ShotsTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)

    def shot(self, layout, balls, name="shot.bmp"):
        """A screenshot of the game window with shaded balls: (x, y, colour) each."""
        picture = table(layout).grown(600 if table(layout).width == 800 else 768)
        for x, y, colour in balls:
            shaded_ball(picture, x, y, RADIUS[layout], colour)
        path = Path(self.dir.name) / name
        picture.write(path)
        return str(path)

    def run_cli(self, *args):
        return subprocess.run([CLI, *map(str, args)], capture_output=True, timeout=120)

    def shots(self, *args):
        result = self.run_cli("shots", *args)
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        self.assertEqual(result.stderr, b"")
        return json.loads(result.stdout.decode("utf-8"))

    def refused(self, *args, naming):
        result = self.run_cli("shots", *args)
        self.assertEqual(result.returncode, 2, result.stdout)
        self.assertEqual(result.stdout, b"")
        message = result.stderr.decode("utf-8")
        self.assertEqual(message.count("\n"), 1, message)
        self.assertTrue(message.startswith("vyr-cli: "), message)
        self.assertIn(naming, message)


# The object ball at (150, 150) of the standard 8-ball table, the cue ball at (90, 110): the
# nearest pocket (top left) lies behind the ball; the bottom-middle pocket is the easiest shot.
NEAREST_BEHIND = [(150, 150, RED), (90, 110, WHITE), (600, 300, BLUE)]
# The object ball in the middle, the cue ball below it, a ball on the way to each top pocket.
ALL_BLOCKED = [(400, 250, RED), (400, 330, WHITE), (331, 216, BLUE), (468, 216, BLUE), (400, 150, YELLOW)]


class Output(ShotsTest):
    def test_keys_and_types(self):
        out = self.shots(self.shot(3, NEAREST_BEHIND), "--ball", "152,149")
        self.assertEqual(set(out), {"layout", "balls", "object", "cue", "shots"})
        self.assertEqual(out["layout"], 3)
        self.assertEqual(len(out["balls"]), 3)
        for ball in out["balls"]:
            self.assertEqual(set(ball), {"centre", "radius", "colour", "cue", "kind"})
            self.assertEqual(len(ball["centre"]), 2)
            self.assertTrue(all(isinstance(v, (int, float)) for v in ball["centre"]))
            self.assertAlmostEqual(ball["radius"], 12.6, places=5)
            self.assertRegex(ball["colour"], r"^#[0-9A-F]{6}$")
            self.assertIsInstance(ball["cue"], bool)
        self.assertEqual(out["object"], [150, 150])
        self.assertEqual(len(out["cue"]), 2)
        self.assertLess(math.dist(out["cue"], (90, 110)), 1.0)
        self.assertEqual([b["cue"] for b in out["balls"]].count(True), 1)
        self.assertGreaterEqual(len(out["shots"]), 6)
        for s in out["shots"]:
            self.assertTrue({"pocket", "kind", "cushion", "aim", "cut_angle", "possible", "clear", "blocked_by",
                             "difficulty", "tangent", "scratch"} <= set(s))
            self.assertIn(s["pocket"], range(1, 7))
            self.assertIn(s["kind"], ("direct", "bank"))
            self.assertEqual(s["cushion"] is None, s["kind"] == "direct")
            if s["cushion"] is not None:
                self.assertIn(s["cushion"], ("top", "bottom", "left", "right"))
            self.assertTrue(all(isinstance(v, int) for v in s["aim"]))
            self.assertIsInstance(s["cut_angle"], (int, float))
            self.assertIsInstance(s["possible"], bool)
            self.assertIsInstance(s["clear"], bool)
            self.assertIsInstance(s["blocked_by"], list)
            self.assertIsInstance(s["difficulty"], (int, float))
            self.assertEqual(set(s["tangent"]), {"from", "to"})
            self.assertIsInstance(s["scratch"], bool)
            self.assertEqual(s["possible"], s["cut_angle"] < 80)
            # The cue ball's path after the contact: from the ghost-ball point off the cushions.
            self.assertIn(s["cue_path_end"], ("ball", "pocket", "length"))
            # A scratch is exactly a path that ends in a pocket, which it names.
            self.assertEqual(s["scratch"], s["cue_path_end"] == "pocket")
            self.assertEqual(s["scratch_pocket"] is not None, s["scratch"])
            self.assertTrue(2 <= len(s["cue_path"]) <= 4, s["cue_path"])
            self.assertLess(math.dist(s["cue_path"][0], s["aim"]), 1.0)

    def test_order_and_the_far_pocket(self):
        out = self.shots(self.shot(3, NEAREST_BEHIND), "--ball", "150,150")
        shots = out["shots"]
        is_open = [s["possible"] and s["clear"] for s in shots]
        self.assertTrue(is_open[0])
        self.assertEqual(is_open, sorted(is_open, reverse=True))  # the open ones first
        # Among the open ones those that scratch come last; each group easiest first.
        open_order = [(s["scratch"], s["difficulty"]) for s, o in zip(shots, is_open) if o]
        self.assertEqual(open_order, sorted(open_order))
        closed = [s["difficulty"] for s, o in zip(shots, is_open) if not o]
        self.assertEqual(closed, sorted(closed))
        self.assertEqual((shots[0]["pocket"], shots[0]["kind"]), (5, "direct"))
        top_left = next(s for s in shots if s["pocket"] == 1 and s["kind"] == "direct")
        self.assertFalse(top_left["possible"])
        self.assertGreater(top_left["cut_angle"], 170)
        # The straight shot's aim point is the solver's own for that pocket.
        aim = self.run_cli("aim", self.shot(3, NEAREST_BEHIND, "aim.bmp"), 150, 150)
        self.assertEqual(json.loads(aim.stdout)["aim_points"][5], shots[0]["aim"])

    def test_blocked_and_bank(self):
        out = self.shots(self.shot(3, ALL_BLOCKED), "--ball", "400,250")
        shots = out["shots"]
        first = shots[0]
        self.assertEqual((first["kind"], first["cushion"]), ("bank", "top"))
        self.assertTrue(first["possible"] and first["clear"])
        self.assertAlmostEqual(first["bank_point"][1], 81)
        middle = next(s for s in shots if s["pocket"] == 2 and s["kind"] == "direct")
        self.assertTrue(middle["possible"])
        self.assertFalse(middle["clear"])
        self.assertEqual(len(middle["blocked_by"]), 1)
        self.assertLess(math.dist(middle["blocked_by"][0], (400, 150)), 1.0)

    def test_every_layout_sees_its_balls(self):
        for layout, balls in {
            1: [(300, 200, RED), (320.4, 200, RED), (500, 300, WHITE)],
            2: [(400, 300, RED), (426.4, 300, YELLOW), (600, 200, WHITE)],
            4: [(500, 300, RED), (532, 300, BLUE), (700, 400, WHITE)],
        }.items():
            with self.subTest(layout=layout):
                out = self.shots(self.shot(layout, balls), "--ball", f"{balls[0][0]},{balls[0][1]}")
                self.assertEqual(out["layout"], layout)
                self.assertEqual(len(out["balls"]), 3)
                for x, y, _ in balls:
                    self.assertLess(min(math.dist(b["centre"], (x, y)) for b in out["balls"]), 1.0)
                self.assertLess(math.dist(out["cue"], balls[2][:2]), 1.0)

    def test_no_ball_under_the_cursor(self):
        out = self.shots(self.shot(3, NEAREST_BEHIND), "--ball", "300,300")
        self.assertIsNone(out["object"])
        self.assertEqual(out["shots"], [])
        self.assertEqual(len(out["balls"]), 3)
        self.assertIsNotNone(out["cue"])

    def test_no_cue_ball(self):
        for balls in ([(150, 150, RED), (600, 300, BLUE)],
                      [(150, 150, RED), (90, 110, WHITE), (600, 300, WHITE)]):  # two: none can be named
            with self.subTest(balls=balls):
                out = self.shots(self.shot(3, balls), "--ball", "150,150")
                self.assertIsNone(out["cue"])
                self.assertEqual(out["object"], [150, 150])
                self.assertEqual(out["shots"], [])
                self.assertFalse(any(b["cue"] for b in out["balls"]))

    def test_pointing_at_the_cue_ball(self):
        out = self.shots(self.shot(3, NEAREST_BEHIND), "--ball", "90,110")
        self.assertEqual(out["object"], [90, 110])
        self.assertEqual(out["shots"], [])


class Errors(ShotsTest):
    def test_refusals(self):
        shot = self.shot(3, NEAREST_BEHIND)
        self.refused(shot, naming="--ball")
        self.refused(shot, "--ball", "150", naming="--ball")
        self.refused(shot, "--ball", "a,b", naming="--ball")
        self.refused(shot, "--ball", "99999,1", naming="--ball")
        self.refused(shot, "--ball", naming="--ball needs a value")
        self.refused(shot, "--ball", "150,150", "--layout", "5", naming="--layout")
        self.refused(shot, "--ball", "150,150", "--bogus", naming="--bogus")
        self.refused(shot, shot, "--ball", "150,150", naming="unexpected argument")
        self.refused("--ball", "150,150", naming="SHOT.bmp")
        self.refused(Path(self.dir.name) / "missing.bmp", "--ball", "1,1", naming="missing.bmp")
        broken = Path(self.dir.name) / "broken.bmp"
        broken.write_bytes(b"BM\x00\x01")
        self.refused(broken, "--ball", "1,1", naming="broken.bmp")
        # A picture of no known table, and no --layout.
        unknown = Path(self.dir.name) / "unknown.bmp"
        Picture(300, 200, 0x333333).write(unknown)
        self.refused(unknown, "--ball", "1,1", naming="--layout")

    def test_a_layout_by_hand_on_a_small_picture(self):
        # The 8-ball table cut to its top half: the balls there are still seen; nothing breaks.
        picture = table(3).grown(600)
        shaded_ball(picture, 150, 150, 12.6, RED)
        shaded_ball(picture, 90, 110, 12.6, WHITE)
        small = Picture(800, 200)
        small.rows = [list(row) for row in picture.rows[:200]]
        path = Path(self.dir.name) / "small.bmp"
        small.write(path)
        out = self.shots(path, "--ball", "150,150", "--layout", "3")
        self.assertEqual(out["layout"], 3)
        self.assertEqual(len(out["balls"]), 2)
        self.assertEqual(out["object"], [150, 150])


if __name__ == "__main__":
    unittest.main()
