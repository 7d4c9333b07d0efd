"""vyr-cli suggest as a user runs it: the easiest shots on the whole table for the player's balls."""

import json
import math
import unittest

from test_vyr_cli_shots import BLUE, RED, WHITE, YELLOW, ShotsTest

BLACK = 0x141414
# The cue ball in the middle of the standard 8-ball table, coloured balls about it.
SPREAD = [(400, 246, WHITE), (150, 150, RED), (650, 150, BLUE), (150, 340, YELLOW), (650, 340, RED), (520, 180, BLUE)]


class Suggest(ShotsTest):
    def suggest(self, *args):
        result = self.run_cli("suggest", *args)
        self.assertEqual(result.returncode, 0, result.stderr.decode())
        self.assertEqual(result.stderr, b"")
        return json.loads(result.stdout.decode("utf-8"))

    def refused_suggest(self, *args, naming):
        result = self.run_cli("suggest", *args)
        self.assertEqual(result.returncode, 2, result.stdout)
        self.assertEqual(result.stdout, b"")
        message = result.stderr.decode("utf-8")
        self.assertEqual(message.count("\n"), 1, message)
        self.assertIn(naming, message)

    def test_the_easiest_three_with_kinds_and_cue_paths(self):
        out = self.suggest(self.shot(3, SPREAD))
        self.assertEqual(set(out), {"layout", "balls", "shots"})
        self.assertEqual(out["layout"], 3)
        kinds = sorted(b["kind"] for b in out["balls"])
        self.assertEqual(kinds, ["cue"] + ["solid"] * 5)  # plain coloured balls are solids
        self.assertEqual(len(out["shots"]), 3)
        objects = [tuple(s["object"]) for s in out["shots"]]
        self.assertEqual(len(set(objects)), 3)  # three balls, one shot each
        # Those that scratch after those that do not, each group easiest first.
        order = [(s["scratch"], s["difficulty"]) for s in out["shots"]]
        self.assertEqual(order, sorted(order))
        for s in out["shots"]:
            self.assertTrue(s["possible"] and s["clear"])
            self.assertTrue(any(math.dist(s["object"], b["centre"]) < 0.01 for b in out["balls"] if b["kind"] != "cue"))
            self.assertIn(s["cue_path_end"], ("ball", "pocket", "length"))
            self.assertEqual(s["scratch"], s["cue_path_end"] == "pocket")
            self.assertLess(math.dist(s["cue_path"][0], s["aim"]), 1.0)
        # --count: the first K of the same ranking.
        five = self.suggest(self.shot(3, SPREAD), "--count", "5")
        self.assertEqual([s["object"] for s in five["shots"][:3]], [s["object"] for s in out["shots"]])
        self.assertEqual(len(five["shots"]), 5)

    def test_groups_and_the_black(self):
        # Only solids and the black on the table: a player on the stripes has only the black.
        picture = self.shot(3, SPREAD + [(300, 330, BLACK)])
        stripes = self.suggest(picture, "--group", "stripes")
        self.assertEqual(len(stripes["shots"]), 1)
        self.assertLess(math.dist(stripes["shots"][0]["object"], (300, 330)), 1.0)
        solids = self.suggest(picture, "--group", "solids", "--count", "9")
        self.assertTrue(all(math.dist(s["object"], (300, 330)) > 1 for s in solids["shots"]))
        # Snooker: reds only.
        snooker = self.suggest(self.shot(1, [(400, 246, WHITE), (200, 150, RED), (600, 330, YELLOW)]), "--group", "reds")
        self.assertEqual([b["kind"] for b in snooker["balls"] if b["kind"] != "cue"].count("red"), 1)
        for s in snooker["shots"]:
            self.assertLess(math.dist(s["object"], (200, 150)), 1.0)

    def test_no_cue_ball_or_two(self):
        self.assertEqual(self.suggest(self.shot(3, SPREAD[1:]))["shots"], [])
        self.assertEqual(self.suggest(self.shot(3, SPREAD + [(300, 330, WHITE)]))["shots"], [])

    def test_bad_arguments(self):
        picture = self.shot(3, SPREAD)
        self.refused_suggest(picture, "--group", "spots", naming="--group")
        self.refused_suggest(picture, "--group", "reds", naming="--group reds")
        self.refused_suggest(picture, "--count", "0", naming="--count")
        self.refused_suggest(picture, "--count", "three", naming="--count")
        self.refused_suggest(picture, "--layout", "7", naming="--layout")
        self.refused_suggest("missing.bmp", naming="missing.bmp")


if __name__ == "__main__":
    unittest.main()
