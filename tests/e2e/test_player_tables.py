"""Tables of the player's own game: a table whose cloth differs from Vyr's picture by one shade,
captured five times with the balls moved, learned, and aimed at after a restart of Vyr; files in
the tables folder that are not valid are passed over with their reason."""

import json
import os
import shutil
import struct
from pathlib import Path, PureWindowsPath

import harness
from harness import GAME_TITLE
from vyr_session import SETTINGS_KEY, STATUS, VYR_CLI_EXE, VyrTestCase

AT = (100, 50)
# Two object balls each time (the cue ball starts no aim).
SPOTS = ["200,200:2;500,300:6", "320,150:2;620,380:6", "420,260:2;150,330:6", "250,380:2;680,140:6", "560,220:2;330,260:6"]


class PlayerTables(VyrTestCase):
    required = VyrTestCase.required + (VYR_CLI_EXE,)

    def setUp(self):
        super().setUp()
        self.session.probe("reg-set", SETTINGS_KEY, "mzfs", "2")  # aims with F2
        self.folder = self.tables_folder()
        shutil.rmtree(self.folder, ignore_errors=True)
        self.addCleanup(shutil.rmtree, self.folder, True)

    def cli(self, *args):
        result = self.session.run(VYR_CLI_EXE, *args)
        self.assertEqual(result.returncode, 0, result.stderr)
        return json.loads(result.stdout)

    def tables_folder(self):
        """The per-user tables folder (%APPDATA%\\Vyr\\tables) as a Linux path inside the prefix."""
        windows = PureWindowsPath(self.cli("tables")["folders"][0])
        self.assertEqual(windows.drive.upper(), "C:")
        return Path(self.session.prefix) / "drive_c" / Path(*windows.parts[1:])

    def table(self, balls, *extra):
        return self.start_table("--layout", "3", "--at", f"{AT[0]},{AT[1]}", "--balls", balls, *extra)

    def f2_aims_at(self, x, y):
        """Presses F2 with the cursor on window point (x, y); the cursor's window point after it, or
        None when it stayed."""
        s = self.session
        s.mouse_move(AT[0] + x, AT[1] + y)
        s.key("F2")
        try:
            s.wait_until(lambda: s.cursor() != (AT[0] + x, AT[1] + y), 1.5, message="an aim")
        except AssertionError:
            return None
        cx, cy = s.cursor()
        return [cx - AT[0], cy - AT[1]]

    def test_a_tinted_table_works_once_learned(self):
        s = self.session
        self.table(SPOTS[0], "--tint", "1")
        self.start_vyr()
        self.wait_status(STATUS[3])
        self.assertIsNone(self.f2_aims_at(200, 200), "a ball was found on a cloth Vyr does not know")
        self.end_programs()

        captures = []
        for i, balls in enumerate(SPOTS):
            self.table(balls, "--tint", "1")
            path = s.work / f"capture{i}.bmp"
            out = self.cli("capture", "-o", s.winpath(path))
            self.assertEqual(out["rect"], [AT[0], AT[1], 800, 600])
            self.assertEqual(out["layout"], 3)
            captures.append(s.winpath(path))
            self.end_programs()
        learned = self.cli("learn", *captures, "-o", str(PureWindowsPath(self.cli("tables")["folders"][0]) / "3.bmp"))
        self.assertEqual((learned["undecided"], learned["valid"]), (0, True))
        # The learned picture is the empty tinted table, pixel for pixel.
        self.table("", "--tint", "1")
        empty = s.work / "empty.bmp"
        self.cli("capture", "-o", s.winpath(empty))
        self.end_programs()
        self.assertEqual(harness.Bitmap.load(self.folder / "3.bmp"), harness.Bitmap.load(empty).crop(0, 0, 800, 464))
        self.assertEqual(self.cli("tables")["tables"][2]["in_use"].lower(),
                         str(PureWindowsPath(self.cli("tables")["folders"][0]) / "3.bmp").lower())

        # Restarted, Vyr compares with the learned picture: the aim works.
        self.table(SPOTS[0], "--tint", "1")
        self.start_vyr()
        self.wait_status(STATUS[3])
        shot = s.work / "shot.bmp"
        self.cli("capture", "-o", s.winpath(shot))
        expected = self.cli("aim", s.winpath(shot), 202, 199, "--layout", "3")
        self.assertTrue(expected["found"])
        self.assertEqual(self.f2_aims_at(202, 199), expected["cursor"])

    def test_invalid_files_are_passed_over(self):
        good = (harness.ASSETS / "table3.bmp").read_bytes()
        eight = bytearray(good[:54]) + bytes(1024) + bytes(800 * 464)
        struct.pack_into("<H", eight, 28, 8)
        struct.pack_into("<I", eight, 10, 54 + 1024)
        small = bytearray(good)
        struct.pack_into("<ii", small, 18, 640, 400)
        wrong = bytearray(good)
        offset = struct.unpack_from("<I", good, 10)[0]
        at = offset + (464 - 1 - 30) * (((800 * 24 + 31) // 32) * 4) + 400 * 3
        wrong[at:at + 3] = bytes((0x4E, 0x39, 0x1A))  # the snooker frame's colour at (400, 30)
        cases = {"truncated": (good[: len(good) // 2], "truncated"), "8-bit": (bytes(eight), "8-bit"),
                 "wrong size": (bytes(small), "smaller than"), "wrong colour": (bytes(wrong), "(400, 30)")}
        self.folder.mkdir(parents=True, exist_ok=True)
        for name, (data, reason) in cases.items():
            with self.subTest(case=name):
                (self.folder / "3.bmp").write_bytes(data)
                three = self.cli("tables")["tables"][2]
                self.assertEqual(three["in_use"], "built-in")
                self.assertIn(reason, three["rejected"][0]["reason"])
        # Beside the last bad file, things that are no files: a folder named like a picture is
        # listed as one; a FIFO and a link to /dev/zero, which Wine does not show to Windows
        # programs, hold neither program.
        (self.folder / "4.bmp").mkdir()
        os.mkfifo(self.folder / "1.bmp")
        (self.folder / "2.bmp").symlink_to("/dev/zero")
        tables = self.cli("tables")["tables"]
        self.assertEqual([t["in_use"] for t in tables], ["built-in"] * 4)
        self.assertIn("not a regular file: a folder", tables[3]["rejected"][0]["reason"])
        # Vyr starts and aims with its built-in picture, the last bad file still in place.
        self.table(SPOTS[0])
        self.start_vyr()
        self.wait_status(STATUS[3])
        shot = self.session.work / "shot.bmp"
        self.cli("capture", "-o", self.session.winpath(shot))
        expected = self.cli("aim", self.session.winpath(shot), 201, 201, "--layout", "3")
        self.assertEqual(self.f2_aims_at(201, 201), expected["cursor"])
