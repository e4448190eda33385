#!/usr/bin/python3
"""The translation catalogues: every po/*.po passes msgfmt --check (a placeholder missing or
added in a translation is refused, and so stops the build), po/loftan.pot is what xgettext
makes of the sources now, the build's tool refuses a catalogue msgfmt refuses, and Serbian
Cyrillic is Serbian Latin letter for letter with what must stay Latin kept.

    tests/po/catalogues_test.py [unittest arguments]     (skips, 77, without gettext's tools)
"""
import glob
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(SOURCE, 'scripts'))
import catalogues  # noqa: E402

TOOL = os.path.join(SOURCE, 'scripts', 'catalogues.py')
CATALOGUES = sorted(glob.glob(os.path.join(SOURCE, 'po', '*.po')))


def Run(*command, cwd=SOURCE):
    return subprocess.run(command, cwd=cwd, capture_output=True, text=True)


class Catalogues(unittest.TestCase):
    def test_every_catalogue_passes_msgfmt_check_and_is_complete(self):
        self.assertGreaterEqual(len(CATALOGUES), 2)
        for po in CATALOGUES:
            with self.subTest(os.path.basename(po)):
                result = Run('msgfmt', '--check', '--statistics', '-o', os.devnull, po)
                self.assertEqual(result.returncode, 0, result.stderr)
                # Serbian Latin and German are complete: nothing untranslated or fuzzy.
                self.assertNotIn('untranslated', result.stderr)
                self.assertNotIn('fuzzy', result.stderr)
                print('\n  %s: %s' % (os.path.basename(po), result.stderr.strip()),
                      file=sys.stderr)

    def test_the_template_is_made_from_the_sources_now(self):
        with tempfile.TemporaryDirectory() as folder:
            fresh = os.path.join(folder, 'loftan.pot')
            result = Run(os.path.join(SOURCE, 'scripts', 'po_update.sh'), '--pot', fresh)
            self.assertEqual(result.returncode, 0, result.stderr)
            with open(fresh, encoding='utf-8') as f, \
                    open(os.path.join(SOURCE, 'po', 'loftan.pot'), encoding='utf-8') as g:
                self.assertEqual(f.read(), g.read(),
                                 'po/loftan.pot is not the sources\' texts: run scripts/po_update.sh')

    def test_a_placeholder_missing_or_added_is_refused(self):
        # A copy of a catalogue with one placeholder planted or taken out of one translation.
        with open(os.path.join(SOURCE, 'po', 'de.po'), encoding='utf-8') as f:
            german = f.read()
        cases = [
            ('missing', 'msgstr "Bisher getippt: {text}"', 'msgstr "Bisher getippt: "'),
            ('extra', 'msgstr "Bisher getippt: {text}"', 'msgstr "Bisher getippt: {text} {shot}"'),
            ('renamed', 'msgstr "Bisher getippt: {text}"', 'msgstr "Bisher getippt: {txt}"'),
        ]
        for name, old, new in cases:
            with self.subTest(name), tempfile.TemporaryDirectory() as folder:
                self.assertIn(old, german)
                planted = os.path.join(folder, 'de.po')
                with open(planted, 'w', encoding='utf-8') as f:
                    f.write(german.replace(old, new))
                result = Run('msgfmt', '--check', '-o', os.devnull, planted)
                self.assertNotEqual(result.returncode, 0, name)
                # msgfmt names the placeholder that one side lacks.
                self.assertRegex(result.stderr, r"for argument '\w+' doesn't exist in 'msg(id|str)'")
                # The build's tool stops on it with msgfmt's reason.
                page = Run(sys.executable, TOOL, 'page', os.path.join(folder, 'out.json'), planted)
                self.assertNotEqual(page.returncode, 0)
                self.assertIn('msgfmt --check', page.stderr)
                self.assertFalse(os.path.exists(os.path.join(folder, 'out.json')))

    def test_cyrillic_is_serbian_latin_letter_for_letter(self):
        # Latin, its English (what may be kept from its start), Cyrillic
        cases = [
            ('Ljiljana, NJIVA i njiva; džep i Džep', '', 'Љиљана, NJIVA и њива; џеп и Џеп'),
            ('Udžbenik: domet {range} m, brzina {v} m/s', '', 'Уџбеник: домет {range} m, брзина {v} m/s'),
            ('Otkucajte <code>\\r\\n</code> ili <kbd>Ctrl</kbd>', '',
             'Откуцајте <code>\\r\\n</code> или <kbd>Ctrl</kbd>'),
            ('Pritisnite Enter, Escape ili Ctrl+Break.', '', 'Притисните Enter, Escape или Ctrl+Break.'),
            ('Datoteka loftan.ini, LICENSE.txt i loftan-headless.', '',
             'Датотека loftan.ini, LICENSE.txt и loftan-headless.'),
            ('Loftan: x {from}, y {peak}, V ili H, U kući', '', 'Loftan: x {from}, y {peak}, V или H, У кући'),
            ('Ćao, Đorđe: čaša, šešir, žaba', '', 'Ћао, Ђорђе: чаша, шешир, жаба'),
            ('LOFTAN: Configuration error. (na engleskom)', 'LOFTAN: Configuration error. (already',
             'LOFTAN: Configuration error. (на енглеском)'),
            ('bad escape \\x1B \\e', '', 'бад есцапе \\x1B \\e'),
            ('Loftan čuva podešavanja u $folder (%s).', '', 'Loftan чува подешавања у $folder (%s).'),
            # The runner's options, key script commands and key names, and its value name F
            ('opcija --gif-speed traži F; posle \'break\' ništa, snap i Up Left PgDn Del', '',
             'опција --gif-speed тражи F; после \'break\' ништа, snap и Up Left PgDn Del'),
            ('veća od 64 MiB, -- i crtica - ostaju', '', 'већа од 64 MiB, -- и цртица - остају'),
        ]
        for latin, english, cyrillic in cases:
            with self.subTest(latin):
                self.assertEqual(catalogues.Cyrillic(latin, english), cyrillic)

    def test_the_build_makes_cyrillic_with_msgfilter(self):
        with tempfile.TemporaryDirectory() as folder:
            output = os.path.join(folder, 'sr.po')
            result = Run('msgfilter', '--keep-header', '-i', os.path.join('po', 'sr@latin.po'),
                         '-o', output, sys.executable, TOOL, 'cyrillic')
            self.assertEqual(result.returncode, 0, result.stderr)
            texts = catalogues.Compiled(output)
            latin = catalogues.Compiled(os.path.join(SOURCE, 'po', 'sr@latin.po'))
            self.assertEqual(set(texts), set(latin))
            self.assertEqual(texts['toolKeys'], 'Тастери')
            self.assertEqual(texts['languageName'], 'Српски (ћирилица)')
            self.assertEqual(texts['manualFile'], 'manual.sr.html')

    def test_the_pseudo_locale_is_longer_and_keeps_every_placeholder(self):
        for text in ['Loading… {loaded} of {total} kB', 'Tap to start.',
                     'a <code>\\r</code> and \\x1B, {v} m/s']:
            with self.subTest(text):
                pseudo = catalogues.Pseudo(text)
                self.assertTrue(pseudo.startswith('[') and pseudo.endswith(']'))
                self.assertGreaterEqual(len(pseudo) - 2, len(text) * 1.4)
                self.assertEqual(catalogues.KEPT.findall(pseudo), catalogues.KEPT.findall(text))

    @unittest.skipUnless(shutil.which('c++'), 'no C++ compiler')
    def test_the_cxx_table_holds_the_cxx_texts_exactly(self):
        # Texts a C++ literal must escape, and one placed only in the page, which stays out.
        texts = [
            ('diagnosis.a', 'Say "{v}"', 'Sag „{v}“ \\ "so"'),
            ('diagnosis.b', 'Two\nlines', 'Zwei\nZeilen\t?\x7f??=/* */'),
            ('headless.c', 'Plain', 'Schlicht: ćirilica ћирилица'),
            ('pageOnly', 'Page', 'Seite'),
        ]
        template = ['msgid ""', 'msgstr ""', '"Content-Type: text/plain; charset=UTF-8\\n"', '']
        catalogue = list(template)
        for context, english, text in texts:
            place = 'src/platform/backends/web/page/js/strings.js' if context == 'pageOnly' \
                else 'src/config/diagnosis.cpp src/runner/main.cpp'
            entry = ['#: ' + place, 'msgctxt ' + json.dumps(context),
                     'msgid ' + json.dumps(english, ensure_ascii=False)]
            template += entry + ['msgstr ""', '']
            catalogue += entry + ['msgstr ' + json.dumps(text, ensure_ascii=False), '']
        with tempfile.TemporaryDirectory() as folder:
            pot, po = os.path.join(folder, 'loftan.pot'), os.path.join(folder, 'de.po')
            with open(pot, 'w', encoding='utf-8') as f:
                f.write('\n'.join(template))
            with open(po, 'w', encoding='utf-8') as f:
                f.write('\n'.join(catalogue))
            table = os.path.join(folder, 'table.cpp')
            result = Run(sys.executable, TOOL, 'cxx', table, pot, po)
            self.assertEqual(result.returncode, 0, result.stderr)
            # A program that prints every entry of the table, one field a line, as hex.
            main = os.path.join(folder, 'main.cpp')
            with open(main, 'w', encoding='utf-8') as f:
                f.write('#include <cstdio>\n#include "base/catalogue_table.h"\n'
                        'int main() {\n  using namespace loftan::catalogue;\n'
                        '  for (int i = 0; i < kCatalogueCount; ++i) {\n'
                        '    std::printf("%.*s\\n", int(kCatalogues[i].code.size()),'
                        ' kCatalogues[i].code.data());\n'
                        '    for (int j = 0; j < kCatalogues[i].count; ++j) {\n'
                        '      const Entry& e = kCatalogues[i].entries[j];\n'
                        '      for (auto part : {e.context, e.english, e.text}) {\n'
                        '        for (unsigned char c : part) std::printf("%02x", c);\n'
                        '        std::printf("\\n");\n      }\n    }\n  }\n}\n')
            program = os.path.join(folder, 'table')
            built = Run('c++', '-std=c++20', '-Wall', '-Werror', '-I', os.path.join(SOURCE, 'src'),
                        '-o', program, main, table)
            self.assertEqual(built.returncode, 0, built.stderr)
            lines = Run(program).stdout.split('\n')
            self.assertEqual(lines[0], 'de')
            entries = [tuple(bytes.fromhex(line).decode('utf-8') for line in lines[i:i + 3])
                       for i in range(1, len(lines) - 1, 3)]
            self.assertEqual(entries, sorted(texts[:3]))

    def test_codes_become_language_tags(self):
        for code, tag in [('de', 'de'), ('sr', 'sr'), ('sr@latin', 'sr-Latn'),
                          ('pt_BR', 'pt-BR'), ('sr_RS@latin', 'sr-Latn-RS')]:
            with self.subTest(code):
                self.assertEqual(catalogues.Tag(code), tag)


if __name__ == '__main__':
    if not all(shutil.which(tool) for tool in ['msgfmt', 'msgfilter', 'xgettext', 'msgmerge']):
        print('catalogues_test.py: gettext\'s tools are not installed', file=sys.stderr)
        sys.exit(77)
    unittest.main(verbosity=2)
