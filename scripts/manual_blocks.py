"""Generated blocks of the manuals (docs/manual.md and its Serbian docs/manual.sr.md): the text
between `<!-- NAME begin -->` and `<!-- NAME end -->` is written by a script into every manual,
each in its language, and --check tells whether they are up to date. Shared by teacher_table.py
and glossary_table.py."""

import argparse
import difflib
import pathlib
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
MANUAL = ROOT / "docs" / "manual.md"
# Every manual a block is written into; a manual's language is in its name (manual.sr.md).
MANUALS = [MANUAL, ROOT / "docs" / "manual.sr.md"]
# (thousands, decimal) separators: a Serbian reader takes 1,019 for a number near one.
SEPARATORS = {"en": (",", "."), "sr": (".", ",")}
# The generated blocks' own words in each language but English, by their English text; the
# program's texts, the numbers and the CSV's values are not among them.
WORDS = {
    "sr": {
        # teacher_table.py
        "v (m/s)": "v (m/s)",
        "angle": "ugao",
        "vox, voy": "vox, voy",
        "circles": "krugova",
        "lands at x": "pada na x",
        "peak y": "vrh y",
        "chart labels: lands / peak (m)": "oznake grafika: pad / vrh (m)",
        "textbook range (m)": "domet po udžbeniku (m)",
        "textbook peak (m)": "maks. visina po udžbeniku (m)",
        "textbook time (s)": "vreme leta po udžbeniku (s)",
        "with g + 2·vox/3: range / peak": "sa g + 2·vox/3: domet / vrh",
        "right edge": "desna ivica",
        "off the chart": "van grafika",
        "right edge, peak {y}": "desna ivica, vrh {y}",
        "top at x {x}": "gore kod x {x}",
        "Where each shot ends on the chart: the last circle's x × the highest y, in the "
        "program's units (circles at x 0 to 627 and y 0 to 469, of which the picture shows x 0 "
        "to 599 and y 0 to 400); \"right edge\": still in flight at x 627; \"top\": it rose "
        "above y 469.":
        "Gde se svaki hitac završava na grafiku: x poslednjeg kruga × najveće y, u jedinicama "
        "programa (krugovi od x 0 do 627 i od y 0 do 469, od čega slika prikazuje x od 0 do 599 "
        "i y od 0 do 400); \"desna ivica\": još u letu kod x 627; \"gore\": podigao se iznad "
        "y 469.",
        # glossary_table.py: the table's head, then the tsv's "where" column and the notes
        # after an English meaning
        "Where": "Gde",
        "Shown (Serbian)": "Na ekranu (srpski)",
        "English": "Na engleskom",
        "frame, top": "okvir, gore",
        "frame, bottom": "okvir, dole",
        "prompt box": "polje za upit",
        "chart, status line": "grafik, statusni red",
        "chart, horizontal axis": "grafik, horizontalna osa",
        "chart, vertical axis": "grafik, vertikalna osa",
        "console line": "red konzole",
        "already English: loftan.ini is missing or malformed; exit status 77":
        "već na engleskom: loftan.ini nedostaje ili je neispravna; izlazni status 77",
        "already English: loftan.ini ended where a byte was still needed; exit status 100":
        "već na engleskom: loftan.ini se završila tamo gde je još trebao bajt; "
        "izlazni status 100",
        "already English: no display, the graphics could not be opened; exit status 1":
        "već na engleskom: nema ekrana, grafika nije mogla da se otvori; izlazni status 1",
        "Ctrl-Break: the program ends; exit status 255":
        "Ctrl-Break: program se završava; izlazni status 255",
    },
}


def markers(name):
    return f"<!-- {name} begin -->\n", f"<!-- {name} end -->"


def split(text, name, path):
    """The manual around the block: (before and its begin marker, the block, end marker on)."""
    begin, end = markers(name)
    start = text.find(begin)
    stop = text.find(end)
    if start < 0 or stop < start:
        sys.exit(f"{path}: no '{begin.strip()}' ... '{end}' pair; add both where the table goes")
    start += len(begin)
    return text[:start], text[start:stop], text[stop:]


def arguments(description):
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--check", action="store_true",
                        help="only compare the manual's block with a fresh one; status 1 when "
                        "they differ")
    parser.add_argument("--manual", type=pathlib.Path, action="append",
                        help="a manual to write or check, its language from its name "
                        "(manual.sr.md: Serbian); may be repeated (default: every manual, "
                        "docs/manual.md and docs/manual.sr.md)")
    return parser


def language(manual):
    """"en" for manual.md, "sr" for manual.sr.md."""
    suffixes = manual.suffixes
    return suffixes[-2].lstrip(".") if len(suffixes) > 1 else "en"


def words(lang):
    """A function giving a generated word in lang; in English the word itself."""
    if lang == "en":
        return lambda text: text
    if lang not in WORDS:
        sys.exit(f"no words for the language '{lang}': add them to WORDS in {__file__}")
    table = WORDS[lang]

    def say(text):
        if text not in table:
            sys.exit(f"no '{lang}' words for {text!r}: add them to WORDS in {__file__}")
        return table[text]
    return say


def number(value, lang, decimals=0):
    """value with the language's separators: 16,309.89 in English, 16.309,89 in Serbian."""
    thousands, point = SEPARATORS[lang]
    text = f"{value:,.{decimals}f}"
    return text.translate(str.maketrans({",": thousands, ".": point}))


def write_or_check(name, make, manuals, check, remake):
    """Puts make(language) between the markers of each manual (every manual when manuals is
    None), or with check says whether each has it already."""
    status = 0
    for manual in manuals or MANUALS:
        status |= write_or_check_one(name, make(language(manual)), manual, check, remake)
    return status


def write_or_check_one(name, block, manual, check, remake):
    """Puts block between the markers, or with check says whether it is there already."""
    try:
        text = manual.read_text(encoding="utf-8")
    except (OSError, UnicodeDecodeError) as error:
        sys.exit(f"{manual}: cannot be read: {error}")
    before, old, after = split(text, name, manual)
    if check:
        if old == block:
            return 0
        diff = difflib.unified_diff(old.splitlines(True), block.splitlines(True),
                                    f"{manual} ({name})", "fresh output")
        sys.stderr.writelines(diff)
        sys.stderr.write(f"{manual}: the {name} block is out of date; run {remake}\n")
        return 1
    if old != block:
        manual.write_text(before + block + after, encoding="utf-8")
    return 0
