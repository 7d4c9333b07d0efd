"""Vyr learns, by itself, a table whose artwork differs from its own picture on every pixel of the
cloth, while the game is played: the practice table shows a textured cloth, then a cloth lit from
one side, with ten balls that jump to new places every five seconds and a cue that follows the
mouse. Nothing is in %APPDATA%\\Vyr at the start."""

import json
import sys
import time
from pathlib import Path, PureWindowsPath

import harness
from vyr_session import SETTINGS_KEY, STATUS, VYR_CLI_EXE, VyrTestCase

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "pylib"))
import table_art  # noqa: E402
from bmpfile import Picture  # noqa: E402

AT = (100, 50)
LAYOUT = 3
LEARNED = "球台：已学会"
CHANGED = "球台：图片不符，重新学习"
BALL = (300, 250)  # where a ball lies on the table used for the aim


class LearningArtwork(VyrTestCase):
    required = VyrTestCase.required + (VYR_CLI_EXE,)

    def setUp(self):
        super().setUp()
        s = self.session
        s.probe("reg-set", SETTINGS_KEY, "mzfs", "2")  # aims with F2
        windows = PureWindowsPath(self.cli("tables")["folders"][0])
        self.folder = Path(s.prefix) / "drive_c" / Path(*windows.parts[1:])  # %APPDATA%\Vyr\tables
        self.assertFalse(self.folder.parent.exists(), "something of Vyr's in %APPDATA% at the start")
        built_in = table_art.built_in(LAYOUT)
        self.pictures = {"textured": table_art.textured(built_in, LAYOUT),
                         "lit": table_art.lit_from_side(built_in, LAYOUT, side="left")}
        for name, picture in self.pictures.items():
            picture.write(s.work / f"{name}.bmp")
        self.cloth = table_art.cloth_pixels(built_in, LAYOUT)

    def cli(self, *args):
        result = self.session.run(VYR_CLI_EXE, *args)
        self.assertEqual(result.returncode, 0, result.stderr)
        return json.loads(result.stdout)

    def play(self, artwork):
        """The table with this artwork, played on: ten balls jumping every 5 s, the cue."""
        s = self.session
        return self.start_table("--layout", str(LAYOUT), "--at", f"{AT[0]},{AT[1]}",
                                "--picture", s.winpath(s.work / f"{artwork}.bmp"),
                                "--ball-count", "10", "--shuffle", "5", "--seed", "11", "--cue")

    def move_vyr_off_the_table(self):
        """Vyr learns nothing under its own window (it starts in the middle of the screen, over the
        table): the player keeps it beside the game."""
        self.drag_vyr_below(AT[1] + 600)
        self.session.mouse_move(AT[0] + 820, AT[1] + 300)  # the mouse rests beside the table; the cue points at it

    def line_until(self, text, timeout):
        """Every text of the second line until it says `text`."""
        seen = []
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            line = self.table_line()
            if not seen or seen[-1] != line:
                seen.append(line)
            if line == text:
                return seen
            time.sleep(0.5)
        self.fail(f"the second line did not say {text!r} within {timeout} s: {seen}")

    def assert_saved(self, artwork):
        saved = Picture.read(self.folder / f"{LAYOUT}.bmp")
        truth = self.pictures[artwork]
        wrong = [(x, y) for x, y in self.cloth if saved.pixel(x, y) != truth.pixel(x, y)]
        self.assertEqual(wrong[:10], [], f"{len(wrong)} cloth pixels of the saved picture are not the {artwork} cloth")

    def f2_aims_as_vyr_cli_does(self, artwork):
        """On a table of this artwork with a ball at BALL, F2 puts the cursor on vyr-cli's aim point
        for a screenshot of it, with the true picture as the reference."""
        s = self.session
        shot = s.work / "shot.bmp"
        self.cli("capture", "-o", s.winpath(shot))
        truth = s.work / f"truth-{artwork}"
        truth.mkdir(exist_ok=True)
        self.pictures[artwork].write(truth / f"{LAYOUT}.bmp")
        x, y = BALL[0] + 2, BALL[1] - 1
        expected = self.cli("aim", s.winpath(shot), x, y, "--layout", str(LAYOUT), "--tables", s.winpath(truth))
        self.assertTrue(expected["found"])
        s.mouse_move(AT[0] + x, AT[1] + y)
        s.key("F2")
        s.wait_until(lambda: [s.cursor()[0] - AT[0], s.cursor()[1] - AT[1]] == expected["cursor"], 3, 0.05,
                     message="the cursor on vyr-cli's aim point")

    def test_learns_a_table_it_has_never_seen_and_learns_again_when_it_changes(self):
        s = self.session
        s.mouse_move(5, 5)
        table = self.play("textured")
        vyr = self.start_vyr()
        self.wait_status(STATUS[LAYOUT])
        self.move_vyr_off_the_table()
        seen = self.line_until(LEARNED, 180)
        self.assertTrue(any(t.startswith("球台：学习中 ") and t.endswith("%") for t in seen), seen)
        self.assert_saved("textured")

        # The aim, on the same artwork with a ball where the test knows it.
        table.stop()
        self.start_table("--layout", str(LAYOUT), "--at", f"{AT[0]},{AT[1]}",
                         "--picture", s.winpath(s.work / "textured.bmp"), "--balls", f"{BALL[0]},{BALL[1]}:2")
        time.sleep(2.5)  # a tracker tick sees the table
        self.assertEqual(self.table_line(), LEARNED)
        self.f2_aims_as_vyr_cli_does("textured")

        # Restarted, Vyr knows the table at once.
        self.stop_vyr(vyr)
        self.start_vyr()
        self.wait_status(STATUS[LAYOUT])
        self.session.wait_until(lambda: self.table_line() == LEARNED, 4, 0.2, "learned at once")
        self.move_vyr_off_the_table()

        # The player changes the cloth: Vyr notices and learns the new one.
        self.end_table_only()
        self.play("lit")
        seen = self.line_until(CHANGED, 60)
        seen += self.line_until(LEARNED, 180)
        self.assertTrue(any(t.startswith("球台：学习中 ") for t in seen), seen)
        self.assert_saved("lit")
