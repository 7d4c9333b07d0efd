"""F10 under Wine: the best shots on the whole table. F10 puts the cursor exactly on the aim of the
easiest shot that `vyr-cli suggest` finds in a screenshot of the same table, F10 again on the second;
the numbers 1, 2, 3 stand beside their balls and the cue ball's path is drawn; with 花色 chosen in
the settings panel only stripes are suggested."""

import json
import time

from vyr_session import (COMMAND1, FRAME1, LABEL_TM, MAIN_TITLE, OWN_KEY, STATUS, VYR_CLI_EXE, VyrTestCase)

AT = (100, 50)
CUE = (400, 250)
# Two solids and three stripes, each a short way from a pocket.
BALLS = {3: (150, 130), 5: (560, 130), 9: (420, 150), 11: (650, 360), 13: (200, 370)}
STRIPES = {9, 11, 13}
CLOTH = (700, 150)   # empty cloth, far enough from every ball
COMBO_GROUP8 = 251   # 目标球 on the 8-ball tables
NUMBER = (255, 224, 64)
AZURE = (0, 128, 255)


def balls_option():
    return ";".join([f"{CUE[0]},{CUE[1]}"] + [f"{x},{y}:{n}" for n, (x, y) in BALLS.items()])


def rgb(colour):
    return colour & 0xFF, (colour >> 8) & 0xFF, colour >> 16


class BestShots(VyrTestCase):
    required = VyrTestCase.required + (VYR_CLI_EXE,)

    def cli(self, *args):
        result = self.session.run(VYR_CLI_EXE, *args)
        self.assertEqual(result.returncode, 0, result.stderr)
        return json.loads(result.stdout)

    def f10(self, expected):
        """F10, and the cursor lands on `expected` (window pixels)."""
        s = self.session
        target = (AT[0] + expected[0], AT[1] + expected[1])
        s.key("F10")
        s.wait_until(lambda: s.cursor() == target, 3, 0.05, f"the cursor on {expected}")

    def rest_on_cloth(self):
        """The cursor on empty cloth until the aim loop has ended any aim."""
        self.session.mouse_move(AT[0] + CLOTH[0], AT[1] + CLOTH[1])
        time.sleep(1.2)

    def colour_near(self, picture, centre, reach, colour):
        """How many pixels of this colour lie within `reach` of `centre` (window pixels)."""
        found = 0
        for y in range(centre[1] - reach, centre[1] + reach + 1):
            for x in range(centre[0] - reach, centre[0] + reach + 1):
                if rgb(picture.pixel(AT[0] + x, AT[1] + y)) == colour:
                    found += 1
        return found

    def test_f10_aims_at_the_best_shots_of_the_players_group(self):
        s = self.session
        s.mouse_move(5, 5)
        self.start_table("--layout", "3", "--at", f"{AT[0]},{AT[1]}", "--balls", balls_option())
        self.start_vyr()  # the automatic aim mode, as Vyr starts: F10 works in every mode
        s.probe("move", MAIN_TITLE, 860, 700)  # below the table, not over a ball or a path
        self.wait_status(STATUS[3])
        shot = s.work / "window.bmp"
        s.screenshot().crop(AT[0], AT[1], 800, 600).save(shot)
        every = self.cli("suggest", s.winpath(shot), "--layout", "3")
        self.assertEqual(len(every["shots"]), 3, every)
        kinds = {tuple(round(c) for c in ball["centre"]): ball["kind"] for ball in every["balls"]}

        self.rest_on_cloth()
        self.f10(every["shots"][0]["aim"])
        time.sleep(0.2)
        picture = s.screenshot(keep_as="f10.bmp")
        # A number beside each of the three object balls (on its badge, within three radii), and the
        # cue ball's path in azure.
        for suggested in every["shots"]:
            ox, oy = (round(c) for c in suggested["object"])
            self.assertGreater(self.colour_near(picture, (ox, oy), 38, NUMBER), 10, suggested["object"])
        path = every["shots"][0]["cue_path"]
        ex, ey = (round(c) for c in path[-1])
        self.assertGreater(self.colour_near(picture, (ex, ey), 3, AZURE), 0, path)

        self.f10(every["shots"][1]["aim"])
        self.f10(every["shots"][2]["aim"])
        self.f10(every["shots"][0]["aim"])

        # 花色 in the settings panel, saved: only stripes are suggested.
        left = s.probe("window", MAIN_TITLE)["rect"][0]
        self.click_control(LABEL_TM)
        s.wait_until(lambda: self.control(FRAME1)["rect"][0] == left, 5, message="the settings panel")
        self.assertEqual(self.control(COMBO_GROUP8)["items"], ["全部", "全色", "花色"])
        self.assertEqual(self.control(COMBO_GROUP8)["selection"], 0)
        s.probe("combo-select", MAIN_TITLE, COMBO_GROUP8, 2)
        self.press(COMMAND1)
        self.assertEqual(s.probe("reg-get", OWN_KEY, "Group8")["data"], "stripes")
        stripes = self.cli("suggest", s.winpath(shot), "--layout", "3", "--group", "stripes")
        self.assertTrue(stripes["shots"], stripes)
        for suggested in stripes["shots"]:
            self.assertEqual(kinds[tuple(round(c) for c in suggested["object"])], "stripe", suggested)
        self.assertTrue({kinds[tuple(round(c) for c in shot_["object"])] for shot_ in every["shots"]} - {"stripe"},
                        "the whole table's three include a solid")
        self.rest_on_cloth()
        self.f10(stripes["shots"][0]["aim"])
        if len(stripes["shots"]) > 1:
            self.f10(stripes["shots"][1]["aim"])
