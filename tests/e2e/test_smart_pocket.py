"""The smart pocket choice under Wine: with "智能选袋" on, F2 aims at the easiest pocket that can
really be made, not at the nearest one when the cue ball lies behind it; with it off, F2 keeps the
nearest pocket as always."""

import json
import time

from harness import GAME_TITLE
from vyr_session import (CHECK_SMART, COMMAND1, FRAME1, LABEL_TM, MAIN_TITLE, OWN_KEY, POCKETS, SETTINGS_KEY,
                         STATUS, VYR_CLI_EXE, VyrTestCase)

AT = (100, 50)
CUE = (110, 130)     # between the object ball and the top-left pocket, its nearest
OBJECT = (200, 200)
POINT = (OBJECT[0] + 2, OBJECT[1] - 1)
TABLE = ("--layout", "3", "--at", f"{AT[0]},{AT[1]}", "--balls", f"{CUE[0]},{CUE[1]};{OBJECT[0]},{OBJECT[1]}")


class SmartPocket(VyrTestCase):
    required = VyrTestCase.required + (VYR_CLI_EXE,)

    def cli(self, *args):
        result = self.session.run(VYR_CLI_EXE, *args)
        self.assertEqual(result.returncode, 0, result.stderr)
        return json.loads(result.stdout)

    def restart_table(self):
        self.table.stop()
        self.session.wait_until(lambda: self.session.probe("window", GAME_TITLE) is None, 10, message="the table to go")
        self.table = self.start_table(*TABLE)
        time.sleep(2.5)  # a tracker tick sees the new table

    def f2(self):
        s = self.session
        s.mouse_move(AT[0] + 600, AT[1] + 350)  # empty cloth: the aim loop ends any aim
        time.sleep(1.2)
        s.mouse_move(AT[0] + POINT[0], AT[1] + POINT[1])
        time.sleep(0.3)
        s.key("F2")
        s.wait_until(lambda: s.cursor() != (AT[0] + POINT[0], AT[1] + POINT[1]), 3, 0.05, "an aim")
        x, y = s.cursor()
        return [x - AT[0], y - AT[1]]

    def test_f2_takes_a_pocket_that_can_be_made(self):
        s = self.session
        s.probe("reg-set", SETTINGS_KEY, "mzfs", "2")  # F2 aims
        s.mouse_move(5, 5)
        self.table = self.start_table(*TABLE)
        vyr = self.start_vyr()
        self.wait_status(STATUS[3])
        shot = s.work / "window.bmp"
        s.screenshot().crop(AT[0], AT[1], 800, 600).save(shot)
        plain = self.cli("aim", s.winpath(shot), *POINT, "--layout", "3")
        planned = self.cli("shots", s.winpath(shot), "--layout", "3", "--ball", f"{POINT[0]},{POINT[1]}")
        # The nearest pocket is the top-left one, and from the cue ball it cannot be made.
        self.assertEqual(plain["selected"], 1)
        self.assertEqual(planned["cue"], [CUE[0], CUE[1]])
        first = planned["shots"][0]
        self.assertTrue(first["possible"] and first["clear"], first)
        self.assertNotEqual((first["pocket"], first["kind"]), (1, "direct"))
        near = [shot for shot in planned["shots"] if shot["pocket"] == 1 and shot["kind"] == "direct"][0]
        self.assertFalse(near["possible"], near)

        # Off (as it starts): the nearest pocket, as always.
        self.assertEqual(self.control(CHECK_SMART)["checked"], 0)
        self.assertEqual(self.f2(), plain["cursor"])

        # On, from the settings panel: the easiest shot that can be made.
        left = s.probe("window", MAIN_TITLE)["rect"][0]
        self.click_control(LABEL_TM)
        s.wait_until(lambda: self.control(FRAME1)["rect"][0] == left, 5, message="the settings panel")
        self.press(CHECK_SMART)
        self.assertEqual(self.control(CHECK_SMART)["checked"], 1)
        self.press(COMMAND1)
        # A fresh table: in the hot-key mode the aim loop takes an aim up again by itself when the
        # cursor comes back near the last ball, choosing the pocket by the cursor.
        self.restart_table()
        self.assertEqual(self.f2(), first["aim"])
        self.assertEqual(s.probe("reg-get", OWN_KEY, "SmartPocket")["data"], "1")

        # Saved: the next start chooses the same way.
        self.stop_vyr(vyr)
        self.start_vyr()
        self.wait_status(STATUS[3])
        self.assertEqual(self.control(CHECK_SMART)["checked"], 1)
        self.assertEqual(self.f2(), first["aim"])
