"""Uncompressed BMP pictures for the tests: read 24/32-bit files, write 24-bit ones, draw balls.

Pixels are 0x00BBGGRR integers (red in the low byte), as Vyr and Windows hold colours.
"""

import struct
from pathlib import Path


class Picture:
    def __init__(self, width, height, fill=0):
        self.width = width
        self.height = height
        self.rows = [[fill] * width for _ in range(height)]

    @classmethod
    def read(cls, path):
        data = Path(path).read_bytes()
        if data[:2] != b"BM":
            raise ValueError(f"{path}: not a BMP")
        offset = struct.unpack_from("<I", data, 10)[0]
        width, height = struct.unpack_from("<ii", data, 18)
        bits = struct.unpack_from("<H", data, 28)[0]
        if bits not in (24, 32):
            raise ValueError(f"{path}: {bits}-bit")
        top_down = height < 0
        height = abs(height)
        stride = ((width * bits + 31) // 32) * 4
        step = bits // 8
        picture = cls(width, height)
        for y in range(height):
            file_row = y if top_down else height - 1 - y
            base = offset + file_row * stride
            row = picture.rows[y]
            for x in range(width):
                b, g, r = data[base + x * step: base + x * step + 3]
                row[x] = r | (g << 8) | (b << 16)
        return picture

    def encode(self):
        stride = ((self.width * 24 + 31) // 32) * 4
        body = bytearray()
        for y in range(self.height - 1, -1, -1):
            for c in self.rows[y]:
                body += bytes(((c >> 16) & 255, (c >> 8) & 255, c & 255))
            body += b"\0" * (stride - self.width * 3)
        header = b"BM" + struct.pack("<IHHI", 54 + len(body), 0, 0, 54)
        info = struct.pack("<IiiHHIIiiII", 40, self.width, self.height, 1, 24, 0, len(body), 3780, 3780, 0, 0)
        return header + info + bytes(body)

    def write(self, path):
        Path(path).write_bytes(self.encode())

    def pixel(self, x, y):
        return self.rows[y][x]

    def set(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.rows[y][x] = colour

    def grown(self, height, fill=0x202020):
        """The same picture over a taller window, the rest filled."""
        out = Picture(self.width, height, fill)
        for y in range(min(height, self.height)):
            out.rows[y] = list(self.rows[y])
        return out

    def ball(self, cx, cy, radius, colour=0x20A0F0):
        """A filled disc: every pixel at most `radius` from the centre, hard-edged; by default a
        red-orange object ball (a white one is the cue ball, which Vyr never aims at)."""
        reach = int(radius) + 1
        for y in range(cy - reach, cy + reach + 1):
            for x in range(cx - reach, cx + reach + 1):
                if (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius:
                    self.set(x, y, colour)
        return self
