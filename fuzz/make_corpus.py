#!/usr/bin/env python3
"""Writes the seed corpus of the fuzz targets into fuzz/corpus/<target>/ (small files, committed).

Run it again after changing a seed: python3 fuzz/make_corpus.py
"""

import shutil
import struct
from pathlib import Path

HERE = Path(__file__).resolve().parent
CORPUS = HERE / "corpus"

MAIN_PROBE = {1: 0x1A394E, 2: 0x4F598D, 3: 0x415C94, 4: 0x161310}  # at (400, 30), 0x00BBGGRR
FRAME_PROBE = 0x7C5B0F                                             # at (10, 15)


def bmp(width, height, rows=None, bits=24, header=40, compression=0, masks=None, top_down=False, offset=None,
        planes=1, cut=None):
    """A BMP of `rows` (lists of 0x00BBGGRR colours, top row first) with the header fields given."""
    rows = rows or [[(x * 40 + y * 70) & 0xFFFFFF for x in range(max(width, 0))] for y in range(abs(height))]
    step = bits // 8
    stride = ((max(width, 0) * bits + 31) // 32) * 4
    body = bytearray()
    for row in (rows if top_down else reversed(rows)):
        line = bytearray()
        for c in row:
            line += bytes(((c >> 16) & 255, (c >> 8) & 255, c & 255)) + (b"\xff" if step == 4 else b"")
        body += line + b"\0" * (stride - len(line))
    extra = b"".join(struct.pack("<I", m) for m in masks) if masks else b""
    info = struct.pack("<IiiHHIIiiII", header, width, -abs(height) if top_down else height, planes, bits,
                       compression, len(body), 3780, 3780, 0, 0)
    info += b"\0" * (header - 40)
    start = offset if offset is not None else 14 + header + len(extra)
    data = b"BM" + struct.pack("<IHHI", 14 + len(info) + len(extra) + len(body), 0, 0, start) + info + extra + bytes(body)
    return data[:cut] if cut is not None else data


def table_tile(layout, width=7, height=8):
    """A small picture that, repeated over the table's size, shows the layout's probe colours."""
    rows = [[0x204020 + x * 3 + y * 5 for x in range(width)] for y in range(height)]
    rows[30 % height][400 % width] = MAIN_PROBE[layout]
    rows[15 % height][10 % width] = FRAME_PROBE
    return bmp(width, height, rows)


def bmp_seeds():
    good = bmp(3, 2)
    return {
        "1x1-24bit.bmp": bmp(1, 1),
        "3x2-24bit-padded.bmp": good,
        "2x2-32bit-top-down.bmp": bmp(2, 2, bits=32, top_down=True),
        "2x1-32bit-bitfields.bmp": bmp(2, 1, bits=32, compression=3, masks=[0xFF0000, 0xFF00, 0xFF]),
        "2x1-32bit-odd-masks.bmp": bmp(2, 1, bits=32, compression=3, masks=[0xFF, 0xFF00, 0xFF0000]),
        "2x2-v5-header.bmp": bmp(2, 2, header=124),
        "2x2-8bit.bmp": bmp(2, 2, bits=8),
        "2x2-rle8.bmp": bmp(2, 2, compression=1),
        "2x2-two-planes.bmp": bmp(2, 2, planes=2),
        "zero-size.bmp": bmp(0, 0),
        "negative-width.bmp": bmp(-3, 2),
        "huge-size.bmp": struct.pack("<2sIHHIIiiHHII", b"BM", 70, 0, 0, 54, 40, 16385, 1, 1, 24, 0, 0) + bytes(16),
        "offset-past-end.bmp": bmp(3, 2, offset=4000),
        "offset-in-header.bmp": bmp(3, 2, offset=20),
        "truncated-pixels.bmp": good[:-5],
        "truncated-header.bmp": good[:30],
        "signature-only.bmp": b"BM",
        "not-a-bmp.txt": b"this is not a picture\n",
    }


def command_line_seeds():
    seeds = {
        "help": ["--help"],
        "help-extra": ["-h", "x"],
        "help-command": ["learn", "--help"],
        "help-command-extra": ["find", "-h", "x"],
        "version": ["--version"],
        "version-extra": ["--version", "find"],
        "classify": ["classify", "shot.bmp"],
        "classify-dash": ["classify", "--", "-shot.bmp"],
        "find": ["find", "shot.bmp", "400", "300", "--layout", "3", "--mode", "auto", "--tables", "t"],
        "aim": ["aim", "s.bmp", "-5", "7", "--target", "1,2", "--offset", "-3,-2", "--no-guides", "--no-cursor",
                "--mode", "right", "--layout", "4", "--tables", "a", "--tables", "b"],
        "tables": ["tables", "--tables", "a"],
        "tables-mode": ["tables", "--mode", "hotkey"],
        "capture": ["capture", "-o", "c.bmp"],
        "learn": ["learn", "a.bmp", "b.bmp", "--layout", "2", "-o", "out.bmp"],
        "diagnose": ["diagnose", "x.bmp", "--tables"],
        "control": ["find", "a\nb.bmp", "1\t", "\x1b[2J"],
    }
    out = {name: "\0".join(args).encode() for name, args in seeds.items()}
    out["not-utf8"] = b"classify\0bad\xff\xfe\xc3.bmp"
    out["separators"] = "aim\0s.bmp\0\u2028\0\u0085".encode()
    return out


def main():
    shutil.rmtree(CORPUS, ignore_errors=True)
    targets = {
        "bmp": bmp_seeds(),
        "table_picture": {**{f"tile-layout{n}.bmp": table_tile(n) for n in (1, 2, 3, 4)},
                          "tile-32bit.bmp": bmp(3, 3, bits=32),
                          "tile-1x1.bmp": bmp(1, 1, [[MAIN_PROBE[3]]])},
        "command_line": command_line_seeds(),
    }
    for target, seeds in targets.items():
        folder = CORPUS / target
        folder.mkdir(parents=True)
        for name, data in seeds.items():
            (folder / name).write_bytes(data)
        print(f"{folder.relative_to(HERE.parent)}: {len(seeds)} seeds, {sum(map(len, seeds.values()))} bytes")


if __name__ == "__main__":
    main()
