#!/usr/bin/python3
"""Tells whether a translation of the manual is in step with the manual: the same headings
(levels, in order), and in each section the same tables (rows and columns), the same code
blocks byte for byte, the same generated blocks, the same inline code (commands, options,
file names, keys) and the same numbers (as runs of digits, so 3.4 and its Serbian 3,4 are one).
Prose is not compared otherwise; the generated blocks' contents are checked by their
scripts. scripts/manual_in_step.py [MANUAL [TRANSLATION...]] (default: docs/manual.md and
docs/manual.sr.md); status 1 with each difference named by its section."""

import argparse
import collections
import difflib
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
HEADING = re.compile(r"^(#{1,6}) (.*)$")
FENCE = re.compile(r"^(```+|~~~+)")
GENERATED = re.compile(r"^<!-- (\S+) begin -->$")
CODE_SPAN = re.compile(r"(`+)(.+?)\1")
CELL_BAR = re.compile(r"(?<!\\)\|")
DIGITS = re.compile(r"\d+")


class Section:
    def __init__(self, heading):
        self.heading = heading
        self.tables = []        # per table, the number of cells of each row
        self.code_blocks = []   # each with its fences, as written
        self.generated = []     # the names of the generated blocks
        self.code_spans = collections.Counter()
        self.numbers = collections.Counter()


def cells(row):
    return len(CELL_BAR.split(row.strip().strip("|")))


def sections(text):
    """The manual cut at its headings; the first section is the text before any heading."""
    found = [Section(None)]
    fence = None
    table = None
    for line in text.splitlines(True):
        bare = line.rstrip("\n")
        here = found[-1]
        if fence:
            here.code_blocks[-1] += line
            if bare.strip().startswith(fence) and bare.strip() == fence[0] * len(bare.strip()):
                fence = None
            continue
        opening = FENCE.match(bare.lstrip())
        if opening:
            fence = opening.group(1)
            here.code_blocks.append(line)
            table = None
            continue
        if bare.startswith("|"):
            if table is None:
                table = []
                here.tables.append(table)
            table.append(cells(bare))
        else:
            table = None
        heading = HEADING.match(bare)
        if heading:
            found.append(Section((len(heading.group(1)), heading.group(2))))
            here = found[-1]
        generated = GENERATED.match(bare)
        if generated:
            here.generated.append(generated.group(1))
        here.code_spans.update(span for _, span in CODE_SPAN.findall(bare))
        here.numbers.update(DIGITS.findall(CODE_SPAN.sub("", bare)))
    return found


def name(section):
    if section.heading is None:
        return "the introduction"
    level, text = section.heading
    return f"'{'#' * level} {text}'"


def shape(table):
    return f"{len(table)} rows of {'/'.join(str(n) for n in sorted(set(table)))} cells"


def signature(section):
    return (section.heading[0] if section.heading else 0,
            tuple(tuple(table) for table in section.tables), tuple(section.code_blocks),
            tuple(section.generated), tuple(sorted(section.code_spans.items())),
            tuple(sorted(section.numbers.items())))


def differences(manual, translation):
    """Each way the translation is out of step with the manual, in the manual's order."""
    ours, theirs = sections(manual), sections(translation)
    faults = []
    levels = [s.heading[0] for s in ours[1:]], [s.heading[0] for s in theirs[1:]]
    if levels[0] != levels[1]:
        faults.append(f"headings: {len(levels[0])} in the manual, {len(levels[1])} in the "
                      "translation, or their levels differ")
    # Sections are paired by what they hold, so a section added to the manual shows as one, not
    # as every later section out of step.
    matcher = difflib.SequenceMatcher(None, [signature(s) for s in ours],
                                      [signature(s) for s in theirs], autojunk=False)
    for op, i1, i2, j1, j2 in matcher.get_opcodes():
        if op == "equal":
            continue
        if i2 - i1 == j2 - j1:
            for a, b in zip(ours[i1:i2], theirs[j1:j2]):
                faults += compare(a, b)
            continue
        names = [name(s) for s in ours[i1:i2]], [name(s) for s in theirs[j1:j2]]
        faults.append("sections out of step: the manual's " + (", ".join(names[0]) or "(none)")
                      + " against the translation's " + (", ".join(names[1]) or "(none)"))
    return faults


def compare(a, b):
    """How two paired sections differ."""
    faults = []
    where = f"{name(a)} ({name(b)} in the translation)"
    if a.heading and b.heading and a.heading[0] != b.heading[0]:
        faults.append(f"{where}: heading level {a.heading[0]}, in the translation {b.heading[0]}")
    if len(a.tables) != len(b.tables):
        faults.append(f"{where}: {len(a.tables)} tables, {len(b.tables)} in the translation")
    for n, (x, y) in enumerate(zip(a.tables, b.tables), 1):
        if x != y:
            faults.append(f"{where}: table {n} has {shape(x)}, in the translation {shape(y)}")
    if a.code_blocks != b.code_blocks:
        changed = [n for n, (x, y) in enumerate(zip(a.code_blocks, b.code_blocks), 1) if x != y]
        faults.append(f"{where}: code blocks differ ({len(a.code_blocks)} against "
                      f"{len(b.code_blocks)}"
                      + (f"; block {changed[0]} changed: {a.code_blocks[changed[0] - 1]!r}"
                         if changed else "") + ")")
    if a.generated != b.generated:
        faults.append(f"{where}: generated blocks {a.generated}, in the translation "
                      f"{b.generated}")
    faults += counted(f"{where}: inline code differs", a.code_spans, b.code_spans, repr)
    faults += counted(f"{where}: numbers differ", a.numbers, b.numbers, str)
    return faults


def counted(what, ours, theirs, show):
    """A fault naming what only one of two counts holds, or none."""
    parts = [f"only in the {side} " + ", ".join(map(show, sorted(only.elements())))
             for side, only in [("manual", ours - theirs), ("translation", theirs - ours)] if only]
    return [f"{what}: " + "; ".join(parts)] if parts else []


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("manual", nargs="?", type=pathlib.Path,
                        default=ROOT / "docs" / "manual.md")
    parser.add_argument("translations", nargs="*", type=pathlib.Path,
                        default=[ROOT / "docs" / "manual.sr.md"])
    args = parser.parse_args()
    try:
        manual = args.manual.read_text(encoding="utf-8")
        texts = [(path, path.read_text(encoding="utf-8")) for path in args.translations]
    except (OSError, UnicodeDecodeError) as error:
        print(f"manual_in_step.py: {error}", file=sys.stderr)
        return 2
    status = 0
    for path, text in texts:
        faults = differences(manual, text)
        for fault in faults:
            print(f"{path}: {fault}", file=sys.stderr)
        if faults:
            print(f"{path}: out of step with {args.manual}: translate the sections named above "
                  "again from it", file=sys.stderr)
            status = 1
    return status


if __name__ == "__main__":
    sys.exit(main())
