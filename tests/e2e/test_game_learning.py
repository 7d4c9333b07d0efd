"""Vyr learns a table it has never seen from an ordinary game, as a new user plays it: from an empty
%APPDATA%\\Vyr, the practice table shows a cloth of other artwork and plays a game from the rack
(`--rack --play 12 --cue`): the break, then shots that move the cue ball and one object ball while
every other ball rests, and the cue held still over the table before each shot. Within four minutes
the second line says the table is learned; F2 on balls at rest, from the first shot after the break
on, aims exactly where `vyr-cli aim` aims with the true picture; the saved picture is the true one on
every cloth pixel the game showed uncovered in three scenes at rest.

The 8-ball game's cloth carries a faint elliptical logo, its aim line is dotted and the panel below
the table moves; it also holds one aim still for 20 s while the table is learned: the saved picture
has no pixel of Vyr's own drawing. The snooker game's cloth carries a round logo of a ball's size; a
plain window of another program lies over the cloth for its first 75 s, then moves away: the picture
is true under it and F2 on the balls there is exact. (The native tests play the whole matrix of
artworks, aim lines, panels and ball renderings.)
"""

import json
import math
import random
import sys
import time
from pathlib import Path, PureWindowsPath

import harness
from vyr_session import CYAN, OWN_KEY, RED, SETTINGS_KEY, STATUS, VYR_CLI_EXE, VyrTestCase

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "pylib"))
import table_art  # noqa: E402
from bmpfile import Picture  # noqa: E402

COVER_EXE = harness._path_from_env("VYR_COVER_EXE", harness._BUILD / "bin/cover.exe")
COVER_TITLE = "Vyr test cover"

AT = (20, 20)
VYR_PLACE = "850,640"  # beside the table, as a player keeps it
SHOT_SECONDS = 12
LEARNED = "球台：已学会"
LEARN_WITHIN = 240     # seconds from Vyr's start
RUN_AT_MOST = 330      # the whole game, aims included
RESTED_TRIES = 8       # F2 on balls at rest for three shots or more, per game
HOLD_SECONDS = 20      # the aim held still while the table is learned
COVER_SECONDS = 75
COVER_SIZE = (180, 120)
COVER_TRIES = 2        # F2 on balls in the covered rectangle after it moved away
# A ball's picture reaches a pixel beyond its radius (the blended edge): a cloth pixel closer to a
# centre than this is under the ball.
BALL_REACH = 2.0
# Once learned, Vyr looks at the table every half minute: a scene counts for the saved picture once
# this much time has passed after it.
SAVE_LAG = 35.0
# Every colour Vyr draws but white (the cue ball's path), which the balls have too.
VYR_COLOURS = {0x0000FF, 0x00FFFF, 0xFFFF00, 0xFF00FF, 0x00FF80, 0x0080FF, 0xFF8000, 0x8000FF}


class PlayLog:
    """The practice table's --play-log, read as it grows: where the balls rest after each shot (0: the
    rack), each with the time this test first saw it, and how many lines (shots and cue holds) so far."""

    def __init__(self, path):
        self.path = path
        self.lines = 0
        self.shots = []  # (number, balls, seen at): balls as (x, y) or None
        self.cue_held = False  # the latest line is a cue held still (no line since the last shot: none)

    def poll(self):
        """Reads the lines written since the last call; True when there were any."""
        text = harness.Session.read_text(self.path)
        complete = text[:text.rfind("\n") + 1]
        lines = complete.splitlines()
        fresh = lines[self.lines:]
        now = time.monotonic()
        for line in fresh:
            entry = json.loads(line)
            if "balls" in entry:
                balls = [tuple(b) if b is not None else None for b in entry["balls"]]
                self.shots.append((entry["shot"], balls, now))
            self.cue_held = "cue" in entry
        self.lines = len(lines)
        return bool(fresh)

    def shot(self):
        """The number of the latest shot (0 before the break), or None before the first line."""
        return self.shots[-1][0] if self.shots else None

    def balls(self):
        return self.shots[-1][1]

    def rested(self, i):
        """How many shots ball i has rested through: the shots played since it came to its place."""
        number, balls, _ = self.shots[-1]
        since = number
        for earlier_number, earlier, _ in reversed(self.shots[:-1]):
            if earlier[i] != balls[i]:
                break
            since = earlier_number
        return number - since


class GameLearning(VyrTestCase):
    required = VyrTestCase.required + (VYR_CLI_EXE, COVER_EXE)

    def setUp(self):
        super().setUp()
        s = self.session
        s.probe("reg-set", SETTINGS_KEY, "mzfs", "2")  # F2 aims
        s.probe("reg-set", OWN_KEY, "WindowPlace", VYR_PLACE)
        s.probe("reg-set", OWN_KEY, "SmartPocket", "0")  # the plain aim, which vyr-cli aim computes
        windows = PureWindowsPath(self.cli("tables")["folders"][0])
        self.folder = Path(s.prefix) / "drive_c" / Path(*windows.parts[1:])  # %APPDATA%\Vyr\tables
        self.assertFalse(self.folder.parent.exists(), "something of Vyr's in %APPDATA% at the start")

    def cli(self, *args):
        result = self.session.run(VYR_CLI_EXE, *map(str, args))
        self.assertEqual(result.returncode, 0, result.stderr)
        return json.loads(result.stdout)

    # --- the game ---------------------------------------------------------------------------------

    ARTWORKS = {"textured": table_art.textured, "lit": table_art.lit_from_side, "faint-logo": table_art.faint_logo,
                "round-logo": table_art.round_logo, "spots-lines": table_art.spots_and_lines}

    def start_game(self, layout, artwork, seed, *options):
        s = self.session
        built_in = table_art.built_in(layout)
        truth = self.ARTWORKS[artwork](built_in, layout)
        self.truth = truth
        self.layout = layout
        self.cloth = table_art.cloth_pixels(built_in, layout)
        self.truth_dir = s.work / f"truth-{layout}"
        self.truth_dir.mkdir(exist_ok=True)
        truth.write(self.truth_dir / f"{layout}.bmp")
        picture = s.work / f"{artwork}-{layout}.bmp"
        truth.write(picture)
        self.log = PlayLog(s.work / f"play-{layout}.log")
        s.mouse_move(1200, 980)  # the mouse rests away from the table until the first aim
        self.start_table("--layout", layout, "--at", f"{AT[0]},{AT[1]}", "--picture", s.winpath(picture),
                         "--rack", "--play", SHOT_SECONDS, "--cue", "--seed", seed,
                         "--play-log", s.winpath(self.log.path), *options)
        self.started = time.monotonic()
        self.start_vyr()
        self.wait_status(STATUS[layout])
        self.radius = {1: 10.2, 2: 13.2, 3: 12.6, 4: 16.0}[layout]
        self.learned_at = None
        self.tries = []  # (shot, ball, rested, point, cursor)
        self.inconclusive = 0  # tries during which the scene changed

    def watch_line(self):
        if self.learned_at is None and self.table_line() == LEARNED:
            self.learned_at = time.monotonic()

    def cursor(self):
        x, y = self.session.cursor()
        return [x - AT[0], y - AT[1]]

    def try_aim(self, ball):
        """F2 on ball `ball` of the latest scene. Returns the try, or None when the scene changed
        during it, so that Vyr may have seen another scene than the copy (the try then tells
        nothing, and is counted as such). Fails when the aim is not exact in the scene of the copy."""
        s = self.session
        lines = self.log.lines
        begun = time.monotonic()
        number = self.log.shot()
        centre = self.log.balls()[ball]
        rested = self.log.rested(ball)
        point = (round(centre[0]) + 2, round(centre[1]) - 1)
        shot = s.work / "shot.bmp"
        self.cli("capture", "-o", s.winpath(shot))
        # Where the aim lands with the true picture, worked out while Vyr aims: the scene stays for
        # a few seconds only.
        job = s.start(VYR_CLI_EXE, "aim", s.winpath(shot), *point, "--layout", self.layout,
                      "--tables", s.winpath(self.truth_dir))
        expected = None
        landed = False
        for _ in range(2):
            # The last aim was never shot (the game plays its own shots): it ends as a player ends
            # one, the mouse moved away from its ball over empty cloth, seen by the next half-second
            # tick. F2 with it still under way would put the cursor back on its aim point.
            self.end_aim()
            s.xdotool("mousemove", AT[0] + point[0], AT[1] + point[1], "key", "F2")
            if expected is None:
                self.assertEqual(job.wait(60), 0, job.output()[1])
                expected = json.loads(job.output()[0])
                self.assertTrue(expected["found"], f"vyr-cli aim finds no ball {ball} at {point} with the true picture")
            try:
                landed = s.wait_until(lambda: self.cursor() == expected["cursor"], 2.0, 0.05)
            except AssertionError:
                pass  # an aim-loop tick may have put the cursor back on the last aim point first
            self.log.poll()
            if self.log.lines != lines:
                self.inconclusive += 1
                print(f"  shot {number}: the scene changed during the aim at ball {ball} (the cursor at "
                      f"{self.cursor()}, vyr-cli's aim point {expected['cursor']}); not counted", flush=True)
                return None  # a shot or the cue came between the copy and the aim
            if landed:
                break
            # The cursor left on the ball: Vyr found no ball there, in the scene of the copy.
            self.assertNotEqual(self.cursor(), list(point),
                                f"F2 on ball {ball} at {point}, at rest for {rested} shots after shot {number}, "
                                f"found no ball; vyr-cli's aim point {expected['cursor']}; exact before: {self.tries}")
        tried = (number, ball, rested, point, self.cursor())
        self.assertTrue(landed, f"F2 on ball {ball} at {point}, at rest for {rested} shots after shot {number}: "
                                f"the cursor at {self.cursor()}, not on vyr-cli's aim point {expected['cursor']}; "
                                f"exact before: {self.tries}")
        self.tries.append(tried)
        print(f"  shot {number}: F2 on ball {ball}, at rest for {rested} shots, exact "
              f"({time.monotonic() - begun:.1f} s)", flush=True)
        return tried

    def end_aim(self):
        """Moves the mouse onto the cloth farthest from every ball of the latest scene and waits for
        the aim loop's tick there."""
        left, top, right, bottom = table_art.cloth_rect(self.layout)
        balls = [b for b in self.log.balls() if b is not None]
        best, far = None, -1.0
        for y in range(top + 20, bottom - 19, 10):
            for x in range(left + 20, right - 19, 10):
                near = min((math.hypot(x - b[0], y - b[1]) for b in balls), default=1e9)
                if near > far:
                    best, far = (x, y), near
        self.session.mouse_move(AT[0] + best[0], AT[1] + best[1])
        time.sleep(0.7)

    def choose(self, rng, inside=None, exclude=None):
        """A ball of the latest scene to aim at: one at rest for three shots or more if there is
        one (or, early in the game, the one at rest longest), never the cue ball; `inside` keeps
        to balls whose centre lies in that window rectangle, `exclude` leaves out those in it."""
        balls = self.log.balls()
        candidates = []
        for i, centre in enumerate(balls):
            if i == 0 or centre is None:
                continue
            if inside and not self.in_rect(centre, inside):
                continue
            if exclude and self.in_rect(centre, exclude, margin=self.radius + 3):
                continue
            candidates.append((self.log.rested(i), i))
        if not candidates:
            return None
        longest = max(r for r, _ in candidates)
        if longest < 1:
            return None
        pool = [i for r, i in candidates if r >= min(3, longest)]
        return rng.choice(pool)

    @staticmethod
    def in_rect(centre, rect, margin=0.0):
        left, top, width, height = rect
        return left - margin <= centre[0] < left + width + margin and top - margin <= centre[1] < top + height + margin

    def play(self, seed, hold=False, cover=None):
        """Watches the game, aiming once after each shot from the first shot after the break on, until
        the table is learned and enough aims were made. `hold`: the first aim is held still for
        HOLD_SECONDS. `cover`: a window rectangle (window pixels) that a plain window covers for
        COVER_SECONDS from the start of the game; the balls there are aimed at once the game has
        shown the cloth round them for a whole shot after the window went."""
        s = self.session
        rng = random.Random(seed)
        self.cover_times = None
        moved_at_shot = None  # the shot being waited for when the window went
        if cover:
            program = s.start(COVER_EXE, AT[0] + cover[0], AT[1] + cover[1], cover[2], cover[3])
            s.wait_for_window(COVER_TITLE, program=program)
            self.cover_times = [time.monotonic(), None]
        held = not hold
        tried_shot = -1
        while True:
            now = time.monotonic()
            self.assertLess(now - self.started, RUN_AT_MOST,
                            f"the game ran {RUN_AT_MOST} s: learned after "
                            f"{None if self.learned_at is None else round(self.learned_at - self.started)} s, "
                            f"tries {self.tries}")
            self.assertFalse(self.learned_at is None and now - self.started > LEARN_WITHIN + 2,
                             f"not learned within {LEARN_WITHIN} s: the second line says {self.table_line()!r}; "
                             f"{len(self.tries)} aims were exact, {self.inconclusive} told nothing")
            self.log.poll()
            number = self.log.shot()
            if cover and self.cover_times[1] is None and now - self.cover_times[0] >= COVER_SECONDS:
                s.probe("move", COVER_TITLE, 1000, 60)  # beside the table, over nothing of the game
                self.cover_times[1] = time.monotonic()
                moved_at_shot = number
            self.watch_line()
            self.assertLessEqual(self.inconclusive, len(self.tries) // 2 + 3,
                                 f"too many aims met a change of the scene to tell anything; exact: {self.tries}")
            rested = sum(1 for t in self.tries if t[2] >= 3)
            clear = moved_at_shot is not None and number is not None and number > moved_at_shot + 1
            under = sum(1 for t in self.tries if clear and t[0] > moved_at_shot + 1 and self.in_rect(t[3], cover))
            # Under the window the game has shown three whole scenes since it went, long enough ago
            # for the saved picture to hold them.
            shown_again = clear and now - self.cover_times[1] > 4 * SHOT_SECONDS + SAVE_LAG
            if self.learned_at is not None and rested >= RESTED_TRIES and held and \
                    (not cover or (under >= COVER_TRIES and shown_again)):
                break
            # Right after a shot, before the cue comes: the scene stays for a few seconds.
            fresh = self.log.shots and not self.log.cue_held and now - self.log.shots[-1][2] < 2.0
            if number is None or number < 2 or number == tried_shot or not fresh:
                time.sleep(0.3)
                continue
            tried_shot = number
            ball = None
            if cover and clear and under < COVER_TRIES:
                ball = self.choose(rng, inside=cover)
            if ball is None:
                ball = self.choose(rng, exclude=cover if cover and not clear else None)
            if ball is None:
                continue
            tried = self.try_aim(ball)
            if tried is not None and not held:
                # The aim stays on the screen, the mouse still, while the game and the learning go on.
                deadline = time.monotonic() + HOLD_SECONDS
                shown = s.screenshot().crop(AT[0], AT[1], 800, 600)
                self.assertTrue(shown.colours() & {RED, CYAN}, "the aim is drawn over the table")
                while time.monotonic() < deadline:
                    self.log.poll()
                    self.watch_line()
                    time.sleep(0.3)
                self.assertEqual(self.cursor(), tried[4], "the mouse was held still")
                held = True
        self.log.poll()
        self.assertLessEqual(self.inconclusive, len(self.tries) // 2,
                             "too many aims met a change of the scene to tell anything")
        self.assertLessEqual(self.learned_at - self.started, LEARN_WITHIN,
                             f"learned after {self.learned_at - self.started:.0f} s")

    # --- the saved picture ------------------------------------------------------------------------

    def seen_uncovered(self, cover=None):
        """For every pixel of the picture, in how many scenes at rest the game showed it uncovered:
        no ball on or beside it (and not under the plain window while it was there). A scene is a
        shot's rest, from the shot to the next; it counts once it ended SAVE_LAG seconds ago."""
        width, height = self.truth.width, self.truth.height
        counts = bytearray(width * height)
        now = time.monotonic()
        shots = self.log.shots
        reach = self.radius + BALL_REACH
        for (number, balls, start), (_, _, end) in zip(shots, shots[1:]):
            if end > now - SAVE_LAG:
                break
            covered = bytearray(width * height)
            for centre in balls:
                if centre is None:
                    continue
                cx, cy = centre
                for y in range(max(0, int(cy - reach) - 1), min(height, int(cy + reach) + 2)):
                    for x in range(max(0, int(cx - reach) - 1), min(width, int(cx + reach) + 2)):
                        if (x - cx) ** 2 + (y - cy) ** 2 <= reach * reach:
                            covered[y * width + x] = 1
            if cover and start < (self.cover_times[1] or now) + 3 and end > self.cover_times[0] - 1:
                left, top, w, h = cover
                for y in range(max(0, top), min(height, top + h)):
                    for x in range(max(0, left), min(width, left + w)):
                        covered[y * width + x] = 1
            for i in range(width * height):
                if not covered[i]:
                    counts[i] = min(counts[i] + 1, 255)
        return counts

    def assert_saved_picture(self, cover=None):
        saved = Picture.read(self.folder / f"{self.layout}.bmp")
        counts = self.seen_uncovered(cover)
        width = self.truth.width
        checked = [(x, y) for x, y in self.cloth if counts[y * width + x] >= 3]
        self.assertGreater(len(checked), 0.8 * len(self.cloth), "the game showed most of the cloth three times")
        wrong = [(x, y, saved.pixel(x, y), self.truth.pixel(x, y)) for x, y in checked
                 if saved.pixel(x, y) != self.truth.pixel(x, y)]
        self.assertEqual(wrong[:10], [], f"{len(wrong)} of {len(checked)} cloth pixels seen uncovered in three "
                                         "scenes at rest are wrong in the saved picture")
        if cover:
            left, top, w, h = cover
            under = [(x, y) for x, y in checked if left <= x < left + w and top <= y < top + h]
            cloth_under = [(x, y) for x, y in self.cloth if left <= x < left + w and top <= y < top + h]
            self.assertGreater(len(under), 0.5 * len(cloth_under), "the cloth under the window was seen again")
        return saved

    # --- the games ----------------------------------------------------------------------------------

    def test_an_eight_ball_game_with_an_aim_held_still(self):
        self.start_game(3, "faint-logo", 31, "--dotted", "--moving-panel")
        self.play(seed=31, hold=True)
        saved = self.assert_saved_picture()
        colours = {saved.pixel(x, y) for y in range(saved.height) for x in range(saved.width)}
        true_colours = {self.truth.pixel(x, y) for y in range(self.truth.height) for x in range(self.truth.width)}
        self.assertEqual(true_colours & VYR_COLOURS, set(), "the table itself has none of Vyr's colours")
        self.assertEqual(colours & VYR_COLOURS, set(), "Vyr's own colours in the saved picture")

    def test_a_snooker_game_with_a_window_over_the_cloth(self):
        self.start_game(1, "round-logo", 47)
        # The window lies over the middle of the cloth, round the blue spot, where balls rest.
        left, top, right, bottom = table_art.cloth_rect(1)
        cx, cy = (left + right) // 2, (top + bottom) // 2
        cover = (cx - COVER_SIZE[0] // 2, cy - COVER_SIZE[1] // 2, *COVER_SIZE)
        self.play(seed=47, cover=cover)
        self.assert_saved_picture(cover)
