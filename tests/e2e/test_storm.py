"""A storm of input under Wine: thousands of hot keys (F2, F9, F10) and clicks at full speed must
neither crash Vyr, nor grow it, nor hold the desktop's mouse, and Vyr aims exactly as before
afterwards, with F2 and with F10."""

import json
import subprocess
import time
from pathlib import Path

import harness
from vyr_session import CYAN, RED, SETTINGS_KEY, STATUS, VYR_CLI_EXE, VyrTestCase

AT = (100, 50)
CUE = (300, 250)       # the cue ball, which starts no aim
OBJECT = (560, 200)    # the ball F2 aims at and F10 suggests (clear of Vyr's window, which lies over the table)
BALLS = f"{CUE[0]},{CUE[1]};{OBJECT[0]},{OBJECT[1]}"


def resident_kib(pid):
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith("VmRSS:"):
            return int(line.split()[1])
    raise AssertionError(f"no VmRSS for {pid}")


class Storm(VyrTestCase):
    required = VyrTestCase.required + (VYR_CLI_EXE,)

    def f2_aim(self):
        """F2 with the cursor just off the ball's centre; the cursor's window point after it."""
        s = self.session
        s.mouse_move(AT[0] + 600, AT[1] + 400)  # empty cloth: the aim loop ends the last aim
        time.sleep(1.2)
        s.mouse_move(AT[0] + OBJECT[0] + 2, AT[1] + OBJECT[1] - 1)
        time.sleep(0.3)
        s.key("F2")
        s.wait_until(lambda: s.cursor() != (AT[0] + OBJECT[0] + 2, AT[1] + OBJECT[1] - 1), 3, 0.05, "an aim")
        x, y = s.cursor()
        return [x - AT[0], y - AT[1]]

    def f10_aim(self):
        """F10 with the cursor on empty cloth; the cursor's window point after it."""
        s = self.session
        s.mouse_move(AT[0] + 600, AT[1] + 400)
        time.sleep(1.2)
        s.key("F10")
        s.wait_until(lambda: s.cursor() != (AT[0] + 600, AT[1] + 400), 3, 0.05, "F10's aim")
        x, y = s.cursor()
        return [x - AT[0], y - AT[1]]

    def settled(self, path):
        """A predicate: true once the file has not grown for half a second."""
        s = self.session
        state = {"size": -1, "since": time.monotonic()}

        def check():
            size = len(s.read_text(path))
            if size != state["size"]:
                state["size"], state["since"] = size, time.monotonic()
            return time.monotonic() - state["since"] >= 0.5
        return check

    def test_keys_and_clicks_at_full_speed(self):
        s = self.session
        s.probe("reg-set", SETTINGS_KEY, "mzfs", "2")  # the hot-key mode
        clicks = s.work / "clicks.txt"
        s.mouse_move(5, 5)
        table = self.start_table("--layout", "3", "--at", f"{AT[0]},{AT[1]}", "--balls", BALLS,
                                 "--clicks", s.winpath(clicks))
        vyr = self.start_vyr()
        self.wait_status(STATUS[3])
        shot = s.work / "window.bmp"
        s.screenshot().crop(AT[0], AT[1], 800, 600).save(shot)
        expected = json.loads(s.run(VYR_CLI_EXE, "aim", s.winpath(shot), OBJECT[0] + 2, OBJECT[1] - 1,
                                    "--layout", "3").stdout)["cursor"]
        self.assertEqual(self.f2_aim(), expected)
        suggested = json.loads(s.run(VYR_CLI_EXE, "suggest", s.winpath(shot), "--layout", "3").stdout)
        self.assertTrue(suggested["shots"], suggested)
        self.assertEqual(self.f10_aim(), suggested["shots"][0]["aim"])
        time.sleep(2)
        before = resident_kib(vyr.pid)

        # The storm: F2, F9 and F10 from three xdotool processes at once, clicks over the table from a
        # fourth.
        s.mouse_move(AT[0] + OBJECT[0], AT[1] + OBJECT[1])
        storm = [
            subprocess.Popen(["xdotool", "key", "--delay", "0", "--repeat", "2000", "F2"], env=s.env),
            subprocess.Popen(["xdotool", "key", "--delay", "0", "--repeat", "200", "F9"], env=s.env),
            subprocess.Popen(["xdotool", "key", "--delay", "0", "--repeat", "500", "F10"], env=s.env),
            subprocess.Popen(["xdotool", "click", "--delay", "1", "--repeat", "500", "1"], env=s.env),
        ]
        for process in storm:
            self.assertEqual(process.wait(300), 0)
        self.assertTrue(vyr.alive, "Vyr ended in the storm")

        # The storm's own clicks reach the table, and no more arrive: nothing holds them back for long.
        s.wait_until(self.settled(clicks), 15, 0.1, "the storm's clicks to reach the table")
        # The desktop's mouse is free at once: a click reaches the table within a second. The point lies
        # clear of Vyr's window, which the storm's last F9 may show again before the click.
        free = (AT[0] + 650, AT[1] + 100)
        left, top, right, bottom = s.probe("window", "Vyr")["rect"]
        self.assertFalse(left <= free[0] < right and top <= free[1] < bottom, "the click's point under Vyr's window")
        # An aim still queued may move the cursor once more: move it back until it stays.
        s.wait_until(lambda: s.cursor() == free or s.mouse_move(*free), 3, 0.2, "the cursor to stay where it was moved")
        seen = len(s.read_text(clicks))
        start = time.monotonic()
        s.click("left")
        s.wait_until(lambda: len(s.read_text(clicks)) > seen, 1.0, 0.02, "the click to reach the table")
        self.assertLess(time.monotonic() - start, 1.5)

        # Vyr works on: its window is back (an even number of F9) and its memory did not grow.
        s.wait_until(lambda: (s.probe("window", "Vyr") or {}).get("visible"), 20, 0.5, "Vyr's window shown")
        time.sleep(2)
        self.assertLess(resident_kib(vyr.pid) - before, 10 * 1024, "memory after the storm")
        # The storm's presses may have dragged the ball (the table moves a ball pressed and moved):
        # a fresh table with the ball in its place, and F2 aims exactly as before.
        table.stop()
        s.mouse_move(5, 5)
        self.start_table("--layout", "3", "--at", f"{AT[0]},{AT[1]}", "--balls", BALLS)
        time.sleep(2.5)  # a tracker tick sees the new table
        self.assertEqual(self.f2_aim(), expected)
        self.assertEqual(self.f10_aim(), suggested["shots"][0]["aim"])
        self.assertTrue(vyr.alive)

    def test_balls_that_go_mid_aim_and_f10_while_they_move(self):
        s = self.session
        s.probe("reg-set", SETTINGS_KEY, "mzfs", "2")  # the hot-key mode
        s.mouse_move(5, 5)
        self.start_table("--layout", "3", "--at", f"{AT[0]},{AT[1]}", "--balls", BALLS)
        vyr = self.start_vyr()
        self.wait_status(STATUS[3])
        # An aim on the ball; then a shot (the table's shuffle, 8 s after it starts) sends every ball
        # elsewhere while the cursor rests by the ball's old place.
        self.end_table_only()
        s.mouse_move(5, 5)
        started = time.monotonic()
        self.start_table("--layout", "3", "--at", f"{AT[0]},{AT[1]}", "--balls", BALLS, "--shuffle", "8", "--seed", "2")
        time.sleep(2.5)  # a tracker tick sees the new table
        aim = self.f2_aim()
        self.assertLess(time.monotonic() - started, 8, "the aim came after the shot")
        around = (AT[0] + OBJECT[0] - 40, AT[1] + OBJECT[1] - 40, 80, 80)

        def drawn():
            shot = s.screenshot().crop(*around)
            return shot.count(RED) + shot.count(CYAN)
        self.assertGreater(drawn(), 0, "the aim's drawing round the ball")
        # The aim ends and its drawing goes within a tick of the shot; the cursor stays where it is.
        s.wait_until(lambda: drawn() == 0, 12, 0.2, "the drawing round the ball that went to go")
        self.assertGreater(time.monotonic() - started, 7.5, "the drawing went before the shot")
        time.sleep(1.2)
        self.assertEqual(drawn(), 0, "the aim taken up again on the empty spot")
        self.assertEqual(list(s.cursor()), [AT[0] + aim[0], AT[1] + aim[1]])

        # A storm of F10 while the balls jump every 0.3 s: Vyr lives, and moves the cursor no more
        # once the presses are over.
        self.end_table_only()
        s.mouse_move(5, 5)
        self.start_table("--layout", "3", "--at", f"{AT[0]},{AT[1]}", "--ball-count", "9", "--shuffle", "0.3",
                         "--seed", "5")
        time.sleep(2.5)  # a tracker tick sees the new table
        s.mouse_move(AT[0] + 600, AT[1] + 400)
        storm = subprocess.Popen(["xdotool", "key", "--delay", "2", "--repeat", "300", "F10"], env=s.env)
        self.assertEqual(storm.wait(300), 0)
        self.assertTrue(vyr.alive, "Vyr ended in the storm")
        state = {"at": s.cursor(), "since": time.monotonic()}

        def still_for_a_second():
            now = s.cursor()
            if now != state["at"]:
                state["at"], state["since"] = now, time.monotonic()
            return time.monotonic() - state["since"] >= 1.0
        s.wait_until(still_for_a_second, 10, 0.05, "the cursor to come to rest after the storm")
        rest = s.cursor()
        time.sleep(2)
        self.assertEqual(s.cursor(), rest, "the cursor moved long after the last F10")
        self.assertTrue(vyr.alive)
