"""The tables made from Vyr's pictures for tests (table_art): every cloth pixel changed, nothing
else, the same result for the same arguments."""

import unittest

import table_art
from table_art import PROBES, cloth_pixels, cloth_rect


def brightness(c):
    return (c & 255) + ((c >> 8) & 255) + ((c >> 16) & 255)


class TableArtTest(unittest.TestCase):
    pictures = {}

    @classmethod
    def built_in(cls, layout):
        if layout not in cls.pictures:
            cls.pictures[layout] = table_art.built_in(layout)
        return cls.pictures[layout]

    def assert_only_cloth_changed(self, made, layout):
        original = self.built_in(layout)
        cloth = cloth_pixels(original, layout)
        self.assertGreater(len(cloth), 250000 if layout in (2, 4) else 150000)
        self.assertEqual((made.width, made.height), (original.width, original.height))
        rows = {}
        for x, y in cloth:
            rows.setdefault(y, set()).add(x)
        same_cloth, changed_frame = [], []
        for y in range(original.height):
            if original.rows[y] == made.rows[y]:
                same_cloth.extend((x, y) for x in rows.get(y, ()))
                continue
            on_cloth = rows.get(y, set())
            for x, (a, b) in enumerate(zip(original.rows[y], made.rows[y])):
                if (a == b) == (x in on_cloth):
                    (same_cloth if a == b else changed_frame).append((x, y))
        self.assertEqual(same_cloth[:5], [], f"{len(same_cloth)} cloth pixels unchanged")
        self.assertEqual(changed_frame[:5], [], f"{len(changed_frame)} pixels off the cloth changed")
        for x, y in PROBES:
            self.assertEqual(made.pixel(x, y), original.pixel(x, y), (x, y))
        # The cloth is still the cloth: the same pixels count as green.
        self.assertEqual(cloth_pixels(made, layout), cloth)

    def test_every_kind_changes_the_cloth_and_nothing_else(self):
        for layout in (1, 2, 3, 4):
            original = self.built_in(layout)
            for name, make in (("textured", table_art.textured), ("lit", table_art.lit_from_side),
                               ("logo", table_art.with_logo)):
                with self.subTest(layout=layout, kind=name):
                    self.assert_only_cloth_changed(make(original, layout), layout)

    def test_the_same_arguments_give_the_same_picture(self):
        original = self.built_in(3)
        first = table_art.textured(original, 3, seed=5)
        self.assertEqual(table_art.textured(original, 3, seed=5).rows, first.rows)
        self.assertNotEqual(table_art.textured(original, 3, seed=6).rows, first.rows)
        self.assertEqual(table_art.lit_from_side(original, 3).rows, table_art.lit_from_side(original, 3).rows)
        # The input is left as it was.
        self.assertEqual(original.rows, table_art.built_in(3).rows)

    def test_texture_is_a_noise_not_a_shift(self):
        original = self.built_in(1)
        made = table_art.textured(original, 1)
        left, top, right, bottom = cloth_rect(1)
        y = (top + bottom) // 2
        deltas = [((made.pixel(x, y) >> 8) & 255) - ((original.pixel(x, y) >> 8) & 255) for x in range(100, 700)]
        self.assertTrue(any(d > 0 for d in deltas) and any(d < 0 for d in deltas))
        self.assertGreater(len(set(deltas)), 10)
        self.assertTrue(all(2 <= abs(d) <= 12 for d in deltas), sorted(set(deltas)))

    def test_the_lit_side_is_bright_and_the_far_side_dim(self):
        original = self.built_in(4)
        left, top, right, bottom = cloth_rect(4)
        mid_x, mid_y = (left + right) // 2, (top + bottom) // 2
        cases = {"left": ((left + 5, mid_y), (right - 5, mid_y)), "right": ((right - 5, mid_y), (left + 5, mid_y)),
                 "top": ((mid_x + 3, top + 3), (mid_x + 3, bottom - 3)),
                 "bottom": ((mid_x + 3, bottom - 3), (mid_x + 3, top + 3))}
        for side, (lit, far) in cases.items():
            with self.subTest(side=side):
                made = table_art.lit_from_side(original, 4, side=side)
                self.assertGreater(brightness(made.pixel(*lit)), brightness(original.pixel(*lit)) * 1.15)
                self.assertLess(brightness(made.pixel(*far)), brightness(original.pixel(*far)) * 0.8)
        with self.assertRaises(ValueError):
            table_art.lit_from_side(original, 4, side="front")

    def test_the_logo_shows_and_no_mirror_maps_it_onto_itself(self):
        for layout in (2, 3):
            with self.subTest(layout=layout):
                original = self.built_in(layout)
                logo = table_art.logo_cells(layout)
                left, top, right, bottom = cloth_rect(layout)
                self.assertTrue(all(left <= x <= right and top <= y <= bottom for x, y in logo))
                mirrors = [{(left + right - x, y) for x, y in logo}, {(x, top + bottom - y) for x, y in logo},
                           {(left + right - x, top + bottom - y) for x, y in logo}]
                for mirrored in mirrors:
                    self.assertNotEqual(mirrored, logo)
                made = table_art.with_logo(original, layout)
                shown = [p for p in logo if abs(brightness(made.pixel(*p)) - brightness(original.pixel(*p))) > 60]
                self.assertGreater(len(shown), 0.9 * len(logo))
                # Off the logo the cloth is one shade off; without recolouring it is untouched.
                plain = table_art.with_logo(original, layout, recolour=False)
                x, y = left + 10, bottom - 10
                self.assertEqual(plain.pixel(x, y), original.pixel(x, y))
                self.assertEqual(abs(made.pixel(x, y) - original.pixel(x, y)), 0x100)
                self.assertEqual([plain.pixel(*p) for p in sorted(logo)], [made.pixel(*p) for p in sorted(logo)])


    def test_prints_change_the_cloth_only_and_are_the_native_ones(self):
        # The fingerprints of tools/scene/cloth_art.cpp's pictures (its test holds the same): the
        # end-to-end tests show the practice table what the native tests learn.
        fingerprints = {1: (0x35146D73D53DF6B1, 0x3743EE211F4364DF, 0x3E3FEEDC5169CA28),
                        3: (0xBDDBC33DE581B048, 0x57B27BCC4D46D41C, 0xA5CFC477A580D469)}
        for layout in (1, 3):
            original = self.built_in(layout)
            cloth = set(cloth_pixels(original, layout))
            shaded = table_art.shaded(original, layout)
            for make, fingerprint in zip((table_art.faint_logo, table_art.round_logo, table_art.spots_and_lines),
                                         fingerprints[layout]):
                with self.subTest(layout=layout, kind=make.__name__):
                    made = make(original, layout)
                    changed = {(x, y) for y in range(original.height) for x in range(original.width)
                               if made.rows[y][x] != original.rows[y][x]}
                    self.assertEqual(changed, cloth)
                    printed = [p for p in cloth if made.pixel(*p) != shaded.pixel(*p)]
                    self.assertGreater(len(printed), 60)
                    self.assertEqual(self.fingerprint(made, original), fingerprint)

    @staticmethod
    def fingerprint(made, original):
        """FNV-1a over (x, y, colour) of every pixel that differs from the original, row by row."""
        h = 0xCBF29CE484222325
        for y in range(made.height):
            row, base = made.rows[y], original.rows[y]
            if row == base:
                continue
            for x in range(made.width):
                if row[x] & 0xFFFFFF == base[x] & 0xFFFFFF:
                    continue
                for v in (x, y, row[x] & 0xFFFFFF):
                    h = ((h ^ v) * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF
        return h


if __name__ == "__main__":
    unittest.main()
