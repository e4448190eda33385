#!/usr/bin/python3
"""The classroom server (scripts/web_serve.py) against what a classroom throws at it: paths that
are no paths, links and folders, gzip, stalled and slow clients by the thousand, and machines
with no network, one address or several (each in a network namespace of its own, so only
namespace-local addresses are ever used).

    serve_test.py [unittest options]
"""

import gzip
import os
import re
import resource
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
import loftan_support  # noqa: E402

SERVE = os.path.join(loftan_support.SOURCE_DIR, "scripts", "web_serve.py")
GZIP = os.path.join(loftan_support.SOURCE_DIR, "cmake", "web_gzip.py")
sys.path.insert(0, os.path.dirname(SERVE))
import web_serve  # noqa: E402

# Generous: every wait ends as soon as it can.
LIMIT = 30
SLOW_CLIENTS = 2000
FLOOD_LIMIT = 120


def Start(folder, host="127.0.0.1"):
    """The server on a free port of host: (process, port, the lines it printed first)."""
    process = subprocess.Popen([sys.executable, SERVE, "--host", host, folder, "0"],
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    first = process.stdout.readline().decode()
    match = re.match(r"http://.*:(\d+)/$", first.strip())
    if not match:
        Stop(process)
        raise AssertionError("the server printed no address: %r" % first)
    return process, int(match.group(1)), first


def Stop(process):
    """Ends the server; its standard error."""
    process.terminate()
    try:
        _, err = process.communicate(timeout=LIMIT)
    except subprocess.TimeoutExpired:
        process.kill()
        _, err = process.communicate()
    return err.decode(errors="replace")


def Exchange(port, raw, limit=LIMIT):
    """Sends raw bytes, reads the reply to the end: (status or None, headers, body)."""
    with socket.create_connection(("127.0.0.1", port), timeout=limit) as connection:
        connection.sendall(raw)
        reply = b""
        try:
            while True:
                chunk = connection.recv(65536)
                if not chunk:
                    break
                reply += chunk
        except socket.timeout:
            return None, {}, reply
    head, _, body = reply.partition(b"\r\n\r\n")
    lines = head.decode("latin-1").split("\r\n")
    status = re.match(r"HTTP/1\.[01] (\d{3})", lines[0])
    headers = {}
    for line in lines[1:]:
        name, _, value = line.partition(":")
        headers[name.strip().lower()] = value.strip()
    return (int(status.group(1)) if status else None), headers, body


def Get(port, path, *extra, method="GET"):
    raw = "%s %s HTTP/1.1\r\nHost: pupil\r\n%s\r\n" % (method, path, "".join(e + "\r\n" for e in extra))
    return Exchange(port, raw.encode("latin-1"))


def Threads(pid):
    with open("/proc/%d/status" % pid) as status:
        return int(re.search(r"^Threads:\s*(\d+)", status.read(), re.M).group(1))


class Site:
    """A served folder beside one it must never reach into."""

    def __init__(self):
        self.top = tempfile.mkdtemp(prefix="loftan-serve-")
        self.root = os.path.join(self.top, "site")
        outside = os.path.join(self.top, "outside")
        for folder in (self.root, outside, os.path.join(self.root, "sub"),
                       os.path.join(self.root, "withindex")):
            os.makedirs(folder)
        self.write("index.html", b"index")
        self.write("withindex/index.html", b"with")
        self.write("sub/a.txt", b"a")
        self.write("../outside/secret.txt", b"secret")
        self.write("../outside/index.html", b"outside")
        self.script = b"let pupil = 1;\n" * 200
        self.write("page.js", self.script)
        self.packed = gzip.compress(self.script, mtime=0)
        self.write("page.js.gz", self.packed)
        self.write("old.js", b"new text")
        self.write("old.js.gz", gzip.compress(b"old text", mtime=0))
        os.utime(self.path("old.js.gz"), (1, 1))
        self.write("lead.js", b"lead")
        os.symlink(os.path.join(outside, "secret.txt"), self.path("lead.js.gz"))
        os.symlink("index.html", self.path("inside-link.html"))
        os.symlink(os.path.join(outside, "secret.txt"), self.path("out-file"))
        os.symlink(outside, self.path("out-dir"))
        os.mkfifo(self.path("fifo"))

    def path(self, name):
        return os.path.join(self.root, name)

    def write(self, name, data):
        with open(self.path(name), "wb") as file:
            file.write(data)

    def remove(self):
        shutil.rmtree(self.top)


class Requests(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.site = Site()
        cls.server, cls.port, _ = Start(cls.site.root)

    @classmethod
    def tearDownClass(cls):
        err = Stop(cls.server)
        cls.site.remove()
        # No client's request, however odd, reaches the teacher's terminal.
        if err:
            raise AssertionError("the server printed on its standard error:\n" + err)

    def test_paths(self):
        cases = [
            ("/", 200, b"index"),
            ("/index.html?x=1", 200, b"index"),
            ("/inside-link.html", 200, b"index"),
            ("/withindex", 301, None),
            ("/withindex/", 200, b"with"),
            ("/sub/a.txt", 200, b"a"),
            # A folder is never listed.
            ("/sub/", 404, None),
            ("/sub", 404, None),
            # Nothing outside the site, however reached.
            ("/out-file", 404, None),
            ("/out-dir/", 404, None),
            ("/out-dir/index.html", 404, None),
            ("/../outside/secret.txt", 404, None),
            ("/%2e%2e/outside/secret.txt", 404, None),
            ("//" + os.path.join(self.site.top, "outside", "secret.txt").lstrip("/"), 404, None),
            # Only regular files: a read of a pipe would wait for ever.
            ("/fifo", 404, None),
            ("/nope", 404, None),
            # Not paths at all.
            ("/%00", 400, None),
            ("/a%00.html", 400, None),
            ("/%ff", 400, None),
            ("foo", 400, None),
        ]
        for path, status, body in cases:
            with self.subTest(path=path):
                got, _, got_body = Get(self.port, path)
                self.assertEqual(got, status)
                if body is not None:
                    self.assertEqual(got_body, body)
                self.assertNotIn(b"secret", got_body)
                self.assertNotIn(b"outside", got_body)

    def test_gzip_to_who_accepts_it(self):
        cases = [
            (None, False),
            ("gzip", True),
            ("deflate, gzip;q=0.5", True),
            ("br, *", True),
            ("gzip;q=0", False),
            ("gzip;q=0, *", False),
            ("identity", False),
            ("br", False),
        ]
        for accept, packed in cases:
            with self.subTest(accept=accept):
                status, headers, body = Get(self.port, "/page.js",
                                            *(["Accept-Encoding: " + accept] if accept else []))
                self.assertEqual(status, 200)
                self.assertEqual(headers.get("content-type"), "text/javascript")
                self.assertEqual(headers.get("vary"), "Accept-Encoding")
                self.assertEqual(headers.get("content-encoding"), "gzip" if packed else None)
                self.assertEqual(body, self.site.packed if packed else self.site.script)
                self.assertEqual(int(headers["content-length"]), len(body))
                self.assertEqual(headers.get("x-decoded-content-length"),
                                 str(len(self.site.script)) if packed else None)
        status, headers, body = Get(self.port, "/page.js", "Accept-Encoding: gzip", method="HEAD")
        self.assertEqual((status, headers.get("content-encoding"), body), (200, "gzip", b""))
        self.assertEqual(int(headers["content-length"]), len(self.site.packed))

    def test_gzip_only_when_it_is_the_sites_and_current(self):
        # A .gz older than its file (left from an earlier build), one that leads out of the site.
        for path, plain in (("/old.js", b"new text"), ("/lead.js", b"lead")):
            with self.subTest(path=path):
                status, headers, body = Get(self.port, path, "Accept-Encoding: gzip")
                self.assertEqual((status, headers.get("content-encoding"), body), (200, None, plain))


class SlowClients(unittest.TestCase):
    def setUp(self):
        self.site = Site()
        self.server, self.port, _ = Start(self.site.root)

    def tearDown(self):
        err = Stop(self.server)
        self.site.remove()
        self.assertEqual(err, "")

    def test_stalled_requests_are_dropped(self):
        kinds = {"idle": b"", "half a line": b"GET / HT",
                 "a trickle": b"GET / HTTP/1.0\r\nX-Slow: " + b"a" * 100}
        closed = {}

        def Client(name, data):
            with socket.create_connection(("127.0.0.1", self.port), timeout=LIMIT) as connection:
                start = time.monotonic()
                try:
                    if name == "a trickle":
                        # One byte a second: each read is quick, the request never ends.
                        connection.settimeout(1)
                        for byte in data:
                            connection.send(bytes([byte]))
                            try:
                                if connection.recv(1) == b"":
                                    break
                            except socket.timeout:
                                pass
                    else:
                        connection.sendall(data)
                        connection.recv(1)
                except OSError:
                    pass
                closed[name] = time.monotonic() - start

        threads = [threading.Thread(target=Client, args=item) for item in kinds.items()]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join(LIMIT * 2)
        for name in kinds:
            with self.subTest(client=name):
                self.assertIn(name, closed, "still open after %d s" % (LIMIT * 2))
                self.assertLess(closed[name], LIMIT)
        print("\nstalled clients dropped after %s" % ", ".join(
            "%s %.1f s" % item for item in sorted(closed.items())), file=sys.stderr)

    def test_thousands_of_slow_clients(self):
        soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
        want = SLOW_CLIENTS + 200
        if hard != resource.RLIM_INFINITY and hard < want:
            self.skipTest("%d open files allowed, %d needed" % (hard, want))
        resource.setrlimit(resource.RLIMIT_NOFILE, (max(soft, want), hard))
        clients, most = [], 0
        try:
            start = time.monotonic()
            for _ in range(SLOW_CLIENTS):
                # Bounded: a server that takes connections one by one would hold the test.
                self.assertLess(time.monotonic() - start, FLOOD_LIMIT, "%d clients connected in "
                                "%d s" % (len(clients), FLOOD_LIMIT))
                connection = socket.create_connection(("127.0.0.1", self.port), timeout=LIMIT)
                connection.sendall(b"GET / HTTP/1.1\r\nHost: pupil\r\n")
                clients.append(connection)
                if len(clients) % 100 == 0:
                    most = max(most, Threads(self.server.pid))
            flooded = time.monotonic() - start
            most = max(most, Threads(self.server.pid))
            start = time.monotonic()
            status, _, body = Get(self.port, "/")
            answered = time.monotonic() - start
        finally:
            for connection in clients:
                connection.close()
        print("\n%d slow clients connected in %.1f s; then a request answered in %.1f ms; "
              "at most %d server threads" % (SLOW_CLIENTS, flooded, answered * 1000, most),
              file=sys.stderr)
        self.assertEqual((status, body), (200, b"index"))
        # Its handlers, the main thread and the one dropping late requests.
        self.assertLessEqual(most, web_serve.MAX_CONNECTIONS + 2)
        self.assertLess(answered, 5)


class GzipCopies(unittest.TestCase):
    """cmake/web_gzip.py, which the web build runs on the site's files."""

    def test_the_same_file_gives_the_same_bytes(self):
        with tempfile.TemporaryDirectory() as folder:
            name = os.path.join(folder, "loftan.js")
            data = b"let pupil = 1;\n" * 500
            with open(name, "wb") as file:
                file.write(data)
            made = []
            for when in (1000, 2000000000):
                os.utime(name, (when, when))
                subprocess.run([sys.executable, GZIP, name], check=True)
                with open(name + ".gz", "rb") as file:
                    made.append(file.read())
            self.assertEqual(made[0], made[1])
            self.assertEqual(gzip.decompress(made[0]), data)
            # No flags (so no file name), time 0.
            self.assertEqual((made[0][3], made[0][4:8]), (0, bytes(4)))
            self.assertEqual(sorted(os.listdir(folder)), ["loftan.js", "loftan.js.gz"])


class Addresses(unittest.TestCase):
    """The address printed for every interface, in a network namespace of its own (no default
    route there): veth pairs carry the addresses, nothing leaves the namespace."""

    @classmethod
    def setUpClass(cls):
        cls.site = Site()
        try:
            usable = subprocess.run(["unshare", "-rn", "ip", "link", "add", "v0", "type", "veth",
                                     "peer", "name", "v1"], capture_output=True, timeout=LIMIT)
        except (OSError, subprocess.TimeoutExpired):
            usable = None
        if usable is None or usable.returncode != 0:
            raise unittest.SkipTest("no network namespace with a veth pair can be made here "
                                    "(unshare -rn)")

    @classmethod
    def tearDownClass(cls):
        cls.site.remove()

    def Serve(self, host, addresses):
        """The server's printed lines, and the status its first address gave a request made
        inside the namespace."""
        setup = ["ip link set lo up"]
        if addresses:
            setup += ["ip link add v0 type veth peer name v1", "ip link set v0 up",
                      "ip link set v1 up"]
            setup += ["ip addr add %s dev v0 nodad" % a if ":" in a else "ip addr add %s dev v0" % a
                      for a in addresses]
        script = "\n".join(setup + [
            'out=$(mktemp)',
            'timeout %d "$1" "$2" --host "$3" "$4" 0 >"$out" 2>&1 &' % LIMIT,
            'server=$!',
            'while [ ! -s "$out" ] && kill -0 $server 2>/dev/null; do sleep 0.05; done',
            'url=$(head -n 1 "$out")',
            '"$1" -c "import sys, urllib.request; '
            'print(urllib.request.urlopen(sys.argv[1], timeout=10).status)" "$url" || echo none',
            'kill $server; wait $server 2>/dev/null || true',
            'cat "$out"; rm -f "$out"',
        ])
        result = subprocess.run(["unshare", "-rn", "sh", "-ec", script, "sh", sys.executable,
                                 SERVE, host, self.site.root], capture_output=True, text=True,
                                timeout=LIMIT * 2)
        self.assertEqual((result.returncode, result.stderr), (0, ""))
        lines = result.stdout.splitlines()
        return lines[0], lines[1:]

    def test_shown_addresses(self):
        cases = [
            # host, the namespace's addresses, the first address shown, other addresses listed
            ("0.0.0.0", [], "127.0.0.1", []),
            ("0.0.0.0", ["10.9.8.7/24"], "10.9.8.7", []),
            ("0.0.0.0", ["10.9.8.7/24", "fd00::7/64"], "10.9.8.7", []),
            ("0.0.0.0", ["10.9.8.7/24", "192.168.5.5/24"], "10.9.8.7", ["192.168.5.5"]),
            ("::", ["10.9.8.7/24", "fd00::7/64"], "10.9.8.7", ["[fd00::7]"]),
            ("::", ["fd00::7/64"], "[fd00::7]", []),
        ]
        for host, addresses, first, others in cases:
            with self.subTest(host=host, addresses=addresses):
                status, lines = self.Serve(host, addresses)
                self.assertEqual(status, "200")
                self.assertRegex(lines[0], r"^http://%s:\d+/$" % re.escape(first))
                text = "\n".join(lines[1:])
                if not addresses:
                    self.assertIn("no network address", text)
                for other in others:
                    self.assertRegex(text, r"http://%s:\d+/" % re.escape(other))
                if others:
                    self.assertIn("network addresses; pupils use the one on the network", text)
                self.assertNotIn("127.0.0.1", text)
                self.assertNotIn("fe80", text)


if __name__ == "__main__":
    loftan_support.run_tests(sys.argv[1:])
