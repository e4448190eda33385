"""Generated blocks of docs/manual.md: the text between `<!-- NAME begin -->` and
`<!-- NAME end -->` is written by a script, and --check tells whether it is up to date.
Shared by teacher_table.py and glossary_table.py."""

import argparse
import difflib
import pathlib
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
MANUAL = ROOT / "docs" / "manual.md"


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
    parser.add_argument("--manual", type=pathlib.Path, default=MANUAL,
                        help="the manual to write or check (default: docs/manual.md)")
    return parser


def write_or_check(name, block, manual, check, remake):
    """Puts block between the markers, or with check says whether it is there already."""
    text = manual.read_text(encoding="utf-8")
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
