#!/usr/bin/python3
"""The manuals' in-step check: the real pair passes (3.4 and the Serbian 3,4 being one number),
and each kind of planted difference in the translation is found and named by its section."""

import pathlib
import sys
import unittest

ROOT = pathlib.Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "scripts"))
import manual_in_step  # noqa: E402

MANUAL = (ROOT / "docs" / "manual.md").read_text(encoding="utf-8")
TRANSLATION = (ROOT / "docs" / "manual.sr.md").read_text(encoding="utf-8")

# (what is planted, text in the translation, replacement, words the report must hold)
PLANTED = [
    ("a heading dropped", "### Česte greške\n", "Česte greške\n",
     ["headings: 25 in the manual, 24", "sections out of step", "'### Usual mistakes'"]),
    ("a heading's level changed", "### Animirani GIF-ovi\n", "## Animirani GIF-ovi\n",
     ["headings:", "'### Animated GIFs' ('## Animirani GIF-ovi' in the translation): heading "
      "level 3, in the translation 2"]),
    ("a table row dropped", "| `SOUND= Y` | greška konfiguracije |\n", "",
     ["'### Usual mistakes'", "table 1 has 15 rows", "in the translation 14 rows"]),
    ("a table cell added", "| Taster | Pri upitu |", "| Taster | Pri upitu | Napomena |",
     ["'## Keys'", "table 1"]),
    ("a code block's byte changed", "loftan-headless --type '50\\r45\\r' --gif shot.gif",
     "loftan-headless --type '50\\r45\\r' --gif snimak.gif", ["'### Animated GIFs'",
                                                               "code blocks differ"]),
    ("a code block dropped", "```sh\nloftan-headless --trace - ; echo \"exit status $?\"\n```\n",
     "", ["'### Animated GIFs'", "code blocks differ"]),
    ("a generated block's markers gone", "<!-- glossary begin -->\n", "",
     ["'## Glossary: the screen texts in English'", "generated blocks ['glossary']"]),
    ("an option in the prose changed", "`--scale 3` (ili 4) čini sliku oštrom",
     "`--scales 3` (ili 4) čini sliku oštrom",
     ["'### Which shots make good pictures'", "'--scale 3'", "'--scales 3'"]),
    ("a figure in the prose changed", "najviše 16 MB", "najviše 32 MB",
     ["'### In a browser'", "numbers differ: only in the manual 16; only in the translation 32"]),
    ("a decimal in Serbian notation changed", "oko 3,4 m po pikselu",
     "oko 3,5 m po pikselu", ["'### How Loftan computes a flight'", "only in the manual 4"]),
]


class InStep(unittest.TestCase):
    def test_the_manuals_are_in_step(self):
        self.assertEqual(manual_in_step.differences(MANUAL, TRANSLATION), [])

    def test_planted_differences_are_named(self):
        for what, old, new, expected in PLANTED:
            with self.subTest(what):
                self.assertEqual(TRANSLATION.count(old), 1, f"the fixture text of {what}")
                faults = manual_in_step.differences(MANUAL, TRANSLATION.replace(old, new))
                report = "\n".join(faults)
                for words in expected:
                    self.assertIn(words, report)

    def test_a_section_added_to_the_manual_is_named_alone(self):
        added = MANUAL.replace("### In a browser\n", "### A new part\n\nWith `--new`.\n\n"
                               "### In a browser\n")
        self.assertEqual(manual_in_step.differences(added, TRANSLATION)[1:],
                         ["sections out of step: the manual's '### A new part' against the "
                          "translation's (none)"])

    def test_heading_like_lines_in_code_are_not_headings(self):
        # A key script's "# comment" inside a fence must not open a section.
        text = "# T\n\n## A\n\n```\n# not a heading\n```\n\n## B\n"
        self.assertEqual([s.heading for s in manual_in_step.sections(text)[1:]],
                         [(1, "T"), (2, "A"), (2, "B")])


if __name__ == "__main__":
    unittest.main()
