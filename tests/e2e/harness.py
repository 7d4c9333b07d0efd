"""End-to-end harness: Windows programs under Wine on a private Xvfb screen, driven like a user.

A `Session` owns one Xvfb screen and one Wine environment (a shared, once-initialised prefix).
Everything it starts it ends, by process id, when it closes, also when a test fails or the run is
interrupted; then it ends the Wine server of its own prefix and stops its Xvfb.

    import harness

    class TableTest(harness.SessionTestCase):    # one session for the class; each test's programs
        def test_click(self):                     # are ended after the test
            s = self.session
            clicks = s.work / "clicks.txt"
            s.start_practice_table("--at", "100,50", "--clicks", s.winpath(clicks))
            s.mouse_move(150, 80)
            s.click("left")
            s.wait_until(lambda: "left 50 30" in s.read_text(clicks), message="the click")

    with harness.Session(depth=16) as s:          # or by hand, as a context manager
        vyr = s.start(harness.require(harness.VYR_EXE))
        s.wait_until(lambda: s.probe("msgbox"), message="a message box")

Programs: `start(exe, *args)` -> Program (pid, wait(timeout) -> exit code or None, alive, stop(),
output()); `run(exe, *args)` -> CompletedProcess; `start_practice_table(*args)` also waits for its
window. Input (xdotool): `mouse_move(x, y)`, `click(button)`, `mouse_down/up(button)`, `key(name)`.
Observation: `cursor()` -> (x, y); `screenshot()` -> Bitmap (pixel(x, y) as 0x00BBGGRR, crop,
diff); `probe(*args)` -> probe.exe's JSON, or None when the window or control is not found;
`wait_for_window(title)`, `controls(title)`, `find_control(title, id)`. `wait_until(predicate,
timeout, interval)` -> the first truthy value, or AssertionError naming the last one.

Paths come from the environment that ctest sets (defaults: the windows build tree):
VYR_PRACTICE_TABLE_EXE, VYR_PROBE_EXE, VYR_PROBE_FIXTURE_EXE, VYR_EXE, VYR_E2E_PREFIX (the Wine prefix, initialised once
per run, guarded by a marker file), VYR_E2E_WORKDIR (each session's files: program output, kept
screenshots). `require(path)` skips a test whose program is not built.

By hand:  python3 tests/e2e/harness.py run test_practice_table [test_...]
          python3 tests/e2e/harness.py init-prefix   (what ctest runs first: a fresh work root, the prefix)
"""

import atexit
import ctypes
import fcntl
import json
import os
import re
import select
import shutil
import signal
import struct
import subprocess
import sys
import time
import unittest
from pathlib import Path

GAME_TITLE = "QQGame-桌Q(2D桌球)角色版"

_HERE = Path(__file__).resolve().parent
_REPO = _HERE.parent.parent
_BUILD = _REPO / "build" / "windows"


def _path_from_env(name, default):
    value = os.environ.get(name)
    return Path(value) if value else Path(default)


PRACTICE_TABLE_EXE = _path_from_env("VYR_PRACTICE_TABLE_EXE", _BUILD / "bin/practice-table.exe")
PROBE_EXE = _path_from_env("VYR_PROBE_EXE", _BUILD / "bin/probe.exe")
PROBE_FIXTURE_EXE = _path_from_env("VYR_PROBE_FIXTURE_EXE", _BUILD / "bin/probe-fixture.exe")
VYR_EXE = _path_from_env("VYR_EXE", _BUILD / "bin/vyr.exe")
PREFIX = _path_from_env("VYR_E2E_PREFIX", _BUILD / "e2e/wineprefix")
WORK_ROOT = _path_from_env("VYR_E2E_WORKDIR", _BUILD / "e2e/work")
ASSETS = _REPO / "assets"  # the reference pictures table1.bmp .. table4.bmp

# How long a program gets to end after SIGTERM before it is killed.
GRACE_SECONDS = 3.0
_PREFIX_MARKER = ".vyr-e2e-ready"


def require(path, what=None):
    """Skips the calling test (unittest.SkipTest) when the program `path` has not been built."""
    path = Path(path)
    if not path.is_file():
        raise unittest.SkipTest(f"{what or path.name} is not built ({path})")
    return path


def wait_until(predicate, timeout=10.0, interval=0.1, message=None):
    """Calls `predicate` until it returns a truthy value and returns that value.

    Raises AssertionError after `timeout` seconds, naming `message` and the last value seen."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= deadline:
            shown = repr(value)
            if len(shown) > 2000:
                shown = shown[:2000] + "..."
            raise AssertionError(f"{message or 'condition'} not met within {timeout} s; last value: {shown}")
        time.sleep(interval)


def _die_with_parent():
    # Linux: the child gets SIGTERM when the harness dies, even by SIGKILL, so no Xvfb or Wine
    # program outlives an aborted run. (Not inherited by the child's own children.)
    try:
        libc = ctypes.CDLL(None, use_errno=True)
        libc.prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG
    except (OSError, AttributeError):
        pass


def _end_process(popen, grace=GRACE_SECONDS):
    """SIGTERM, then SIGKILL after `grace` seconds; only this process, by its id."""
    if popen.poll() is not None:
        return popen.returncode
    try:
        popen.send_signal(signal.SIGTERM)
        return popen.wait(grace)
    except subprocess.TimeoutExpired:
        popen.kill()
        return popen.wait(10)
    except ProcessLookupError:
        return popen.wait(10)


class ProbeError(AssertionError):
    """probe.exe refused the call (bad arguments) or failed in an unexpected way."""


class Program:
    """A program started by a session: its process id, exit and output."""

    def __init__(self, popen, name, stdout_path, stderr_path):
        self._popen = popen
        self.name = name
        self.stdout_path = stdout_path
        self.stderr_path = stderr_path
        self.window = None  # filled by Session.start_practice_table and wait_for_window(program=...)

    @property
    def pid(self):
        return self._popen.pid

    @property
    def alive(self):
        return self._popen.poll() is None

    @property
    def returncode(self):
        return self._popen.poll()

    def wait(self, timeout=10.0):
        """The exit code, or None when the program still runs after `timeout` seconds."""
        try:
            return self._popen.wait(timeout)
        except subprocess.TimeoutExpired:
            return None

    def stop(self, grace=GRACE_SECONDS):
        """Ends the program (SIGTERM, then SIGKILL); returns its exit status."""
        return _end_process(self._popen, grace)

    def output(self):
        """(stdout, stderr) written so far, as text."""
        return (self.stdout_path.read_text(errors="replace"), self.stderr_path.read_text(errors="replace"))

    def __repr__(self):
        state = "running" if self.alive else f"exited {self.returncode}"
        return f"<Program {self.name} pid {self.pid} {state}>"


class Bitmap:
    """A 24- or 32-bit BMP (a screenshot of the X screen, or a picture file).

    pixel(x, y) gives 0x00BBGGRR like GetPixel; crop() and diff() compare regions exactly."""

    def __init__(self, data):
        if data[:2] != b"BM" or len(data) < 54:
            raise ValueError("not a BMP")
        offset = struct.unpack_from("<I", data, 10)[0]
        width, height, _, bits = struct.unpack_from("<iiHH", data, 18)
        compression = struct.unpack_from("<I", data, 30)[0]
        if bits not in (24, 32) or compression not in (0, 3) or width <= 0 or height == 0:
            raise ValueError(f"unsupported BMP: {width}x{height}, {bits} bits, compression {compression}")
        stride = (width * bits + 31) // 32 * 4
        if len(data) < offset + stride * abs(height):
            raise ValueError("truncated BMP")
        self.width = width
        self.height = abs(height)
        # Rows top-down, 3 bytes (blue, green, red) a pixel.
        step = bits // 8
        rows = []
        for y in range(self.height):
            row_at = offset + (self.height - 1 - y if height > 0 else y) * stride
            row = data[row_at:row_at + width * step]
            if step == 4:
                row = b"".join(row[i:i + 3] for i in range(0, len(row), 4))
            rows.append(bytes(row))
        self._rows = rows

    @classmethod
    def load(cls, path):
        return cls(Path(path).read_bytes())

    @classmethod
    def _from_rows(cls, rows, width):
        bitmap = cls.__new__(cls)
        bitmap.width = width
        bitmap.height = len(rows)
        bitmap._rows = rows
        return bitmap

    def save(self, path):
        """Writes the picture as a 24-bit BMP, rows bottom-up."""
        stride = (self.width * 3 + 3) // 4 * 4
        padding = b"\0" * (stride - self.width * 3)
        body = b"".join(row + padding for row in reversed(self._rows))
        header = b"BM" + struct.pack("<IHHI", 54 + len(body), 0, 0, 54)
        info = struct.pack("<IiiHHIIiiII", 40, self.width, self.height, 1, 24, 0, len(body), 3780, 3780, 0, 0)
        Path(path).write_bytes(header + info + body)

    def pixel(self, x, y):
        if not (0 <= x < self.width and 0 <= y < self.height):
            raise IndexError(f"({x}, {y}) is outside the {self.width}x{self.height} picture")
        row = self._rows[y]
        blue, green, red = row[3 * x], row[3 * x + 1], row[3 * x + 2]
        return red | (green << 8) | (blue << 16)

    def crop(self, left, top, width, height):
        """The region as a new Bitmap; it must lie inside this one."""
        if left < 0 or top < 0 or width < 0 or height < 0 or left + width > self.width or top + height > self.height:
            raise IndexError(f"region {width}x{height}+{left}+{top} is outside the {self.width}x{self.height} picture")
        rows = [row[3 * left:3 * (left + width)] for row in self._rows[top:top + height]]
        return Bitmap._from_rows(rows, width)

    def diff(self, other, limit=10):
        """Up to `limit` differences as (x, y, this colour, other colour); [] when both are equal."""
        if (self.width, self.height) != (other.width, other.height):
            raise AssertionError(f"sizes differ: {self.width}x{self.height} and {other.width}x{other.height}")
        found = []
        for y, (mine, theirs) in enumerate(zip(self._rows, other._rows)):
            if mine == theirs:
                continue
            for x in range(self.width):
                if mine[3 * x:3 * x + 3] != theirs[3 * x:3 * x + 3]:
                    found.append((x, y, self.pixel(x, y), other.pixel(x, y)))
                    if len(found) >= limit:
                        return found
        return found

    def count(self, colour, box=None):
        """How many pixels of `box` (left, top, right, bottom; right and bottom excluded; default the
        whole picture) have exactly this colour."""
        return sum(1 for c in self._colours_in(box) if c == colour)

    def colours(self, box=None):
        """The set of colours in `box` (left, top, right, bottom; right and bottom excluded)."""
        return set(self._colours_in(box))

    def _colours_in(self, box):
        left, top, right, bottom = box or (0, 0, self.width, self.height)
        for y in range(max(top, 0), min(bottom, self.height)):
            for x in range(max(left, 0), min(right, self.width)):
                yield self.pixel(x, y)

    def __eq__(self, other):
        return isinstance(other, Bitmap) and self.width == other.width and self._rows == other._rows

    def __repr__(self):
        return f"<Bitmap {self.width}x{self.height}>"


# A screenshot is a Bitmap of the whole X screen.
Screenshot = Bitmap


_live_sessions = []


def _close_live_sessions():
    for session in list(_live_sessions):
        session.close()


atexit.register(_close_live_sessions)


def _interrupt(signum, frame):
    # Turns ctest's or a user's SIGTERM into an interruption, so that cleanups and atexit run.
    raise KeyboardInterrupt(f"signal {signum}")


class Session:
    """One Xvfb screen and one Wine environment; see the module's docstring."""

    _counter = 0

    def __init__(self, depth=24, width=1280, height=1024, prefix=None, name="session"):
        self.depth = depth
        self.size = (width, height)
        self.prefix = Path(prefix) if prefix else PREFIX
        Session._counter += 1
        self.work = WORK_ROOT / f"{name}-{os.getpid()}-{Session._counter}"
        self.display = None
        self.env = None
        self._xvfb = None
        self._prefix_lock = None
        self._keeper = None
        self._programs = []
        self._outputs = 0

    # --- life cycle -------------------------------------------------------------------------

    def __enter__(self):
        return self.open()

    def __exit__(self, *exc):
        self.close()
        return False

    def open(self):
        if self._xvfb is not None:
            return self
        if signal.getsignal(signal.SIGTERM) is signal.SIG_DFL:
            try:
                signal.signal(signal.SIGTERM, _interrupt)
            except ValueError:  # not the main thread
                pass
        self.work.mkdir(parents=True, exist_ok=True)
        _live_sessions.append(self)
        try:
            self._prefix_lock = _lock_prefix(self.prefix)
            self._start_xvfb()
            self.env = self._make_env()
            _ensure_prefix(self.prefix, self.env, self.work)
            self._start_keeper()
        except BaseException:
            self.close()
            raise
        return self

    def close(self):
        """Ends every program of the session, the Wine server of its prefix, then Xvfb."""
        self.stop_programs()
        self._stop_keeper()
        if self.env is not None:
            self._wineserver_kill()
            self.env = None
        if self._xvfb is not None:
            _end_process(self._xvfb)
            self._xvfb = None
        if self._prefix_lock is not None:
            _unlock_prefix(self.prefix, self._prefix_lock)
            self._prefix_lock = None
        if self in _live_sessions:
            _live_sessions.remove(self)

    def stop_programs(self):
        """Ends every program started so far (SIGTERM, then SIGKILL), by process id."""
        programs, self._programs = self._programs, []
        for program in programs:
            program.stop()

    def _start_xvfb(self):
        read_end, write_end = os.pipe()
        try:
            with open(self.work / "xvfb.log", "wb") as log:
                self._xvfb = subprocess.Popen(
                    ["Xvfb", "-displayfd", str(write_end), "-screen", "0",
                     f"{self.size[0]}x{self.size[1]}x{self.depth}", "-nolisten", "tcp"],
                    pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=log,
                    preexec_fn=_die_with_parent)
            os.close(write_end)
            write_end = None
            number = b""
            deadline = time.monotonic() + 15
            while not number.endswith(b"\n"):
                remaining = deadline - time.monotonic()
                if remaining <= 0 or not select.select([read_end], [], [], remaining)[0]:
                    raise RuntimeError("Xvfb did not report its display within 15 s")
                chunk = os.read(read_end, 64)
                if not chunk:
                    raise RuntimeError("Xvfb ended at start; see " + str(self.work / "xvfb.log"))
                number += chunk
            self.display = ":" + number.decode().strip()
        finally:
            os.close(read_end)
            if write_end is not None:
                os.close(write_end)

    def _make_env(self):
        env = dict(os.environ)
        for name in ("LC_ALL", "LC_CTYPE", "WINEARCH", "WINELOADER", "WINESERVER"):
            env.pop(name, None)
        env.update({
            "DISPLAY": self.display,
            "WINEPREFIX": str(self.prefix),
            "WINEDEBUG": "-all",
            "LANG": "C.UTF-8",
            # No Mono or Gecko installers, no desktop menu entries in the user's home.
            "WINEDLLOVERRIDES": "mscoree,mshtml=;winemenubuilder.exe=d",
        })
        return env

    def _start_keeper(self):
        # Wine's services (services.exe, explorer.exe, ...) end a moment after the last program and
        # start again with the next one, which costs about two seconds a program. An idle cmd.exe,
        # waiting on a pipe that only the session closes, keeps them running for the session.
        with open(self.work / "keeper.log", "wb") as log:
            self._keeper = subprocess.Popen(["wine", "C:\\windows\\system32\\cmd.exe"], env=self.env,
                                            cwd=self.work, stdin=subprocess.PIPE, stdout=log, stderr=log,
                                            preexec_fn=_die_with_parent)

    def _stop_keeper(self):
        if self._keeper is None:
            return
        try:
            self._keeper.stdin.close()  # cmd.exe ends at the end of its input
            self._keeper.wait(GRACE_SECONDS)
        except (OSError, subprocess.TimeoutExpired):
            pass
        _end_process(self._keeper)
        self._keeper = None

    def _wineserver_kill(self):
        try:
            subprocess.run(["wineserver", "-k"], env=self.env, timeout=30,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        except subprocess.TimeoutExpired:
            pass

    # --- programs -----------------------------------------------------------------------------

    def _wine(self, exe, args, stdout, stderr):
        if self._xvfb is None:
            raise RuntimeError("the session is not open")
        return subprocess.Popen(["wine", str(exe), *map(str, args)], env=self.env, cwd=self.work,
                                stdin=subprocess.DEVNULL, stdout=stdout, stderr=stderr, preexec_fn=_die_with_parent)

    def _output_stem(self, exe):
        self._outputs += 1
        return self.work / f"{self._outputs:03d}-{Path(exe).stem}"

    def start(self, exe, *args):
        """Starts `exe` under Wine with these arguments; returns a Program.

        Its output goes to files in the work directory (Program.output()), not to pipes: Wine's
        background processes inherit the standard handles and would hold a pipe open long after
        the program has ended."""
        stem = self._output_stem(exe)
        stdout_path, stderr_path = Path(f"{stem}.out"), Path(f"{stem}.err")
        with open(stdout_path, "wb") as out, open(stderr_path, "wb") as err:
            popen = self._wine(exe, args, out, err)
        program = Program(popen, Path(exe).name, stdout_path, stderr_path)
        self._programs.append(program)
        return program

    def run(self, exe, *args, timeout=60):
        """Runs `exe` under Wine to its end; returns subprocess.CompletedProcess (text output)."""
        stem = self._output_stem(exe)
        with open(f"{stem}.out", "w+b") as out, open(f"{stem}.err", "w+b") as err:
            popen = self._wine(exe, args, out, err)
            try:
                code = popen.wait(timeout)
            except subprocess.TimeoutExpired:
                _end_process(popen)
                raise
            out.seek(0)
            err.seek(0)
            result = subprocess.CompletedProcess(popen.args, code, out.read().decode("utf-8", "replace"),
                                                 err.read().decode("utf-8", "replace"))
        os.unlink(f"{stem}.out")
        os.unlink(f"{stem}.err")
        return result

    @staticmethod
    def winpath(path):
        """The Windows name of a Linux path (drive Z: is the Linux root)."""
        return "Z:" + str(Path(path).resolve()).replace("/", "\\")

    @staticmethod
    def read_text(path):
        """The text of a file, or "" while it does not exist."""
        try:
            return Path(path).read_text(encoding="utf-8", errors="replace")
        except FileNotFoundError:
            return ""

    # --- probe.exe ----------------------------------------------------------------------------

    def probe(self, *args, timeout=30):
        """probe.exe's answer as parsed JSON; None when the window or control is not found.

        Raises ProbeError for bad arguments or an unexpected failure."""
        require(PROBE_EXE, "probe.exe")
        result = self.run(PROBE_EXE, *args, timeout=timeout)
        if result.returncode == 1:
            return None
        if result.returncode != 0:
            raise ProbeError(f"probe {' '.join(map(str, args))} exited {result.returncode}: "
                             f"{result.stderr.strip()} {result.stdout.strip()}")
        try:
            return json.loads(result.stdout)
        except json.JSONDecodeError as error:
            raise ProbeError(f"probe {' '.join(map(str, args))} wrote no JSON ({error}): {result.stdout!r}")

    def wait_for_window(self, title, timeout=30.0, program=None):
        """The probe's description of the visible window with this title, once it exists.

        With `program`, fails at once (with its exit code and stderr) when the program ends."""
        def visible():
            if program is not None and not program.alive:
                out, err = program.output()
                raise AssertionError(f"{program.name} ended with {program.returncode} before its window "
                                     f"'{title}' appeared; stderr: {err.strip()!r}")
            window = self.probe("window", title)
            return window if window and window["visible"] else None
        window = self.wait_until(visible, timeout, 0.2, f"a visible window titled {title!r}")
        if program is not None:
            program.window = window
        return window

    def controls(self, title):
        """The probe's list of the descendant controls of the window titled `title` (None: no window)."""
        return self.probe("controls", title)

    def find_control(self, title, control_id):
        """The probe's description of one control, or None."""
        for control in self.controls(title) or []:
            if control["id"] == control_id:
                return control
        return None

    def start_practice_table(self, *args, timeout=30.0):
        """Starts the practice table and waits for its window; program.window is the window's description.

        Waits first until no other window has the game's title (an ended table's window may take a
        moment to go), so that the window found is this table's."""
        require(PRACTICE_TABLE_EXE, "practice-table.exe")
        self.wait_until(lambda: self.probe("window", GAME_TITLE) is None, 10.0, 0.2,
                        f"no other window titled {GAME_TITLE!r}")
        table = self.start(PRACTICE_TABLE_EXE, *args)
        self.wait_for_window(GAME_TITLE, timeout, program=table)
        return table

    # --- input and observation (X side) -------------------------------------------------------

    def xdotool(self, *args):
        """Runs xdotool on the session's screen; returns its stdout."""
        result = subprocess.run(["xdotool", *map(str, args)], env=self.env, capture_output=True, text=True,
                                timeout=30)
        if result.returncode != 0:
            raise AssertionError(f"xdotool {' '.join(map(str, args))} failed: {result.stderr.strip()}")
        return result.stdout

    @staticmethod
    def _button(button):
        return {"left": 1, "middle": 2, "right": 3}.get(button, button)

    def mouse_move(self, x, y):
        self.xdotool("mousemove", int(x), int(y))

    def click(self, button="left"):
        self.xdotool("click", self._button(button))

    def mouse_down(self, button="left"):
        self.xdotool("mousedown", self._button(button))

    def mouse_up(self, button="left"):
        self.xdotool("mouseup", self._button(button))

    def key(self, name):
        """Presses and releases a key, by X key name ("F2", "1", "Escape")."""
        self.xdotool("key", name)

    def cursor(self):
        """The X pointer's position (x, y)."""
        fields = dict(line.split("=", 1) for line in self.xdotool("getmouselocation", "--shell").split())
        return int(fields["X"]), int(fields["Y"])

    def screenshot(self, keep_as=None):
        """A Bitmap of the whole X screen; `keep_as` (a file name) keeps the BMP in the work directory."""
        self._outputs += 1
        path = self.work / (keep_as or f"{self._outputs:03d}-screen.bmp")
        subprocess.run(["import", "-display", self.display, "-window", "root", f"BMP3:{path}"], env=self.env,
                       check=True, timeout=60, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        shot = Bitmap.load(path)
        if keep_as is None:
            path.unlink()
        return shot

    @staticmethod
    def wait_until(predicate, timeout=10.0, interval=0.1, message=None):
        return wait_until(predicate, timeout, interval, message)


class SessionTestCase(unittest.TestCase):
    """A test class with one session for all its tests (class attribute `session`); the programs
    that a test starts are ended after the test. `session_options` go to Session(); the class is
    skipped when a program named in `required` is not built."""

    session_options = {}
    required = ()
    session = None

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        for path in cls.required:
            require(path)
        cls.session = Session(name=cls.__name__, **cls.session_options)
        cls.addClassCleanup(cls.session.close)
        cls.session.open()

    def setUp(self):
        super().setUp()
        self.addCleanup(self.session.stop_programs)


# --- Wine prefix ----------------------------------------------------------------------------------

# One session at a time uses a prefix: its Wine server is shared by every program started with it,
# and a session ends by ending that server. Sessions of other processes wait for the lock; a second
# session of the same process is refused (it could only wait for itself).
_held_prefixes = set()


def _lock_prefix(prefix):
    prefix = Path(prefix).resolve()
    if prefix in _held_prefixes:
        raise RuntimeError(f"another session of this process uses the Wine prefix {prefix}; close it first "
                           "(or give this session its own prefix)")
    prefix.parent.mkdir(parents=True, exist_ok=True)
    lock = open(prefix.parent / (prefix.name + ".lock"), "w")
    try:
        try:
            fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except BlockingIOError:
            print(f"harness: waiting for another session to finish with the Wine prefix {prefix}",
                  file=sys.stderr, flush=True)
            fcntl.flock(lock, fcntl.LOCK_EX)
    except BaseException:
        lock.close()
        raise
    _held_prefixes.add(prefix)
    return lock


def _unlock_prefix(prefix, lock):
    _held_prefixes.discard(Path(prefix).resolve())
    lock.close()  # releases the flock


def _ensure_prefix(prefix, env, log_dir):
    """Initialises the Wine prefix once (wineboot -i); the caller holds the prefix's lock."""
    prefix = Path(prefix)
    marker = prefix / _PREFIX_MARKER
    if marker.exists():
        return
    env = dict(env, WINEPREFIX=str(prefix))
    log_path = Path(log_dir) / "wineboot.log"
    # Output to a file: Wine's background processes would keep a pipe open.
    with open(log_path, "wb") as log:
        code = subprocess.call(["wine", "wineboot", "-i"], env=env, stdin=subprocess.DEVNULL, stdout=log,
                               stderr=log, timeout=300, preexec_fn=_die_with_parent)
    if code != 0:
        raise RuntimeError(f"wineboot -i failed ({code}); see {log_path}")
    # Vyr's texts are in 宋体 (SimSun), which Wine does not have: the Chinese-and-Latin font of the
    # Debian package fonts-wqy-microhei stands in for it, so that screenshots show words.
    with open(log_path, "ab") as log:
        for face in ("宋体", "SimSun"):
            subprocess.call(["wine", "reg", "add", r"HKCU\Software\Wine\Fonts\Replacements", "/v", face,
                             "/t", "REG_SZ", "/d", "WenQuanYi Micro Hei", "/f"], env=env, stdin=subprocess.DEVNULL,
                            stdout=log, stderr=log, timeout=120, preexec_fn=_die_with_parent)
    # Let the prefix's Wine server write the registry and end.
    try:
        subprocess.run(["wineserver", "-w"], env=env, timeout=120)
    except subprocess.TimeoutExpired:
        subprocess.run(["wineserver", "-k"], env=env, timeout=30)
    marker.write_text("initialised by tests/e2e/harness.py\n")


# --- command line: used by ctest ------------------------------------------------------------------

SKIP_EXIT_CODE = 77


def _run_modules(names):
    sys.path.insert(0, str(_HERE))
    suite = unittest.defaultTestLoader.loadTestsFromNames(names)
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    if not result.wasSuccessful():
        return 1
    if result.skipped and len(result.skipped) >= result.testsRun:  # a skipped class counts no test run
        return SKIP_EXIT_CODE
    return 0 if result.testsRun else 1


def _clear_work_root():
    """Removes the session directories of earlier runs (named NAME-PID-N) from the work root."""
    if not WORK_ROOT.is_dir():
        return
    for entry in WORK_ROOT.iterdir():
        if entry.is_dir() and re.fullmatch(r".+-\d+-\d+", entry.name):
            shutil.rmtree(entry, ignore_errors=True)


def main(argv):
    if len(argv) >= 1 and argv[0] == "init-prefix":
        _clear_work_root()
        with Session(name="init-prefix"):
            pass
        print(f"Wine prefix ready: {PREFIX}")
        return 0
    if len(argv) >= 2 and argv[0] == "run":
        return _run_modules(argv[1:])
    print("usage: harness.py init-prefix | run TEST_MODULE...", file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
