"""scripts/run's practice session (scripts/practice.py): its headless scripted run keeps a Wine
prefix of its own, so that a session on the player's display afterwards starts as a fresh Vyr
does (the automatic aim mode, nothing learned), with Vyr's window beside the practice table, not
on it."""

import json
import os
import subprocess
import sys
import time
import unittest

import harness
from harness import GAME_TITLE

PRACTICE = harness._REPO / "scripts" / "practice.py"
MAIN_TITLE = "Vyr"
OPTION1 = (210, 211, 212)
LABEL_TABLE = 104


def overlap(a, b):
    """Whether two rectangles (left, top, right, bottom) share a pixel."""
    return a[0] < b[2] and b[0] < a[2] and a[1] < b[3] and b[1] < a[3]


class PracticeRun(harness.SessionTestCase):
    required = (harness.VYR_EXE, harness.PRACTICE_TABLE_EXE, harness.PROBE_EXE)

    def setUp(self):
        super().setUp()
        if not PRACTICE.is_file():
            raise unittest.SkipTest("scripts/practice.py is not in this tree")
        self.run_dir = self.session.work / "run"
        self.env = dict(os.environ, VYR_RUN_DIR=str(self.run_dir), VYR_SHOTS_DIR=str(self.session.work / "shots"),
                        VYR_BIN=str(harness.VYR_EXE.parent), VYR_E2E_WORKDIR=str(self.run_dir / "work"),
                        VYR_EXE=str(harness.VYR_EXE), VYR_PRACTICE_TABLE_EXE=str(harness.PRACTICE_TABLE_EXE),
                        VYR_PROBE_EXE=str(harness.PROBE_EXE), PYTHONDONTWRITEBYTECODE="1")
        for name in ("VYR_E2E_PREFIX", "DISPLAY"):
            self.env.pop(name, None)
        # The player's session uses the prefix in the run folder; the probe looks into it.
        self.player = dict(self.session.env, WINEPREFIX=str(self.run_dir / "wineprefix"))

    def probe(self, *args):
        """The probe's answer about the player's session (its own prefix), or None."""
        out, err = self.session.work / "probe.out", self.session.work / "probe.err"
        # Files, not pipes: Wine's background processes would hold a pipe open.
        with open(out, "wb") as o, open(err, "wb") as e:
            code = subprocess.call(["wine", str(harness.PROBE_EXE), *args], env=self.player, stdout=o, stderr=e,
                                   stdin=subprocess.DEVNULL, timeout=60, cwd=self.session.work)
        if code == 1:
            return None
        self.assertEqual(code, 0, err.read_text(errors="replace"))
        return json.loads(out.read_text(encoding="utf-8"))

    def test_a_session_after_the_scripted_run_starts_fresh_beside_the_table(self):
        # The scripted run, headless: its first step (the hot-key mode set, the table recognised).
        scripted = subprocess.run([sys.executable, str(PRACTICE), "--script", "--steps", "1"], env=self.env,
                                  capture_output=True, text=True, timeout=600)
        self.assertEqual(scripted.returncode, 0, scripted.stdout + scripted.stderr)
        self.assertTrue((self.session.work / "shots" / "1-table-recognised.png").is_file())

        # Then a session on the player's display.
        log = open(self.session.work / "player.log", "w+")
        self.addCleanup(log.close)
        player = subprocess.Popen([sys.executable, str(PRACTICE)], env=dict(self.env, DISPLAY=self.session.display),
                                  stdout=log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
        try:
            # Once the script has started both, the player's prefix is made and in use.
            self.session.wait_until(lambda: "are running" in self.session.read_text(log.name) or player.poll() is not None,
                                    300, 1.0, "the session started")
            self.assertIsNone(player.poll(), self.session.read_text(log.name))
            vyr = self.session.wait_until(lambda: (self.probe("window", MAIN_TITLE) or {}).get("visible") and
                                          self.probe("window", MAIN_TITLE), 60, 0.5, "Vyr's window")
            table = self.session.wait_until(lambda: self.probe("window", GAME_TITLE), 30, 0.5, "the table's window")
            self.assertFalse(overlap(vyr["rect"], table["rect"]), (vyr["rect"], table["rect"]))
            # As a fresh Vyr starts: the automatic aim mode, nothing stored of the scripted run.
            controls = {c["id"]: c for c in self.probe("controls", MAIN_TITLE)}
            self.assertEqual([controls[i]["checked"] for i in OPTION1], [1, 0, 0])
            self.assertIsNone(self.probe("reg-get", r"Software\Tavrel\Kelvaro", "mzfs"))
            time.sleep(2.5)  # a tracker tick: the table is recognised, and nothing of it is learned yet
            line = {c["id"]: c for c in self.probe("controls", MAIN_TITLE)}[LABEL_TABLE]["text"]
            # (After one scene only the pixels under its balls at rest may count as learned.)
            learning = line.startswith("球台：学习中 ") and line.endswith("%") and int(line[7:-1]) <= 5
            self.assertTrue(line == "球台：内置图片" or learning, line)
            self.probe("close", MAIN_TITLE)
            self.assertEqual(player.wait(60), 0, (log.seek(0), log.read())[1])
        finally:
            if player.poll() is None:
                player.terminate()
                player.wait(30)
