"""The players' guide, 使用说明.txt: Notepad must show it (UTF-8 with a byte-order mark), and every
text of the program it quotes between 「 and 」 must be a text the program really shows, letter for
letter, so that a player can find on the screen what the guide names."""

import re
import unittest
from pathlib import Path

REPO = Path(__file__).resolve().parents[2]
GUIDE = REPO / "使用说明.txt"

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

    def test_the_matcher_turns_down_texts_the_program_lacks(self):
        texts = {"球台：学习中 ", "状态：游戏未启动"}
        self.assertTrue(shown_by_program("球台：学习中 NN%", texts))
        self.assertTrue(shown_by_program("状态：游戏未启动", texts))
        self.assertFalse(shown_by_program("状态：游戏没有启动", texts))
        self.assertFalse(shown_by_program("球台：学习中NN%", texts))


if __name__ == "__main__":
    unittest.main()
