#!/usr/bin/python3
"""Turns CHANGELOG.md into what each artifact needs: the Debian changelog, the AppStream
<releases> element, a release's notes, or a check that the newest section is the version the
build says. Standard library only, so the package build needs nothing more than Python."""

import argparse
import datetime
import re
import sys
import textwrap
from xml.sax.saxutils import escape

HEADING = re.compile(r"^## (\S+) \((\d{4}-\d{2}-\d{2})\)\s*$")


class ChangelogError(Exception):
    pass


def read_sections(path):
    """[(version, date, [change text, ...], raw body)], newest first as the file has them."""
    try:
        with open(path, encoding="utf-8") as stream:
            lines = stream.read().splitlines()
    except OSError as error:
        raise ChangelogError(f"cannot read {path}: {error.strerror}") from error
    sections = []
    for number, line in enumerate(lines, 1):
        if line.startswith("## "):
            match = HEADING.match(line)
            if not match:
                raise ChangelogError(
                    f"{path}:{number}: a section heading must read '## VERSION (YYYY-MM-DD)'")
            try:
                date = datetime.date.fromisoformat(match.group(2))
            except ValueError as error:
                raise ChangelogError(f"{path}:{number}: {error}") from error
            sections.append((match.group(1), date, [], []))
        elif sections:
            _, _, changes, body = sections[-1]
            body.append(line)
            if line.startswith("- "):
                changes.append(line[2:].strip())
            elif line.startswith("  ") and line.strip() and changes:
                changes[-1] += " " + line.strip()
            elif line.strip():
                raise ChangelogError(
                    f"{path}:{number}: a change starts with '- ', continued by indented lines")
    if not sections:
        raise ChangelogError(f"{path}: no '## VERSION (YYYY-MM-DD)' section")
    for version, _, changes, _ in sections:
        if not changes:
            raise ChangelogError(f"{path}: version {version} lists no change")
    return sections


def plain(text):
    """Markdown's inline code marks dropped, for the formats that show text as it stands."""
    return text.replace("`", "")


def debian(sections, maintainer):
    out = []
    for version, date, changes, _ in sections:
        out.append(f"loftan ({version}) unstable; urgency=medium\n")
        for change in changes:
            out.append(textwrap.fill(plain(change), width=78, initial_indent="  * ",
                                     subsequent_indent="    ", break_on_hyphens=False))
        # Debian wants a time as well; noon UTC stands for the day.
        stamp = datetime.datetime.combine(date, datetime.time(12), datetime.timezone.utc)
        out.append(f"\n -- {maintainer}  {stamp.strftime('%a, %d %b %Y %H:%M:%S +0000')}\n")
    return "\n".join(out)


def appstream(sections):
    out = ["<releases>"]
    for version, date, changes, _ in sections:
        out.append(f'    <release version="{version}" date="{date.isoformat()}">')
        out.append("      <description>")
        out.append("        <ul>")
        out.extend(f"          <li>{escape(plain(change))}</li>" for change in changes)
        out.append("        </ul>")
        out.append("      </description>")
        out.append("    </release>")
    out.append("  </releases>")
    return "\n".join(out)


def notes(sections, version):
    for found, date, _, body in sections:
        if found == version:
            text = "\n".join(body).strip("\n")
            return f"# Loftan {version} ({date.isoformat()})\n\n{text}\n"
    raise ChangelogError(f"CHANGELOG.md has no section for version {version}")


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("changelog")
    parser.add_argument("what", choices=["debian", "appstream", "notes", "check"])
    parser.add_argument("--version", help="for notes and check: the release's version")
    parser.add_argument("--maintainer", help="for debian: the name and address on each entry")
    parser.add_argument("--output", help="the file to write (default: the standard output)")
    args = parser.parse_args()
    try:
        sections = read_sections(args.changelog)
        if args.what == "debian":
            if not args.maintainer:
                parser.error("debian needs --maintainer")
            text = debian(sections, args.maintainer)
        elif args.what == "appstream":
            text = appstream(sections)
        else:
            if not args.version:
                parser.error(f"{args.what} needs --version")
            if args.what == "check":
                if sections[0][0] != args.version:
                    raise ChangelogError(
                        f"{args.changelog}: the newest section is {sections[0][0]}, but the "
                        f"version is {args.version}: write its section first")
                return 0
            text = notes(sections, args.version)
    except ChangelogError as error:
        print(f"changelog.py: {error}", file=sys.stderr)
        return 1
    if args.output:
        with open(args.output, "w", encoding="utf-8") as stream:
            stream.write(text)
    else:
        sys.stdout.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
