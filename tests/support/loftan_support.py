#!/usr/bin/python3
"""What every Python test and shell check shares, written once: an X screen of its own (Xvfb)
typed into with xdotool and captured with ImageMagick's import, pictures as palette indices
(the palette read from the kernel's own table), loftan-headless runs, the one rule for running
ARM programs under qemu-user, GIF frames as PIL decodes them, and a unittest run whose status
tells a skip from a pass.

Imported by the tests (sys.path gets tests/support); run as a program by the shell checks:
  loftan_support.py xvfb WIDTHxHEIGHT           prints "DISPLAY PID" of a new Xvfb
  loftan_support.py window DISPLAY [--while PID] [--limit S] [--title REGEX]
                                                prints the id of the first visible window
  loftan_support.py keys DISPLAY WINDOW [KEY...] focuses the window and types the keys
  loftan_support.py shows DISPLAY REFERENCE.png CAPTURE.png [--limit S]
                                                waits until the screen shows the picture
  loftan_support.py qemu ARCH                   the emulator's command words, one a line
  loftan_support.py binfmt ARCH                 status 0 when the kernel runs ARCH programs
Statuses: 0 done, 1 not so (no window, never shown, no binfmt entry), 2 bad usage.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

SOURCE_DIR = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
PALETTE_HEADER = os.path.join(SOURCE_DIR, "src", "platform", "kernel", "palette.h")
WINDOW_TITLE = "^Loftan v1\\.0$"
INI = b"CURSOR = H\r\nSOUND = Y\r\n"  # the sample settings: underline cursor, sound on
WIDTH, HEIGHT = 640, 480
# ctest's SKIP_RETURN_CODE for these tests: a run that could test nothing is not a pass.
SKIP_STATUS = 77
X_TOOLS = ("Xvfb", "xdotool", "import")
# Generous for a shared machine: every wait polls and stops as soon as it can.
START_LIMIT = 60
PICTURE_LIMIT = 60
X_COMMAND_LIMIT = 20
POLL = 0.1


# ---- the palette and pictures ----------------------------------------------------------------

def read_palette(header=PALETTE_HEADER):
    """The 16 colours (0xRRGGBB) of the kernel's table kRgb in palette.h, the one place they
    are written; ValueError when the header no longer holds such a table."""
    with open(header, encoding="utf-8") as file:
        text = file.read()
    table = re.search(r"\bkRgb\s*=\s*\{([^}]*)\}", text)
    colours = [int(v, 16) for v in re.findall(r"0x([0-9A-Fa-f]{6})\b", table.group(1))] \
        if table else []
    if len(colours) != 16:
        raise ValueError("%s: no table kRgb of 16 colours (0xRRGGBB) found" % header)
    return colours


PALETTE = read_palette()
INDEX_OF = {rgb: i for i, rgb in enumerate(PALETTE)}


def picture_of(image):
    """A PIL image as (width, height, bytes of palette indices, row-major); None when a pixel
    shows a colour that is not in the palette."""
    rgb = image.convert("RGB")
    width, height = rgb.size
    indices = bytearray(width * height)
    for i, (r, g, b) in enumerate(rgb.getdata()):
        index = INDEX_OF.get(r << 16 | g << 8 | b)
        if index is None:
            return None
        indices[i] = index
    return width, height, bytes(indices)


def open_picture(path):
    """The PNG (or any image PIL reads) at path as picture_of gives it; None when it cannot be
    read or shows a colour outside the palette."""
    from PIL import Image
    try:
        with Image.open(path) as image:
            return picture_of(image)
    except OSError:
        return None


def differences(screen, reference, left=0, top=0, scale=1, ignore=None):
    """How many pixels of the 640 x 480 reference picture the screen shows otherwise, the
    screen showing it at scale with its top left at (left, top); ignore is a box (x0, y0, x1,
    y1) of picture pixels left out (a blinking cursor's cells)."""
    width, height, pixels = screen
    _, _, ref = reference
    if left + WIDTH * scale > width or top + HEIGHT * scale > height:
        return WIDTH * HEIGHT
    count = 0
    for y in range(HEIGHT):
        row = (top + y * scale) * width + left
        for x in range(WIDTH):
            if ignore and ignore[0] <= x <= ignore[2] and ignore[1] <= y <= ignore[3]:
                continue
            if pixels[row + x * scale] != ref[y * WIDTH + x]:
                count += 1
    return count


def black_outside(screen, left, top, shown_width, shown_height):
    """True when every screen pixel outside the box shown is black (palette index 0)."""
    width, height, pixels = screen
    for y in range(height):
        for x in range(width):
            inside = left <= x < left + shown_width and top <= y < top + shown_height
            if not inside and pixels[y * width + x] != 0:
                return False
    return True


def find_picture(screen, reference):
    """Where the screen shows the reference's first row at 1x, if anywhere, as (left, top)."""
    width, height, pixels = screen
    first_row = reference[2][:WIDTH]
    for y in range(height - HEIGHT + 1):
        x = pixels.find(first_row, y * width, (y + 1) * width)
        if x >= 0:
            return x - y * width, y
    return None


def gif_frames(path):
    """A GIF as PIL decodes it: (loop, frames), each frame (rectangle, delay in ms, disposal,
    the whole picture shown then as RGB bytes); loop is None when the GIF plays once."""
    from PIL import Image, ImageSequence
    with Image.open(path) as image:
        loop = image.info.get("loop")
        decoded = []
        for frame in ImageSequence.Iterator(image):
            decoded.append((frame.tile[0][1] if frame.tile else None, frame.info.get("duration"),
                            getattr(frame, "disposal_method", None),
                            frame.convert("RGB").tobytes()))
    return loop, decoded


# ---- an X screen of its own ------------------------------------------------------------------

def missing_x_tools(tools=X_TOOLS):
    """The tools of the list that are not on PATH."""
    return [tool for tool in tools if shutil.which(tool) is None]


def require_x_tools(tools=X_TOOLS, deps_group="test"):
    """Skips the calling test (or class, from setUpClass) where one of the tools is missing."""
    missing = missing_x_tools(tools)
    if missing:
        raise unittest.SkipTest("%s not installed (scripts/deps.sh %s)" % (", ".join(missing),
                                                                           deps_group))


class XScreen:
    """An Xvfb display of its own (a free display number chosen by Xvfb), with xdotool and
    import run on it. stop() ends it; it is also a context manager. detached: in a session of
    its own, to outlive this process (the shell's xvfb command); otherwise it stays in the
    caller's process group, so whatever ends a test's group ends its screen too."""

    def __init__(self, width=WIDTH, height=HEIGHT, detached=False):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "%dx%dx24" % (width, height),
             "-nolisten", "tcp", "-noreset"], pass_fds=(write_end,), stdin=subprocess.DEVNULL,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=detached)
        os.close(write_end)
        with os.fdopen(read_end) as numbers:
            number = numbers.readline().strip()
        if not number.isdigit():
            self.stop()
            raise RuntimeError("Xvfb did not start (status %s)" % self.process.poll())
        self.display = ":" + number
        self.size = (width, height)

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.stop()

    def stop(self):
        """Ends the Xvfb (at once if it does not end when asked)."""
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()

    def env(self, base=None):
        """An environment for programs shown on this display (base: os.environ)."""
        env = dict(os.environ if base is None else base, DISPLAY=self.display)
        env.pop("WAYLAND_DISPLAY", None)
        return env

    def run_x(self, command):
        """Runs an X tool on the display: True when it succeeded, and its standard output."""
        try:
            run = subprocess.run(command, env=self.env(), stdin=subprocess.DEVNULL,
                                 capture_output=True, text=True, timeout=X_COMMAND_LIMIT)
        except subprocess.TimeoutExpired:
            return False, ""
        return run.returncode == 0, run.stdout

    def x(self, command):
        """Runs an X tool on the display; its standard output, or "" when it failed."""
        succeeded, out = self.run_x(command)
        return out if succeeded else ""

    def window(self, title=WINDOW_TITLE, alive=None, limit=START_LIMIT):
        """The id of the first visible window whose name matches title, waiting up to limit
        seconds while alive() (default: always) holds; None when none appeared."""
        deadline = time.monotonic() + limit
        while time.monotonic() < deadline and (alive is None or alive()):
            found = self.x(["xdotool", "search", "--onlyvisible", "--name", title])
            if found:
                return found.split()[0]
            time.sleep(POLL)
        return None

    def keys(self, *names, window=None):
        """Types xdotool key names (e.g. "5", "Return", "alt+F4"), 30 ms apart, into the
        window focused first, or where the focus is; False when xdotool failed. With no
        names the window is only focused."""
        if window is not None:
            # Where the window manager-less display refuses the focus, the keys still go to
            # the window under the pointer: only the typing's failure counts.
            focused, _ = self.run_x(["xdotool", "windowfocus", "--sync", window])
            if not names:
                return focused
        return self.run_x(["xdotool", "key", "--delay", "30"] + list(names))[0]

    def capture(self, path):
        """The whole screen, written to path as PNG and returned as picture_of gives it; None
        when it could not be taken."""
        if os.path.exists(path):
            os.remove(path)
        self.x(["import", "-window", "root", "PNG24:" + path])
        return open_picture(path) if os.path.exists(path) else None

    def wait_until_shown(self, reference, path, left=0, top=0, scale=1, ignore=None,
                         alive=None, limit=PICTURE_LIMIT):
        """Captures the screen (to path) until it shows the reference picture; returns (screen,
        pixels that differed at the last capture): the screen is None when it never did."""
        deadline = time.monotonic() + limit
        last = None
        while time.monotonic() < deadline and (alive is None or alive()):
            screen = self.capture(path)
            if screen is not None:
                last = differences(screen, reference, left, top, scale, ignore)
                if last == 0:
                    return screen, 0
            time.sleep(POLL)
        return None, last


# ---- loftan-headless -------------------------------------------------------------------------

class HeadlessRun:
    """One finished run: status, stdout and stderr (bytes), the trace's lines, the run folder
    (kept: the files the options wrote are there) and the screenshot as a picture."""

    def __init__(self, status, stdout, stderr, trace, folder, screenshot):
        self.status = status
        self.stdout = stdout
        self.stderr = stderr
        self.trace = trace
        self.folder = folder
        self.screenshot = screenshot

    def events(self, name):
        """(time, fields) of each trace line of the event name; fields is the rest of the
        line ("" when it has none)."""
        found = []
        for line in self.trace:
            parts = line.split(" ", 2)
            if len(parts) >= 2 and parts[1] == name:
                found.append((int(parts[0]), parts[2] if len(parts) > 2 else ""))
        return found

    def path(self, name):
        """The path of a file the run wrote in its folder."""
        return os.path.join(self.folder, name)


def run_headless(command, ini=INI, typed=None, keys=None, options=(), folder=None,
                 screenshot=True, env=None, timeout=120):
    """Runs loftan-headless in a fresh folder (below folder, if given) holding loftan.ini with
    the bytes ini (none when ini is None), with --trace trace.txt, --screenshot shot.png
    (unless screenshot is False), --type typed (the runner's escapes) and --keys keys.txt
    holding keys, then the other options. command is the runner's command line as a list:
    the program, or an emulator (qemu_command, wine-run.sh) and the program."""
    folder = tempfile.mkdtemp(prefix="loftan-headless-", dir=folder)
    if ini is not None:
        with open(os.path.join(folder, "loftan.ini"), "wb") as file:
            file.write(ini)
    args = ["--trace", "trace.txt"]
    if screenshot:
        args += ["--screenshot", "shot.png"]
    if typed:
        args = ["--type", typed] + args
    if keys is not None:
        with open(os.path.join(folder, "keys.txt"), "w", encoding="latin-1") as file:
            file.write(keys)
        args += ["--keys", "keys.txt"]
    run = subprocess.run(list(command) + args + list(options), cwd=folder, env=env,
                         stdin=subprocess.DEVNULL, capture_output=True, timeout=timeout)
    trace = []
    if os.path.exists(os.path.join(folder, "trace.txt")):
        with open(os.path.join(folder, "trace.txt"), encoding="latin-1") as file:
            trace = file.read().splitlines()
    shot = open_picture(os.path.join(folder, "shot.png")) if screenshot else None
    return HeadlessRun(run.returncode, run.stdout, run.stderr, trace, folder, shot)


def process_alive(pid):
    """True while the process runs (a zombie, ended but not yet waited for, does not)."""
    try:
        with open("/proc/%d/stat" % pid) as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] != "Z"
    except (OSError, IndexError):
        return False


def run_folder(build, prefix):
    """A new folder for one test's run, named PREFIX-<random> in BUILD/tests/output/runs."""
    runs = os.path.join(build, "tests", "output", "runs")
    os.makedirs(runs, exist_ok=True)
    return tempfile.mkdtemp(prefix=prefix + "-", dir=runs)


# ---- ARM programs under qemu-user ------------------------------------------------------------

# Debian architecture: the emulator, its binfmt_misc entry, and the CPU emulated: armhf's
# oldest (the Raspberry Pi 2's Cortex-A7, so nothing newer is relied on), arm64's every feature.
QEMU = {
    "arm64": ("qemu-aarch64-static", "qemu-aarch64", "max"),
    "armhf": ("qemu-arm-static", "qemu-arm", "cortex-a7"),
}


def qemu_command(arch):
    """The words that run a program of the Debian architecture arch on this machine, to put
    before the program: [] for the machine's own architecture, else the emulator with its CPU.
    No -L: the program's loader and libraries are the ones multiarch installs (libc6:ARCH);
    the cross compiler's copies under /usr/<triplet> are another C library release, and
    mixing the two hangs forked children. LookupError for an architecture without a rule,
    FileNotFoundError when the emulator is not installed."""
    native = subprocess.run(["dpkg", "--print-architecture"], capture_output=True,
                            text=True).stdout.strip()
    if arch == native:
        return []
    if arch not in QEMU:
        raise LookupError("no emulator known for %s programs" % arch)
    emulator, _, cpu = QEMU[arch]
    path = shutil.which(emulator)
    if path is None:
        raise FileNotFoundError("%s is missing (scripts/deps.sh test)" % emulator)
    return [path, "-cpu", cpu]


def binfmt_enabled(arch):
    """True when the kernel itself hands programs of arch to qemu (binfmt_misc)."""
    if arch not in QEMU:
        return False
    try:
        with open("/proc/sys/fs/binfmt_misc/" + QEMU[arch][1]) as entry:
            return entry.readline().strip() == "enabled"
    except OSError:
        return False


# ---- running a suite -------------------------------------------------------------------------

def run_tests(argv=None, module="__main__", verbosity=2):
    """Runs the unittest cases of module (argv: test names and unittest options), then exits:
    0 when some test ran and all passed, 1 when one failed, SKIP_STATUS when every test was
    skipped (unittest alone exits 0 then, which ctest would count as a pass)."""
    program = unittest.main(module=module, argv=[sys.argv[0]] + list(argv or []), exit=False,
                            verbosity=verbosity)
    result = program.result
    if not result.wasSuccessful():
        sys.exit(1)
    if result.testsRun == 0 or len(result.skipped) == result.testsRun:
        print("every test was skipped", file=sys.stderr)
        sys.exit(SKIP_STATUS)
    sys.exit(0)


# ---- the command line for the shell checks ---------------------------------------------------

def _main(argv):
    parser = argparse.ArgumentParser(prog="loftan_support.py",
                                     description="The test support's X and qemu drivers.")
    commands = parser.add_subparsers(dest="command", required=True)
    xvfb = commands.add_parser("xvfb", help='start an Xvfb; prints "DISPLAY PID"')
    xvfb.add_argument("size", help="WIDTHxHEIGHT")
    window = commands.add_parser("window", help="wait for a visible window; prints its id")
    window.add_argument("display")
    window.add_argument("--title", default=WINDOW_TITLE, help="a regular expression")
    window.add_argument("--while", dest="pid", type=int, help="give up once this process ends")
    window.add_argument("--limit", type=float, default=START_LIMIT)
    keys = commands.add_parser("keys", help="type xdotool key names into a window")
    keys.add_argument("display")
    keys.add_argument("window")
    keys.add_argument("names", nargs="*", help="none: the window is only focused")
    shows = commands.add_parser("shows", help="wait until the screen shows a picture")
    shows.add_argument("display")
    shows.add_argument("reference")
    shows.add_argument("capture", help="where the last capture is kept")
    shows.add_argument("--limit", type=float, default=PICTURE_LIMIT)
    qemu = commands.add_parser("qemu", help="the emulator's words for ARCH, one a line")
    qemu.add_argument("arch")
    binfmt = commands.add_parser("binfmt", help="status 0 when the kernel runs ARCH programs")
    binfmt.add_argument("arch")
    args = parser.parse_args(argv)

    if args.command == "binfmt":
        return 0 if binfmt_enabled(args.arch) else 1

    if args.command == "qemu":
        try:
            words = qemu_command(args.arch)
        except (LookupError, FileNotFoundError) as error:
            print("loftan_support.py: %s" % error.args[0], file=sys.stderr)
            return 1
        for word in words:
            print(word)
        return 0
    missing = missing_x_tools()
    if missing:
        print("loftan_support.py: %s not installed (scripts/deps.sh test)" % ", ".join(missing),
              file=sys.stderr)
        return 1
    if args.command == "xvfb":
        size = re.fullmatch(r"(\d+)x(\d+)", args.size)
        if not size:
            parser.error("the size is WIDTHxHEIGHT, e.g. 640x480")
        try:
            screen = XScreen(int(size.group(1)), int(size.group(2)), detached=True)
        except RuntimeError as error:
            print("loftan_support.py: %s" % error, file=sys.stderr)
            return 1
        print(screen.display, screen.process.pid, flush=True)
        return 0  # the Xvfb runs on in a session of its own; the caller ends it by its pid
    screen = _Attached(args.display)
    if args.command == "window":
        def alive():
            return args.pid is None or process_alive(args.pid)
        found = screen.window(args.title, alive, args.limit)
        if found is None:
            return 1
        print(found)
        return 0
    if args.command == "keys":
        return 0 if screen.keys(*args.names, window=args.window) else 1
    reference = open_picture(args.reference)
    if reference is None:
        print("loftan_support.py: %s is not a picture in the palette" % args.reference,
              file=sys.stderr)
        return 1
    shown, last = screen.wait_until_shown(reference, args.capture, limit=args.limit)
    if shown is None:
        print("loftan_support.py: the screen never showed %s (%s pixels differed at the last "
              "capture, %s)" % (args.reference, last, args.capture), file=sys.stderr)
        return 1
    return 0


class _Attached(XScreen):
    """A display started elsewhere (by the xvfb command), driven but not owned."""

    def __init__(self, display):  # pylint: disable=super-init-not-called
        self.display = display

    def stop(self):
        pass


if __name__ == "__main__":
    sys.exit(_main(sys.argv[1:]))
