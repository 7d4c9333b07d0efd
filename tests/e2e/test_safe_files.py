"""Files under Wine. vyr-cli.exe writes through the one writer: a link at the target is replaced,
never followed; a device, a folder, a FIFO are refused and left alone; a missing folder is an error
and is not made. vyr.exe, at start, removes what its own saves left half-written in its tables
folder, and nothing else."""

import json
import os
import shutil
import stat
import sys
import time
import unittest
from pathlib import Path, PureWindowsPath

import harness
from vyr_session import COMMAND3, MAIN_TITLE, STATUS, VYR_CLI_EXE, VyrTestCase

NOT_RUNNING = "状态：游戏未启动"

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "pylib"))
from bmpfile import Picture  # noqa: E402


class SafeFiles(VyrTestCase):
    required = VyrTestCase.required + (VYR_CLI_EXE,)

    def setUp(self):
        super().setUp()
        self.dir = self.session.work / "safe-files"
        shutil.rmtree(self.dir, ignore_errors=True)
        (self.dir / "out").mkdir(parents=True)
        self.addCleanup(shutil.rmtree, self.dir, True)
        self.precious = self.dir / "precious.txt"
        self.precious.write_bytes(b"the user's own file")

    def cli(self, *args):
        return self.session.run(VYR_CLI_EXE, *map(str, args))

    @staticmethod
    def winpath(path):
        """The Windows name of a Linux path, a link at its end left as it is."""
        return "Z:" + str(Path(path).parent.resolve() / Path(path).name).replace("/", "\\")

    def test_vyr_cli_writes_only_where_a_file_may_stand(self):
        # Five captures of table 3, a ball elsewhere in each: every pixel is decided.
        table = Picture.read(harness.ASSETS / "table3.bmp").grown(600)
        captures = []
        for i in range(5):
            path = self.dir / f"capture{i}.bmp"
            Picture.read(harness.ASSETS / "table3.bmp").grown(600).ball(150 + 120 * i, 180 + 40 * i, 12.6).write(path)
            captures.append(self.session.winpath(path))
        out = self.dir / "out"

        def learn(target):
            return self.cli("learn", *captures, "-o", target)

        # A link to the user's file at the target: the link is replaced by the picture.
        (out / "o.bmp").symlink_to(self.precious)
        result = learn(self.winpath(out / "o.bmp"))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(json.loads(result.stdout)["undecided"], 0)
        self.assertFalse((out / "o.bmp").is_symlink())
        self.assertEqual(Picture.read(out / "o.bmp").rows, table.rows[:464])
        self.assertEqual(self.precious.read_bytes(), b"the user's own file")
        self.assertEqual(sorted(p.name for p in out.iterdir()), ["o.bmp"])

        # What is no regular file is refused with one line and left as it was.
        os.mkfifo(out / "fifo.bmp")
        (out / "folder.bmp").mkdir()
        cases = [(out / "folder.bmp", "not a regular file: a folder, left as it is"),
                 (out / "fifo.bmp", "fifo.bmp: "),  # Wine shows Windows programs no FIFO: refused all the same
                 ("NUL", "not a regular file: a device, left as it is"),
                 (self.dir / "no" / "such" / "o.bmp", "does not exist")]
        if os.geteuid() == 0:
            os.mknod(out / "full.bmp", stat.S_IFCHR | 0o666, os.makedev(1, 7))
            cases.append((out / "full.bmp", "full.bmp: "))
        for target, reason in cases:
            with self.subTest(target=str(target)):
                name = target if isinstance(target, str) else self.winpath(target)
                result = learn(name)
                self.assertEqual((result.returncode, result.stdout), (2, ""), result.stderr)
                self.assertEqual(result.stderr.count("\n"), 1, result.stderr)
                self.assertIn(reason, result.stderr)
        self.assertTrue(stat.S_ISFIFO(os.lstat(out / "fifo.bmp").st_mode))
        self.assertTrue((out / "folder.bmp").is_dir())
        if os.geteuid() == 0:
            self.assertTrue(stat.S_ISCHR(os.lstat(out / "full.bmp").st_mode))
        self.assertFalse((self.dir / "no").exists())
        self.assertEqual(sorted(p.name for p in out.iterdir()),
                         sorted(["o.bmp", "fifo.bmp", "folder.bmp"] + (["full.bmp"] if os.geteuid() == 0 else [])))

    def test_vyr_removes_the_leftovers_of_its_own_saves_at_start(self):
        folder = self.tables_folder()
        folder.mkdir(parents=True)
        leftovers = ["3.bmp.vyr-0123456789abcdef.tmp", "3.progress.vyr-fedcba9876543210.tmp", "4.progress.tmp4711"]
        kept = ["3.bmp.tmp", "3.bmp.vyr-0123456789ABCDEF.tmp", "5.bmp.vyr-0123456789abcdef.tmp", "notes.txt",
                "3.progress"]
        for name in leftovers + kept:
            (folder / name).write_bytes(name.encode())
        # A link under one of Vyr's own names (Wine shows it to Windows programs as the file it
        # points to): neither it nor that file is touched.
        (folder / "1.bmp.vyr-1111111111111111.tmp").symlink_to(self.precious)
        kept.append("1.bmp.vyr-1111111111111111.tmp")
        self.start_vyr()
        self.session.wait_until(lambda: not (folder / leftovers[0]).exists(), 10, message="the leftovers to go")
        self.assertEqual(sorted(p.name for p in folder.iterdir()), sorted(kept))
        self.assertTrue((folder / "1.bmp.vyr-1111111111111111.tmp").is_symlink())
        self.assertEqual(self.precious.read_bytes(), b"the user's own file")
        self.assertIsNotNone(self.session.probe("window", MAIN_TITLE))

    def test_twenty_thousand_leftovers_never_hold_up_the_start(self):
        # A removal costs about a millisecond under Wine: the window answers at once, the cleaning
        # goes on between its messages, and each start removes at most 4096; the rest wait.
        folder = self.tables_folder()
        folder.mkdir(parents=True)
        planted = 20000
        for i in range(planted):
            (folder / f"{'3.bmp' if i % 2 else '4.progress'}.vyr-{i * 7919:016x}.tmp").write_bytes(b"")
        (folder / "notes.txt").write_bytes(b"the player's")

        def left():
            return sum(1 for name in os.listdir(folder) if ".vyr-" in name)

        def settled():
            """The number left once it has not changed for three seconds."""
            seen = []

            def still():
                seen.append(left())
                return len(seen) > 6 and len(set(seen[-7:])) == 1
            self.session.wait_until(still, 60, 0.5, message="the cleaning to stop")
            return seen[-1]

        for start in (1, 2):
            with self.subTest(start=start):
                vyr = self.start_vyr()
                self.wait_status(NOT_RUNNING)
                self.assertEqual(settled(), planted - start * 4096)
                self.stop_vyr(vyr)
        self.assertEqual((folder / "notes.txt").read_bytes(), b"the player's")

    def test_links_of_vyrs_own_folders_are_read_and_never_written(self):
        # %APPDATA%\Vyr or its tables a link to a folder elsewhere (under Wine, links of the Linux
        # side: Wine makes no junctions): Vyr reads the table learned there and writes nothing there,
        # neither a save, nor the relearn button's deletion, nor a folder, nor a removed leftover.
        tables = self.tables_folder()
        vyr_folder = tables.parent
        elsewhere = self.dir / "elsewhere"
        picture = (harness.ASSETS / "table3.bmp").read_bytes()  # the practice table's own layout 3
        leftover = "3.progress.vyr-0123456789abcdef.tmp"

        def stock(folder, learned=True):
            folder.mkdir(parents=True, exist_ok=True)
            if learned:
                (folder / "3.bmp").write_bytes(picture)
            (folder / leftover).write_bytes(b"half written")

        def snapshot():
            return sorted((str(p.relative_to(elsewhere)), p.read_bytes() if p.is_file() else None)
                          for p in elsewhere.rglob("*"))

        def vyr_folder_link(target):
            stock(elsewhere / "tables")
            vyr_folder.symlink_to(target, target_is_directory=True)

        def tables_link(target, learned=True):
            vyr_folder.mkdir(parents=True)
            if learned is not None:
                stock(elsewhere, learned)
            tables.symlink_to(target, target_is_directory=True)

        cases = [
            ("Vyr's folder a link", lambda: vyr_folder_link(elsewhere), True),
            ("tables a link", lambda: tables_link(elsewhere), True),
            ("tables a relative link", lambda: tables_link(os.path.relpath(elsewhere, vyr_folder)), True),
            # Wine shows Windows programs no link of the Linux side whose target is gone: for Vyr
            # nothing is there, and it cannot make its folder there; nothing is made, nothing written.
            ("tables a link to a folder that is gone", lambda: tables_link(elsewhere / "gone", None), None),
        ]
        self.start_table("--layout", "3", "--at", "100,50")
        for name, make, learned in cases:
            with self.subTest(name):
                shutil.rmtree(elsewhere, ignore_errors=True)
                elsewhere.mkdir()
                make()
                before = snapshot()
                vyr = self.start_vyr()
                try:
                    self.wait_status(STATUS[3])
                    if learned:
                        self.session.wait_until(lambda: self.table_line() == "球台：已学会", 10, 0.3,
                                                message="the table learned there read")
                    self.press(COMMAND3)
                    if learned is not None:
                        self.session.wait_until(lambda: self.table_line() == "球台：无法保存，文件夹链接到别处", 10,
                                                0.3, message="the second line to say why nothing is saved")
                    else:
                        time.sleep(2.5)  # a tracker tick after the relearn
                finally:
                    self.stop_vyr(vyr)
                    self.assertEqual(snapshot(), before)
                    for link in (tables, vyr_folder):
                        if link.is_symlink():
                            link.unlink()
                    shutil.rmtree(vyr_folder, ignore_errors=True)
        self.assertEqual(self.precious.read_bytes(), b"the user's own file")

    def test_vyr_makes_its_own_tables_folder_at_start(self):
        # So that vyr-cli learn -o has a place to write to; nothing else is made.
        folder = self.tables_folder()
        self.assertFalse(folder.parent.exists())
        self.start_vyr()
        self.session.wait_until(folder.is_dir, 5, message="the tables folder")
        self.assertEqual(list(folder.iterdir()), [])
        self.assertEqual(sorted(p.name for p in folder.parent.iterdir()), ["tables"])

    def test_relearning_removes_a_link_never_what_it_points_to(self):
        # The player linked files of their own into the tables folder; the relearn button forgets
        # the table: the links go, the files they point to stay.
        folder = self.tables_folder()
        folder.mkdir(parents=True)
        (folder / "3.bmp").symlink_to(self.precious)
        (folder / "3.progress").symlink_to(self.precious)
        self.start_table("--layout", "3", "--at", "100,50")
        self.start_vyr()
        self.wait_status(STATUS[3])
        self.press(COMMAND3)
        self.session.wait_until(lambda: not (folder / "3.bmp").is_symlink() and not (folder / "3.progress").is_symlink(),
                                5, message="the links to go")
        self.assertEqual(self.precious.read_bytes(), b"the user's own file")
        self.assertEqual(sorted(p.name for p in folder.iterdir() if ".vyr-" in p.name), [])  # nothing half-done

    def tables_folder(self):
        """%APPDATA%\\Vyr\\tables as a Linux path inside the prefix."""
        result = self.cli("tables")
        self.assertEqual(result.returncode, 0, result.stderr)
        windows = PureWindowsPath(json.loads(result.stdout)["folders"][0])
        self.assertEqual(windows.drive.upper(), "C:")
        return Path(self.session.prefix) / "drive_c" / Path(*windows.parts[1:])


if __name__ == "__main__":
    unittest.main()
