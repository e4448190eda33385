#!/usr/bin/python3
"""What a Windows user without a console is shown, and the Windows runner's GIFs, under Wine.
The message boxes are read through their test hook (LOFTAN_BOX_FILE: the box's text goes to that
file instead of the screen): loftan.exe's box for each way loftan.ini can be wrong, and
loftan-headless.exe's box when it is double-clicked. The GIFs of loftan-headless.exe are decoded
with PIL next to the Linux runner's for the same keys: the same frames, rectangles, delays and
loop.

usage: boxes_and_gifs_test.py PROGRAM_DIR BUILD_DIR LINUX_RUNNER
PROGRAM_DIR holds loftan.exe, loftan-headless.exe and manual.html (the unzipped package);
BUILD_DIR has the Wine prefix; LINUX_RUNNER is a native loftan-headless built with giflib.
"""

import os
import re
import shutil
import stat
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import loftan_support as support  # noqa: E402

PROGRAMS = os.path.abspath(sys.argv[1]) if len(sys.argv) > 3 else ""
BUILD = os.path.abspath(sys.argv[2]) if len(sys.argv) > 3 else ""
LINUX_RUNNER = os.path.abspath(sys.argv[3]) if len(sys.argv) > 3 else ""
WINE_RUN = os.path.join(support.SOURCE_DIR, "cmake", "wine-run.sh")
LIMIT = 120
INI = support.INI
CONFIG_LINE = "LOFTAN: Configuration error. Please consult the manual."
CONFIG_STATUS = 77
USAGE_STATUS = 2
NOT_THERE = "The file is not there. Loftan reads loftan.ini from the folder it is started in."
# How a missing file is got back, where the zip was extracted and where the installer put Loftan.
SAMPLE_IN_ZIP = "The zip file holds the sample settings as loftan.ini: extract it into that folder again."
SAMPLE_INSTALLED = ('To get the sample settings back, choose "Loftan settings" in the Start menu: it '
                    'makes the file again from the sample, and opens it.')
# Each way loftan.ini can be wrong: what the folder holds, the status, the box's first line and
# what it says of the file (after "Settings file: PATH"): the diagnosis every system shows (the
# whole table of causes is tests/config_diagnosis_test.cpp).
CASES = [
    ("missing", None, CONFIG_STATUS, CONFIG_LINE, NOT_THERE + "\n" + SAMPLE_IN_ZIP),
    ("a folder", "folder", CONFIG_STATUS, CONFIG_LINE, "That is a folder, not a file."),
    ("read-only", "read-only", CONFIG_STATUS, CONFIG_LINE,
     'The file is read-only: Loftan opens it for writing (it never writes to it). Make it writable '
     '(on Windows, clear "Read-only" in its Properties).'),
    ("wrong first key", b"CURSOR: H\r\nSOUND = Y\r\n", CONFIG_STATUS, CONFIG_LINE,
     'Line 1: CURSOR must be followed by exactly one blank, an equals sign and one blank, as in '
     'CURSOR = H; the line begins with "CURSOR: H".'),
    ("a comment after the cursor letter", b"CURSOR = V ; bar\r\nSOUND = Y\r\n", CONFIG_STATUS,
     CONFIG_LINE,
     'Line 1: A semicolon in the CURSOR value makes Loftan skip the rest of the line and take the '
     'value from the end of the next line: it read "Y". Delete the semicolon and what follows it '
     'on this line (a comment may only stand on a line of its own, after the SOUND line).'),
    ("LF line ends", b"CURSOR = H\nSOUND = Y\n", CONFIG_STATUS, CONFIG_LINE,
     "Line 1: The line ends with LF alone, without CR: Loftan reads a value up to a CR, so it read "
     "on past the line end and found an LF. Save the file with CR LF (Windows line ends, as "
     "Notepad writes them)."),
    ("only the cursor line", b"CURSOR = H\r", CONFIG_STATUS, CONFIG_LINE,
     "Line 1: The file ends right after the CURSOR line's CR: end the line with CR LF and add the "
     "line SOUND = Y (sound on) or SOUND = N (sound off)."),
    ("wrong second key", b"CURSOR = H\r\nSOUNDS= Y\r\n", CONFIG_STATUS, CONFIG_LINE,
     'Line 2: SOUND must be followed by exactly one blank, an equals sign and one blank, as in '
     'SOUND = Y; the line has "SOUNDS= ".'),
    ("wrong sound letter", b"CURSOR = H\r\nSOUND = J\r\n", CONFIG_STATUS, CONFIG_LINE,
     'Line 2: The value ends in "J": Loftan takes the last character before the line end, which '
     'must be Y (sound on) or N (sound off).'),
    ("no LF after the sound line", b"CURSOR = H\r\nSOUND = Y\r", CONFIG_STATUS, CONFIG_LINE,
     "Line 2: The file ends right after the SOUND line's CR: end the line with CR LF (Loftan needs "
     "one more byte after the CR)."),
    ("ends inside the first key", b"CURSOR", 100, "Runtime error 100 at 0001:0001.",
     "Line 1: The file ends after 6 bytes, before CURSOR = is complete. Write CURSOR = H (or V) on "
     "the first line, then SOUND = Y (sound on) or SOUND = N (sound off), each line ended by CR LF "
     "(Windows line ends, as Notepad writes them)."),
    ("ends inside the second key", b"CURSOR = H\r\nSOU", 100, "Runtime error 100 at 0004:0001.",
     "Line 2: The file ends before SOUND = is complete: write SOUND = Y (sound on) or SOUND = N "
     "(sound off), ended by CR LF."),
]
ZIP_SENTENCE = ('Loftan was started from inside a zip file. Extract the whole zip first (right-click '
                'it, "Extract All..."), then start loftan.exe in the extracted folder.')


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class Boxes(unittest.TestCase):
    def setUp(self):
        self.folder = support.run_folder(BUILD, "Win32Boxes." + self.id().split(".")[-1])
        self.box_file = os.path.join(self.folder, "box.txt")
        # English: Wine takes its UI language from the locale, and C is English.
        self.env = dict(os.environ, LOFTAN_BOX_FILE=windows_path(self.box_file), LC_ALL="C.UTF-8")

    def run_in(self, folder, program, *args):
        run = subprocess.run([WINE_RUN, os.path.join(BUILD, "wine"), program] + list(args),
                             cwd=folder, env=self.env, stdin=subprocess.DEVNULL,
                             capture_output=True, timeout=LIMIT)
        text = ""
        if os.path.exists(self.box_file):
            with open(self.box_file, encoding="utf-8", newline="") as box:
                text = box.read()
            os.remove(self.box_file)
        return run, text

    def expected_box(self, first_line, ini_path, said, manual=None):
        """The box: the line, the file and what is wrong with it, then the manual, named as it
        exists on that route (by default, beside loftan.exe in the extracted zip)."""
        manual = manual or windows_path(PROGRAMS) + "\\manual.html"
        return "%s\n\nSettings file: %s\n%s\n\nThe manual: %s.\r\n" % (
            first_line, windows_path(ini_path), said, manual)

    def test_each_configuration_fault_has_its_box(self):
        for name, ini, status, first_line, said in CASES:
            with self.subTest(name):
                folder = tempfile.mkdtemp(prefix="case-", dir=self.folder)
                ini_path = os.path.join(folder, "loftan.ini")
                if ini == "folder":
                    os.mkdir(ini_path)
                elif ini == "read-only":
                    with open(ini_path, "wb") as file:
                        file.write(INI)
                    os.chmod(ini_path, stat.S_IRUSR | stat.S_IRGRP)
                elif ini is not None:
                    with open(ini_path, "wb") as file:
                        file.write(ini)
                run, box = self.run_in(folder, os.path.join(PROGRAMS, "loftan.exe"))
                self.assertEqual(run.returncode, status)
                self.assertEqual(box, self.expected_box(first_line, ini_path, said))
                # The console line itself is unchanged on the standard error stream.
                self.assertEqual(run.stderr.decode("latin-1").replace("\r\n", "\n"),
                                 first_line + "\n")

    def test_the_box_is_in_the_ui_language(self):
        # Wine's UI language follows LC_ALL: the box's words (and the manual of that language)
        # follow it, while the console line and the status stay the program's. (Windows itself
        # has no "sr-RS" without a script: Wine gives English.)
        ini = b"CURSOR = X\r\nSOUND = Y\r\n"
        # the locale; the box's "Settings file: ", the diagnosis, "The manual: " and its file
        cases = [
            ("de_DE.UTF-8", "Einstellungsdatei: ",
             'Zeile 1: Das letzte Zeichen des Werts ist "X": Loftan nimmt das letzte Zeichen vor '
             'dem Zeilenende, und das muss H (ein waagrechter Cursor) oder V (ein senkrechter) '
             'sein.', "Das Handbuch: ", "manual.html"),
            ("sr_RS.UTF-8@latin", "Datoteka podešavanja: ",
             'Red 1: Poslednji znak vrednosti je "X": Loftan uzima poslednji znak pre kraja '
             'reda, a on mora da bude H (vodoravni kursor) ili V (uspravni).', "Uputstvo: ",
             "manual.sr.html"),
            ("sr_RS.UTF-8@cyrillic", "Датотека подешавања: ",
             'Ред 1: Последњи знак вредности је "X": Loftan узима последњи знак пре краја реда, '
             'а он мора да буде H (водоравни курсор) или V (усправни).', "Упутство: ",
             "manual.sr.html"),
            ("fr_FR.UTF-8", "Settings file: ",
             'Line 1: The value ends in "X": Loftan takes the last character before the line '
             'end, which must be H (a horizontal cursor) or V (a vertical one).', "The manual: ",
             "manual.html"),
        ]
        for locale, settings, said, manual, manual_file in cases:
            with self.subTest(locale):
                folder = tempfile.mkdtemp(prefix="case-", dir=self.folder)
                ini_path = os.path.join(folder, "loftan.ini")
                with open(ini_path, "wb") as file:
                    file.write(ini)
                self.env["LC_ALL"] = locale
                run, box = self.run_in(folder, os.path.join(PROGRAMS, "loftan.exe"))
                self.assertEqual(run.returncode, CONFIG_STATUS)
                self.assertEqual(box, "%s\n\n%s%s\n%s\n\n%s%s\\%s.\r\n" % (
                    CONFIG_LINE, settings, windows_path(ini_path), said, manual,
                    windows_path(PROGRAMS), manual_file))
                # The console line last (the shell before it may warn that this machine lacks
                # the locale).
                self.assertEqual(run.stderr.decode("latin-1").splitlines()[-1:], [CONFIG_LINE])

    def test_a_zip_opened_in_explorer_says_to_extract_it(self):
        # Explorer runs a program from inside a zip alone, in a temporary folder named so: there
        # is no manual beside it, and no sample to copy.
        inside = os.path.join(self.folder, "Temp1_loftan-1.0-win64.zip", "loftan-1.0-win64")
        os.makedirs(inside)
        shutil.copy(os.path.join(PROGRAMS, "loftan.exe"), inside)
        run, box = self.run_in(inside, os.path.join(inside, "loftan.exe"))
        self.assertEqual(run.returncode, CONFIG_STATUS)
        expected = self.expected_box(CONFIG_LINE, os.path.join(inside, "loftan.ini"), NOT_THERE,
                                     "manual.html in the zip file")
        at = expected.index("\n\nThe manual")
        self.assertEqual(box, expected[:at] + "\n\n" + ZIP_SENTENCE + expected[at:])

    def test_an_installed_loftan_points_to_its_start_menu_entries(self):
        # The installer's sample beside loftan.exe marks an installed Loftan.
        installed = os.path.join(self.folder, "Programs", "Loftan")
        os.makedirs(installed)
        shutil.copy(os.path.join(PROGRAMS, "loftan.exe"), installed)
        with open(os.path.join(installed, "loftan-sample.ini"), "wb") as file:
            file.write(INI)
        elsewhere = tempfile.mkdtemp(prefix="case-", dir=self.folder)
        run, box = self.run_in(elsewhere, os.path.join(installed, "loftan.exe"))
        self.assertEqual(run.returncode, CONFIG_STATUS)
        self.assertEqual(box, self.expected_box(CONFIG_LINE, os.path.join(elsewhere, "loftan.ini"),
                                                NOT_THERE + "\n" + SAMPLE_INSTALLED,
                                                '"Loftan manual" in the Start menu'))

    def test_double_clicked_runner_shows_its_usage(self):
        # start /unix gives the runner a console of its own, as a double-click in Explorer does.
        runner = os.path.join(PROGRAMS, "loftan-headless.exe")
        run, box = self.run_in(self.folder, "start", "/wait", "/unix", runner)
        self.assertEqual(run.returncode, USAGE_STATUS)
        self.assertTrue(box.startswith("loftan-headless is Loftan's command-line runner"), box)
        self.assertIn("usage: loftan-headless [--keys FILE]", box)
        self.assertIn("--gif FILE", box)
        # From a command line (here: pipes) it runs as before and shows nothing.
        with open(os.path.join(self.folder, "loftan.ini"), "wb") as file:
            file.write(INI)
        run, box = self.run_in(self.folder, runner, "--type", "\\e")
        self.assertEqual((run.returncode, box), (1, ""))

    def test_double_clicked_runner_speaks_the_ui_language(self):
        runner = os.path.join(PROGRAMS, "loftan-headless.exe")
        cases = [
            ("de_DE.UTF-8", "loftan-headless ist das Befehlszeilenprogramm zu Loftan: "),
            ("sr_RS.UTF-8@latin", "loftan-headless je program za komandnu liniju uz Loftan: "),
            ("sr_RS.UTF-8@cyrillic", "loftan-headless је програм за командну линију уз Loftan: "),
        ]
        for locale, start in cases:
            with self.subTest(locale):
                self.env["LC_ALL"] = locale
                run, box = self.run_in(self.folder, "start", "/wait", "/unix", runner)
                self.assertEqual(run.returncode, USAGE_STATUS)
                self.assertTrue(box.startswith(start), box)
                # Its usage is the Linux runner's --help in that language, letter for letter.
                usage = subprocess.run([LINUX_RUNNER, "--help"], capture_output=True, check=True,
                                       env=dict(os.environ, LC_ALL=locale)).stdout.decode("utf-8")
                self.assertNotIn("usage:", usage)
                self.assertIn("\r\n\r\n" + usage.replace("\n", "\r\n"), box)


class Gifs(unittest.TestCase):
    RUNS = [
        ("a shot", ["--type", "50\\r45\\r"], "run.gif"),
        ("played once", ["--type", "200\\r60\\r\\e", "--gif-once"], "run.gif"),
        ("a snap of part of the run", ["--keys", "keys.txt"], "part.gif"),
    ]
    KEYS = "type 120\\r\nsnap first.png\ntype 30\\r\nwait 3000\nsnap part.gif\n"

    def test_windows_gifs_decode_to_the_linux_runners_frames(self):
        for name, args, gif in self.RUNS:
            with self.subTest(name):
                decoded = []
                for system in ("linux", "windows"):
                    folder = support.run_folder(BUILD, "Win32Gif-" + system)
                    with open(os.path.join(folder, "loftan.ini"), "wb") as file:
                        file.write(INI)
                    with open(os.path.join(folder, "keys.txt"), "w") as file:
                        file.write(self.KEYS)
                    full = args + (["--gif", gif] if gif == "run.gif" else [])
                    command = [LINUX_RUNNER] + full if system == "linux" else \
                        [WINE_RUN, os.path.join(BUILD, "wine"),
                         os.path.join(PROGRAMS, "loftan-headless.exe")] + full
                    run = subprocess.run(command, cwd=folder, stdin=subprocess.DEVNULL,
                                         capture_output=True, timeout=LIMIT)
                    self.assertIn(run.returncode, (0, 1), run.stderr)
                    decoded.append(support.gif_frames(os.path.join(folder, gif)))
                (linux_loop, linux), (windows_loop, windows) = decoded
                self.assertEqual(windows_loop, linux_loop)
                self.assertGreater(len(linux), 1)
                self.assertEqual(len(windows), len(linux))
                for i, (a, b) in enumerate(zip(linux, windows)):
                    self.assertEqual(b[:3], a[:3], "frame %d: rectangle, delay, disposal" % i)
                    self.assertTrue(b[3] == a[3], "frame %d: the pictures differ" % i)


class Manual(unittest.TestCase):
    def test_manual_html_is_utf8_with_working_links_and_the_windows_section_first(self):
        with open(os.path.join(PROGRAMS, "manual.html"), "rb") as file:
            page = file.read().decode("utf-8")
        self.assertIn('<meta charset="utf-8">', page)
        self.assertIn("640 × 480", page)
        ids = set(re.findall(r'\bid="([^"]+)"', page))
        links = re.findall(r'href="#([^"]+)"', page)
        self.assertEqual([link for link in links if link not in ids], [])
        # The contents and the introduction's pointer come before any section.
        first_section = page.index("<h2")
        self.assertLess(page.index('href="#on-windows"'), first_section)


if __name__ == "__main__":
    if not LINUX_RUNNER:
        sys.exit(__doc__)
    support.run_tests()
