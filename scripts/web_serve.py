#!/usr/bin/python3
"""Serves a folder (the Loftan page's build-web/site) on one address (127.0.0.1 unless told),
with the content types the page needs (application/wasm lets the browser compile the module
while it loads).

    scripts/web_serve.py [--host ADDRESS] FOLDER [PORT]   (PORT 0 or none: any free port)

Prints the page's address on the first line of the standard output once it is listening. For
0.0.0.0 or :: (every interface) that is one of the machine's own network addresses, the one
pupils type; the lines after it name the machine's other addresses, or say that it has none.

Only the folder's own regular files are served (no folder listing, nothing a link leads to
outside it); FILE.gz beside FILE is sent instead to a browser that accepts gzip. A request not
complete within TIMEOUT seconds is dropped, and at most MAX_CONNECTIONS are held at once: a new
one pushes out the longest-waiting unfinished request, so slow or stalled clients cannot keep
pupils out.
"""
import argparse
import functools
import http
import http.server
import ipaddress
import json
import os
import re
import shutil
import socket
import subprocess
import sys
import threading
import time
import urllib.parse

TIMEOUT = 10.0
MAX_CONNECTIONS = 256
EVICTED = 64  # unfinished requests pushed out at once when every slot is held


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        '.wasm': 'application/wasm',
        '.js': 'text/javascript',
        '.html': 'text/html; charset=utf-8',
        '.webmanifest': 'application/manifest+json',
    }
    timeout = TIMEOUT  # each read and write; the whole request head is bounded by the server

    def setup(self):
        super().setup()
        self.server.waiting(self.connection)

    def parse_request(self):
        ok = super().parse_request()
        self.server.arrived(self.connection)
        return ok

    def end_headers(self):
        # A rebuilt page is always the one shown.
        self.send_header('Cache-Control', 'no-store')
        super().end_headers()

    def log_message(self, format, *args):
        pass

    def send_head(self):
        path = self.site_path()
        if path is None:
            self.send_error(http.HTTPStatus.BAD_REQUEST)
            return None
        root = os.path.realpath(self.directory)
        real = os.path.realpath(os.path.join(root, path))
        if os.path.isdir(real) and Regular(os.path.realpath(os.path.join(real, 'index.html')),
                                           root):
            if not self.path.split('?', 1)[0].endswith('/'):
                parts = urllib.parse.urlsplit(self.path)
                self.send_response(http.HTTPStatus.MOVED_PERMANENTLY)
                self.send_header('Location', urllib.parse.urlunsplit(
                    (parts[0], parts[1], parts[2] + '/', parts[3], parts[4])))
                self.send_header('Content-Length', '0')
                self.end_headers()
                return None
            path = os.path.join(path, 'index.html')
            real = os.path.realpath(os.path.join(root, path))
        if not Regular(real, root):
            self.send_error(http.HTTPStatus.NOT_FOUND)
            return None
        headers = {'Content-Type': self.guess_type(path)}
        packed = os.path.realpath(real + '.gz')
        if Regular(packed, root):
            headers['Vary'] = 'Accept-Encoding'
            # A .gz older than its file is left over from an earlier build.
            if AcceptsGzip(self.headers.get('Accept-Encoding', '')) and \
                    os.stat(packed).st_mtime >= os.stat(real).st_mtime:
                # The page shows its module's progress in the bytes it reads, which are
                # the decoded ones.
                headers['X-Decoded-Content-Length'] = str(os.stat(real).st_size)
                real = packed
                headers['Content-Encoding'] = 'gzip'
        try:
            file = open(real, 'rb')
        except OSError:
            self.send_error(http.HTTPStatus.NOT_FOUND)
            return None
        self.send_response(http.HTTPStatus.OK)
        for name, value in headers.items():
            self.send_header(name, value)
        self.send_header('Content-Length', str(os.fstat(file.fileno()).st_size))
        self.end_headers()
        return file

    def site_path(self):
        """The request's path relative to the site, '' for its root; None when it is not a
        path at all (no leading /, a NUL, bytes that are not UTF-8)."""
        path = self.path.split('?', 1)[0].split('#', 1)[0]
        if not path.startswith('/'):
            return None
        try:
            path = urllib.parse.unquote(path, errors='strict')
        except UnicodeDecodeError:
            return None
        if '\0' in path:
            return None
        # .. never climbs out: normpath of an absolute path stops at /.
        return os.path.normpath(path).lstrip('/')


def Inside(real, root):
    return real == root or real.startswith(root.rstrip(os.sep) + os.sep)


def Regular(real, root):
    """Whether real (a resolved path) is a regular file inside root: never a link out of the
    site, a device, or a pipe a read would wait on forever."""
    return Inside(real, root) and os.path.isfile(real)


def AcceptsGzip(header):
    """Whether an Accept-Encoding value allows gzip (named or by *, and not with q=0)."""
    allowed = {}
    for item in header.split(','):
        name, _, params = item.strip().partition(';')
        quality = re.search(r'q\s*=\s*([0-9.]+)', params)
        try:
            allowed[name.strip().lower()] = float(quality.group(1)) if quality else 1.0
        except ValueError:
            allowed[name.strip().lower()] = 0.0
    if 'gzip' in allowed:
        return allowed['gzip'] > 0
    return allowed.get('*', 0) > 0


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    # Waiting connections queue in the kernel while every slot is held by a request in work;
    # a longer queue would put a pupil's request behind more of a flood's.
    request_queue_size = 128

    def __init__(self, address, handler):
        if ':' in address[0]:
            self.address_family = socket.AF_INET6
        self.slots = threading.BoundedSemaphore(MAX_CONNECTIONS)
        self.lock = threading.Lock()
        self.unfinished = {}  # connection -> when it was taken in, while its head is unread
        super().__init__(address, handler)
        threading.Thread(target=self.drop_late, daemon=True).start()

    def server_bind(self):
        if self.address_family == socket.AF_INET6:
            # :: takes IPv4 pupils too.
            self.socket.setsockopt(socket.IPPROTO_IPV6, socket.IPV6_V6ONLY, 0)
        super().server_bind()

    def waiting(self, connection):
        with self.lock:
            self.unfinished[connection] = time.monotonic()

    def arrived(self, connection):
        with self.lock:
            self.unfinished.pop(connection, None)

    def cut(self, connection):
        # Wakes the thread reading from it; the socket is closed by that thread.
        try:
            connection.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass

    def drop_late(self):
        while True:
            time.sleep(0.5)
            late = time.monotonic() - TIMEOUT
            with self.lock:
                for connection, since in list(self.unfinished.items()):
                    if since < late:
                        del self.unfinished[connection]
                        self.cut(connection)

    def process_request(self, request, client_address):
        if not self.slots.acquire(blocking=False):
            with self.lock:
                # A few at once: under a flood the next connections then find a slot free
                # without each waiting for one thread to end.
                for oldest in sorted(self.unfinished, key=self.unfinished.get)[:EVICTED]:
                    del self.unfinished[oldest]
                    self.cut(oldest)
            self.slots.acquire()
        try:
            super().process_request(request, client_address)
        except BaseException:
            self.slots.release()
            raise

    def process_request_thread(self, request, client_address):
        try:
            super().process_request_thread(request, client_address)
        finally:
            self.arrived(request)
            self.slots.release()

    def handle_error(self, request, client_address):
        # A client's failure (gone away, timed out) is not the teacher's concern; anything
        # else gets one line, never a traceback.
        error = sys.exc_info()[1]
        if not isinstance(error, OSError):
            print('web_serve: a request from %s failed: %r' % (client_address[0], error),
                  file=sys.stderr)


def Addresses():
    """(interface, address) for every network address of this machine's interfaces that are
    up: loopback left out, and IPv6 link-local ones (fe80::, which a browser cannot open).
    Read from `ip -j addr` (Linux) or else `ifconfig -a`; [] when neither is there."""
    found = []
    ip = shutil.which('ip') or ('/usr/sbin/ip' if os.path.exists('/usr/sbin/ip') else None)
    ifconfig = shutil.which('ifconfig') or \
        ('/sbin/ifconfig' if os.path.exists('/sbin/ifconfig') else None)
    try:
        if ip:
            listing = subprocess.run([ip, '-j', 'addr', 'show'], capture_output=True,
                                     text=True, timeout=5, check=True).stdout
            for link in json.loads(listing or '[]'):
                if 'UP' not in link.get('flags', []):
                    continue
                for info in link.get('addr_info', []):
                    found.append((link.get('ifname', '?'), info.get('local', '')))
        elif ifconfig:
            listing = subprocess.run([ifconfig, '-a'], capture_output=True, text=True,
                                     timeout=5, check=True).stdout
            name, up = '?', False
            for line in listing.splitlines():
                head = re.match(r'^(\S+?):? .*', line)
                if head:
                    name, up = head.group(1), 'UP' in line
                inet = re.match(r'^\s+inet6?\s+(?:addr:)?([0-9A-Fa-f:.]+)', line)
                if inet and up:
                    found.append((name, inet.group(1)))
    except (OSError, subprocess.SubprocessError, ValueError):
        return []
    usable = []
    for name, text in found:
        try:
            address = ipaddress.ip_address(text.split('%')[0])
        except ValueError:
            continue
        if address.is_loopback or address.is_unspecified or \
                (address.version == 6 and address.is_link_local):
            continue
        usable.append((name, str(address)))
    return usable


def RouteSource():
    """The address this machine sends from on its default route; None without one."""
    try:
        with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as probe:
            probe.connect(('192.0.2.1', 9))  # no packet is sent: only the route is looked up
            return probe.getsockname()[0]
    except OSError:
        return None


def Url(host, port):
    return 'http://%s:%d/' % ('[%s]' % host if ':' in host else host, port)


def Shown(host, port, addresses, route):
    """The lines to print: the address to open first, then what else to know."""
    if host not in ('0.0.0.0', '::', ''):
        return [Url(host, port)]
    if host == '0.0.0.0':
        addresses = [(name, a) for name, a in addresses if ':' not in a]
    if not addresses:
        return [Url('127.0.0.1', port),
                'this machine has no network address (no network connected), so only it can '
                'open the page; connect it to the pupils\' network and start again']
    # The default route's address first: on a school network it is the one pupils reach.
    addresses = sorted(addresses, key=lambda item: (item[1] != route, ':' in item[1]))
    lines = [Url(addresses[0][1], port)]
    if len(addresses) > 1:
        lines.append('this machine has %d network addresses; pupils use the one on the '
                     'network they share with it (the first is %s, on %s):'
                     % (len(addresses), 'where its default route goes' if addresses[0][1] == route
                        else 'its first', addresses[0][0]))
        lines += ['  %s   (%s)' % (Url(a, port), name) for name, a in addresses]
    return lines


def main():
    parser = argparse.ArgumentParser(usage=__doc__.strip().split('\n\n')[1].strip())
    parser.add_argument('--host', default='127.0.0.1')
    parser.add_argument('folder')
    parser.add_argument('port', nargs='?', type=int, default=0)
    args = parser.parse_args()
    if not os.path.isdir(args.folder):
        print('web_serve: %s is not a folder (build the page first: scripts/web.sh)'
              % args.folder, file=sys.stderr)
        return 1
    handler = functools.partial(Handler, directory=args.folder)
    try:
        server = Server((args.host, args.port), handler)
    except (OSError, OverflowError) as e:
        print('web_serve: cannot listen on %s port %d: %s' % (args.host, args.port, e),
              file=sys.stderr)
        return 1
    with server:
        port = server.server_address[1]
        wide = args.host in ('0.0.0.0', '::', '')
        lines = Shown(args.host, port, Addresses() if wide else [], RouteSource() if wide else None)
        print('\n'.join(lines), flush=True)
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass
    return 0


if __name__ == '__main__':
    sys.exit(main())
