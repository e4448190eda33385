#!/usr/bin/python3
"""loftan.exe's translated string resources, made at build time from the catalogues:

    scripts/windows_strings.py rc TEMPLATE OUTPUT PO...   the resource script: TEMPLATE's
                                   string table (packaging/windows/shortcuts.rc.in) once per
                                   language, English first, each text from its .po (msgfmt
                                   --check first) or, untranslated, its English
    scripts/windows_strings.py ids TEMPLATE               each shortcut's resources, one a
                                   line: "SHORTCUT NAME-ID DESCRIPTION-ID" (for the installer)
    scripts/windows_strings.py langids LANGUAGE           the Windows language ids (decimal)
                                   of a language ("sr": Serbian in either script)

Windows picks a string table by the user's UI language, falling back to English (United
States); a table is given every language id Windows has for its catalogue's language, script
and region (sr@latin: Serbian Latin of Serbia, Montenegro, Bosnia, former Serbia and
Montenegro, and Latin alone), from the table below, else from Python's table of Windows locales.
"""
import locale
import os
import re
import sys

import catalogues

ENGLISH = 0x0409
# Language ids by catalogue tag where Python's table of Windows locales is not enough: scripts
# it does not tell apart, and the ids of Windows since Vista ([MS-LCID]).
LANGUAGE_IDS = {
    'sr-Latn': [0x081A, 0x181A, 0x241A, 0x2C1A, 0x701A],
    'sr': [0x0C1A, 0x1C1A, 0x281A, 0x301A, 0x6C1A],  # Serbian's catalogue "sr" is Cyrillic
    'sr-Cyrl': [0x0C1A, 0x1C1A, 0x281A, 0x301A, 0x6C1A],
    'de': [0x0407, 0x0807, 0x0C07, 0x1007, 0x1407, 0x0007],
}
ENTRY = re.compile(r'^\s*(\d+),\s*NC_\("([^"]+)",\s*"((?:[^"\\]|\\.)*)"\)\s*$')
SHORTCUT = re.compile(r'^shortcut\.(\w+?)(\.description)?$')


def Entries(template):
    """The template's strings: [(id, context, English)]."""
    entries = []
    with open(template, encoding='utf-8') as file:
        for number, line in enumerate(file, 1):
            if 'NC_(' not in line:
                continue
            match = ENTRY.match(line)
            if not match:
                raise SystemExit(f'{template}:{number}: not "ID, NC_("context", "text")"')
            english = re.sub(r'\\(.)', r'\1', match.group(3))
            entries.append((int(match.group(1)), match.group(2), english))
    if not entries:
        raise SystemExit(f'{template}: no NC_("context", "text") strings')
    return entries


def LanguageIds(tag):
    """Every Windows language id of a catalogue's BCP 47 tag; [] when Windows has none."""
    if tag in LANGUAGE_IDS:
        return LANGUAGE_IDS[tag]
    language, *rest = tag.split('-')
    region = next((part for part in rest if len(part) == 2), None)
    if any(len(part) == 4 for part in rest):
        return []  # a script Python's table does not tell
    found = sorted(lcid for lcid, name in locale.windows_locale.items()
                   if name.split('_')[0] == language and
                   (region is None or name.split('_')[1:2] == [region]))
    primaries = {lcid & 0x3FF for lcid in found}
    # The language alone (SUBLANG_NEUTRAL) too, unless its primary id is another language's too.
    if region is None and len(primaries) == 1:
        primary = primaries.pop()
        if all(name.split('_')[0] == language for lcid, name in locale.windows_locale.items()
               if lcid & 0x3FF == primary):
            found.append(primary)
    return found


def RcString(text):
    """A wide string literal of the resource compiler: every character that is not plain ASCII,
    and " and \\, as a \\x escape of four hex digits (UTF-16, as windres reads L"")."""
    units = text.encode('utf-16-le')
    out = []
    for at in range(0, len(units), 2):
        code = int.from_bytes(units[at:at + 2], 'little')
        out.append(chr(code) if 0x20 <= code < 0x7F and chr(code) not in '"\\'
                   else '\\x%04x' % code)
    return 'L"' + ''.join(out) + '"'


def Table(langid, entries, texts):
    lines = ['LANGUAGE 0x%02x, 0x%02x' % (langid & 0x3FF, langid >> 10), 'STRINGTABLE', 'BEGIN']
    lines += ['  %d, %s' % (number, RcString(texts.get(context, english)))
              for number, context, english in entries]
    return lines + ['END', '']


def Rc(template, output, pos):
    entries = Entries(template)
    lines = ['// Made by scripts/windows_strings.py from %s and the catalogues: do not edit.'
             % template.replace('\\', '/').split('/')[-1], '']
    lines += Table(ENGLISH, entries, {})
    given = {ENGLISH: 'en'}
    for po in sorted(pos):
        code = catalogues.Code(po)
        ids = LanguageIds(catalogues.Tag(code))
        if not ids:
            print(f'windows_strings.py: {po}: Windows has no language id for '
                  f'{catalogues.Tag(code)}; its Start-menu entries stay English (add its ids '
                  'to LANGUAGE_IDS in scripts/windows_strings.py)', file=sys.stderr)
        texts = catalogues.Compiled(po)
        for langid in ids:
            if langid in given:
                raise SystemExit(f'windows_strings.py: {po} and {given[langid]} both take '
                                 f'the language id 0x{langid:04x}')
            given[langid] = po
            lines += Table(langid, entries, texts)
    with open(output + '.part', 'w', encoding='ascii', newline='\n') as file:
        file.write('\n'.join(lines))
    os.replace(output + '.part', output)


def Ids(template):
    shortcuts = {}
    for number, context, _ in Entries(template):
        match = SHORTCUT.match(context)
        if match:
            shortcuts.setdefault(match.group(1), [None, None])[bool(match.group(2))] = number
    for name, (title, description) in shortcuts.items():
        if title is None or description is None:
            raise SystemExit(f'{template}: shortcut {name} needs a name and a description')
        print(name, title, description)


def main():
    command = sys.argv[1] if len(sys.argv) > 1 else ''
    if command == 'rc' and len(sys.argv) >= 4:
        Rc(sys.argv[2], sys.argv[3], sys.argv[4:])
    elif command == 'ids' and len(sys.argv) == 3:
        Ids(sys.argv[2])
    elif command == 'langids' and len(sys.argv) == 3:
        language = sys.argv[2]
        tags = [language] + [tag for tag in LANGUAGE_IDS if tag.startswith(language + '-')]
        print(*sorted({langid for tag in tags for langid in LanguageIds(tag)}))
    else:
        print('usage: ' + __doc__.split('\n\n')[1].strip(), file=sys.stderr)
        sys.exit(2)


if __name__ == '__main__':
    main()
