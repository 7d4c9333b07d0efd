"""The players' guide, 使用说明.txt: Notepad must show it (UTF-8 with a byte-order mark), and every
text of the program it quotes between 「 and 」 must be a text the program really shows, letter for
letter, so that a player can find on the screen what the guide names.

The README is the players' page: short, with the two commands that build and run Vyr and its
tests, and links to the reference pages in docs/, every one of which resolves."""

import re
import unittest
from pathlib import Path

REPO = Path(__file__).resolve().parents[2]
GUIDE = REPO / "使用说明.txt"
README = REPO / "README.md"
REFERENCE_PAGES = ["planner", "learning", "reliability", "performance", "vyr-cli", "building", "code"]

# A string literal of C++ (plain, L, u8), escapes kept as they are written.
LITERAL = re.compile(r'(?:u8|L)?"((?:[^"\\\n]|\\.)*)"')


def program_texts():
    """Every string literal in the sources of vyr.exe."""
    texts = set()
    for path in sorted((REPO / "src").rglob("*")):
        if path.suffix in (".cpp", ".h"):
            texts.update(LITERAL.findall(path.read_text(encoding="utf-8")))
    return texts


def quoted(text):
    return re.findall(r"「([^」]*)」", text)


def shown_by_program(quote, texts):
    """A quote is the program's when a literal says it whole; "NN" stands for a number that the
    program writes after a literal that ends just before it ("球台：学习中 " + "NN" + "%")."""
    if quote in texts:
        return True
    if "NN" in quote:
        head, _, tail = quote.partition("NN")
        return head in texts and tail in ("", "%")
    return False


class Guide(unittest.TestCase):
    def setUp(self):
        self.raw = GUIDE.read_bytes()
        self.text = self.raw.decode("utf-8-sig")

    def test_notepad_reads_it_as_utf8(self):
        self.assertTrue(self.raw.startswith(b"\xef\xbb\xbf"), "no byte-order mark")
        self.assertNotIn("\ufffd", self.text)

    def test_every_quoted_text_is_one_the_program_shows(self):
        texts = program_texts()
        quotes = quoted(self.text)
        self.assertGreater(len(quotes), 30, "the guide quotes hardly any of the program's texts")
        missing = sorted({q for q in quotes if not shown_by_program(q, texts)})
        self.assertEqual(missing, [], "quoted in the guide but shown nowhere by the program")

    def test_every_status_and_table_line_is_explained(self):
        # Each text of the two lines of Vyr's window that the program defines has its place in the guide.
        texts = program_texts()
        lines = sorted(t for t in texts if t.startswith(("状态：", "球台：")) and t != "状态：")
        self.assertGreater(len(lines), 8)
        quotes = set(quoted(self.text))
        for line in lines:
            with self.subTest(line=line):
                self.assertTrue(line in quotes or line + "NN%" in quotes, f"{line} is not in the guide")

    def test_every_hot_key_is_explained(self):
        # The list of hot keys: lines that begin with a key or a range of keys (F5-F8).
        listed = set()
        for first, last in re.findall(r"(?m)^\s*F(\d+)(?:-F(\d+))?\s", self.text):
            listed.update(range(int(first), int(last or first) + 1))
        self.assertEqual(sorted(listed), list(range(2, 11)))

    def test_it_opens_with_a_quick_start_that_names_the_default_mode(self):
        lines = self.text.splitlines()
        start = next(i for i, line in enumerate(lines) if line.strip() == "快速上手")
        self.assertLess(start, 5, "the quick start is not at the top")
        steps = [line for line in lines[start + 1:start + 7] if re.match(r"\s*\d\.", line)]
        self.assertEqual(len(steps), 5, "the quick start is not five steps")
        self.assertIn("默认", "".join(steps))
        self.assertIn("「自动」", "".join(steps))

    def test_the_matcher_turns_down_texts_the_program_lacks(self):
        texts = {"球台：学习中 ", "状态：游戏未启动"}
        self.assertTrue(shown_by_program("球台：学习中 NN%", texts))
        self.assertTrue(shown_by_program("状态：游戏未启动", texts))
        self.assertFalse(shown_by_program("状态：游戏没有启动", texts))
        self.assertFalse(shown_by_program("球台：学习中NN%", texts))


def anchor(heading):
    """The anchor that GitHub gives a heading: lower case, punctuation dropped, spaces to hyphens."""
    text = re.sub(r"[`*]", "", heading.strip()).lower()
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


def anchors(path):
    text = re.sub(r"(?ms)^```.*?^```", "", path.read_text(encoding="utf-8"))
    return {anchor(h) for h in re.findall(r"(?m)^#{1,6} (.+)$", text)}


def local_links(path):
    """(target file, anchor or None) of every link of a page that stays inside the repository."""
    text = re.sub(r"(?ms)^```.*?^```", "", path.read_text(encoding="utf-8"))
    for link in re.findall(r"\]\(([^)\s]+)\)", text):
        if "://" in link or link.startswith("mailto:"):
            continue
        file, _, frag = link.partition("#")
        yield (path.parent / file if file else path), (frag or None)


class Readme(unittest.TestCase):
    def setUp(self):
        self.text = README.read_text(encoding="utf-8")

    def test_it_is_short_enough_for_a_player(self):
        self.assertLessEqual(len(self.text.splitlines()), 210)

    def test_it_gives_the_two_commands_and_ci_runs_the_test_one(self):
        blocks = re.findall(r"(?ms)^```sh\n(.*?)^```", self.text)
        commands = [line.split("#")[0].strip() for block in blocks for line in block.splitlines()]
        self.assertIn("scripts/run", commands)
        self.assertIn("scripts/test", commands)
        ci = (REPO / ".ci" / "run").read_text(encoding="utf-8")
        self.assertRegex(ci, r"(?m)^exec scripts/test$")

    def test_every_reference_page_is_there_and_linked(self):
        linked = {target.resolve() for target, _ in local_links(README)}
        for name in REFERENCE_PAGES:
            with self.subTest(page=name):
                page = REPO / "docs" / f"{name}.md"
                self.assertTrue(page.is_file())
                self.assertIn(page.resolve(), linked)

    def test_every_link_of_the_readme_and_the_pages_resolves(self):
        pages = [README, *sorted((REPO / "docs").glob("*.md"))]
        for page in pages:
            for target, frag in local_links(page):
                with self.subTest(page=page.name, target=str(target), anchor=frag):
                    self.assertTrue(target.exists(), f"{page.name} links a missing {target}")
                    if frag is not None:
                        self.assertIn(frag, anchors(target), f"{page.name} links a missing heading")

    def test_the_anchor_rule(self):
        self.assertEqual(anchor("Vyr's own drawing never reaches its eyes"), "vyrs-own-drawing-never-reaches-its-eyes")
        self.assertEqual(anchor("`vyr-cli shots`"), "vyr-cli-shots")
        self.assertEqual(anchor("Which ball to play: F10"), "which-ball-to-play-f10")
        self.assertEqual(anchor("智能选袋"), "智能选袋")


if __name__ == "__main__":
    unittest.main()
