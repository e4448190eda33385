#!/usr/bin/python3
"""Turns the manual (docs/manual.md) into one HTML page: scripts/manual_html.py INPUT OUTPUT
[--title TITLE] [--icon URL]. Python-Markdown (Debian's python3-markdown: pure Python, well kept, with the
tables, fenced-code and table-of-contents extensions the manual needs) does the conversion; a
short table of contents goes before the first section, and every #link must name a heading."""

import argparse
import html
import os
import re
import sys

import markdown


PAGE = """<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>{title}</title>
{icon}<style>
body {{ font-family: sans-serif; line-height: 1.45; max-width: 48em; margin: 1em auto;
       padding: 0 1em; color: #111; background: #fff; }}
pre, code {{ font-family: monospace; background: #f2f2f2; }}
pre {{ padding: 0.5em; overflow-x: auto; }}
table {{ border-collapse: collapse; }}
th, td {{ border: 1px solid #999; padding: 0.2em 0.5em; text-align: left; vertical-align: top; }}
.toc {{ border: 1px solid #ccc; padding: 0.2em 1em; background: #fafafa; }}
</style>
</head>
<body>
{body}
</body>
</html>
"""


def convert(text, title, icon=None):
    # The contents go just before the first section, after the manual's introduction.
    first_section = re.search(r"^## ", text, re.MULTILINE)
    if first_section:
        text = text[:first_section.start()] + "[TOC]\n\n" + text[first_section.start():]
    converter = markdown.Markdown(
        extensions=["tables", "fenced_code", "toc"],
        extension_configs={"toc": {"toc_depth": "2-3", "title": "Contents"}},
        output_format="html")
    body = converter.convert(text)
    ids = set(re.findall(r'\bid="([^"]+)"', body))
    broken = sorted({target for target in re.findall(r'href="#([^"]+)"', body)
                     if target not in ids})
    if broken:
        raise ValueError("links to no heading: " + ", ".join("#" + b for b in broken))
    icon_link = (f'<link rel="icon" type="image/png" href="{html.escape(icon)}">\n'
                 if icon else "")
    return PAGE.format(title=html.escape(title), icon=icon_link, body=body)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("input")
    parser.add_argument("output")
    parser.add_argument("--title", default="Loftan manual")
    parser.add_argument("--icon", help="the page's icon (a PNG), as the page links it")
    args = parser.parse_args()
    try:
        with open(args.input, encoding="utf-8") as source:
            page = convert(source.read(), args.title, args.icon)
    except (OSError, UnicodeDecodeError, ValueError) as error:
        print(f"manual_html.py: {args.input}: {error}", file=sys.stderr)
        return 1
    # Written whole under a temporary name, so a failed run leaves no half page behind.
    temporary = args.output + ".tmp"
    try:
        with open(temporary, "w", encoding="utf-8", newline="\n") as out:
            out.write(page)
        os.replace(temporary, args.output)
    except OSError as error:
        print(f"manual_html.py: cannot write {args.output}: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
