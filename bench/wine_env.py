"""What a Wine benchmark of bench/ sets up before it uses the end-to-end harness: a Wine prefix and
a work folder of its own under build/NAME/, the programs of the windows preset's build, and the
harness on the import path. Call `prepare` before importing `harness`."""

import os
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
BIN = ROOT / "build" / "windows" / "bin"


def prepare(name):
    """The benchmark's own folder, build/NAME; the harness's prefix and work folder lie inside it."""
    work = ROOT / "build" / name
    os.environ.setdefault("VYR_E2E_PREFIX", str(work / "wineprefix"))
    os.environ.setdefault("VYR_E2E_WORKDIR", str(work / "work"))
    for variable, exe in (("VYR_EXE", "vyr.exe"), ("VYR_PRACTICE_TABLE_EXE", "practice-table.exe"),
                          ("VYR_PROBE_EXE", "probe.exe")):
        os.environ.setdefault(variable, str(BIN / exe))
    for folder in (ROOT / "tests" / "e2e", ROOT / "tests" / "pylib"):
        if str(folder) not in sys.path:
            sys.path.insert(0, str(folder))
    return work
