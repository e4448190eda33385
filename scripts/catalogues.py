#!/usr/bin/python3
"""The translation catalogues (po/*.po) in the forms the platforms take, made at build time:

    scripts/catalogues.py page OUTPUT PO...     the page's table: JSON {code: {tag, texts}}
    scripts/catalogues.py cxx OUTPUT POT PO...  the C++ table (base/catalogue_table.h) of the
                                                texts the template places in C++ files
    scripts/catalogues.py pseudo POT OUTPUT     a pseudo-locale's table for the page's tests:
                                                every text 40 % longer, in brackets
    scripts/catalogues.py cyrillic              a filter for msgfilter: one Serbian Latin text
                                                on standard input, in Cyrillic on the output:
        msgfilter -i po/sr@latin.po -o sr.po --keep-header scripts/catalogues.py cyrillic

Each .po is checked and compiled by msgfmt --check (its placeholders must be those of its
English), so a catalogue msgfmt refuses stops the build; Python's own gettext reads the .mo.
A code is the .po's name: "de", "pt_BR", "sr@latin" (the modifier names the script).
"""
import gettext
import json
import math
import os
import re
import subprocess
import sys
import tempfile

SCRIPTS = {'latin': 'Latn', 'cyrillic': 'Cyrl'}
# Texts that are not words of the language: a {placeholder}, a shell's $variable, a printf %s,
# markup, a backslash escape.
KEPT = re.compile(r'\{\w+\}|\$\w+|%[sd]|<[^>]*>|\\x[0-9A-Fa-f]{2}|\\.')


def Tag(code):
    """The BCP 47 tag of a catalogue's code: sr@latin is sr-Latn, pt_BR is pt-BR."""
    code, _, modifier = code.partition('@')
    tag = code.replace('_', '-')
    if modifier in SCRIPTS:
        language, _, region = tag.partition('-')
        tag = '-'.join(part for part in [language, SCRIPTS[modifier], region] if part)
    return tag


def CompiledEntries(po):
    """A .po's translated texts [(context, English, text)], through msgfmt --check;
    untranslated and fuzzy entries are left out (their English is shown)."""
    with tempfile.TemporaryDirectory() as folder:
        mo = os.path.join(folder, 'messages.mo')
        result = subprocess.run(['msgfmt', '--check', '-o', mo, po], capture_output=True,
                                text=True)
        if result.returncode != 0:
            raise SystemExit(f'catalogues.py: {po} is refused by msgfmt --check:\n'
                             f'{result.stderr}')
        with open(mo, 'rb') as file:
            # GNUTranslations keeps "context\x04English" -> text; it has no public listing.
            catalogue = gettext.GNUTranslations(file)._catalog
    entries = []
    for key, text in catalogue.items():
        if isinstance(key, str) and '\x04' in key:
            context, english = key.split('\x04', 1)
            entries.append((context, english, text))
    return entries


def Compiled(po):
    """A .po's translated texts {context: text}, as CompiledEntries."""
    return {context: text for context, _, text in CompiledEntries(po)}


def Code(po):
    return os.path.basename(po)[:-len('.po')]


def WriteJson(output, table):
    # No "</script" and no "<!--" can come out: every < is an escape.
    text = json.dumps(table, ensure_ascii=False, sort_keys=True, indent=1).replace('<', '\\u003c')
    with open(output + '.part', 'w', encoding='utf-8') as file:
        file.write(text + '\n')
    os.replace(output + '.part', output)


def Page(output, pos):
    table = {}
    for po in sorted(pos):
        table[Code(po)] = {'tag': Tag(Code(po)), 'texts': Compiled(po)}
    WriteJson(output, table)


# ---- the C++ table

CXX_SOURCE = re.compile(r'^src/.*\.(cpp|h)$')


def CxxContexts(pot):
    """The contexts of the texts the template places in C++ files under src/."""
    contexts = set()
    places = []
    with open(pot, encoding='utf-8') as file:
        for line in file:
            if line.startswith('#: '):
                places += line[3:].split()
            elif line.startswith('msgctxt "'):
                if any(CXX_SOURCE.match(place) for place in places):
                    contexts.add(json.loads(line[len('msgctxt '):]))
            elif not line.strip():
                places = []
    return contexts


def CxxString(text):
    """A C++ string literal of text: UTF-8 as it is, every quote, backslash, question mark (no
    ??= can read as a trigraph) and control character escaped (octal, which no following digit
    can lengthen past three)."""
    out = []
    for ch in text:
        if ch in '"\\?':
            out.append('\\' + ch)
        elif ord(ch) < 32 or ord(ch) == 127:
            out.append('\\%03o' % ord(ch))
        else:
            out.append(ch)
    return '"' + ''.join(out) + '"'


def Cxx(output, pot, pos):
    contexts = CxxContexts(pot)
    lines = ['// Made by scripts/catalogues.py from po/*.po at build time: do not edit.',
             '#include "base/catalogue_table.h"', '', 'namespace loftan::catalogue {',
             'namespace {', '']
    catalogues = []
    for number, po in enumerate(sorted(pos, key=Code)):
        entries = sorted(entry for entry in CompiledEntries(po) if entry[0] in contexts)
        name = 'kCatalogue%d' % number
        catalogues.append((Code(po), name, len(entries)))
        lines.append('// %s' % Code(po))
        lines.append('constexpr Entry %s[] = {' % name)
        lines += ['    {%s, %s, %s},' % tuple(CxxString(part) for part in entry)
                  for entry in entries]
        lines.append('    {"", "", ""},  // no catalogue is empty')
        lines += ['};', '']
    lines += ['}  // namespace', '', 'const Catalogue kCatalogues[] = {']
    lines += ['    {%s, %s, %d},' % (CxxString(code), name, count)
              for code, name, count in catalogues]
    lines += ['    {"", nullptr, 0},  // nor the list', '};',
              'const int kCatalogueCount = %d;' % len(catalogues),
              'static_assert(%d <= kMaxCatalogues, "more catalogues than fixed copies");'
              % len(catalogues), '', '}  // namespace loftan::catalogue', '']
    with open(output + '.part', 'w', encoding='utf-8') as file:
        file.write('\n'.join(lines))
    os.replace(output + '.part', output)


# ---- the pseudo-locale: long texts, accented letters, every placeholder and markup kept

ACCENTS = str.maketrans('aeiouncAEIOUNC', 'áéíóúñçÁÉÍÓÚÑÇ')
# Not lengthened: the manual's file name must stay a file.
PSEUDO_KEPT = {'manualFile'}


def Pseudo(text):
    parts = []
    last = 0
    for match in KEPT.finditer(text):
        parts.append(text[last:match.start()].translate(ACCENTS))
        parts.append(match.group())
        last = match.end()
    parts.append(text[last:].translate(ACCENTS))
    accented = ''.join(parts)
    extra = math.ceil(len(text) * 0.4)
    padding = ''
    while len(padding) < extra:
        padding += ' ŀôñĝ' if len(padding) + 5 <= extra else '~' * (extra - len(padding))
    return '[' + accented + padding + ']'


def PseudoTable(pot, output):
    with tempfile.TemporaryDirectory() as folder:
        english = os.path.join(folder, 'qps.po')
        # msgen fills every text with its English.
        subprocess.run(['msgen', '-o', english, pot], check=True)
        texts = Compiled(english)
    table = {key: text if key in PSEUDO_KEPT else Pseudo(text) for key, text in texts.items()}
    table['languageName'] = '[Pseudo]'
    WriteJson(output, {'tag': 'en-XA', 'texts': table})


# ---- Serbian Cyrillic from Serbian Latin: one letter for one letter, the digraphs first

LETTERS = dict(zip('abcčćdđefghijklmnoprsštuvzž', 'абцчћдђефгхијклмнопрсштувзж'))
LETTERS.update({'lj': 'љ', 'nj': 'њ', 'dž': 'џ'})
LETTER = re.compile('dž|lj|nj|[a-zčćđšž]', re.IGNORECASE)
# Words kept in Latin: the names of keys, files and programs, and units, as written on keys,
# disks and in the SI; the key script's commands and key names, which a script is written in,
# and the trace's 'idle'.
KEPT_WORDS = {'Loftan', 'Enter', 'Escape', 'Esc', 'Tab', 'Shift', 'Ctrl', 'Break', 'Pause', 'Alt',
              'Backspace', 'Unicode', 'm', 's', 'g', 'cm', 'ms', 'kB', 'MB', 'MiB', 'idle', 'Up',
              'Down', 'Left', 'Right', 'Home', 'End', 'PgUp', 'PgDn', 'Ins', 'Del', 'type', 'key',
              'wait', 'break', 'snap'}
# A word, with a dot only inside it (a file name), not the sentence's full stop.
WORD = re.compile(r"[\w/'-]+(?:\.[\w/'-]+)*")
CYRILLIC_KEPT = re.compile(r'<code>.*?</code>|<kbd>.*?</kbd>|' + KEPT.pattern)


def CyrillicLetter(match):
    latin = match.group()
    cyrillic = LETTERS[latin.lower()]
    return cyrillic.upper() if latin[0].isupper() else cyrillic


# What the Cyrillic catalogue says of itself (in Latin, before the transliteration).
CYRILLIC_OWN = {'languageName': 'Srpski (ćirilica)'}


def Kept(part):
    part = part.strip("'")  # a command quoted: 'break'
    return (part in KEPT_WORDS or part.startswith('loftan') or
            any(ch in part for ch in 'qwxyQWXY0123456789._/\\') or
            (part.isupper() and (len(part) > 1 or part in 'VHYNEF')))


def CyrillicWord(match):
    word = match.group()
    # An option (--scale) is typed as it is.
    if word.startswith('-') and word.strip('-'):
        return word
    if any(Kept(part) for part in word.split('-')):
        return word
    return LETTER.sub(CyrillicLetter, word)


def Cyrillic(text, english=''):
    """A Serbian Latin text in Cyrillic; placeholders, markup's names and escapes, code,
    file names, key names, units and words with letters Serbian has not (x, y, q, w) kept, and
    so is a start the text has in common with its English (a console line quoted as it is)."""
    common = 0
    while common < min(len(text), len(english)) and text[common] == english[common]:
        common += 1
    if common < len(text) and common < len(english):
        common = max(text.rfind(' ', 0, common + 1), 0)
    parts = [text[:common]]
    last = common
    for match in CYRILLIC_KEPT.finditer(text, common):
        parts.append(WORD.sub(CyrillicWord, text[last:match.start()]))
        parts.append(match.group())
        last = match.end()
    parts.append(WORD.sub(CyrillicWord, text[last:]))
    return ''.join(parts)


def main():
    command = sys.argv[1] if len(sys.argv) > 1 else ''
    if command == 'page' and len(sys.argv) >= 3:
        Page(sys.argv[2], sys.argv[3:])
    elif command == 'cxx' and len(sys.argv) >= 4:
        Cxx(sys.argv[2], sys.argv[3], sys.argv[4:])
    elif command == 'pseudo' and len(sys.argv) == 4:
        PseudoTable(sys.argv[2], sys.argv[3])
    elif command == 'cyrillic' and len(sys.argv) == 2:
        # msgfilter names each text's English in MSGFILTER_MSGID, its key in MSGFILTER_MSGCTXT.
        text = CYRILLIC_OWN.get(os.environ.get('MSGFILTER_MSGCTXT'), sys.stdin.read())
        sys.stdout.write(Cyrillic(text, os.environ.get('MSGFILTER_MSGID', '')))
    else:
        print('usage: ' + __doc__.split('\n\n')[1].strip(), file=sys.stderr)
        sys.exit(2)


if __name__ == '__main__':
    main()
