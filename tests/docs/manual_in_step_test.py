#!/usr/bin/python3
"""The manuals' in-step check: the real pair passes, and each kind of difference planted in a
small translated pair is found and named by its section (3.4 and the Serbian 3,4 being one
number)."""

import pathlib
import sys
import unittest

ROOT = pathlib.Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "scripts"))
import manual_in_step  # noqa: E402

MANUAL = """# Manual

Intro with `loftan.ini`.

## Keys

| Key | At a prompt |
|---|---|
| Enter | ends the entry |
| Escape | ends the program (exit status 1) |

### Scripts

About 3.4 m per pixel, at most 16 MB.

```
# shot.keys: not a heading
type 50\\r
```

Use `--scale 3` for slides.

## Glossary

<!-- glossary begin -->
| a | b |
|---|---|
<!-- glossary end -->
"""

TRANSLATION = """# Uputstvo

Uvod sa `loftan.ini`.

## Tasteri

| Taster | Pri upitu |
|---|---|
| Enter | završava unos |
| Escape | završava program (izlazni status 1) |

### Skripte

Oko 3,4 m po pikselu, najviše 16 MB.

```
# shot.keys: not a heading
type 50\\r
```

Za prezentacije koristite `--scale 3`.

## Rečnik

<!-- glossary begin -->
| a | b |
|---|---|
<!-- glossary end -->
"""

# (what is planted, text in the translation, replacement, words the report must hold)
PLANTED = [
    ("a heading dropped", "### Skripte\n", "Skripte\n",
     ["headings: 4 in the manual, 3", "sections out of step", "'### Scripts'"]),
    ("a heading's level changed", "### Skripte\n", "## Skripte\n",
     ["headings:", "'### Scripts' ('## Skripte' in the translation): heading level 3, in the "
      "translation 2"]),
    ("a table row dropped", "| Enter | završava unos |\n", "",
     ["'## Keys'", "table 1 has 4 rows", "in the translation 3 rows"]),
    ("a table cell added", "| Taster | Pri upitu |", "| Taster | Pri upitu | Napomena |",
     ["'## Keys'", "table 1"]),
    ("a code block's byte changed", "type 50\\r\n", "type 60\\r\n",
     ["'### Scripts'", "code blocks differ", "block 1 changed"]),
    ("a code block dropped", "```\n# shot.keys: not a heading\ntype 50\\r\n```\n", "",
     ["'### Scripts'", "code blocks differ (1 against 0"]),
    ("a generated block's markers gone", "<!-- glossary begin -->\n", "",
     ["'## Glossary'", "generated blocks ['glossary']"]),
    ("an option in the prose changed", "`--scale 3`", "`--scales 3`",
     ["'### Scripts'", "inline code differs", "'--scale 3'", "'--scales 3'"]),
    ("a figure in the prose changed", "najviše 16 MB", "najviše 32 MB",
     ["'### Scripts'", "numbers differ: only in the manual 16; only in the translation 32"]),
    ("a decimal in Serbian notation changed", "3,4 m", "3,5 m",
     ["'### Scripts'", "only in the manual 4"]),
]


class InStep(unittest.TestCase):
    def test_the_manuals_are_in_step(self):
        manual = (ROOT / "docs" / "manual.md").read_text(encoding="utf-8")
        translation = (ROOT / "docs" / "manual.sr.md").read_text(encoding="utf-8")
        self.assertEqual(manual_in_step.differences(manual, translation), [])

    def test_planted_differences_are_named(self):
        self.assertEqual(manual_in_step.differences(MANUAL, TRANSLATION), [])
        for what, old, new, expected in PLANTED:
            with self.subTest(what):
                self.assertEqual(TRANSLATION.count(old), 1, f"the fixture text of {what}")
                faults = manual_in_step.differences(MANUAL, TRANSLATION.replace(old, new))
                report = "\n".join(faults)
                for words in expected:
                    self.assertIn(words, report)

    def test_a_section_added_to_the_manual_is_named_alone(self):
        added = MANUAL.replace("## Glossary\n", "## A new part\n\nWith `--new`.\n\n"
                               "## Glossary\n")
        self.assertEqual(manual_in_step.differences(added, TRANSLATION),
                         ["headings: 5 in the manual, 4 in the translation, or their levels "
                          "differ",
                          "sections out of step: the manual's '## A new part' against the "
                          "translation's (none)"])

    def test_heading_like_lines_in_code_are_not_headings(self):
        self.assertEqual([s.heading for s in manual_in_step.sections(MANUAL)[1:]],
                         [(1, "Manual"), (2, "Keys"), (3, "Scripts"), (2, "Glossary")])


if __name__ == "__main__":
    unittest.main()
