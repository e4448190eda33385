#!/usr/bin/python3
"""Turns a manual (docs/manual.md, or docs/manual.sr.md in Serbian) into one HTML page:
scripts/manual_html.py INPUT OUTPUT [--title TITLE] [--icon URL] [--lang TAG]. The language,
and with it the default title, comes from the input's name (manual.sr.md: Serbian, Latin script)
unless --lang names it. scripts/manual_html.py --embed JSON INPUT... writes the pages of several
manuals as one JSON object {"manual.sr.html": HTML, ...}, for a page that carries its manuals
inside it (every < an escape, so it can stand in a script element). Python-Markdown (Debian's python3-markdown: pure Python, well kept, with the
tables, fenced-code and table-of-contents extensions the manual needs) does the conversion; a
short table of contents goes before the first section, and every #link must name a heading."""

import argparse
import html
import json
import os
import re
import sys

import markdown


# Per manual language (as in manual.LANG.md): the page's language tag, title and contents heading.
LANGUAGES = {
    "en": ("en", "Loftan manual", "Contents"),
    "sr": ("sr-Latn", "Uputstvo za Loftan", "Sadržaj"),
}

PAGE = """<!DOCTYPE html>
<html lang="{lang}">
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


def language_of(path):
    """The manual language of a file name: "sr" for manual.sr.md, "en" for manual.md."""
    parts = os.path.basename(path).split(".")
    return parts[-2] if len(parts) > 2 else "en"


def convert(text, title, icon=None, lang="en"):
    # The contents go just before the first section, after the manual's introduction.
    first_section = re.search(r"^## ", text, re.MULTILINE)
    if first_section:
        text = text[:first_section.start()] + "[TOC]\n\n" + text[first_section.start():]
    converter = markdown.Markdown(
        extensions=["tables", "fenced_code", "toc"],
        extension_configs={"toc": {"toc_depth": "2-3", "title": LANGUAGES[lang][2]}},
        output_format="html")
    body = converter.convert(text)
    ids = set(re.findall(r'\bid="([^"]+)"', body))
    broken = sorted({target for target in re.findall(r'href="#([^"]+)"', body)
                     if target not in ids})
    if broken:
        raise ValueError("links to no heading: " + ", ".join("#" + b for b in broken))
    icon_link = (f'<link rel="icon" type="image/png" href="{html.escape(icon)}">\n'
                 if icon else "")
    return PAGE.format(lang=LANGUAGES[lang][0], title=html.escape(title), icon=icon_link,
                       body=body)


def read_page(path, title=None, icon=None, lang=None):
    """The page of the manual at path; raises ValueError with what to fix."""
    lang = lang or language_of(path)
    if lang not in LANGUAGES:
        raise ValueError(f"no language '{lang}' (known: {', '.join(sorted(LANGUAGES))}); "
                         "name it with --lang")
    try:
        with open(path, encoding="utf-8") as source:
            return convert(source.read(), title or LANGUAGES[lang][1], icon, lang)
    except (OSError, UnicodeDecodeError) as error:
        raise ValueError(str(error)) from error


def html_name(path):
    """The page's file name of a manual: manual.sr.md is manual.sr.html."""
    return re.sub(r"\.md$", "", os.path.basename(path)) + ".html"


def write_whole(path, text):
    # Written whole under a temporary name, so a failed run leaves no half file behind.
    temporary = path + ".tmp"
    with open(temporary, "w", encoding="utf-8", newline="\n") as out:
        out.write(text)
    os.replace(temporary, path)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("paths", nargs="+", metavar="PATH",
                        help="INPUT OUTPUT: the manual and its page; with --embed, the manuals")
    parser.add_argument("--title", help="the page's title (default: the manual's, in its "
                        "language)")
    parser.add_argument("--icon", help="the page's icon (a PNG), as the page links it")
    parser.add_argument("--lang", choices=sorted(LANGUAGES),
                        help="the manual's language (default: from INPUT's name)")
    parser.add_argument("--embed", metavar="JSON",
                        help="write every INPUT's page, in its own language, into JSON")
    args = parser.parse_args()
    if args.embed:
        if args.title or args.lang:
            parser.error("--embed takes each manual's own title and language")
        inputs, output = args.paths, args.embed
    elif len(args.paths) == 2:
        inputs, output = args.paths[:1], args.paths[1]
    else:
        parser.error("give INPUT and OUTPUT, or --embed JSON and the manuals")
    pages = {}
    for path in inputs:
        try:
            pages[html_name(path)] = read_page(path, args.title, args.icon, args.lang)
        except ValueError as error:
            print(f"manual_html.py: {path}: {error}", file=sys.stderr)
            return 1
    if args.embed:
        text = json.dumps(pages, ensure_ascii=False, sort_keys=True).replace("<", "\\u003c")
    else:
        text = pages[html_name(inputs[0])]
    try:
        write_whole(output, text)
    except OSError as error:
        print(f"manual_html.py: cannot write {output}: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
