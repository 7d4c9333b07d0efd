"""Vyr's window on a screen of high DPI, under Wine in a prefix of this module's own (Wine 8 takes
the screen's DPI from HKCU\\Control Panel\\Desktop, value LogPixels): the window, every control of
the settings panel and the main panel and their fonts scale with it (96, 120, 144, 192), the
stored place holds at every scale, and a change of DPI (as when the window moves to another
monitor) lays the window out again."""

import time

import harness
from vyr_session import (CHECK_SMART, FRAME1, LABEL1, LABEL_TM, MAIN_TITLE, OWN_KEY, PICTURE2, SETTINGS_KEY,
                         VyrTestCase)

WM_DPICHANGED = 0x02E0
NOT_RUNNING = "状态：游戏未启动"
TABLE_3 = "状态：8,9球原始窗口"
SCREEN = (1280, 1024)
# Controls whose size follows their text (labels) or their font (the drop-down's edit field).
TEXT_SIZED = {LABEL1, 104, 105, 106, 228, 224, 258, 259}
# The mode line: its text follows the settings (智能选袋 switched on in a test), its width with it.
MODE_LINE = 105
COMBO1 = 250
DROP_DOWNS = (COMBO1, 251, 252)  # the layout, and 目标球 on the 8-ball and the snooker tables


def scaled(value, dpi):
    """Layout pixels on a screen of this DPI, halves away from zero."""
    scaled_value = abs(value) * dpi
    rounded = (scaled_value + 48) // 96
    return rounded if value >= 0 else -rounded


class HighDpi(VyrTestCase):
    session_options = {"prefix": harness.PREFIX.parent / "wineprefix-dpi"}

    def set_dpi(self, dpi, kind="REG_DWORD"):
        # Wine's reg.exe has once ended with 1 and printed nothing on a loaded machine, with the same
        # arguments that work before and after: it gets three tries, and a failure shows each answer.
        answers = []
        for _ in range(3):
            result = self.session.run("reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels", "/t",
                                      kind, "/d", str(dpi), "/f")
            if result.returncode == 0:
                return
            answers.append((result.returncode, result.stdout, result.stderr))
            time.sleep(1)
        self.fail(f"reg add LogPixels {dpi}: {answers}")

    def tearDown(self):
        super().tearDown()
        self.set_dpi(96)

    def places(self):
        """Vyr's window, and each of its controls relative to its container, by control id (the
        drop-down's edit field as "edit")."""
        s = self.session
        window = s.probe("window", MAIN_TITLE)
        listed = s.controls(MAIN_TITLE)
        rects = {window["hwnd"]: window["rect"]}
        rects.update({c["hwnd"]: c["rect"] for c in listed})
        controls = {}
        for c in listed:
            left, top, right, bottom = c["rect"]
            parent = rects[c["parent"]]
            controls[c["id"] if c["class"] != "Edit" else "edit"] = (left - parent[0], top - parent[1], right - left,
                                                                     bottom - top)
        return window["rect"], controls

    def layout(self, dpi):
        """Vyr started on a screen of this DPI: its window and its controls."""
        self.set_dpi(dpi)
        vyr = self.start_vyr()
        try:
            self.wait_status(NOT_RUNNING)  # the status line's width follows its text
            return self.places()
        finally:
            self.stop_vyr(vyr)

    def assert_scaled(self, base, controls, dpi):
        """Every control where the layout at 96 DPI puts it, scaled: each edge within a pixel."""
        self.assertEqual(set(controls), set(base))
        for key, (x, y, w, h) in base.items():
            with self.subTest(control=key, dpi=dpi):
                sx, sy, sw, sh = controls[key]
                if key in ("edit",):
                    continue  # the drop-down's edit field is the system's, inside the drop-down
                self.assertAlmostEqual(sx, scaled(x, dpi), delta=1)
                self.assertAlmostEqual(sy, scaled(y, dpi), delta=1)
                if key == MODE_LINE:
                    pass
                elif key in TEXT_SIZED:
                    # As wide as its text in a font scaled with the screen.
                    self.assertAlmostEqual(sw, w * dpi / 96, delta=2 + w * dpi / 96 * 0.05)
                else:
                    self.assertAlmostEqual(sx + sw, scaled(x + w, dpi), delta=1)
                if key not in DROP_DOWNS:  # a drop-down is as tall as its font makes it
                    self.assertAlmostEqual(sy + sh, scaled(y + h, dpi), delta=1)

    def test_window_and_every_control_scale_with_the_dpi(self):
        s = self.session
        s.probe("reg-delete", SETTINGS_KEY)
        s.probe("reg-delete", OWN_KEY)
        base_window, base = self.layout(96)
        self.assertEqual((base_window[2] - base_window[0], base_window[3] - base_window[1]), (400, 250))
        for dpi in (120, 144, 192):
            window, controls = self.layout(dpi)
            width, height = scaled(400, dpi), scaled(250, dpi)
            self.assertEqual((window[2] - window[0], window[3] - window[1]), (width, height), f"{dpi} DPI")
            # Centred the first time, as at 96 DPI.
            self.assertEqual(window[:2], [(SCREEN[0] - width) // 2, (SCREEN[1] - height) // 2])
            self.assert_scaled(base, controls, dpi)
        # The place kept at 96 DPI holds at 144: the larger window is moved the least to stay on screen.
        s.probe("reg-set", OWN_KEY, "WindowPlace", "870,760")
        window, _ = self.layout(144)
        self.assertEqual(window, [SCREEN[0] - 600, SCREEN[1] - 375, SCREEN[0], SCREEN[1]])
        s.probe("reg-set", OWN_KEY, "WindowPlace", "300,200")
        window, _ = self.layout(144)
        self.assertEqual(window[:2], [300, 200])

    def test_settings_panel_at_144_dpi_and_a_change_of_dpi(self):
        s = self.session
        s.probe("reg-delete", SETTINGS_KEY)
        s.probe("reg-delete", OWN_KEY)
        _, base = self.layout(96)
        self.set_dpi(144)
        self.start_vyr()
        self.wait_status(NOT_RUNNING)
        window = s.probe("window", MAIN_TITLE)["rect"]
        # The gear opens the panel: a real click where the scaled window shows it.
        self.click_control(LABEL_TM)
        s.wait_until(lambda: self.control(FRAME1)["rect"][0] == window[0], 5, message="the settings panel")
        self.assertLessEqual(self.control(PICTURE2)["rect"][2], window[0])  # the main panel out of sight
        self.click_control(CHECK_SMART)
        s.wait_until(lambda: self.control(CHECK_SMART)["checked"] == 1, 3, message="智能选袋 checked by a click")
        s.screenshot(keep_as="settings-144dpi.bmp")
        # Moved to a monitor of 192 DPI: the system says so, and the window lays itself out again.
        answer = s.probe("message", MAIN_TITLE, str(WM_DPICHANGED), str(192 | 192 << 16), "0")
        self.assertTrue(answer["completed"])
        window, controls = self.places()
        self.assertEqual((window[2] - window[0], window[3] - window[1]), (800, 500))
        # The settings panel stays open where it was, every control at 192 DPI.
        base[FRAME1] = (0, base[FRAME1][1], base[FRAME1][2], base[FRAME1][3])
        base[PICTURE2] = (-500, base[PICTURE2][1], base[PICTURE2][2], base[PICTURE2][3])
        self.assert_scaled(base, controls, 192)

    # LogPixels that no Windows offers, and one so large that Vyr's window would not fit beside the
    # game: Vyr starts at once, its window wholly on the screen and never over the game's window.
    # Values no Windows offers: 0, 1, 65535, 2^31 - 1, a text, a negative DWORD.
    HOSTILE = [("REG_DWORD", "0"), ("REG_DWORD", "1"), ("REG_DWORD", "65535"), ("REG_DWORD", "2147483647"),
               ("REG_SZ", "one hundred"), ("REG_DWORD", "0xffffffff")]
    GAME = (20, 20, 820, 620)  # the practice table's window, 800 x 600

    def start_at(self, value, kind="REG_DWORD"):
        """Vyr started with LogPixels `value` beside the table: its window once the tracker sees the
        table (so Vyr answers), and whether Vyr is still running."""
        self.set_dpi(value, kind)
        vyr = self.start_vyr()
        try:
            self.wait_status(TABLE_3, 10)
            return self.session.probe("window", MAIN_TITLE)["rect"]
        finally:
            self.stop_vyr(vyr)

    def test_a_dpi_no_windows_offers_counts_as_96(self):
        self.start_table("--layout", "3", "--at", f"{self.GAME[0]},{self.GAME[1]}")
        for kind, value in self.HOSTILE:
            with self.subTest(kind=kind, value=value):
                left, top, right, bottom = self.start_at(value, kind)
                # Wholly on the screen, beside the game's window, never over it.
                self.assertTrue(0 <= left < right <= SCREEN[0] and 0 <= top < bottom <= SCREEN[1], (left, top, right, bottom))
                game_left, game_top, game_right, game_bottom = self.GAME
                self.assertTrue(right <= game_left or left >= game_right or bottom <= game_top or top >= game_bottom,
                                (left, top, right, bottom))
                if kind == "REG_DWORD":
                    # At 96 DPI, right of the game, where the screen has room for it. (Wine reads a
                    # text in place of the number as a DPI of its own, which may be one Windows offers.)
                    self.assertEqual([left, top, right, bottom], [836, 20, 1236, 270])

    def test_a_scale_too_large_for_the_screen_beside_the_game(self):
        # 500 %: a window of 2000 x 1250 would cover the game. It goes where the screen has most room
        # beside the game, below it (right edges in line), at the largest scale that fits there.
        self.start_table("--layout", "3", "--at", f"{self.GAME[0]},{self.GAME[1]}")
        left, top, right, bottom = self.start_at(480)
        room = SCREEN[1] - self.GAME[3]
        dpi = max(d for d in range(96, 481) if scaled(250, d) <= room)
        self.assertEqual((left, top, right, bottom), (820 - scaled(400, dpi), SCREEN[1] - scaled(250, dpi), 820, SCREEN[1]))
        self.assertGreaterEqual(top, self.GAME[3])
