"""Pictures of the empty tables that Vyr has never seen, made from its built-in ones: for tests that
show the practice table with other artwork (practice-table --picture FILE.bmp).

    from bmpfile import Picture
    import table_art

    built_in = table_art.built_in(3)                 # assets/table3.bmp
    table_art.textured(built_in, 3).write("felt.bmp")
    table_art.lit_from_side(built_in, 3, side="left").write("lamp.bmp")
    table_art.with_logo(built_in, 3).write("logo.bmp")
    table_art.faint_logo(built_in, 3).write("faint.bmp")  # also round_logo, spots_and_lines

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

# The ball radius of each layout.
RADIUS = {1: 10.2, 2: 13.2, 3: 12.6, 4: 16.0}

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


# Prints on the cloth one shade off, as tools/scene/cloth_art.cpp draws them (the same integer
# arithmetic): 16 samples a pixel, at places given in eighths of a pixel (a pixel's samples lie at
# 8x - 3, 8x - 1, 8x + 1 and 8x + 3).

def _print(picture, layout, out, box, paint):
    """Lays a print over `out`: paint(x8, y8, beneath) gives a sample's (r, g, b), or None off the
    print; `box` (left, top, right, bottom) holds it."""
    left, top, right, bottom = cloth_rect(layout)
    probes = set(PROBES)
    for y in range(max(box[1], top, 0), min(box[3], bottom, picture.height - 1) + 1):
        for x in range(max(box[0], left, 0), min(box[2], right, picture.width - 1) + 1):
            if not is_green(picture.rows[y][x]) or (x, y) in probes:
                continue
            beneath = _channels(out.rows[y][x])
            total = [0, 0, 0]
            on_any = False
            for sy in range(4):
                for sx in range(4):
                    rgb = paint(8 * x + 2 * sx - 3, 8 * y + 2 * sy - 3, beneath)
                    if rgb is None:
                        rgb = beneath
                    else:
                        on_any = True
                    for k in range(3):
                        total[k] += rgb[k]
            if on_any:
                out.rows[y][x] = _rgb(*((t + 8) // 16 for t in total))


def shaded(picture, layout):
    """The cloth one shade greener (one less where it cannot be): nothing printed on it."""
    return _shade(picture, layout)


def faint_logo(picture, layout, lighter=5):
    """A faint elliptical logo, `lighter` levels lighter than the cloth in every channel, about
    90 x 45 pixels on an 800-wide table, and inside it an ellipse of 60 x 30 as much lighter again,
    its edge hard (each pixel by its middle), on the cloth one shade off."""
    out = _shade(picture, layout)
    left, top, right, bottom = cloth_rect(layout)
    w, h = right - left, bottom - top
    cx, cy = 8 * (left + 3 * w // 10) + 4, 8 * (top + 62 * h // 100) + 4
    a = 8 * 45 * w // 700
    b = a // 2
    ia = 8 * 30 * w // 700
    ib = ia // 2

    def paint(x, y, beneath):
        dx, dy = x - cx, y - cy
        if dx * dx * b * b + dy * dy * a * a > a * a * b * b:
            return None
        px, py = (x + 3) // 8 * 8 - cx, (y + 3) // 8 * 8 - cy
        inner = px * px * ib * ib + py * py * ia * ia <= ia * ia * ib * ib
        return tuple(min(255, v + (2 * lighter if inner else lighter)) for v in beneath)

    _print(picture, layout, out, ((cx - a) // 8 - 1, (cy - b) // 8 - 1, (cx + a) // 8 + 1, (cy + b) // 8 + 1), paint)
    return out


def round_logo(picture, layout):
    """A round logo of exactly a ball's size: a pale cream ring two pixels wide round a disc a dozen
    levels lighter than the cloth, on the cloth one shade off."""
    out = _shade(picture, layout)
    left, top, right, bottom = cloth_rect(layout)
    w, h = right - left, bottom - top
    cx, cy = 8 * (left + 7 * w // 10) + 3, 8 * (top + 3 * h // 10) + 5
    r = round(8 * RADIUS[layout])
    ring = r - 16

    def paint(x, y, beneath):
        d = (x - cx) ** 2 + (y - cy) ** 2
        if d > r * r:
            return None
        if d >= ring * ring:
            return (0xE6, 0xDC, 0xB4)
        return tuple(min(255, v + 12) for v in beneath)

    _print(picture, layout, out, ((cx - r) // 8 - 1, (cy - r) // 8 - 1, (cx + r) // 8 + 1, (cy + r) // 8 + 1), paint)
    return out


def spots_and_lines(picture, layout):
    """Chalk spots three pixels in radius and lines a pixel or two wide (one down, one across, one
    slanting), half chalk and half cloth, on the cloth one shade off."""
    out = _shade(picture, layout)
    left, top, right, bottom = cloth_rect(layout)
    w, h = right - left, bottom - top
    chalk = (0xF0, 0xF0, 0xE6)

    def mixed(beneath):
        return tuple((v + c) // 2 for v, c in zip(beneath, chalk))

    spots = [(8 * (left + w // 4), 8 * (top + h // 2)), (8 * (left + 3 * w // 4) + 4, 8 * (top + h // 4)),
             (8 * (left + w // 2) + 2, 8 * (top + 3 * h // 4) + 6), (8 * (left + 6 * w // 10), 8 * (top + 45 * h // 100) + 4)]
    for sx, sy in spots:
        def spot(x, y, beneath, sx=sx, sy=sy):
            return mixed(beneath) if (x - sx) ** 2 + (y - sy) ** 2 <= 24 * 24 else None
        _print(picture, layout, out, (sx // 8 - 4, sy // 8 - 4, sx // 8 + 4, sy // 8 + 4), spot)
    lines = [(8 * (left + 15 * w // 100), 8 * top, 8 * (left + 15 * w // 100), 8 * bottom, 6),
             (8 * (left + w // 5), 8 * (top + 8 * h // 10) + 2, 8 * (left + 9 * w // 10), 8 * (top + 8 * h // 10) + 2, 5),
             (8 * (left + 35 * w // 100), 8 * (top + h // 10), 8 * (left + 55 * w // 100), 8 * (top + 4 * h // 10), 7)]
    for x0, y0, x1, y1, half in lines:
        dx, dy = x1 - x0, y1 - y0
        length2 = dx * dx + dy * dy

        def line(x, y, beneath, x0=x0, y0=y0, dx=dx, dy=dy, length2=length2, half=half):
            along = (x - x0) * dx + (y - y0) * dy
            across = (x - x0) * dy - (y - y0) * dx
            if along < 0 or along > length2 or across * across > half * half * length2:
                return None
            return mixed(beneath)
        _print(picture, layout, out, (min(x0, x1) // 8 - 2, min(y0, y1) // 8 - 2, max(x0, x1) // 8 + 2, max(y0, y1) // 8 + 2), line)
    return out
