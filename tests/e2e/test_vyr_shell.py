"""vyr.exe under Wine: start-up and its refusals, the main window, the tracker's status line,
the overlay window, the settings panel and its store, and the ways the program ends."""

import time

import harness
from harness import GAME_TITLE
from vyr_session import (CHECK2, CHECK3, COMBO1, COMMAND1, COMMAND2, FRAME1, LABEL1, LABEL2, LABEL3, LABEL_TM,
                         MAIN_TITLE, OPTION1, OPTION2, PICTURE2, POCKET_Y5, STATUS, STATUS_INITIAL, VyrTestCase)

WS_EX_APPWINDOW = 0x00040000


class StartUp(VyrTestCase):
    def test_main_window_without_a_game(self):
        s = self.session
        vyr = self.start_vyr()
        self.assertEqual(self.status(), STATUS_INITIAL)
        window = s.probe("window", MAIN_TITLE)
        left, top, right, bottom = window["rect"]
        self.assertEqual((right - left, bottom - top), (400, 250))
        self.assertEqual((left, top), ((1280 - 400) // 2, (1024 - 250) // 2))  # centred
        # No taskbar button: a tool window, never an app window.
        self.assertTrue(window["toolwindow"])
        self.assertFalse(window["exstyle"] & WS_EX_APPWINDOW)
        self.assertEqual(window["style"] & 0x00C00000, 0)  # no caption bar
        self.wait_status("状态：游戏未启动")
        # The named controls are real child windows: the main panel is shown, the settings hidden.
        panel = self.control(PICTURE2)
        self.assertEqual(panel["rect"][:2], [left, top])
        self.assertGreaterEqual(self.control(FRAME1)["rect"][0], left + 400)  # beyond the client area
        for control_id, text in ((LABEL2, ""), (LABEL3, ""), (LABEL_TM, "")):
            self.assertEqual(self.control(control_id)["text"], text)
        self.assertTrue(vyr.alive)

    def test_second_copy_is_refused(self):
        s = self.session
        first = self.start_vyr()
        second = s.start(harness.VYR_EXE)
        box = s.wait_until(lambda: [b for b in s.probe("msgbox") if b["title"] == "Orlenta"], 15,
                           message="the second copy's message")[0]
        self.assertEqual(box["pid"] != 0, True)
        self.assertIn("已经有一个瞄准器在运行。", box["texts"])
        self.assertEqual([b["text"].replace("&", "") for b in box["buttons"]], ["OK"])
        s.probe("msgbox-press", "Orlenta", "OK")
        self.assertEqual(second.wait(15), 0)
        # The first copy runs on, its tracker too.
        self.assertTrue(first.alive)
        self.wait_status("状态：游戏未启动")
        self.assertEqual(len([w for w in s.probe("windows") if w["title"] == MAIN_TITLE]), 1)

    def test_exit_area_ends_the_program(self):
        vyr = self.start_vyr()
        self.click_control(LABEL3)
        self.assertIsNotNone(vyr.wait(10), "Vyr still runs after a click on the exit area")

    def test_click_areas_act_on_the_release_and_a_slip_can_be_cancelled(self):
        s = self.session
        vyr = self.start_vyr()
        for control_id in (LABEL3, LABEL2):
            with self.subTest(control=control_id):
                left, top, right, bottom = self.control(control_id)["rect"]
                s.mouse_move((left + right) // 2, (top + bottom) // 2)
                s.mouse_down("left")
                time.sleep(0.5)
                # Pressed: nothing yet. Dragged away and released: still nothing.
                self.assertTrue(vyr.alive)
                self.assertFalse(s.probe("window", MAIN_TITLE)["iconic"])
                s.mouse_move(left - 60, bottom + 60)
                s.mouse_up("left")
                time.sleep(0.5)
                self.assertTrue(vyr.alive)
                self.assertFalse(s.probe("window", MAIN_TITLE)["iconic"])
        # A press and a release on the minimise mark minimises; F9 twice (hide, show) brings the
        # window back from minimised, the only way back for a window without a taskbar button.
        self.click_control(LABEL2)
        s.wait_until(lambda: s.probe("window", MAIN_TITLE)["iconic"], 5, message="Vyr minimised")
        s.key("F9")
        s.wait_until(lambda: not s.probe("window", MAIN_TITLE)["visible"], 5, message="F9 hides")
        s.key("F9")
        s.wait_until(lambda: (lambda w: w["visible"] and not w["iconic"])(s.probe("window", MAIN_TITLE)), 5,
                     message="F9 shows it restored")
        self.assertEqual(self.control(LABEL1)["text"][:3], "状态：")

    def test_close_request_ends_the_program(self):
        vyr = self.start_vyr()
        self.session.probe("close", MAIN_TITLE)
        self.assertIsNotNone(vyr.wait(10), "Vyr still runs after WM_CLOSE")

    def test_minimise_area_and_the_tracker_goes_on(self):
        s = self.session
        vyr = self.start_vyr()
        self.click_control(LABEL2)
        s.wait_until(lambda: s.probe("window", MAIN_TITLE)["iconic"], 5, message="Vyr minimised")
        table = self.start_table("--layout", "3")
        self.wait_status(STATUS[3])
        self.assertTrue(vyr.alive and table.alive)

    def drag(self, x, y, button="left"):
        """Presses at (x, y), moves by (100, 50) in five steps, releases."""
        s = self.session
        s.mouse_move(x, y)
        s.mouse_down(button)
        for step in range(1, 6):
            s.mouse_move(x + 20 * step, y + 10 * step)
            time.sleep(0.05)
        s.mouse_up(button)
        time.sleep(0.3)

    def test_drag_by_the_main_panel(self):
        s = self.session
        self.start_vyr()
        left, top, _, _ = s.probe("window", MAIN_TITLE)["rect"]
        # The right button, and the left button on a label, leave the window where it is.
        self.drag(left + 250, top + 100, "right")
        label = self.control(LABEL1)["rect"]
        self.drag(label[0] + 3, label[1] + 3)
        self.assertEqual(s.probe("window", MAIN_TITLE)["rect"][:2], [left, top])
        # The left button on a free part of the panel carries it along: the system's move starts
        # at the first move and follows the rest.
        self.drag(left + 250, top + 100)
        new_left, new_top = s.probe("window", MAIN_TITLE)["rect"][:2]
        self.assertEqual((new_left - left, new_top - top), (80, 40))
        # Started again, Vyr's window is where the player left it.
        self.stop_vyr(s._programs[-1])
        self.start_vyr()
        self.assertEqual(s.probe("window", MAIN_TITLE)["rect"][:2], [new_left, new_top])


class Tracker(VyrTestCase):
    def test_each_layout_and_the_overlay_over_the_table(self):
        s = self.session
        self.start_vyr()
        for layout in (1, 2, 3, 4):
            with self.subTest(layout=layout):
                table = self.start_table("--layout", str(layout), "--at", "120,60")
                self.wait_status(STATUS[layout])
                left, top, right, _ = s.probe("window", GAME_TITLE)["rect"]
                overlay = s.wait_until(self.overlay, 5, message="the overlay window")
                self.assertEqual(overlay["rect"][:3], [left, top, right])
                # Down to the bottom-middle pocket plus 2 pixels (no ball measured yet).
                self.assertEqual(overlay["rect"][3] - top, POCKET_Y5[layout] + 2)
                self.assertTrue(overlay["layered"] and overlay["transparent"] and overlay["topmost"])
                self.assertTrue(overlay["toolwindow"])
                self.assertFalse(overlay["visible"])  # hidden until the first aim
                table.stop()
                self.wait_status("状态：游戏未启动")

    def test_follows_the_table_and_its_minimised_state(self):
        s = self.session
        self.start_vyr()
        self.start_table("--layout", "1", "--at", "100,50")
        self.wait_status(STATUS[1])
        s.probe("move", GAME_TITLE, 300, 200)
        s.wait_until(lambda: (self.overlay() or {}).get("rect", [])[:2] == [300, 200], 5,
                     message="the overlay to follow the table")
        s.probe("minimise", GAME_TITLE)
        self.wait_status("状态：游戏处于最小化")
        s.probe("restore", GAME_TITLE)
        self.wait_status(STATUS[1])

    def test_unknown_and_covered_tables(self):
        s = self.session
        vyr = self.start_vyr()
        table = self.start_table("--layout", "0", "--at", "100,50")
        self.wait_status("状态：未知类型。请设置")
        table.stop()
        self.stop_vyr(vyr)
        # Vyr started after the table lies above it; moved over the table's logo and its frame
        # probe, it covers the table.
        self.start_table("--layout", "2", "--at", "100,50")
        self.start_vyr()
        self.wait_status(STATUS[2])
        s.probe("move", MAIN_TITLE, 101, 50)
        self.wait_status("状态：游戏窗口被遮住。请设置")


class Settings(VyrTestCase):
    def checked(self, control_id):
        return self.control(control_id)["checked"] == 1

    def test_panel_starts_as_the_player_left_it(self):
        self.start_vyr()
        self.assertEqual([self.checked(c) for c in OPTION1], [True, False, False])
        self.assertEqual([self.checked(c) for c in OPTION2], [True, False])
        self.assertTrue(self.checked(CHECK2) and self.checked(CHECK3))
        combo = self.control(COMBO1)
        self.assertEqual(combo["text"], "斯诺克小")
        self.assertEqual(combo["selection"], -1)
        self.assertEqual(combo["items"], ["斯诺克小", "斯诺克大", "8，9球小", "8，9球大"])

    def test_panel_is_drawn_like_the_main_panel_with_every_text_inside(self):
        s = self.session
        self.start_vyr()
        left, top, right, bottom = s.probe("window", MAIN_TITLE)["rect"]
        self.click_control(LABEL_TM)
        s.wait_until(lambda: self.control(FRAME1)["rect"][0] == left, 5, message="the settings panel")
        s.mouse_move(5, 5)
        time.sleep(0.5)
        shot = s.screenshot().crop(left, top, right - left, bottom - top)
        # The main panel's paper and title strip, not the grey of classic dialogs.
        paper, strip = 0xECF4F6, 0x344618  # 0x00BBGGRR of RGB(246, 244, 236) and RGB(24, 70, 52)
        for x, y in ((20, 40), (200, 40), (390, 150), (10, 240)):
            self.assertEqual(shot.pixel(x, y), paper, f"paper at ({x}, {y})")
        self.assertEqual(shot.pixel(200, 10), strip)
        self.assertEqual(shot.pixel(284, 136), strip)  # the Save button, flat in the strip's colour
        # Every control of the panel lies inside the window.
        for control in s.controls(MAIN_TITLE):
            if control["id"] in (FRAME1,) or control["rect"][0] >= right or control["rect"][0] < left:
                continue
            l, t, r, b = control["rect"]
            if l >= left and r > left + 1 and control["visible"]:
                self.assertLessEqual(r, right, control)
                self.assertLessEqual(b, bottom, control)
        # The two-line hint keeps its text, broken at its space.
        self.assertEqual(self.control(256)["text"], "显示窗口被遮住时 请手动选择类型")

    def test_save_stores_and_a_restart_shows_it(self):
        s = self.session
        vyr = self.start_vyr()
        main_left = s.probe("window", MAIN_TITLE)["rect"][0]
        self.click_control(LABEL_TM)
        s.wait_until(lambda: self.control(FRAME1)["rect"][0] == main_left, 5, message="the settings panel")
        self.assertEqual(self.control(FRAME1)["text"], "设置")
        self.press(OPTION1[1])   # 右键
        self.press(OPTION2[1])   # 微调方式2
        self.press(CHECK2)       # 显示辅助线 off
        self.assertEqual([self.checked(c) for c in OPTION1], [False, True, False])
        self.press(COMMAND1)     # 保存
        s.wait_until(lambda: self.control(PICTURE2)["rect"][0] == main_left, 5, message="the main panel again")
        self.assertEqual((self.setting("mzfs"), self.setting("wtfs"), self.setting("Check")), ("1", "1", "10110"))
        self.stop_vyr(vyr)
        self.start_vyr()
        self.assertEqual([self.checked(c) for c in OPTION1], [False, True, False])
        self.assertEqual([self.checked(c) for c in OPTION2], [False, True])
        self.assertEqual((self.checked(CHECK2), self.checked(CHECK3)), (False, True))

    def test_close_stores_nothing(self):
        s = self.session
        self.start_vyr()
        self.click_control(LABEL_TM)
        self.press(OPTION1[2])
        self.press(COMMAND2)     # 关闭
        self.assertIsNone(self.setting("mzfs"))
        self.assertTrue(self.checked(OPTION1[2]))  # in effect until the program ends

    def test_manual_layout_for_a_covered_table(self):
        s = self.session
        self.start_vyr()
        self.start_table("--layout", "0", "--at", "100,50")
        self.wait_status("状态：未知类型。请设置")
        s.probe("combo-select", MAIN_TITLE, COMBO1, 3)
        self.assertEqual(self.control(COMBO1)["selection"], 3)
        # The status stays: the table is still not recognised, but the layout is now known, so the
        # overlay reaches down to that layout's pockets only after a recognised tick; Vyr runs on.
        self.wait_status("状态：未知类型。请设置")


class Depth16(VyrTestCase):
    session_options = {"depth": 16}

    def test_refused_after_yes_and_after_no(self):
        s = self.session
        for button in ("Yes", "No"):
            with self.subTest(button=button):
                vyr = s.start(harness.VYR_EXE)
                box = s.wait_until(lambda: [b for b in s.probe("msgbox") if b["title"] == "发现问题："], 15,
                                   message="the colour-depth message")[0]
                self.assertIn("检测到你的系统颜色不是32位，必须将颜色位数设置为32位才能使用。", box["texts"])
                self.assertEqual(sorted(b["text"].replace("&", "") for b in box["buttons"]), ["No", "Yes"])
                s.probe("msgbox-press", "发现问题：", button)
                self.assertIsNotNone(vyr.wait(15), f"Vyr still runs after {button}")
                self.assertIsNone(s.probe("window", MAIN_TITLE))


if __name__ == "__main__":
    import unittest
    unittest.main()
