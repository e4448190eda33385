#!/usr/bin/python3
"""The Python test support checked where its faults would let other tests pass: its palette
against the one loftan-headless writes into its PNGs, the picture comparison at a scale and
around an ignored box, GIF frames against the runner's last screenshot, the qemu rule against
the cross builds' toolchain files, a suite's status when everything was skipped, and the X
screen's driver.

usage: loftan_support_test.py LOFTAN_HEADLESS [unittest options]
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import textwrap
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import loftan_support as support  # noqa: E402

HEADLESS = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else ""


def scratch(test):
    """A folder for test's runs, removed when it ends (a run's folder stays for its files)."""
    folder = tempfile.mkdtemp(prefix="loftan-support-test-")
    test.addCleanup(shutil.rmtree, folder, ignore_errors=True)
    return folder


class Palette(unittest.TestCase):
    def test_the_table_is_the_one_the_runner_writes_into_its_pngs(self):
        from PIL import Image
        run = support.run_headless([HEADLESS], typed="\\e", folder=scratch(self))
        self.assertEqual(run.status, 1, run.stderr)
        with Image.open(run.path("shot.png")) as image:
            self.assertEqual(image.mode, "P")
            written = image.getpalette()[:48]
        self.assertEqual(["%02X%02X%02X" % tuple(written[i:i + 3]) for i in range(0, 48, 3)],
                         ["%06X" % rgb for rgb in support.PALETTE])
        self.assertIsNotNone(run.screenshot, "the screenshot's colours are all in the table")

    def test_a_header_without_the_whole_table_is_refused(self):
        for name, table in [
                ("fifteen colours", ", ".join(["0x000000"] * 15)),
                ("no table", None),
        ]:
            with self.subTest(name), tempfile.NamedTemporaryFile("w", suffix=".h") as header:
                if table is not None:
                    header.write("inline constexpr std::array<std::uint32_t, 16> kRgb = {%s};\n"
                                 % table)
                header.flush()
                with self.assertRaisesRegex(ValueError, "no table kRgb of 16 colours"):
                    support.read_palette(header.name)


class Pictures(unittest.TestCase):
    def test_differences_count_picture_pixels_at_the_screens_scale_and_offset(self):
        reference = (640, 480, bytes(640 * 480))
        # A 2x screen with the picture at (80, 0), black but for one pixel of picture cell
        # (10, 20), and a border pixel outside the picture.
        width, height = 1440, 960
        pixels = bytearray(width * height)
        pixels[(0 + 20 * 2) * width + 80 + 10 * 2] = 15
        pixels[5 * width + 3] = 15
        screen = (width, height, bytes(pixels))
        cases = [
            ("at its place and scale", dict(left=80, top=0, scale=2), 1),
            ("the cell's pixel ignored", dict(left=80, top=0, scale=2, ignore=(10, 20, 10, 20)), 0),
            ("a box beside it ignored", dict(left=80, top=0, scale=2, ignore=(11, 20, 12, 21)), 1),
            ("a picture that does not fit the screen", dict(left=200, top=0, scale=2), 640 * 480),
        ]
        for name, where, count in cases:
            with self.subTest(name):
                self.assertEqual(support.differences(screen, reference, **where), count)

    def test_a_colour_outside_the_palette_is_no_picture(self):
        from PIL import Image
        image = Image.new("RGB", (4, 2), (0xAA, 0x55, 0x00))
        self.assertEqual(support.picture_of(image), (4, 2, bytes([6] * 8)))
        image.putpixel((3, 1), (0xAA, 0x55, 0x01))
        self.assertIsNone(support.picture_of(image))

    def test_gif_frames_end_on_the_runs_last_picture(self):
        from PIL import Image
        # Ended by Escape, not idle (an idle end adds a second of blinking cursor).
        for name, options, loop in [("for ever", [], 0), ("once", ["--gif-once"], None)]:
            with self.subTest(name):
                run = support.run_headless([HEADLESS], typed="50\\r45\\r\\e",
                                           options=["--gif", "run.gif"] + options,
                                           folder=scratch(self))
                self.assertEqual(run.status, 1, run.stderr)
                played, frames = support.gif_frames(run.path("run.gif"))
                self.assertEqual(played, loop)
                self.assertGreater(len(frames), 2)
                with Image.open(run.path("shot.png")) as shot:
                    self.assertTrue(frames[-1][3] == shot.convert("RGB").tobytes(),
                                    "the last frame shows the screenshot's picture")
                self.assertNotEqual(frames[0][3], frames[-1][3])


class Qemu(unittest.TestCase):
    def test_the_rule_is_the_cross_builds_emulator(self):
        for arch, toolchain in [("arm64", "aarch64-linux-gnu.cmake"),
                                ("armhf", "arm-linux-gnueabihf.cmake")]:
            with self.subTest(arch):
                with open(os.path.join(support.SOURCE_DIR, "cmake", toolchain)) as file:
                    text = file.read()
                emulator, _, cpu = support.QEMU[arch]
                self.assertIn("NAMES %s " % emulator, text)
                words = re.search(r'CMAKE_CROSSCOMPILING_EMULATOR "\$\{\w+\};(.*)"', text)
                self.assertIsNotNone(words, "the toolchain sets its emulator")
                self.assertEqual(words.group(1).split(";"), ["-cpu", cpu])

    def test_the_machines_own_programs_run_as_they_are(self):
        native = subprocess.run(["dpkg", "--print-architecture"], capture_output=True,
                                text=True, check=True).stdout.strip()
        self.assertEqual(support.qemu_command(native), [])
        with self.assertRaisesRegex(LookupError, "no emulator known for mips"):
            support.qemu_command("mips")

    def test_the_command_words_have_no_library_path(self):
        for arch in support.QEMU:
            with self.subTest(arch):
                try:
                    words = support.qemu_command(arch)
                except FileNotFoundError:
                    self.skipTest("qemu-user-static is not installed")
                if words:
                    self.assertNotIn("-L", words)
                    self.assertEqual(words[1:], ["-cpu", support.QEMU[arch][2]])


class Statuses(unittest.TestCase):
    SUITE = textwrap.dedent("""\
        import sys, unittest
        sys.path.insert(0, %r)
        import loftan_support
        class Case(unittest.TestCase):
            def test_it(self):
                %s
        loftan_support.run_tests(sys.argv[1:], verbosity=0)
        """)

    def test_a_suite_that_skipped_everything_is_not_a_pass(self):
        cases = [("passes", "pass", 0), ("fails", "self.fail('no')", 1),
                 ("raises", "raise OSError('no')", 1),
                 ("skips", "self.skipTest('Xvfb is not installed')", support.SKIP_STATUS)]
        folder = os.path.dirname(os.path.abspath(__file__))
        for name, body, status in cases:
            with self.subTest(name), tempfile.NamedTemporaryFile("w", suffix=".py") as suite:
                suite.write(self.SUITE % (folder, body))
                suite.flush()
                run = subprocess.run([sys.executable, suite.name], capture_output=True,
                                     text=True, timeout=60)
                self.assertEqual(run.returncode, status, run.stderr)

    def test_a_filter_that_matches_no_test_is_not_a_pass(self):
        with tempfile.NamedTemporaryFile("w", suffix=".py") as suite:
            suite.write(self.SUITE % (os.path.dirname(os.path.abspath(__file__)), "pass"))
            suite.flush()
            run = subprocess.run([sys.executable, suite.name, "-k", "no_such_test"],
                                 capture_output=True, text=True, timeout=60)
            self.assertEqual(run.returncode, support.SKIP_STATUS, run.stderr)


class Screen(unittest.TestCase):
    def setUp(self):
        support.require_x_tools()

    def test_a_screen_of_its_own_is_captured_black_and_ends(self):
        with tempfile.TemporaryDirectory() as folder:
            with support.XScreen(320, 200) as screen:
                self.assertRegex(screen.display, r"^:\d+$")
                picture = screen.capture(os.path.join(folder, "capture.png"))
                self.assertEqual(picture, (320, 200, bytes(320 * 200)))
                self.assertIsNone(screen.window(limit=0.5), "no window on a fresh screen")
            self.assertIsNotNone(screen.process.poll(), "the Xvfb ended")

    def test_the_shell_commands_start_a_screen_and_find_no_window_on_it(self):
        program = [sys.executable, os.path.abspath(support.__file__)]
        started = subprocess.run(program + ["xvfb", "200x100"], capture_output=True, text=True,
                                 timeout=60)
        self.assertEqual(started.returncode, 0, started.stderr)
        display, pid = started.stdout.split()
        try:
            found = subprocess.run(program + ["window", display, "--limit", "0.5"],
                                   capture_output=True, text=True, timeout=60)
            self.assertEqual((found.returncode, found.stdout), (1, ""))
            with tempfile.TemporaryDirectory() as folder:
                black = os.path.join(folder, "black.png")
                from PIL import Image
                Image.new("P", (640, 480)).save(black)
                # A 200 x 100 screen cannot show a 640 x 480 picture.
                shown = subprocess.run(program + ["shows", display, black,
                                                  os.path.join(folder, "capture.png"),
                                                  "--limit", "0.5"],
                                       capture_output=True, text=True, timeout=60)
                self.assertEqual(shown.returncode, 1)
                self.assertIn("never showed", shown.stderr)
        finally:
            os.kill(int(pid), 15)


if __name__ == "__main__":
    if not HEADLESS:
        sys.exit(__doc__)
    support.run_tests(sys.argv[2:])
