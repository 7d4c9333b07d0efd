"""The download: the zip holds the three programs, the README, its pictures and reference pages, the
players' guide and the licence, all in one folder vyr-VERSION; every link of the README resolves inside it; vyr-cli.exe
from it tells that version; and vyr.exe taken out of it alone starts under a fresh Wine prefix."""

import os
import re
import shutil
import tempfile
import unittest
import zipfile
from pathlib import Path

import harness
from vyr_session import MAIN_TITLE

PACKAGE = os.environ.get("VYR_PACKAGE")
VERSION = os.environ.get("VYR_VERSION", "")
FOLDER = f"vyr-{VERSION}/"


class Package(unittest.TestCase):
    def setUp(self):
        # ctest makes the package first and names it; by hand, without the name, there is nothing to test.
        if not PACKAGE:
            self.skipTest("VYR_PACKAGE does not name the package")
        self.assertTrue(Path(PACKAGE).is_file(), f"the package {PACKAGE} is missing")
        self.dir = Path(tempfile.mkdtemp(prefix="vyr-package-"))
        self.addCleanup(shutil.rmtree, self.dir, True)

    def test_contents(self):
        self.assertRegex(VERSION, r"^\d+\.\d+\.\d+$")
        docs = sorted(f"docs/{p.name}" for p in (harness._REPO / "docs").iterdir() if p.suffix in (".png", ".md"))
        self.assertTrue(any(name.endswith(".md") for name in docs))
        with zipfile.ZipFile(PACKAGE) as archive:
            names = archive.namelist()
            # Everything inside the one folder: unpacked anywhere, nothing lands beside it.
            outside = [name for name in names if not name.startswith(FOLDER)]
            self.assertEqual(outside, [], f"entries outside {FOLDER}")
            files = [name[len(FOLDER):] for name in names if not name.endswith("/")]
            self.assertEqual(sorted(files),
                             sorted(["LICENSE", "README.md", "使用说明.txt", "practice-table.exe", "vyr-cli.exe", "vyr.exe",
                                     *docs]))
            self.assertIsNone(archive.testzip())
            # A name beyond ASCII (the guide's) is marked as UTF-8, else Windows reads it in the local code page.
            for info in archive.infolist():
                if not info.filename.isascii():
                    self.assertTrue(info.flag_bits & 0x800, f"{info.filename} is not marked as UTF-8")

    def test_every_link_of_the_readme_resolves_in_the_zip(self):
        with zipfile.ZipFile(PACKAGE) as archive:
            names = set(archive.namelist())
            readme = archive.read(FOLDER + "README.md").decode("utf-8")
        links = re.findall(r"\]\(([^)#][^)]*)\)", readme)
        local = [link for link in links if "://" not in link and not link.startswith("mailto:")]
        self.assertTrue(local, "the README links no picture")
        for link in local:
            self.assertIn(FOLDER + link.split("#")[0], names, f"the README links {link}, which the zip lacks")

    def test_vyr_cli_from_the_zip_tells_its_version(self):
        with zipfile.ZipFile(PACKAGE) as archive:
            archive.extractall(self.dir / "unpacked")
        with harness.Session(name="package-version") as s:
            result = s.run(self.dir / "unpacked" / FOLDER / "vyr-cli.exe", "--version")
        self.assertEqual((result.returncode, result.stdout.strip(), result.stderr), (0, f"vyr-cli {VERSION}", ""))

    def test_vyr_alone_starts_under_a_fresh_prefix(self):
        with zipfile.ZipFile(PACKAGE) as archive:
            archive.extract(FOLDER + "vyr.exe", self.dir / "alone")
        with harness.Session(prefix=self.dir / "prefix", name="package") as s:
            vyr = s.start(self.dir / "alone" / FOLDER / "vyr.exe")
            s.wait_for_window(MAIN_TITLE, timeout=60, program=vyr)
            s.wait_until(lambda: (s.find_control(MAIN_TITLE, 101) or {}).get("text") == "状态：游戏未启动", 10,
                         message="the tracker's first status")
            self.assertEqual(s.probe("msgbox"), [])
            self.assertTrue(vyr.alive)


if __name__ == "__main__":
    unittest.main()
