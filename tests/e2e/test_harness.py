"""The harness itself: a session leaves nothing running, also when it is interrupted, and its
screen has the depth a test asks for."""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import textwrap
import unittest
from pathlib import Path

import harness

PLAIN_CLOTH = 0x3C8228


def prefix_processes(prefix):
    """Process ids whose environment names this Wine prefix (Wine programs, services, wineserver)."""
    wanted = f"WINEPREFIX={Path(prefix)}".encode()
    found = []
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            environ = (entry / "environ").read_bytes()
        except OSError:
            continue
        if wanted in environ.split(b"\0"):
            found.append(int(entry.name))
    return found


def alive(pid):
    try:
        state = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()[0]
    except (OSError, IndexError):
        return False
    return state != "Z"


class HarnessTest(unittest.TestCase):
    def setUp(self):
        harness.require(harness.PRACTICE_TABLE_EXE)
        harness.require(harness.PROBE_EXE)

    def test_close_ends_every_program_the_wine_server_and_the_screen(self):
        with harness.Session(name="close") as s:
            table = s.start_practice_table()
            other = s.start(harness.PRACTICE_TABLE_EXE, "--at", "0,0", "--size", "50,50")
            xvfb_pid = s._xvfb.pid
            socket = Path(f"/tmp/.X11-unix/X{s.display[1:]}")
            self.assertTrue(socket.exists())
            self.assertTrue(prefix_processes(s.prefix))
            pids = [table.pid, other.pid]
        for pid in pids + [xvfb_pid]:
            self.assertFalse(alive(pid), f"process {pid} still runs")
        self.assertFalse(socket.exists())
        self.assertEqual(prefix_processes(harness.PREFIX), [])

    def test_sigterm_to_the_test_process_still_cleans_up(self):
        script = textwrap.dedent(f"""
            import sys, time
            sys.path.insert(0, {str(Path(harness.__file__).parent)!r})
            import harness
            s = harness.Session(name="interrupted").open()
            table = s.start_practice_table()
            print(table.pid, s._xvfb.pid, flush=True)
            time.sleep(120)
        """)
        child = subprocess.Popen([sys.executable, "-c", script], stdout=subprocess.PIPE, text=True)
        try:
            pids = [int(p) for p in child.stdout.readline().split()]
            self.assertEqual(len(pids), 2, "the child did not start its table")
            self.assertTrue(all(alive(pid) for pid in pids))
            child.send_signal(signal.SIGTERM)
            self.assertIsNotNone(child.wait(60))
        finally:
            if child.poll() is None:
                child.kill()
                child.wait()
            child.stdout.close()
        for pid in pids:
            self.assertFalse(alive(pid), f"process {pid} still runs")
        self.assertEqual(prefix_processes(harness.PREFIX), [])

    def test_screen_depth_is_the_sessions(self):
        for depth in (24, 16):
            with self.subTest(depth=depth), harness.Session(name=f"depth{depth}", depth=depth) as s:
                table = s.start_practice_table()
                left, top = table.window["rect"][:2]
                colour = s.wait_until(lambda: s.probe("pixel", left + 400, top + 300)["colour"],
                                      message="the table's cloth")
                if depth == 24:
                    self.assertEqual(colour, PLAIN_CLOTH)
                else:  # 5-6-5 bits: close to the cloth, not the cloth
                    self.assertNotEqual(colour, PLAIN_CLOTH)
                    for shift in (0, 8, 16):
                        self.assertLessEqual(abs((colour >> shift & 0xFF) - (PLAIN_CLOTH >> shift & 0xFF)), 8)

    def test_a_second_session_on_the_same_prefix_is_refused(self):
        with harness.Session(name="first"):
            with self.assertRaises(RuntimeError):
                harness.Session(name="second").open()


if __name__ == "__main__":
    unittest.main()


class BitmapTest(unittest.TestCase):
    def test_save_writes_back_the_same_picture(self):
        source = harness.ASSETS / "table3.bmp"
        picture = harness.Bitmap.load(source)
        folder = Path(tempfile.mkdtemp(prefix="vyr-bitmap-"))
        self.addCleanup(shutil.rmtree, folder, True)
        target = folder / "picture.bmp"
        picture.crop(3, 5, 101, 7).save(target)  # an odd width, so rows carry padding
        again = harness.Bitmap.load(target)
        self.assertEqual((again.width, again.height), (101, 7))
        self.assertEqual(again, picture.crop(3, 5, 101, 7))
        picture.save(target)
        self.assertEqual(target.read_bytes(), source.read_bytes())
