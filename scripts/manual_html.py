#!/usr/bin/python3
"""The manual as one web page: docs/manual.md to a self-contained HTML file, with Debian's
python3-markdown (tables, fenced code, heading anchors that match the README's links).

usage: scripts/manual_html.py INPUT.md OUTPUT.html
"""

import html
import os
import sys

try:
    import markdown
except ImportError:
    sys.exit("manual_html.py: needs python3-markdown (apt-get install python3-markdown)")

STYLE = """body{max-width:50em;margin:2em auto;padding:0 1em;font:16px/1.5 sans-serif;color:#222}
code,pre{font-family:monospace}pre{background:#f4f4f4;padding:.5em;overflow:auto}
table{border-collapse:collapse}td,th{border:1px solid #bbb;padding:.2em .5em}"""


def main(argv):
    if len(argv) != 3:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    source, output = argv[1], argv[2]
    try:
        with open(source, encoding="utf-8") as stream:
            text = stream.read()
    except OSError as error:
        print(f"manual_html.py: cannot read {source}: {error.strerror}", file=sys.stderr)
        return 1
    converter = markdown.Markdown(extensions=["toc", "tables", "fenced_code"])
    body = converter.convert(text)
    title = converter.toc_tokens[0]["name"] if converter.toc_tokens else "Loftan"
    page = (f'<!doctype html>\n<html lang="en">\n<head>\n<meta charset="utf-8">\n'
            f'<meta name="viewport" content="width=device-width, initial-scale=1">\n'
            f"<title>{html.escape(title)}</title>\n<style>\n{STYLE}\n</style>\n</head>\n"
            f"<body>\n{body}\n</body>\n</html>\n")
    # Written whole under another name, then renamed: no half page is left on a failure.
    part = output + ".part"
    try:
        with open(part, "w", encoding="utf-8") as stream:
            stream.write(page)
        os.replace(part, output)
    except OSError as error:
        print(f"manual_html.py: cannot write {output}: {error.strerror}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
