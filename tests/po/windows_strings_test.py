#!/usr/bin/python3
"""loftan.exe's translated string resources (scripts/windows_strings.py): the Windows language
ids each catalogue's table is given, the resource compiler's escapes, and the script made from
a template and the catalogues (English first, each language's texts, English where one is not
translated, a language id two catalogues claim refused).

    tests/po/windows_strings_test.py [unittest arguments]   (skips, 77, without gettext's tools)
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(SOURCE, 'scripts'))
import windows_strings  # noqa: E402

TOOL = os.path.join(SOURCE, 'scripts', 'windows_strings.py')
TEMPLATE = '''// a comment
STRINGTABLE
BEGIN
  101, NC_("shortcut.SettingsShortcut", "Loftan settings")
  102, NC_("shortcut.SettingsShortcut.description", "Not in any \\"catalogue\\"")
END
'''


def Po(language, translation):
    return ('msgid ""\nmsgstr ""\n"Content-Type: text/plain; charset=UTF-8\\n"\n'
            '"Language: %s\\n"\n\nmsgctxt "shortcut.SettingsShortcut"\nmsgid "Loftan settings"\n'
            'msgstr "%s"\n' % (language, translation))


class WindowsStrings(unittest.TestCase):
    def test_each_catalogue_takes_its_languages_windows_ids(self):
        cases = [  # (catalogue tag, some of its ids, ids it must not take)
            ('sr-Latn', [0x241A, 0x081A, 0x701A], [0x281A, 0x041A]),  # Serbia's, not Croatia's
            ('sr', [0x281A, 0x0C1A, 0x6C1A], [0x241A]),  # Serbian's "sr" is Cyrillic
            ('de', [0x0407, 0x0C07, 0x0807, 0x0007], [0x0409]),
            ('pt-BR', [0x0416], [0x0816, 0x0016]),  # a region takes that region's only
            ('fr', [0x040C, 0x000C], []),  # from Python's table, with the neutral id
            ('hr', [0x041A], [0x001A]),  # Croatian shares its primary id with Serbian
            ('uz-Latn', [], []),  # a script Python's table cannot tell: none
        ]
        for tag, wanted, unwanted in cases:
            with self.subTest(tag=tag):
                ids = windows_strings.LanguageIds(tag)
                self.assertTrue(set(wanted) <= set(ids), [hex(i) for i in ids])
                self.assertFalse(set(unwanted) & set(ids), [hex(i) for i in ids])

    def test_every_text_reaches_the_resource_compiler_as_itself(self):
        cases = [
            ('Loftan settings', 'L"Loftan settings"'),
            ('Podešavanja', 'L"Pode\\x0161avanja"'),  # the digit after an escape stays a letter
            ('a "b" \\ c', 'L"a \\x0022b\\x0022 \\x005c c"'),
            ('Тасте', 'L"\\x0422\\x0430\\x0441\\x0442\\x0435"'),
            ('\U0001F600', 'L"\\xd83d\\xde00"'),  # beyond 16 bits: a surrogate pair
        ]
        for text, literal in cases:
            with self.subTest(text=text):
                self.assertEqual(windows_strings.RcString(text), literal)

    def make(self, catalogues):
        folder = tempfile.mkdtemp(prefix='loftan-windows-strings-')
        self.addCleanup(shutil.rmtree, folder)
        template = os.path.join(folder, 'shortcuts.rc.in')
        with open(template, 'w', encoding='utf-8') as file:
            file.write(TEMPLATE)
        pos = []
        for code, po_text in catalogues:
            pos.append(os.path.join(folder, code + '.po'))
            with open(pos[-1], 'w', encoding='utf-8') as file:
                file.write(po_text)
        output = os.path.join(folder, 'strings.rc')
        run = subprocess.run([sys.executable, TOOL, 'rc', template, output, *pos],
                             capture_output=True, text=True)
        script = open(output, encoding='ascii').read() if os.path.exists(output) else None
        return run, script

    def test_the_script_has_english_first_then_each_language(self):
        run, script = self.make([('sr@latin', Po('sr@latin', 'Podešavanja Loftana')),
                                 ('de', Po('de', 'Loftan-Einstellungen'))])
        self.assertEqual(run.returncode, 0, run.stderr)
        tables = script.split('LANGUAGE ')[1:]
        self.assertTrue(tables[0].startswith('0x09, 0x01\n'), tables[0])
        by_language = {table.split('\n')[0]: table for table in tables}
        english_tip = 'L"Not in any \\x0022catalogue\\x0022"'
        for language, name in [('0x09, 0x01', 'L"Loftan settings"'),
                               ('0x1a, 0x09', 'L"Pode\\x0161avanja Loftana"'),  # sr-Latn-RS
                               ('0x07, 0x03', 'L"Loftan-Einstellungen"')]:  # de-AT
            with self.subTest(language=language):
                self.assertIn('  101, %s\n' % name, by_language[language])
                self.assertIn('  102, %s\n' % english_tip, by_language[language])

    def test_a_language_id_two_catalogues_claim_is_refused(self):
        # sr and sr@cyrillic are both Serbian Cyrillic: one table per id, or Windows picks one.
        run, script = self.make([('sr', Po('sr', 'Подешавања')),
                                 ('sr@cyrillic', Po('sr@cyrillic', 'Подешавања'))])
        self.assertEqual(run.returncode, 1)
        self.assertIn('both take the language id', run.stderr)
        self.assertIsNone(script)

    def test_shortcut_ids_for_the_installer(self):
        run = subprocess.run([sys.executable, TOOL, 'ids',
                              os.path.join(SOURCE, 'packaging', 'windows', 'shortcuts.rc.in')],
                             capture_output=True, text=True)
        self.assertEqual(run.returncode, 0, run.stderr)
        rows = [line.split() for line in run.stdout.splitlines()]
        self.assertEqual([row[0] for row in rows],
                         ['LoftanShortcut', 'SettingsShortcut', 'ManualShortcut'])
        numbers = [int(n) for row in rows for n in row[1:]]
        self.assertEqual(len(set(numbers)), 6)


if __name__ == '__main__':
    if not shutil.which('msgfmt'):
        print('skipped: msgfmt is missing (scripts/deps.sh native installs gettext)')
        sys.exit(77)
    unittest.main()
