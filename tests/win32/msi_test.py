#!/usr/bin/python3
"""The Windows installer under Wine, in a fresh prefix of its own: a silent per-user install,
its Start-menu shortcuts (read from the .lnk files) and their names in the user's language, its
Settings > Apps entry, the installed program started as its shortcut starts it, an upgrade
from an older MSI that keeps a user's edited settings, a repair, a loftan.ini that was there before the install (kept, and read), a
per-machine install for a lab where each user's first start makes that user's own settings,
and uninstalls that leave nothing of the installer's (files and registry, before and after).

usage: msi_test.py LOFTAN.msi OLDER.msi BUILD_DIR
OLDER.msi is the same installer with a lower version; BUILD_DIR is the Windows build, whose
loftan-headless.exe draws the reference picture.
"""

import os
import shutil
import struct
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import loftan_support as support  # noqa: E402
import real_window_test as window  # noqa: E402  (the window test the installed program takes)

MSI = os.path.abspath(sys.argv[1]) if len(sys.argv) > 3 else ""
OLDER = os.path.abspath(sys.argv[2]) if len(sys.argv) > 3 else ""
BUILD = os.path.abspath(sys.argv[3]) if len(sys.argv) > 3 else ""
# The release's version, as the installer's name carries it (loftan-VERSION-win64.msi).
VERSION = os.path.basename(MSI).split("-")[1] if MSI else ""
WINE_RUN = window.WINE_RUN
INSTALL_LIMIT = 300
EDITED_INI = b"CURSOR = V\r\nSOUND = N\r\n"
USERS_OWN_INI = b"cursor = v\r\nsound = y\r\n"
# Where a per-user install puts things, below the user's profile in the prefix.
PROGRAM_FOLDER = ("AppData", "Local", "Programs", "Loftan")
START_MENU = ("AppData", "Roaming", "Microsoft", "Windows", "Start Menu", "Programs")
INSTALLED_FILES = {"loftan.exe", "loftan-headless.exe", "loftan-sample.ini", "manual.html",
                   "manual.sr.html", "LICENSE.txt", "THIRD-PARTY.txt"}
# Each user's settings, made by that user's first start (not by the installer).
USER_SETTINGS = ("AppData", "Local", "Loftan")
# A per-machine install: the program for every user, their Start menu.
MACHINE_FOLDER = ("drive_c", "Program Files", "Loftan")
MACHINE_START_MENU = ("drive_c", "ProgramData", "Microsoft", "Windows", "Start Menu", "Programs")
# What the registry holds of an install: our key, and the Settings > Apps entries.
REGISTRY_KEYS = [r"HKCU\Software", r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall",
                 r"HKLM\Software\WOW6432Node"]
# Windows Installer's own bookkeeping keys and cache folders, made at the first install and
# kept (empty) after the last uninstall; and %LOCALAPPDATA%\Programs, Windows' shared folder
# for per-user programs, which Wine's installer leaves (empty) though the MSI asks to remove it.
INSTALLER_KEYS = "[HKEY_CURRENT_USER\\Software\\Microsoft\\Installer"
INSTALLER_FOLDERS = {os.path.join("drive_c", "windows", "Installer"),
                     os.path.join("AppData", "Roaming", "Microsoft", "Installer"),
                     os.path.join("AppData", "Local", "Programs")}


def read_lnk(path):
    """A shell link's target, arguments and working folder ([MS-SHLLINK]: the header's flags,
    then the ID list and link info, whose local base path is the target, then the strings)."""
    with open(path, "rb") as file:
        data = file.read()
    flags = struct.unpack_from("<I", data, 0x14)[0]
    has_id_list, has_link_info, unicode = flags & 0x1, flags & 0x2, flags & 0x80
    at = 0x4C
    if has_id_list:
        at += 2 + struct.unpack_from("<H", data, at)[0]
    target = None
    if has_link_info:
        size, _, info_flags, _, base_offset = struct.unpack_from("<5I", data, at)
        if info_flags & 0x1:  # VolumeIDAndLocalBasePath
            end = data.index(b"\0", at + base_offset)
            target = data[at + base_offset:end].decode("mbcs" if os.name == "nt" else "latin-1")
        at += size
    strings = {}
    for flag, name in ((0x4, "name"), (0x8, "relative"), (0x10, "folder"), (0x20, "arguments"),
                       (0x40, "icon")):
        if flags & flag:
            count = struct.unpack_from("<H", data, at)[0]
            at += 2
            width = 2 if unicode else 1
            raw = data[at:at + count * width]
            # Wine counts the terminating null too.
            strings[name] = raw.decode("utf-16-le" if unicode else "latin-1").rstrip("\0")
            at += count * width
    return target, strings.get("arguments", ""), strings.get("folder", "")


class Installer(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        support.require_x_tools(deps_group="windows")

    def setUp(self):
        self.folder = support.run_folder(BUILD,
                                         "WindowsInstaller." + self.id().split(".")[-1])
        # A fresh prefix each test, and a home of its own, so Wine's menu builder (turned off
        # anyway) and its folder links cannot touch the user's.
        self.prefix = os.path.join(self.folder, "wine")
        self.env = dict(os.environ, HOME=os.path.join(self.folder, "home"),
                        WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d")
        os.makedirs(self.env["HOME"])
        self.addCleanup(self.wine, "--stop")
        self.wine("cmd", "/c", "exit")  # the prefix made before the first listing
        user = os.listdir(os.path.join(self.prefix, "drive_c", "users"))
        self.profile = os.path.join(self.prefix, "drive_c", "users",
                                    next(u for u in user if u != "Public"))
        self.program_folder = os.path.join(self.profile, *PROGRAM_FOLDER)
        self.start_menu = os.path.join(self.profile, *START_MENU)

    def wine(self, *args, check=True):
        command = [WINE_RUN, "--stop", self.prefix] if args == ("--stop",) else \
            [WINE_RUN, self.prefix] + list(args)
        run = subprocess.run(command, env=self.env, stdin=subprocess.DEVNULL,
                             capture_output=True, timeout=INSTALL_LIMIT)
        if check and args != ("--stop",):
            self.assertEqual(run.returncode, 0, "%s: %r" % (args, run.stderr[-2000:]))
        return run

    def discard_prefix(self):
        """Called as a test passes: its prefix (about 700 MB) goes. A failing test's prefix
        stays in its run folder to be looked into."""
        self.wine("--stop")
        shutil.rmtree(self.prefix)

    def msiexec(self, action, msi, *properties):
        # Wine's msiexec, the first program of a fresh prefix on a busy machine, now and then
        # ends at once with status 1 and nothing said, having done nothing: asked once more.
        run = self.wine("msiexec", action, msi, *properties, "/qn", check=False)
        if run.returncode == 1 and not run.stderr:
            self.wine("--stop")
            run = self.wine("msiexec", action, msi, *properties, "/qn", check=False)
        self.assertEqual(run.returncode, 0, "msiexec %s: %r" % (action, run.stderr[-2000:]))
        # The registry reaches the prefix's files when the server ends.
        self.wine("--stop")

    def snapshot(self):
        """Every file and folder on the prefix's drive C: and the registry keys an install
        writes to, as text."""
        files = set()
        for root, folders, names in os.walk(os.path.join(self.prefix, "drive_c")):
            for name in names + folders:
                files.add(os.path.relpath(os.path.join(root, name), self.prefix))
        registry = []
        for key in REGISTRY_KEYS:
            exported = os.path.join(self.folder, "export.reg")
            self.wine("reg", "export", key, "Z:" + exported.replace("/", "\\"), "/y")
            with open(exported, "rb") as file:
                text = file.read().decode("utf-16")
            os.remove(exported)
            # Time stamps of keys change with every session; they are not ours.
            registry += [line for line in text.splitlines() if not line.startswith("#time=")]
        return files, registry

    def files_left(self, before, after):
        """Files and folders an install left: Windows Installer's empty folders aside."""
        return sorted(path for path in after - before
                      if not (any(path.endswith(folder) for folder in INSTALLER_FOLDERS) and
                              not os.listdir(os.path.join(self.prefix, path))))

    def left_behind(self, before, after):
        """Registry lines an install left: values and keys, Windows Installer's empty keys of
        its own aside."""
        return [line for line in after if line not in before and
                not (line.startswith(INSTALLER_KEYS) and line.endswith("]"))]


    def first_start(self, program, user=None, argument="--user-settings"):
        """loftan.exe started as the Start-menu entry starts it, with no display, so that it
        ends (graphics not opened) once it has read its settings; as another user of the
        machine when user is given: Wine has one user per prefix, so that user's profile is
        made and LOCALAPPDATA, where a user's settings go, is that user's. Returns the settings
        file that start made or read."""
        local = os.path.join(self.profile, "AppData", "Local")
        if user:
            local = os.path.join(self.prefix, "drive_c", "users", user, "AppData", "Local")
            os.makedirs(local, exist_ok=True)
        batch = os.path.join(self.prefix, "drive_c", "first-start.bat")
        with open(batch, "w", newline="\r\n") as file:
            file.write("@set LOCALAPPDATA=%s\n@\"%s\" %s\n"
                       % (self.windows_path(local), program, argument))
        env = {k: v for k, v in self.env.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        box = os.path.join(self.folder, "box.txt")
        env["LOFTAN_BOX_FILE"] = "Z:" + box.replace("/", "\\")
        run = subprocess.run([WINE_RUN, self.prefix, "cmd", "/c", "C:\\first-start.bat"], env=env,
                             stdin=subprocess.DEVNULL, capture_output=True, timeout=INSTALL_LIMIT)
        os.remove(batch)
        settings = os.path.join(local, *USER_SETTINGS[2:], "loftan.ini")
        if argument == "--edit-settings":
            # Notepad was started on the file (it may stay open, with no display, until the
            # prefix stops); Loftan itself did not run.
            self.assertEqual(run.returncode, 0, run.stderr[-2000:])
            self.assertFalse(os.path.exists(box))
            return settings
        self.assertEqual(run.returncode, 1, "the window could not open: status 1")
        with open(box, encoding="utf-8") as file:
            text = file.read()
        os.remove(box)
        # The settings were accepted: the stop is the window's, not theirs.
        self.assertTrue(text.startswith("BGI Error"), text)
        return settings

    def windows_path(self, unix_path):
        return "C:\\" + "\\".join(os.path.relpath(unix_path, os.path.join(self.prefix, "drive_c"))
                                  .split(os.sep))

    def apps_entry(self):
        return self.wine("reg", "query", REGISTRY_KEYS[1], "/s").stdout.decode("latin-1")

    def unix_path(self, windows_path):
        drive, rest = windows_path[0].lower(), windows_path[3:].replace("\\", "/")
        return os.path.join(self.prefix, "drive_" + drive, rest)

    def test_install_shortcuts_apps_entry_and_uninstall(self):
        files_before, registry_before = self.snapshot()
        self.msiexec("/i", MSI)
        self.assertEqual(set(os.listdir(self.program_folder)), INSTALLED_FILES)
        with open(os.path.join(self.program_folder, "loftan-sample.ini"), "rb") as ini:
            self.assertEqual(ini.read(), window.INI)

        install = "C:\\" + "\\".join(os.path.relpath(self.program_folder,
                                                     os.path.join(self.prefix, "drive_c"))
                                     .split(os.sep))
        expected = {
            "Loftan.lnk": (install + "\\loftan.exe", "--user-settings"),
            "Loftan settings.lnk": (install + "\\loftan.exe", "--edit-settings"),
            "Loftan manual.lnk": (install + "\\manual.html", ""),
        }
        for name, (target, arguments) in expected.items():
            with self.subTest(shortcut=name):
                got_target, got_arguments, folder = read_lnk(os.path.join(self.start_menu, name))
                self.assertEqual(got_target.lower(), target.lower())
                self.assertEqual(got_arguments.lower(), arguments.lower())
                self.assertEqual(folder.rstrip("\\").lower(), install.lower())
                self.assertTrue(os.path.exists(self.unix_path(got_target)), got_target)
        self.assertFalse(os.path.exists(os.path.join(self.env["HOME"], ".local", "share",
                                                     "applications", "wine")),
                         "Wine's menu builder made desktop entries")

        entry = self.wine("reg", "query", REGISTRY_KEYS[1], "/s").stdout.decode("latin-1")
        for value in ("DisplayName    REG_SZ    Loftan", "DisplayVersion    REG_SZ    " + VERSION,
                      "Publisher    REG_SZ    The Loftan maintainers",
                      "HelpLink    REG_SZ    " + install + "\\manual.html"):
            self.assertIn(value, entry)
        # Repair is offered; there is nothing to modify.
        self.assertNotIn("NoRepair", entry)
        products = self.wine("reg", "query", r"HKCU\Software\Microsoft\Installer\Products",
                             "/s").stdout.decode("latin-1")
        self.assertRegex(products, r"ProductIcon\s+REG_SZ\s+.*\\loftan\.ico")
        self.wine("--stop")

        self.msiexec("/x", MSI)
        files_after, registry_after = self.snapshot()
        self.assertEqual(self.files_left(files_before, files_after), [], "files left behind")
        self.assertEqual(self.left_behind(registry_before, registry_after), [],
                         "registry values left behind")
        self.assertFalse(os.path.exists(self.program_folder))
        self.discard_prefix()

    def locale_env(self, name, source):
        """Wine's environment for a locale (which sets its UI and user language), compiled from
        glibc's definitions into this test's folder: the machine need not have it."""
        folder = os.path.join(self.folder, "locales")
        if source and not os.path.exists(os.path.join(folder, name)):
            if not os.path.exists(os.path.join("/usr/share/i18n/locales", source)):
                self.fail("no locale definition %s: scripts/deps.sh windows-test installs "
                          "locales" % source)
            os.makedirs(folder, exist_ok=True)
            subprocess.run(["localedef", "-i", source, "-f", "UTF-8",
                            os.path.join(folder, name)], check=True, capture_output=True)
        return dict(self.env, LOCPATH=folder, LANG=name, LC_ALL=name)

    def test_start_menu_entries_speak_the_users_language(self):
        # A Serbian user's install: the manual's entry and the help link open the Serbian
        # manual.
        self.env = self.locale_env("sr_RS.UTF-8@latin", "sr_RS@latin")
        self.msiexec("/i", MSI)
        install = self.windows_path(self.program_folder)
        target, _, _ = read_lnk(os.path.join(self.start_menu, "Loftan manual.lnk"))
        self.assertEqual(target.lower(), (install + "\\manual.sr.html").lower())
        self.assertIn("HelpLink    REG_SZ    " + install + "\\manual.sr.html", self.apps_entry())

        # Each entry's name and tip are string resources of the installed loftan.exe, which
        # the shell loads in the user's UI language: English where there is no catalogue.
        table = subprocess.run(["msiinfo", "export", MSI, "Shortcut"], capture_output=True,
                               text=True, check=True).stdout.splitlines()
        columns = table[0].split("\t")
        shortcuts = [dict(zip(columns, row.split("\t"))) for row in table[3:]]
        indirect, english, contexts = [], [], []
        for row in shortcuts:
            for text, dll, number, context in (
                    (row["Name"], row["DisplayResourceDLL"], row["DisplayResourceId"], ""),
                    (row["Description"], row["DescriptionResourceDLL"],
                     row["DescriptionResourceId"], ".description")):
                self.assertEqual(dll, "[#LoftanExe]", row["Shortcut"])
                indirect.append("@%s\\loftan.exe,-%s" % (install, number))
                english.append(text)
                contexts.append("shortcut." + row["Shortcut"] + context)
        self.assertEqual(len(shortcuts), 3)
        source = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
        cyrillic = os.path.join(BUILD, "src", "platform", "backends", "win32", "po", "sr.po")
        # the locale, its glibc definition, the catalogue of its language (None: English)
        cases = [("C.UTF-8", None, None),
                 ("sr_RS.UTF-8@latin", "sr_RS@latin", os.path.join(source, "po", "sr@latin.po")),
                 # (Wine takes plain sr_RS for en-US; Cyrillic is glibc's sr_RS, named so.)
                 ("sr_RS.UTF-8@cyrillic", "sr_RS", cyrillic),
                 ("de_AT.UTF-8", "de_AT", os.path.join(source, "po", "de.po")),
                 ("fr_FR.UTF-8", "fr_FR", None)]
        sys.path.insert(0, os.path.join(source, "scripts"))
        import catalogues
        helper = os.path.join(BUILD, "tests", "indirect_string.exe")
        for name, definition, po in cases:
            with self.subTest(locale=name):
                texts = catalogues.Compiled(po) if po else {}
                expected = [texts.get(context, text) for context, text in zip(contexts, english)]
                if po:
                    self.assertNotEqual(expected, english, "%s translates none" % po)
                run = subprocess.run([WINE_RUN, self.prefix, helper] + indirect,
                                     env=self.locale_env(name, definition),
                                     stdin=subprocess.DEVNULL, capture_output=True,
                                     timeout=INSTALL_LIMIT)
                self.assertEqual(run.returncode, 0, run.stderr[-2000:])
                self.assertEqual(run.stdout.decode("utf-8").replace("\r", "").splitlines(),
                                 expected)
        self.msiexec("/x", MSI)
        self.assertFalse(os.path.exists(self.program_folder))
        self.discard_prefix()

    def test_upgrade_keeps_an_edited_loftan_ini(self):
        files_before, registry_before = self.snapshot()
        self.msiexec("/i", OLDER)
        exe = self.windows_path(os.path.join(self.program_folder, "loftan.exe"))
        ini = self.first_start(exe)
        with open(ini, "rb") as file:
            self.assertEqual(file.read(), window.INI, "the first start's settings: the sample")
        with open(ini, "wb") as file:
            file.write(EDITED_INI)
        self.msiexec("/i", MSI)
        with open(ini, "rb") as file:
            self.assertEqual(file.read(), EDITED_INI)
        self.assertEqual(set(os.listdir(self.program_folder)), INSTALLED_FILES)
        entry = self.apps_entry()
        self.assertEqual(entry.count("DisplayName    REG_SZ    Loftan"), 1, "both versions listed")
        self.assertIn("DisplayVersion    REG_SZ    " + VERSION, entry)
        self.wine("--stop")
        self.msiexec("/x", MSI)
        files_after, registry_after = self.snapshot()
        # The user's settings are the user's: the uninstall leaves them, and nothing else.
        self.assertEqual(self.files_left(files_before, files_after),
                         self.settings_paths(self.profile), "files left behind")
        self.assertEqual(self.left_behind(registry_before, registry_after), [])
        self.discard_prefix()

    def settings_paths(self, profile):
        folder = os.path.relpath(os.path.join(profile, *USER_SETTINGS), self.prefix)
        return sorted([folder, os.path.join(folder, "loftan.ini")])

    def test_repair_brings_back_what_is_missing_and_keeps_the_settings(self):
        self.msiexec("/i", MSI)
        exe = self.windows_path(os.path.join(self.program_folder, "loftan.exe"))
        ini = self.first_start(exe)
        with open(ini, "wb") as file:
            file.write(EDITED_INI)
        for name in ("loftan-headless.exe", "manual.html", "loftan-sample.ini"):
            os.remove(os.path.join(self.program_folder, name))
        # What Settings > Apps > Repair does. Wine's msiexec takes neither /fa PACKAGE (it hands
        # the path on as a product code) nor /fa {ProductCode} (not implemented), so the same
        # reinstall is asked for by its properties.
        self.msiexec("/i", MSI, "REINSTALL=ALL", "REINSTALLMODE=amus")
        self.assertEqual(set(os.listdir(self.program_folder)), INSTALLED_FILES)
        with open(ini, "rb") as file:
            self.assertEqual(file.read(), EDITED_INI)
        # A user's settings that went missing: "Loftan settings" makes them again.
        os.remove(ini)
        self.assertEqual(self.first_start(exe, argument="--edit-settings"), ini)
        with open(ini, "rb") as file:
            self.assertEqual(file.read(), window.INI)
        self.wine("--stop")
        self.msiexec("/x", MSI)
        self.discard_prefix()

    def test_a_loftan_ini_from_before_is_kept_and_read(self):
        files_before, registry_before = self.snapshot()
        os.makedirs(self.program_folder)
        own = os.path.join(self.program_folder, "loftan.ini")
        with open(own, "wb") as file:
            file.write(USERS_OWN_INI)
        self.msiexec("/i", MSI)
        exe = self.windows_path(os.path.join(self.program_folder, "loftan.exe"))
        # The first start takes it for the user's settings, as the program read it before.
        with open(self.first_start(exe), "rb") as file:
            self.assertEqual(file.read(), USERS_OWN_INI)
        self.msiexec("/x", MSI)
        with open(own, "rb") as file:
            self.assertEqual(file.read(), USERS_OWN_INI, "uninstall took a file it did not make")
        files_after, registry_after = self.snapshot()
        program = os.path.relpath(self.program_folder, self.prefix)
        self.assertEqual(self.files_left(files_before, files_after),
                         sorted(self.settings_paths(self.profile) +
                                [os.path.dirname(program), program,
                                 os.path.join(program, "loftan.ini")]))
        self.assertEqual(self.left_behind(registry_before, registry_after), [])
        self.discard_prefix()

    def test_per_machine_install_gives_each_user_their_own_settings(self):
        files_before, registry_before = self.snapshot()
        self.msiexec("/i", MSI, "ALLUSERS=1")
        machine = os.path.join(self.prefix, *MACHINE_FOLDER)
        self.assertEqual(set(os.listdir(machine)), INSTALLED_FILES)
        self.assertFalse(os.path.exists(self.program_folder), "a per-user copy too")
        install = self.windows_path(machine)
        menu = os.path.join(self.prefix, *MACHINE_START_MENU)
        for name, arguments in (("Loftan.lnk", "--user-settings"),
                                ("Loftan settings.lnk", "--edit-settings")):
            with self.subTest(shortcut=name):
                target, got_arguments, _ = read_lnk(os.path.join(menu, name))
                self.assertEqual((target.lower(), got_arguments),
                                 ((install + "\\loftan.exe").lower(), arguments))
        self.assertTrue(os.path.exists(os.path.join(menu, "Loftan manual.lnk")))
        self.assertFalse(os.path.exists(os.path.join(self.start_menu, "Loftan.lnk")))
        self.assertIn("HelpLink    REG_SZ    " + install + "\\manual.html", self.apps_entry())

        # Two users, each with a first start: each gets the sample as their own file.
        exe = install + "\\loftan.exe"
        mine = self.first_start(exe)
        with open(mine, "wb") as file:
            file.write(EDITED_INI)
        pupil = self.first_start(exe, user="pupil2")
        with open(pupil, "rb") as file:
            self.assertEqual(file.read(), window.INI)
        with open(mine, "rb") as file:
            self.assertEqual(file.read(), EDITED_INI)
        self.wine("--stop")

        # The uninstall knows the scope without being told it again.
        self.msiexec("/x", MSI)
        files_after, registry_after = self.snapshot()
        pupil_profile = os.path.join(self.prefix, "drive_c", "users", "pupil2")
        pupil_made = [os.path.relpath(os.path.join(pupil_profile, *parts[:n]), self.prefix)
                      for parts in (USER_SETTINGS + ("loftan.ini",),) for n in range(0, 5)]
        self.assertEqual(self.files_left(files_before, files_after),
                         sorted(self.settings_paths(self.profile) + pupil_made),
                         "files left behind besides the users' settings")
        self.assertEqual(self.left_behind(registry_before, registry_after), [])
        self.assertFalse(os.path.exists(machine))
        self.discard_prefix()


class InstalledWindow(window.RealWindow):
    """The installed loftan.exe started as the Start-menu shortcut starts it: in the install
    folder, reading the loftan.ini installed there."""

    def setUp(self):
        super().setUp()
        installer = Installer("test_install_shortcuts_apps_entry_and_uninstall")
        installer.setUp()
        self.addCleanup(installer.doCleanups)
        installer.msiexec("/i", MSI)
        target, _, folder = read_lnk(os.path.join(installer.start_menu, "Loftan.lnk"))
        self.installed = installer.unix_path(target)
        self.installed_folder = installer.unix_path(folder.rstrip("\\") + "\\")
        # The window runs in the installer's prefix, on this test's display.
        window.PREFIX = installer.prefix
        self.installer = installer

    def start(self, ini=None, as_if_double_clicked=False):
        self.stderr_path = os.path.join(self.folder, "loftan-stderr.txt")
        with open(self.stderr_path, "wb") as stderr:
            self.loftan = subprocess.Popen([WINE_RUN, window.PREFIX, self.installed,
                                            "--user-settings"],
                                           cwd=self.installed_folder,
                                           env=dict(window.wine_env(self.display),
                                                    HOME=self.installer.env["HOME"]),
                                           stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                           stderr=stderr)

    def test_typed_shot_shows_the_headless_picture_and_escape_ends(self):
        super().test_typed_shot_shows_the_headless_picture_and_escape_ends()
        self.installer.discard_prefix()


if __name__ == "__main__":
    if not BUILD:
        sys.exit(__doc__)
    window.PROGRAMS = BUILD
    window.BUILD = BUILD
    suite = unittest.TestSuite()
    loader = unittest.TestLoader()
    suite.addTests(loader.loadTestsFromTestCase(Installer))
    suite.addTest(InstalledWindow("test_typed_shot_shows_the_headless_picture_and_escape_ends"))
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    if not result.wasSuccessful():
        sys.exit(1)
    # Everything skipped (the X tools missing) is not an installer that passed.
    sys.exit(support.SKIP_STATUS if len(result.skipped) == result.testsRun else 0)
