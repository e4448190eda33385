#!/usr/bin/env python3
"""Serves a folder (the Loftan page's build-web/site) on one address (127.0.0.1 unless told),
with the content types the page needs (application/wasm lets the browser compile the module
while it loads).

    scripts/web_serve.py [--host ADDRESS] FOLDER [PORT]   (PORT 0 or none: any free port)

Prints the page's address on the first line of the standard output once it is listening: for
0.0.0.0 (every interface) the machine's own address that others on the network type.
"""
import argparse
import functools
import socket
import http.server
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        '.wasm': 'application/wasm',
        '.js': 'text/javascript',
        '.html': 'text/html; charset=utf-8',
        '.webmanifest': 'application/manifest+json',
    }

    def end_headers(self):
        # A rebuilt page is always the one shown.
        self.send_header('Cache-Control', 'no-store')
        super().end_headers()

    def log_message(self, format, *args):
        pass


def Shown(host):
    """The address to print for host: for every interface, the one outward address."""
    if host not in ('0.0.0.0', '::', ''):
        return host
    try:
        with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as probe:
            probe.connect(('192.0.2.1', 9))  # no packet is sent: only the route is looked up
            return probe.getsockname()[0]
    except OSError:
        return socket.gethostname()


class Server(http.server.ThreadingHTTPServer):
    def __init__(self, address, handler):
        if ':' in address[0]:
            self.address_family = socket.AF_INET6
        super().__init__(address, handler)


def main():
    parser = argparse.ArgumentParser(usage=__doc__.strip().split('\n\n')[1].strip())
    parser.add_argument('--host', default='127.0.0.1')
    parser.add_argument('folder')
    parser.add_argument('port', nargs='?', type=int, default=0)
    args = parser.parse_args()
    handler = functools.partial(Handler, directory=args.folder)
    try:
        server = Server((args.host, args.port), handler)
    except (OSError, OverflowError) as e:
        print('web_serve: cannot listen on %s port %d: %s' % (args.host, args.port, e),
              file=sys.stderr)
        return 1
    with server:
        host = Shown(args.host)
        if ':' in host:
            host = '[%s]' % host
        print('http://%s:%d/' % (host, server.server_address[1]), flush=True)
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass
    return 0


if __name__ == '__main__':
    sys.exit(main())
