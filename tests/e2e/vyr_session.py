"""Helpers for the tests of vyr.exe: start it beside the practice table, read its controls, find
its overlay, press its click areas."""

import shutil
import time

import harness
from harness import GAME_TITLE

# vyr-cli.exe, for what the logic computes on a screenshot.
VYR_CLI_EXE = harness._path_from_env("VYR_CLI_EXE", harness._BUILD / "bin/vyr-cli.exe")

MAIN_TITLE = "Vyr"
STATUS_INITIAL = "状态："

# Control ids of the main window.
LABEL1, LABEL2, LABEL3, LABEL_TM = 101, 102, 103, 113
LABEL_TABLE = 104  # the second line: the table picture in use, learning
COMMAND3 = 243     # 重新学习球台
PICTURE2, FRAME1 = 100, 200
OPTION1 = (210, 211, 212)
OPTION2 = (230, 231)
CHECK2, CHECK3 = 222, 223
CHECK_SMART = 225  # 智能选袋
COMMAND1, COMMAND2, COMBO1 = 241, 242, 250

SETTINGS_KEY = r"Software\Tavrel\Kelvaro"
OWN_KEY = r"Software\Vyr"  # what Vyr keeps for itself: the window's place

# What the tracker's status line says for each layout.
STATUS = {1: "状态：斯诺克原始窗口", 2: "状态：斯诺克放大窗口", 3: "状态：8,9球原始窗口", 4: "状态：8,9球放大窗口"}
POCKET_Y5 = {1: 438, 2: 553, 3: 418, 4: 530}
RADIUS = {1: 10.2, 2: 13.2, 3: 12.6, 4: 16.0}
POCKETS = {
    1: [(35, 58), (400, 50), (765, 58), (35, 430), (400, 438), (765, 430)],
    2: [(44, 67), (513, 58), (981, 67), (44, 544), (513, 553), (981, 544)],
    3: [(56, 81), (400, 72), (743, 81), (56, 412), (400, 418), (743, 412)],
    4: [(72, 95), (512, 83), (952, 95), (72, 520), (512, 530), (952, 520)],
}

RED, YELLOW, CYAN, MAGENTA = 0x0000FF, 0x00FFFF, 0xFFFF00, 0xFF00FF


class VyrTestCase(harness.SessionTestCase):
    """A session with vyr.exe, the practice table and the probe; each test starts its own."""

    required = (harness.VYR_EXE, harness.PRACTICE_TABLE_EXE, harness.PROBE_EXE)

    def setUp(self):
        super().setUp()
        # Every test starts from an empty settings store, Vyr's window from the middle, and with
        # nothing learned: Vyr keeps what it learns of a table in %APPDATA%\Vyr, which would carry
        # over from one test to the next.
        self.session.probe("reg-delete", SETTINGS_KEY)
        self.session.probe("reg-delete", OWN_KEY)
        for folder in self.session.prefix.glob("drive_c/users/*/AppData/Roaming/Vyr"):
            shutil.rmtree(folder, ignore_errors=True)

    # --- programs -----------------------------------------------------------------------------

    def start_vyr(self):
        vyr = self.session.start(harness.VYR_EXE)
        self.session.wait_for_window(MAIN_TITLE, program=vyr)
        return vyr

    def stop_vyr(self, vyr):
        vyr.stop()
        self.session.wait_until(lambda: self.session.probe("window", MAIN_TITLE) is None,
                                message="Vyr's window to go")

    def end_programs(self):
        """Ends Vyr and the practice table and waits until their windows are gone, so that the
        next ones start afresh (a Vyr started too early would find the old one still running)."""
        s = self.session
        s.stop_programs()
        s.wait_until(lambda: not any(w["title"] in (MAIN_TITLE, GAME_TITLE) for w in s.probe("windows")), 10,
                     message="Vyr's and the table's windows to go")

    def start_table(self, *args):
        return self.session.start_practice_table(*args)

    def end_table_only(self):
        """Ends the practice table alone, Vyr running on, and waits until its window has gone."""
        s = self.session
        for program in list(s._programs):
            if program.name == "practice-table.exe" and program.alive:
                program.stop()
        s.wait_until(lambda: s.probe("window", harness.GAME_TITLE) is None, 10, message="the table to go")

    # --- what Vyr shows -----------------------------------------------------------------------

    def drag_vyr_below(self, top):
        """Drags Vyr's window by its panel down and to the right until its top lies at `top` or
        lower: Vyr learns nothing of what lies under its own window, so a table under it would wait
        for it to move (a player keeps it beside the game)."""
        s = self.session
        left, now = s.probe("window", MAIN_TITLE)["rect"][:2]
        s.mouse_move(left + 250, now + 100)
        s.mouse_down("left")
        for step in range(0, 11):  # the system's move begins with the first step
            s.mouse_move(left + 250 + 45 * step, now + 100 + 33 * step)
            time.sleep(0.05)
        s.mouse_up("left")
        s.wait_until(lambda: s.probe("window", MAIN_TITLE)["rect"][1] >= top, 3, 0.2, message="Vyr's window below the table")

    def control(self, control_id):
        found = self.session.find_control(MAIN_TITLE, control_id)
        self.assertIsNotNone(found, f"control {control_id} of Vyr's window")
        return found

    def status(self):
        control = self.session.find_control(MAIN_TITLE, LABEL1)
        return control["text"] if control else None

    def table_line(self):
        control = self.session.find_control(MAIN_TITLE, LABEL_TABLE)
        return control["text"] if control else None

    def wait_status(self, text, timeout=2.5 + 2.0):
        """Waits for the status line. The tracker ticks every 2 s; the extra time covers the probe's
        own start under Wine (each probe call is a new Windows process)."""
        return self.session.wait_until(lambda: self.status() == text, timeout, 0.2, f"status {text!r}")

    def overlay(self):
        for window in self.session.probe("windows"):
            if window["class"] == "VyrOverlay":
                return window
        return None

    def click_control(self, control_id, button="left"):
        """A real click (xdotool) in the middle of a control."""
        left, top, right, bottom = self.control(control_id)["rect"]
        self.session.mouse_move((left + right) // 2, (top + bottom) // 2)
        self.session.click(button)

    def press(self, control_id):
        """BM_CLICK on a button of Vyr's window, as a screen reader or UI automation would."""
        self.assertIsNotNone(self.session.probe("click", MAIN_TITLE, control_id), f"press {control_id}")

    def setting(self, name):
        answer = self.session.probe("reg-get", SETTINGS_KEY, name)
        return answer["data"] if answer else None
