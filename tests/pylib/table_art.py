"""Pictures of the empty tables that Vyr has never seen, made from its built-in ones: for tests that
show the practice table with other artwork (practice-table --picture FILE.bmp).

    from bmpfile import Picture
    import table_art

    built_in = table_art.built_in(3)                 # assets/table3.bmp
    table_art.textured(built_in, 3).write("felt.bmp")
    table_art.lit_from_side(built_in, 3, side="left").write("lamp.bmp")
    table_art.with_logo(built_in, 3).write("logo.bmp")

Each function takes a layout's picture (a bmpfile.Picture, pixels 0x00BBGGRR) and returns a new
picture in which every cloth pixel differs from the given one and every other pixel is the same:
the title strip, the frame, the rails, the cushions, the pockets, and so the probe pixels (400, 30),
(10, 15) and (36, 150) by which Vyr recognises the layout. The results are repeatable: the same
arguments give the same picture.

Which pixels are cloth: those inside the layout's cloth rectangle (from the left cushion's nose to
the right one's, and from the middle pockets' points at the top to those at the bottom: the
rectangle of the six pocket points, widened at each end by as much as the corner pockets' points
lie inside the middle ones) whose green is above both their red and their blue, except the probe
pixels (on the snooker tables (36, 150) lies on the cloth; it stays as it is). In Vyr's own
pictures these are exactly the cloth and its chalk marks inside that rectangle: the pockets' holes
and rims reaching into its corners are not green, and the cushions lie outside it. The changes keep
every cloth pixel green in that sense, so the cloth of a result is the same set of pixels.
"""

from pathlib import Path

from bmpfile import Picture

ASSETS = Path(__file__).resolve().parents[2] / "assets"

# The pocket points of each layout (window pixels): top left, top middle, top right, bottom left,
# bottom middle, bottom right.
POCKETS = {
    1: [(35, 58), (400, 50), (765, 58), (35, 430), (400, 438), (765, 430)],
    2: [(44, 67), (513, 58), (981, 67), (44, 544), (513, 553), (981, 544)],
    3: [(56, 81), (400, 72), (743, 81), (56, 412), (400, 418), (743, 412)],
    4: [(72, 95), (512, 83), (952, 95), (72, 520), (512, 530), (952, 520)],
}

# The pixels by which Vyr recognises a layout; never changed.
PROBES = [(400, 30), (10, 15), (36, 150)]


def built_in(layout):
    """Vyr's own picture of the layout's empty table (assets/tableN.bmp)."""
    return Picture.read(ASSETS / f"table{layout}.bmp")


def cloth_rect(layout):
    """(left, top, right, bottom) of the layout's cloth, all four edges included."""
    p = POCKETS[layout]
    inset = ((p[0][1] - p[1][1]) + (p[4][1] - p[3][1])) // 2
    return p[0][0] - inset, p[1][1], p[2][0] + inset, p[4][1]


def _channels(c):
    return c & 255, (c >> 8) & 255, (c >> 16) & 255


def _rgb(r, g, b):
    return r | (g << 8) | (b << 16)


def is_green(c):
    r, g, b = _channels(c)
    return g > r and g > b


def cloth_pixels(picture, layout):
    """The (x, y) of every cloth pixel of `picture`, row by row."""
    left, top, right, bottom = cloth_rect(layout)
    found = []
    for y in range(max(top, 0), min(bottom, picture.height - 1) + 1):
        row = picture.rows[y]
        for x in range(max(left, 0), min(right, picture.width - 1) + 1):
            if is_green(row[x]):
                found.append((x, y))
    probes = set(PROBES)
    return [p for p in found if p not in probes]


def _copy(picture):
    out = Picture(picture.width, picture.height)
    out.rows = [list(row) for row in picture.rows]
    return out


def _other_green(c, wanted):
    """`c` with its green moved to `wanted` if that keeps it a green pixel in range; otherwise the
    nearest change the other way, or by one. Never `c` itself."""
    r, g, b = _channels(c)
    floor = max(r, b)
    step = wanted - g
    for candidate in (wanted, g - step, g + 1, g - 1):
        if candidate != g and floor < candidate <= 255:
            return _rgb(r, candidate, b)
    # A green of 255 over a red or blue of 254: change the other channel instead.
    return _rgb(r - 1 if r == floor else r, g, b - 1 if b == floor else b)


def _noise(x, y, seed):
    """A repeatable hash of the pixel and the seed, 0 to 2**32 - 1."""
    h = (x * 0x9E3779B1 ^ y * 0x85EBCA77 ^ seed * 0xC2B2AE3D) & 0xFFFFFFFF
    h ^= h >> 16
    h = (h * 0x7FEB352D) & 0xFFFFFFFF
    h ^= h >> 15
    h = (h * 0x846CA68B) & 0xFFFFFFFF
    return h ^ (h >> 16)


def textured(picture, layout, seed=1, strength=12):
    """A felt of random fibres: each cloth pixel's green moved by 2 to `strength` levels up or down,
    by a noise that depends on the pixel and `seed` only."""
    out = _copy(picture)
    span = max(strength - 1, 1)
    for x, y in cloth_pixels(picture, layout):
        n = _noise(x, y, seed)
        amount = 2 + n % span
        delta = amount if (n >> 16) & 1 else -amount
        c = picture.rows[y][x]
        out.rows[y][x] = _other_green(c, ((c >> 8) & 255) + delta)
    return out


def lit_from_side(picture, layout, side="left", bright=1.25, dim=0.70):
    """A lamp on one side of the table: the cloth `bright` times as bright at that edge of the cloth,
    `dim` times at the opposite edge, evenly in between. `side` is "left", "right", "top" or
    "bottom". Where the factor comes to 1 and a pixel would not change, its green moves by one."""
    if side not in ("left", "right", "top", "bottom"):
        raise ValueError(f"no side {side!r}: left, right, top or bottom")
    left, top, right, bottom = cloth_rect(layout)
    out = _copy(picture)
    for x, y in cloth_pixels(picture, layout):
        if side in ("left", "right"):
            t = (x - left) / max(right - left, 1)
        else:
            t = (y - top) / max(bottom - top, 1)
        if side in ("right", "bottom"):
            t = 1 - t
        factor = bright + (dim - bright) * t
        c = picture.rows[y][x]
        r, g, b = (min(255, round(v * factor)) for v in _channels(c))
        lit = _rgb(r, g, b)
        if lit == c or not is_green(lit):
            lit = _other_green(c, ((c >> 8) & 255) - 1)
        out.rows[y][x] = lit
    return out


# The logo's letters, 5 x 7 cells each, a row a string.
_LETTERS = {
    "V": ["X...X", "X...X", "X...X", "X...X", ".X.X.", ".X.X.", "..X.."],
    "Y": ["X...X", "X...X", ".X.X.", "..X..", "..X..", "..X..", "..X.."],
    "R": ["XXXX.", "X...X", "X...X", "XXXX.", "X.X..", "X..X.", "X...X"],
}


def logo_cells(layout, text="VYR", cell=None):
    """The pixels of the logo for a layout: `text` in blocky letters of `cell` pixels a cell (by
    default a sixtieth of the cloth's length), its top-left corner a third of the way along the
    cloth and a quarter of the way down, so that no mirror of the table maps the logo onto itself."""
    left, top, right, bottom = cloth_rect(layout)
    cell = cell or max(2, (right - left) // 60)
    x0 = left + (right - left) // 3
    y0 = top + (bottom - top) // 4
    pixels = set()
    for i, letter in enumerate(text):
        for row, line in enumerate(_LETTERS[letter]):
            for col, mark in enumerate(line):
                if mark != "X":
                    continue
                lx = x0 + (i * 6 + col) * cell
                ly = y0 + row * cell
                pixels.update((lx + dx, ly + dy) for dy in range(cell) for dx in range(cell))
    return pixels


def with_logo(picture, layout, text="VYR", colour=0x5AC8E6, opacity=0.5, recolour=True):
    """The logo printed on the cloth: `colour` (0x00BBGGRR, a pale gold) laid over the cloth at
    `opacity`. With `recolour` (the default) the rest of the cloth is also one shade greener (one
    less where it cannot be), so that every cloth pixel differs; without it only the logo's do."""
    out = _copy(picture) if not recolour else _shade(picture, layout)
    cloth = set(cloth_pixels(picture, layout))
    lr, lg, lb = _channels(colour)
    for x, y in logo_cells(layout, text):
        if (x, y) not in cloth:
            continue
        c = picture.rows[y][x]
        r, g, b = _channels(c)
        mixed = _rgb(*(round(v + (w - v) * opacity) for v, w in ((r, lr), (g, lg), (b, lb))))
        if mixed == c or not is_green(mixed):
            mixed = _other_green(c, g + 1)
        out.rows[y][x] = mixed
    return out


def _shade(picture, layout):
    out = _copy(picture)
    for x, y in cloth_pixels(picture, layout):
        c = picture.rows[y][x]
        out.rows[y][x] = _other_green(c, ((c >> 8) & 255) + 1)
    return out
