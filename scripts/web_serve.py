#!/usr/bin/env python3
"""Serves a folder (the Loftan page's build-web/site) on 127.0.0.1 only, with the content
types the page needs (application/wasm lets the browser compile the module while it loads).

    scripts/web_serve.py FOLDER [PORT]      (PORT 0 or none: any free port)

Prints the page's address on the first line of the standard output once it is listening.
"""
import functools
import http.server
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        '.wasm': 'application/wasm',
        '.js': 'text/javascript',
        '.html': 'text/html; charset=utf-8',
    }

    def end_headers(self):
        # A rebuilt page is always the one shown.
        self.send_header('Cache-Control', 'no-store')
        super().end_headers()

    def log_message(self, format, *args):
        pass


def main():
    if len(sys.argv) not in (2, 3):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    folder = sys.argv[1]
    port = int(sys.argv[2]) if len(sys.argv) == 3 else 0
    handler = functools.partial(Handler, directory=folder)
    with http.server.ThreadingHTTPServer(('127.0.0.1', port), handler) as server:
        print('http://127.0.0.1:%d/' % server.server_address[1], flush=True)
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass
    return 0


if __name__ == '__main__':
    sys.exit(main())
