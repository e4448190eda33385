#!/usr/bin/python3
"""The HTML manuals: each page in its language (lang, title, contents heading), every #link of
the Serbian manual naming one of its headings, the pages a page carries inside it (--embed), and
the output written whole or not at all."""

import json
import pathlib
import subprocess
import sys
import tempfile
import unittest

ROOT = pathlib.Path(__file__).resolve().parents[2]
SCRIPT = ROOT / "scripts" / "manual_html.py"
sys.path.insert(0, str(ROOT / "scripts"))
try:
    import manual_html  # noqa: E402
except ImportError as error:  # python3-markdown, which scripts/deps.sh installs
    print(f"skipped: {error}")
    sys.exit(77)


class Pages(unittest.TestCase):
    def make(self, name, *options):
        with tempfile.TemporaryDirectory(prefix="loftan-manual-") as folder:
            out = pathlib.Path(folder) / "page.html"
            done = subprocess.run([sys.executable, str(SCRIPT), str(ROOT / "docs" / name),
                                   str(out), *options], capture_output=True, text=True)
            self.assertEqual(done.returncode, 0, done.stderr)
            return out.read_text(encoding="utf-8")

    def test_each_manual_in_its_language(self):
        cases = [  # (file, options, lang, title, contents heading)
            ("manual.md", [], "en", "Loftan manual", "Contents"),
            ("manual.sr.md", [], "sr-Latn", "Uputstvo za Loftan", "Sadržaj"),
            ("manual.sr.md", ["--title", "Loftan 1.1"], "sr-Latn", "Loftan 1.1", "Sadržaj"),
        ]
        for name, options, lang, title, contents in cases:
            with self.subTest(name=name, options=options):
                page = self.make(name, *options)
                self.assertIn(f'<html lang="{lang}">', page)
                self.assertIn(f"<title>{title}</title>", page)
                self.assertIn(f'<span class="toctitle">{contents}</span>', page)

    def test_a_link_to_no_heading_is_refused(self):
        text = (ROOT / "docs" / "manual.sr.md").read_text(encoding="utf-8")
        # The English anchor in the Serbian manual: its headings make other ids.
        broken = text.replace("(#na-windowsu)", "(#on-windows)", 1)
        self.assertNotEqual(broken, text)
        with self.assertRaisesRegex(ValueError, "#on-windows"):
            manual_html.convert(broken, "t", lang="sr")

    def test_embedded_pages_are_the_pages_and_cannot_end_a_script(self):
        with tempfile.TemporaryDirectory(prefix="loftan-manual-") as folder:
            out = pathlib.Path(folder) / "manuals.json"
            done = subprocess.run([sys.executable, str(SCRIPT), "--embed", str(out),
                                   str(ROOT / "docs" / "manual.md"),
                                   str(ROOT / "docs" / "manual.sr.md")],
                                  capture_output=True, text=True)
            self.assertEqual(done.returncode, 0, done.stderr)
            text = out.read_text(encoding="utf-8")
        self.assertNotIn("<", text)
        self.assertEqual(json.loads(text), {"manual.html": self.make("manual.md"),
                                            "manual.sr.html": self.make("manual.sr.md")})

    def test_an_unknown_language_is_named(self):
        with tempfile.TemporaryDirectory(prefix="loftan-manual-") as folder:
            source = pathlib.Path(folder) / "manual.xx.md"
            source.write_text("# X\n", encoding="utf-8")
            out = pathlib.Path(folder) / "page.html"
            for command in ([str(source), str(out)],
                            ["--embed", str(out), str(ROOT / "docs" / "manual.md"), str(source)]):
                with self.subTest(command=command[0]):
                    done = subprocess.run([sys.executable, str(SCRIPT), *command],
                                          capture_output=True, text=True)
                    self.assertEqual(done.returncode, 1)
                    self.assertIn("no language 'xx'", done.stderr)
                    self.assertFalse(out.exists())


if __name__ == "__main__":
    unittest.main()
