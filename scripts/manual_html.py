#!/usr/bin/python3
"""Turns the manual (docs/manual.md) into one HTML page with Debian's python3-markdown: tables,
fenced code and heading anchors, so the manual's own links between sections keep working.

    scripts/manual_html.py INPUT OUTPUT [--title TITLE] [--icon URL]

The page is written whole or not at all (through a temporary file beside OUTPUT).
"""
import argparse
import html
import os
import sys
import tempfile

import markdown

STYLE = '''
body { max-width: 48em; margin: 0 auto; padding: 1em; font: 16px/1.5 system-ui, sans-serif;
       color: #222; background: #fff; }
code, pre { font-family: ui-monospace, monospace; font-size: 0.92em; }
pre { padding: 0.6em; overflow-x: auto; background: #f3f3f3; }
table { border-collapse: collapse; }
th, td { padding: 0.2em 0.6em; border: 1px solid #ccc; text-align: left; vertical-align: top; }
'''


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('input')
    parser.add_argument('output')
    parser.add_argument('--title', default='Loftan manual')
    parser.add_argument('--icon', help="the page's icon (a PNG) as the page links it")
    args = parser.parse_args()
    try:
        with open(args.input, encoding='utf-8') as f:
            text = f.read()
    except (OSError, UnicodeDecodeError) as e:
        print('manual_html: cannot read %s: %s' % (args.input, e), file=sys.stderr)
        return 1
    body = markdown.markdown(text, extensions=['toc', 'tables', 'fenced_code'],
                             output_format='html')
    icon = ('<link rel="icon" type="image/png" href="%s">\n' % html.escape(args.icon)
            if args.icon else '')
    page = ('<!doctype html>\n<html lang="en">\n<head>\n<meta charset="utf-8">\n'
            '<meta name="viewport" content="width=device-width, initial-scale=1">\n'
            '<title>%s</title>\n%s<style>%s</style>\n</head>\n<body>\n%s\n</body>\n</html>\n'
            % (html.escape(args.title), icon, STYLE, body))
    folder = os.path.dirname(os.path.abspath(args.output))
    try:
        with tempfile.NamedTemporaryFile('w', encoding='utf-8', dir=folder, delete=False,
                                         prefix='.manual-', suffix='.tmp') as f:
            f.write(page)
        os.chmod(f.name, 0o644)
        os.replace(f.name, args.output)
    except OSError as e:
        print('manual_html: cannot write %s: %s' % (args.output, e), file=sys.stderr)
        try:
            os.unlink(f.name)
        except (OSError, NameError):
            pass
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
