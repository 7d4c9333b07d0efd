"""probe.exe against a window of known controls: what it reads, what it presses, how it answers."""

import unittest

import harness

FIXTURE_TITLE = "Vyr probe fixture"
STATUS_ID, CHECK_ID, ASK_ID, COMBO_ID, FRAME_ID, NESTED_ID = 101, 201, 301, 401, 500, 501
COMBO_ITEMS = ["斯诺克小", "斯诺克大", "8，9球小", "8，9球大"]
CLR_INVALID = 0xFFFFFFFF
IDYES, IDNO = 6, 7


class ProbeTest(harness.SessionTestCase):
    required = (harness.PROBE_EXE, harness.PROBE_FIXTURE_EXE)

    def start_fixture(self):
        s = self.session
        fixture = s.start(harness.PROBE_FIXTURE_EXE)
        s.wait_for_window(FIXTURE_TITLE, program=fixture)
        return fixture

    def log(self, fixture):
        return fixture.output()[0].splitlines()

    def wait_for_log(self, fixture, line):
        return self.session.wait_until(lambda: line in self.log(fixture), message=f"{line!r} in the fixture's log")

    def control(self, control_id):
        return self.session.find_control(FIXTURE_TITLE, control_id)

    # --- reading ----------------------------------------------------------------------------------

    def test_windows_and_window_describe_the_top_level_window(self):
        s = self.session
        self.start_fixture()
        window = s.probe("window", FIXTURE_TITLE)
        self.assertEqual(window["class"], "VyrProbeFixture")
        self.assertEqual(window["rect"], [300, 200, 700, 500])
        self.assertTrue(window["visible"])
        self.assertFalse(window["iconic"] or window["topmost"] or window["layered"] or window["toolwindow"])
        listed = [w for w in s.probe("windows") if w["title"] == FIXTURE_TITLE]
        self.assertEqual(listed, [window])

    def test_controls_gives_every_descendant_with_its_state(self):
        self.start_fixture()
        controls = {c["id"]: c for c in self.session.controls(FIXTURE_TITLE)}
        self.assertEqual(set(controls), {STATUS_ID, CHECK_ID, ASK_ID, COMBO_ID, FRAME_ID, NESTED_ID})
        cases = [  # id, class, text, checked, selection, items
            (STATUS_ID, "Static", '状态：\t"ready" \\ ok', None, None, []),
            (CHECK_ID, "Button", "显示辅助线", 1, None, []),
            (ASK_ID, "Button", "&Ask", 0, None, []),
            (COMBO_ID, "ComboBox", "", None, -1, COMBO_ITEMS),
            (NESTED_ID, "Button", "Nested", 0, None, []),
        ]
        for control_id, cls, text, checked, selection, items in cases:
            with self.subTest(id=control_id):
                c = controls[control_id]
                self.assertEqual(c["class"].lower(), cls.lower())
                self.assertEqual(c["text"], text)
                self.assertEqual(c["checked"], checked)
                self.assertEqual(c["selection"], selection)
                self.assertEqual(c["items"], items)
                self.assertTrue(c["visible"] and c["enabled"])
        self.assertEqual(controls[NESTED_ID]["parent"], controls[FRAME_ID]["hwnd"])
        left, top = controls[STATUS_ID]["rect"][:2]
        window = self.session.probe("window", FIXTURE_TITLE)
        self.assertTrue(window["rect"][0] < left < window["rect"][2] and window["rect"][1] < top < window["rect"][3])

    def test_missing_windows_and_controls_answer_none(self):
        s = self.session
        self.start_fixture()
        for args in (("window", "No such window"), ("controls", "No such window"), ("close", "No such window"),
                     ("click", FIXTURE_TITLE, "999"), ("combo-select", FIXTURE_TITLE, "999", "0"),
                     ("msgbox-press", "No such box", "OK"), ("reg-get", "Software\\VyrProbeTest\\None", "x")):
            with self.subTest(args=args):
                self.assertIsNone(s.probe(*args))

    def test_bad_arguments_are_refused(self):
        s = self.session
        for args in ((), ("nonsense",), ("window",), ("pixel", "1"), ("pixel", "a", "b"), ("move", "t", "1"),
                     ("click", FIXTURE_TITLE, "x"), ("reg-delete",), ("cursor", "extra")):
            with self.subTest(args=args):
                with self.assertRaises(harness.ProbeError):
                    s.probe(*args)

    def test_pixel_and_cursor(self):
        s = self.session
        self.assertEqual(s.probe("pixel", 5000, 10)["colour"], CLR_INVALID)
        self.assertEqual(s.probe("pixel", -1, 10)["colour"], CLR_INVALID)
        for x, y in ((123, 45), (0, 0), (1279, 1023)):
            with self.subTest(point=(x, y)):
                s.mouse_move(x, y)
                self.assertEqual(s.probe("cursor"), {"x": x, "y": y})

    # --- pressing ---------------------------------------------------------------------------------

    def test_click_toggles_a_check_box_and_notifies_its_parent(self):
        fixture = self.start_fixture()
        answer = self.session.probe("click", FIXTURE_TITLE, CHECK_ID)
        self.assertTrue(answer["completed"])
        self.wait_for_log(fixture, f"clicked {CHECK_ID} check 0")
        self.assertEqual(self.control(CHECK_ID)["checked"], 0)

    def test_combo_select_selects_and_notifies_like_a_user(self):
        fixture = self.start_fixture()
        for index in (2, 0, 3):
            with self.subTest(index=index):
                answer = self.session.probe("combo-select", FIXTURE_TITLE, COMBO_ID, index)
                self.assertEqual(answer["selection"], index)
                self.wait_for_log(fixture, f"selchange {COMBO_ID} {index}")
                self.assertEqual(self.control(COMBO_ID)["selection"], index)
        with self.assertRaises(harness.ProbeError):
            self.session.probe("combo-select", FIXTURE_TITLE, COMBO_ID, 4)

    def test_message_box_is_listed_and_pressed(self):
        s = self.session
        fixture = self.start_fixture()
        s.probe("click", FIXTURE_TITLE, ASK_ID)
        boxes = s.wait_until(lambda: s.probe("msgbox"), message="the question")
        self.assertEqual(len(boxes), 1)
        box = boxes[0]
        self.assertEqual(box["title"], "Fixture question")
        self.assertIn("Really?", box["texts"])
        self.assertEqual({b["id"] for b in box["buttons"]}, {IDYES, IDNO})
        self.assertIsNone(s.probe("msgbox-press", "Fixture question", "Maybe"))
        pressed = s.probe("msgbox-press", "Fixture question", "No")  # the button says "&No"
        self.assertEqual(pressed["id"], IDNO)
        self.wait_for_log(fixture, f"answer {IDNO}")
        s.wait_until(lambda: s.probe("msgbox") == [], message="the question to close")

    def test_minimise_restore_move_and_close(self):
        s = self.session
        fixture = self.start_fixture()
        minimised = s.probe("minimise", FIXTURE_TITLE)
        self.assertTrue(minimised["iconic"])
        self.assertEqual(minimised["rect"][:2], [-32000, -32000])
        restored = s.probe("restore", FIXTURE_TITLE)
        self.assertFalse(restored["iconic"])
        self.assertEqual(restored["rect"], [300, 200, 700, 500])
        moved = s.probe("move", FIXTURE_TITLE, 20, 30)
        self.assertEqual(moved["rect"], [20, 30, 420, 330])
        self.assertTrue(s.probe("close", FIXTURE_TITLE)["posted"])
        self.assertEqual(fixture.wait(20), 0)
        self.assertIn("close", self.log(fixture))

    def test_message_is_sent_and_answered(self):
        s = self.session
        self.start_fixture()
        # WM_GETTEXTLENGTH: the window's procedure answers the length of its title.
        answer = s.probe("message", FIXTURE_TITLE, 0x000E, 0, 0)
        self.assertEqual(answer, {"completed": True, "result": len(FIXTURE_TITLE)})
        self.assertIsNone(s.probe("message", "no such window", 0x000E, 0, 0))
        with self.assertRaises(harness.ProbeError):
            s.probe("message", FIXTURE_TITLE, "WM_CLOSE", 0, 0)

    def test_hotkeys_reports_the_keys_another_program_holds(self):
        s = self.session
        free = s.probe("hotkeys")
        self.assertEqual(free, {f"F{n}": True for n in range(2, 10)})
        fixture = self.start_fixture()
        self.wait_for_log(fixture, "hotkey F5")
        held = s.probe("hotkeys")
        self.assertEqual(held, {f"F{n}": n != 5 for n in range(2, 10)})
        # The probe gave back the keys it could take: a second look sees the same.
        self.assertEqual(s.probe("hotkeys"), held)

    # --- registry ---------------------------------------------------------------------------------

    def test_registry_values_round_trip_in_utf8(self):
        s = self.session
        key = "Software\\VyrProbeTest\\Kelvaro"
        self.addCleanup(lambda: s.probe("reg-delete", "Software\\VyrProbeTest"))
        cases = [("mzfs", "1"), ("名字", "值 \"q\" \\ \t end"), ("empty", "")]
        for value, data in cases:
            with self.subTest(value=value):
                self.assertEqual(s.probe("reg-set", key, value, data)["data"], data)
                self.assertEqual(s.probe("reg-get", key, value)["data"], data)
        self.assertIsNotNone(s.probe("reg-delete", key, "mzfs"))
        self.assertIsNone(s.probe("reg-get", key, "mzfs"))
        self.assertEqual(s.probe("reg-get", key, "名字")["data"], cases[1][1])
        self.assertIsNotNone(s.probe("reg-delete", key))
        self.assertIsNone(s.probe("reg-get", key, "名字"))
        self.assertIsNone(s.probe("reg-delete", key))


if __name__ == "__main__":
    unittest.main()
