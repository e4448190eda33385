#!/usr/bin/python3
"""The real loftan.exe under Wine, used as a person would: started on an Xvfb of its own, typed
into with xdotool, its screen captured with ImageMagick's import and compared pixel for pixel
with what loftan-headless.exe draws for the same keys (the cursor's cells aside).

usage: real_window_test.py PROGRAM_DIR BUILD_DIR [unittest options]
PROGRAM_DIR holds loftan.exe and loftan-headless.exe (a build, or the unzipped package);
BUILD_DIR gets the Wine prefixes and the run folders. Status 77 when every test was skipped
(the X tools missing), which ctest reports as skipped.
"""

import os
import re
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import loftan_support as support  # noqa: E402
from loftan_support import black_outside, differences, find_picture  # noqa: E402,F401

PROGRAMS = os.path.abspath(sys.argv[1]) if len(sys.argv) > 2 else ""
BUILD = os.path.abspath(sys.argv[2]) if len(sys.argv) > 2 else ""
WINE_RUN = os.path.join(support.SOURCE_DIR, "cmake", "wine-run.sh")
# A prefix of its own: the headless suite's Wine session has no display.
PREFIX = os.path.join(BUILD, "wine-window")
INI = support.INI
ESCAPE_STATUS = 1
CONFIG_ERROR_STATUS = 77
BREAK_STATUS = 255
CONFIG_ERROR_LINE = "LOFTAN: Configuration error. Please consult the manual."
# Generous limits for a shared machine: tests poll for a state and stop once it is reached.
EXIT_LIMIT = 30
# The headless reference waits at its last prompt this long (virtual time), so its trace holds
# the cursor's blinking.
BLINK_WHILE = "wait 60000\n"
CLEARED_PIXELS = 1000  # far more than a cursor: the work area was cleared


def wine_env(display):
    env = dict(os.environ)
    env.update({"DISPLAY": display, "WINEPREFIX": PREFIX, "WINEDEBUG": "-all",
                # No sound card here: the program must stay silent without a message. The
                # drivers are left out so the ALSA library's own complaints stay off the console.
                "WINEDLLOVERRIDES": "mscoree,mshtml=;winealsa.drv,winepulse.drv,wineoss.drv="})
    env.pop("WAYLAND_DISPLAY", None)
    return env


def cursor_cells(trace_lines):
    """The cells the cursor blinks in: every line drawn after the last prompt's tone."""
    start = 0
    for i, line in enumerate(trace_lines):
        if " nosound" in line:
            start = i + 1
    box = None
    for line in trace_lines[start:]:
        match = re.match(r"\d+ line (-?\d+) (-?\d+) (-?\d+) (-?\d+) \d+ (\d+)$", line)
        if not match:
            continue
        x1, y1, x2, y2, width = map(int, match.groups())
        cell = (min(x1, x2) - width, min(y1, y2) - width, max(x1, x2) + width, max(y1, y2) + width)
        box = cell if box is None else (min(box[0], cell[0]), min(box[1], cell[1]),
                                        max(box[2], cell[2]), max(box[3], cell[3]))
    return box


class RealWindow(unittest.TestCase):
    SCREEN = (640, 480)

    @classmethod
    def setUpClass(cls):
        support.require_x_tools(deps_group="windows")

    def setUp(self):
        self.folder = support.run_folder(BUILD, "Win32RealWindow." + self.id().split(".")[-1])
        with open(os.path.join(self.folder, "loftan.ini"), "wb") as ini:
            ini.write(INI)
        self.screen = support.XScreen(*self.SCREEN)
        self.display = self.screen.display
        self.loftan = None
        self.addCleanup(self.stop)

    def stop(self):
        if self.loftan is not None and self.loftan.poll() is None:
            self.loftan.kill()
            self.loftan.wait()
        subprocess.run([WINE_RUN, "--stop", PREFIX], check=False)
        self.screen.stop()

    # --- the reference and the real program

    def headless(self, typed):
        """What loftan-headless.exe shows after the keys typed (runner escapes)."""
        run = support.run_headless([WINE_RUN, os.path.join(BUILD, "wine"),
                                    os.path.join(PROGRAMS, "loftan-headless.exe")],
                                   ini=INI, typed=typed, keys=BLINK_WHILE, folder=self.folder,
                                   timeout=EXIT_LIMIT)
        self.assertEqual(run.status, 0, run.stderr)
        cursor = cursor_cells(run.trace)
        self.assertIsNotNone(cursor, "no cursor in the headless trace")
        self.assertIsNotNone(run.screenshot)
        return run.screenshot, cursor

    def start(self, ini=INI, as_if_double_clicked=False):
        with open(os.path.join(self.folder, "loftan.ini"), "wb") as file:
            file.write(ini)
        self.stderr_path = os.path.join(self.folder, "loftan-stderr.txt")
        program = [os.path.join(PROGRAMS, "loftan.exe")]
        if as_if_double_clicked:
            # Started by the shell, as Explorer starts it: no standard handles at all.
            program = ["start", "/wait", "/unix"] + program
        with open(self.stderr_path, "wb") as stderr:
            self.loftan = subprocess.Popen([WINE_RUN, PREFIX] + program, cwd=self.folder,
                                           env=wine_env(self.display), stdin=subprocess.DEVNULL,
                                           stdout=subprocess.DEVNULL, stderr=stderr)

    def running(self):
        return self.loftan.poll() is None

    def window(self, name=support.WINDOW_TITLE):
        found = self.screen.window(name, self.running)
        if found is None:
            self.fail("no window named %s appeared; console: %r" % (name, self.console()))
        return found

    def keys(self, *names, window=None):
        self.screen.keys(*names, window=window)

    def capture(self):
        return self.screen.capture(os.path.join(self.folder, "capture.png"))

    def shows(self, reference, left=0, top=0, scale=1):
        """Waits until the screen shows the reference (cursor cells aside)."""
        picture, cursor = reference
        screen, last = self.screen.wait_until_shown(
            picture, os.path.join(self.folder, "capture.png"), left, top, scale, cursor,
            self.running)
        if screen is None:
            self.fail("the screen never showed the headless picture (%s pixels differ at the "
                      "end); console: %r" % (last, self.console()))
        return screen

    def exit_status(self):
        try:
            return self.loftan.wait(EXIT_LIMIT)
        except subprocess.TimeoutExpired:
            return None

    def console(self):
        try:
            with open(self.stderr_path, "rb") as err:
                return err.read().decode("latin-1")
        except (OSError, AttributeError):
            return ""

    # --- the tests

    def test_typed_shot_shows_the_headless_picture_and_escape_ends(self):
        after_flight = self.headless("50\\r45\\r7")
        self.start()
        window = self.window()
        # Typed ahead: the 7 comes during the flight and waits for the next entry.
        self.keys("5", "0", "Return", "4", "5", "Return", "7", window=window)
        self.shows(after_flight)
        self.keys("Escape")
        self.assertEqual(self.exit_status(), ESCAPE_STATUS)
        self.assertEqual(self.console(), "")

    def test_alt_f4_during_a_flight_ends_with_status_1(self):
        angle_prompt = self.headless("250\\r70")
        self.start()
        window = self.window()
        self.keys("2", "5", "0", "Return", "7", "0", window=window)
        self.shows(angle_prompt)
        self.keys("Return")
        # The flight has begun once the work area is cleared.
        deadline = time.monotonic() + support.PICTURE_LIMIT
        flying = False
        while not flying and time.monotonic() < deadline and self.loftan.poll() is None:
            screen = self.capture()
            flying = screen is not None and differences(screen, angle_prompt[0]) > CLEARED_PIXELS
        self.assertTrue(flying, "the flight did not start; console: %r" % self.console())
        self.keys("alt+F4")
        self.assertEqual(self.exit_status(), ESCAPE_STATUS)
        self.assertEqual(self.console(), "")

    def test_f10_and_alt_are_keys_not_the_menu(self):
        # F10 is 0 and its scan code (68, "D"); Alt alone gives nothing, and does not open a
        # menu that would take the 5 typed after it.
        typed = self.headless("\\x00\\x445")
        self.start()
        window = self.window()
        self.keys("F10", "alt", "5", window=window)
        self.shows(typed)
        self.keys("Escape")
        self.assertEqual(self.exit_status(), ESCAPE_STATUS)

    def test_ctrl_pause_ends_with_caret_c_and_status_255(self):
        prompt = self.headless("")
        self.start()
        window = self.window()
        self.shows(prompt)
        self.keys("ctrl+Pause", window=window)
        self.assertEqual(self.exit_status(), BREAK_STATUS)
        self.assertEqual(self.console().replace("\r\n", "\n"), "^C\n")

    def test_configuration_error_goes_to_the_standard_error_stream(self):
        self.start(ini=b"CURSOR: H\r\nSOUND = Y\r\n")
        self.assertEqual(self.exit_status(), CONFIG_ERROR_STATUS)
        self.assertEqual(self.console().replace("\r\n", "\n"), CONFIG_ERROR_LINE + "\n")

    def test_configuration_error_without_a_console_is_a_message_box(self):
        self.start(ini=b"CURSOR: H\r\nSOUND = Y\r\n", as_if_double_clicked=True)
        # Only the box can carry the title: the program stops before its window opens.
        box = self.window()
        self.assertIsNone(self.loftan.poll(), "the program ended before the box was closed")
        self.keys("Return", window=box)
        self.assertEqual(self.exit_status(), CONFIG_ERROR_STATUS)


class WideScreen(RealWindow):
    # 3:2; the picture fits at exactly 2x, 80 pixels aside.
    SCREEN = (1440, 960)
    SCALE = 2
    BORDER = (1440 - 640 * 2) // 2

    def test_full_screen_fits_with_borders_and_alt_enter_toggles(self):
        prompt = self.headless("")
        self.start()
        window = self.window()
        screen = self.shows(prompt, self.BORDER, 0, self.SCALE)
        self.assertTrue(black_outside(screen, self.BORDER, 0, 640 * self.SCALE, 480 * self.SCALE))

        self.keys("alt+Return", window=window)
        # A window at the largest integer scale that fits with its frame: 1x on this screen.
        deadline = time.monotonic() + support.PICTURE_LIMIT
        placed = None
        while placed is None and time.monotonic() < deadline and self.loftan.poll() is None:
            screen = self.capture()
            if screen is not None:
                placed = find_picture(screen, prompt[0])
            time.sleep(support.POLL)
        self.assertIsNotNone(placed, "no window showing the picture at 1x after Alt+Enter")
        self.shows(prompt, placed[0], placed[1], 1)

        self.keys("alt+Return", window=window)
        self.shows(prompt, self.BORDER, 0, self.SCALE)
        self.keys("Escape")
        self.assertEqual(self.exit_status(), ESCAPE_STATUS)

    test_typed_shot_shows_the_headless_picture_and_escape_ends = None
    test_alt_f4_during_a_flight_ends_with_status_1 = None
    test_ctrl_pause_ends_with_caret_c_and_status_255 = None
    test_f10_and_alt_are_keys_not_the_menu = None
    test_configuration_error_goes_to_the_standard_error_stream = None
    test_configuration_error_without_a_console_is_a_message_box = None


if __name__ == "__main__":
    if not BUILD:
        sys.exit(__doc__)
    support.run_tests(sys.argv[3:], verbosity=1)
