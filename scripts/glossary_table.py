#!/usr/bin/python3
"""The manual's Serbian-English glossary, made from docs/glossary.tsv (the one table of every
text Loftan shows, which the web page reads too) and written between the glossary markers of
each manual, in its language; --check only compares. With --headless, the table is also held
against what loftan-headless shows: every row's text must be shown by the program in some run,
and every text the program shows must have its row."""

import csv
import pathlib
import re
import subprocess
import sys
import tempfile

import manual_blocks

BLOCK = "glossary"
TSV = manual_blocks.ROOT / "docs" / "glossary.tsv"
COLUMNS = ["id", "where", "shown", "english"]
PLACEHOLDER = re.compile(r"\{[a-z]+\}")
# What follows an English meaning in brackets is a note about the text, in the manual's language.
NOTE = re.compile(r"^(.*) \(([^()]*)\)$")
TEXT_EVENT = re.compile(r'^\d+ (?:text -?\d+ -?\d+ [hv] \d+|console) "(.*)"$')
OK_INI = b"CURSOR = H\r\nSOUND = Y\r\n"
# Runs that between them show every text: (loftan.ini or None, arguments).
RUNS = [
    (OK_INI, ["--type", "50\\r45\\r"]),
    (None, []),                                     # no loftan.ini: the configuration error
    (b"CURSOR =", []),                              # too short: the run-time error
    (OK_INI, ["--no-graphics"]),                    # no display
    (OK_INI, ["--keys", "-"]),                      # a Ctrl-Break at the first prompt
]
BREAK_SCRIPT = "break\n"


def read_rows(path):
    lines = [line for line in path.read_text(encoding="utf-8").splitlines(True)
             if not line.startswith("#")]
    reader = csv.DictReader(lines, delimiter="\t", quoting=csv.QUOTE_NONE)
    if reader.fieldnames != COLUMNS:
        sys.exit(f"{path}: the columns must be {' '.join(COLUMNS)}, not {reader.fieldnames}")
    rows = list(reader)
    for row in rows:
        if any(row[c] is None or row[c] == "" for c in COLUMNS):
            sys.exit(f"{path}: row '{row['id']}' has an empty column")
    return rows


def cell(text):
    """A Markdown table cell; the program's own text in a code span, so blanks stay visible."""
    return text.replace("|", "\\|")


def english(text, say):
    """The English meaning as it is, its note in the manual's language."""
    note = NOTE.match(text)
    return f"{note.group(1)} ({say(note.group(2))})" if note else text


def blocks(rows):
    def block(lang):
        say = manual_blocks.words(lang)
        lines = ["| " + " | ".join(say(h) for h in ["Where", "Shown (Serbian)", "English"]) + " |",
                 "|---|---|---|"]
        for row in rows:
            lines.append(f"| {cell(say(row['where']))} | `{cell(row['shown'])}` | "
                         f"{cell(english(row['english'], say))} |")
        return "\n".join(lines) + "\n"
    return block


def shown_texts(headless):
    """Every text and console line of the runs, as the screen shows it (byte 248 as °)."""
    texts = set()
    for ini, args in RUNS:
        with tempfile.TemporaryDirectory(prefix="loftan-glossary-") as folder:
            here = pathlib.Path(folder)
            if ini is not None:
                (here / "loftan.ini").write_bytes(ini)
            stdin = BREAK_SCRIPT if "-" in args else ""
            subprocess.run([headless, "--trace", "trace.txt", *args], cwd=here, input=stdin,
                           capture_output=True, text=True)
            trace = (here / "trace.txt").read_text(encoding="ascii")
        for line in trace.splitlines():
            event = TEXT_EVENT.match(line)
            if event:
                text = event.group(1).replace("\\xF8", "°").replace('\\"', '"')
                texts.add(text.replace("\\\\", "\\"))
    return texts


def held_against(rows, texts):
    """Faults between the table and what the program shows."""
    faults = []
    patterns = {}
    for row in rows:
        parts = PLACEHOLDER.split(row["shown"])
        patterns[row["id"]] = re.compile(".*?".join(re.escape(p) for p in parts))
    for row in rows:
        if not any(patterns[row["id"]].fullmatch(t) for t in texts):
            faults.append(f"row '{row['id']}': the program never shows {row['shown']!r}")
    for text in sorted(texts):
        # Typed keys echo one character each; the scale labels are numbers.
        if len(text) == 1 or text.isdigit():
            continue
        if not any(p.fullmatch(text) for p in patterns.values()):
            faults.append(f"no row for the program's text {text!r}")
    return faults


def main():
    parser = manual_blocks.arguments(__doc__)
    parser.add_argument("--headless", help="also hold the table against this loftan-headless")
    parser.add_argument("--tsv", type=pathlib.Path, default=TSV,
                        help="the table (default: docs/glossary.tsv)")
    args = parser.parse_args()
    rows = read_rows(args.tsv)
    if args.headless:
        faults = held_against(rows, shown_texts(str(pathlib.Path(args.headless).resolve())))
        if faults:
            sys.stderr.write("".join(f"{args.tsv}: {f}\n" for f in faults))
            return 1
    return manual_blocks.write_or_check(BLOCK, blocks(rows), args.manual, args.check,
                                        "scripts/glossary_table.py")


if __name__ == "__main__":
    sys.exit(main())
