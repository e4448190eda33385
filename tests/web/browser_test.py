#!/usr/bin/python3
"""The Loftan page in a real browser engine (tests/web/engines.py: Chromium, WebKitGTK or
Firefox), with the page served on 127.0.0.1 (and the single file opened from file://). Keys are
typed through the driver, taps as the engine's touch; the canvas is read back and compared pixel
for pixel with what loftan-headless draws for the same keys; the ends, the console lines, the
tones (the page's record and its audio output), the full-screen fit, the layouts, the saved
picture and animation, the English of the screen, the settings editor's bounds and the page
offline (its service worker) are checked.

Every engine runs the core table (the classes marked Core); Chromium runs the rest as well,
which leans on its DevTools protocol or repeats in one engine what the core cases show.

    tests/web/browser_test.py --site build-web/site --single build-web/loftan.html \\
        --headless build/loftan-headless [--engine chromium|webkitgtk|firefox|wpe]
        [--output DIR]
        [unittest arguments]
"""
import argparse
import base64
import csv
import io
import json
import math
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.parse

from PIL import Image, ImageChops

import engines

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
SERVE = os.path.join(SOURCE, 'scripts', 'web_serve.py')
with open(os.path.join(HERE, 'page_record.js')) as record_file:
    RECORD_SCRIPT = record_file.read()

WIDTH, HEIGHT = 640, 480
TIMER_HZ = 1193181
INI_H_Y = 'CURSOR = H\r\nSOUND = Y\r\n'
INI_V_N = 'CURSOR = V\r\nSOUND = N\r\n'
ENTER = '\r'
# Generous limits for a shared machine; every wait stops as soon as its state is reached.
LIMIT_S = 30.0
POLL_S = 0.02
# A flight of many steps (5 s), to type into while the ball flies.
LONG_SHOT = '1000\r45\r'

args = None
browser = None
audio = None
server = None
server_url = None


def StartServer(site):
    """A static server of SITE on a free port: the process and its address."""
    process = subprocess.Popen([sys.executable, SERVE, site], stdout=subprocess.PIPE, text=True)
    url = process.stdout.readline().strip()
    if not url:
        StopServer(process)
        raise RuntimeError('the page server did not start')
    return process, url


def StartPlainServer(folder):
    """Python's http.server on FOLDER (Last-Modified, no Cache-Control), on a free port."""
    process = subprocess.Popen([sys.executable, '-u', '-m', 'http.server', '--bind', '127.0.0.1',
                                '0', '--directory', folder], stdout=subprocess.PIPE, text=True)
    line = process.stdout.readline()
    if 'port' not in line:
        StopServer(process)
        raise RuntimeError('http.server did not start: ' + line)
    return process, 'http://127.0.0.1:%s/' % line.split(' port ')[1].split(' ')[0]


def Aged(folder, days):
    """Gives every file in folder the same old time: an unzipped release's."""
    when = time.mktime((2020, 1, days, 12, 0, 0, 0, 0, -1))
    for name in os.listdir(folder):
        os.utime(os.path.join(folder, name), (when, when))


def Rebuilt(site, mark):
    """Another version of the site: mark in its page and module script, the worker made again by
    the build's own rule."""
    for name, before, after in [('index.html', '<body>', '<body><!-- %s -->' % mark),
                                ('loftan.js', '', '\n// %s\n' % mark)]:
        path = os.path.join(site, name)
        with open(path, encoding='utf-8') as f:
            text = f.read()
        with open(path, 'w', encoding='utf-8') as f:
            f.write(text.replace(before, after, 1) if before else text + after)
    for gz in [n for n in os.listdir(site) if n.endswith('.gz')]:
        os.remove(os.path.join(site, gz))  # the copies the classroom server sends: stale now
    subprocess.run(['cmake', '-DSITE=' + site, '-DVERSION=' + mark.replace(' ', '-'),
                    '-DTEMPLATE=' + os.path.join(SOURCE, 'src', 'platform', 'backends', 'web',
                                                 'page', 'sw.js'),
                    '-P', os.path.join(SOURCE, 'cmake', 'web_sw.cmake')], check=True)


def StopServer(process):
    process.terminate()
    process.wait()
    process.stdout.close()


def setUpModule():
    global audio, browser, server, server_url
    audio = engines.Audio()
    server, server_url = StartServer(args.site)
    browser = engines.Start(args.engine, args.npm)


def tearDownModule():
    global audio, browser, server
    if browser is not None:
        browser.quit()
        browser = None
    if server is not None:
        StopServer(server)
        server = None
    if audio is not None:
        audio.stop()
        audio = None


def Core(cls):
    """A class of the core table, run in every engine."""
    cls.core = True
    return cls


def ChromiumOnly(test):
    """A case that runs in Chromium alone: it needs the DevTools protocol."""
    def Run(self, *a, **k):
        if args.engine != 'chromium':
            self.skipTest('needs the DevTools protocol (Chromium only)')
        return test(self, *a, **k)
    Run.__name__, Run.__doc__ = test.__name__, test.__doc__
    return Run


# ---- the reference: loftan-headless on the same keys

class Headless:
    # outputs: files the options write, kept as bytes in self.outputs.
    def __init__(self, ini, typed, keys_script=None, options=(), outputs=()):
        self.folder = tempfile.mkdtemp(prefix='loftan-headless-')
        if ini is not None:
            with open(os.path.join(self.folder, 'loftan.ini'), 'wb') as f:
                f.write(ini.encode('latin-1'))
        command = [args.headless, '--trace', 'trace.txt', '--screenshot', 'shot.png', *options]
        if typed:
            command += ['--type', Escaped(typed)]
        if keys_script is not None:
            with open(os.path.join(self.folder, 'keys.txt'), 'w') as f:
                f.write(keys_script)
            command += ['--keys', 'keys.txt']
        done = subprocess.run(command, cwd=self.folder, capture_output=True, timeout=60)
        self.status = done.returncode
        with open(os.path.join(self.folder, 'trace.txt')) as f:
            self.trace = [line.split(' ', 2) for line in f.read().splitlines()]
        self.picture = Image.open(os.path.join(self.folder, 'shot.png')).convert('RGB')
        self.outputs = {}
        for name in outputs:
            with open(os.path.join(self.folder, name), 'rb') as f:
                self.outputs[name] = f.read()
        shutil.rmtree(self.folder)

    def Events(self, name):
        return [(int(e[0]), e[2] if len(e) > 2 else '') for e in self.trace if e[1] == name]

    def Console(self):
        return [text[1:-1] for _, text in self.Events('console')]

    def Exit(self):
        return int(self.Events('exit')[0][1])


def Escaped(text):
    out = ''
    for ch in text:
        if ch == '\r':
            out += '\\r'
        elif ch == '\x1b':
            out += '\\e'
        elif ch == '\\':
            out += '\\\\'
        else:
            out += ch
    return out


# ---- the page

def Js(script, *values):
    return browser.js(script, *values)


def JsAsync(script, *values):
    return browser.js_async(script, *values)


def WaitFor(what, condition, limit=LIMIT_S):
    deadline = time.monotonic() + limit
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError('timed out waiting for ' + what)
        time.sleep(POLL_S)


def WatchRuns():
    """Puts the tests' record of each run, with its pictures, into the page: the shipped page
    keeps none (tests/web/page_record.js)."""
    Js(RECORD_SCRIPT)


def OpenPage(ini=INI_H_Y, url=None):
    """Opens the page with loftan.ini (None: no file) in its storage, recording its runs."""
    browser.get(url or server_url)
    if not (url or server_url).startswith("file:"):
        # The module loaded first: a reload during its fetch would be logged as an error by
        # some engines.
        WaitFor('the module', lambda: Js('return loftan.wasm.ready'))
    Js('localStorage.setItem("loftan.ini", JSON.stringify(arguments[0]))',
       {'present': ini is not None, 'bytes': ini or ''})
    browser.refresh()
    WaitFor('the page', lambda: Js('return window.loftan && window.loftan.state') == 'ready')
    WatchRuns()


def Click(selector='#picture'):
    browser.click(selector)


def Type(*items):
    """Types through the driver: text (\r is Enter, \x1b Escape), keys by name, chords."""
    browser.keys(*items)


def RunAgain():
    """Enter on the ended page, whose focus is on its Run again button."""
    if browser.keys_press_buttons:
        Type(ENTER)
    else:
        Click('#again')  # the driver's keys press no button: a click, as a mouse's


def CtrlBreak():
    Type(('Control', 'Pause'))


def Record():
    # Without the kept pictures: some drivers take seconds to carry their bytes as JSON.
    return Js('const r = Object.assign({}, loftan.record); delete r.pictures; return r')


def State():
    return Js('return loftan.state')


def WaitRunning():
    WaitFor('the program to start', lambda: State() in ('running', 'ended'))


def WaitEnded():
    WaitFor('the program to end', lambda: State() == 'ended')
    return Record()


def WaitAsk(keys):
    """Waits until the program asks for a key with all `keys` codes read; its picture then."""
    WaitFor('an ask for a key after %d keys' % keys,
            lambda: Js('const r = loftan.record; return r && r.pictures && '
                       '(arguments[0] in r.pictures)', keys))
    data = Js('''
        const image = loftan.record.pictures[arguments[0]];
        let text = '';
        const step = 0x8000;
        for (let i = 0; i < image.data.length; i += step) {
          text += String.fromCharCode.apply(null, image.data.subarray(i, i + step));
        }
        return btoa(text);''', keys)
    return Image.frombytes('RGBA', (WIDTH, HEIGHT), base64.b64decode(data)).convert('RGB')


def CanvasNow(id='screen'):
    data = Js('''
        const canvas = document.getElementById(arguments[0]);
        const image = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height);
        let text = '';
        for (let i = 0; i < image.data.length; i += 0x8000) {
          text += String.fromCharCode.apply(null, image.data.subarray(i, i + 0x8000));
        }
        return btoa(text);''', id)
    return Image.frombytes('RGBA', (WIDTH, HEIGHT), base64.b64decode(data)).convert('RGB')


def Errors():
    """Console errors the page has logged since the last call (warnings do not count)."""
    return browser.errors()


class PageTest(unittest.TestCase):
    core = False

    @classmethod
    def setUpClass(cls):
        if args.engine != 'chromium' and not cls.__dict__.get('core'):
            raise unittest.SkipTest('Chromium only: the core table covers this in %s'
                                    % args.engine)

    def setUp(self):
        Errors()  # forget what earlier tests logged

    def tearDown(self):
        self.assertEqual(Errors(), [])

    def assertSamePicture(self, actual, expected, name):
        if actual.tobytes() == expected.tobytes():
            return
        first = next((x, y) for y in range(HEIGHT) for x in range(WIDTH)
                     if actual.getpixel((x, y)) != expected.getpixel((x, y)))
        os.makedirs(args.output, exist_ok=True)
        stem = os.path.join(args.output, name.replace(' ', '_'))
        actual.save(stem + '-ACTUAL.png')
        expected.save(stem + '-EXPECTED.png')
        diff = Image.new('RGB', (WIDTH, HEIGHT))
        diff.putdata([(255, 0, 0) if a != e else (0, 0, 0)
                      for a, e in zip(actual.getdata(), expected.getdata())])
        diff.save(stem + '-DIFF.png')
        self.fail('%s: the canvas differs from loftan-headless first at %s: %s instead of %s '
                  '(pictures in %s)' % (name, first, actual.getpixel(first),
                                        expected.getpixel(first), stem + '-*.png'))


@Core
class Pictures(PageTest):
    def test_canvas_equals_headless_and_every_run_starts_fresh(self):
        # One page, one fresh run per case: each ends with Escape and the next starts with
        # Enter, so each case's start-up also shows that nothing of the run before remains.
        cases = [
            ('start-up', INI_H_Y, ''),
            ('after a flight', INI_H_Y, '50\r45\r'),
            ('refused velocity', INI_H_Y, '12a\r'),
            ('refused angle 90', INI_V_N, '80\r90\r'),
            ('typed-ahead shots', INI_V_N, '60\r30\r200\r60\r120\r15\r'),
        ]
        for index, (name, ini, typed) in enumerate(cases):
            with self.subTest(name):
                if index == 0 or ini != cases[index - 1][1]:
                    OpenPage(ini)
                    Click()
                else:
                    RunAgain()
                WaitRunning()
                self.assertSamePicture(WaitAsk(0), Headless(ini, '').picture, name + ' start')
                Type(typed)
                self.assertSamePicture(WaitAsk(len(typed)), Headless(ini, typed).picture, name)
                Type('\x1b')
                self.assertEqual(WaitEnded()['status'], 1)


class Ends(PageTest):
    def test_each_end_shows_its_status_and_console_lines(self):
        # The end in plain words, with what to fix; the last picture stays in view behind
        # "Run again" when graphics closed; the English and textbook lines are cleared.
        cases = [
            ('Escape', INI_H_Y, '\x1b', 1, 'Loftan has ended: Escape was pressed.'),
            ('Escape after a shot', INI_V_N, '50\r45\r\x1b', 1,
             'Loftan has ended: Escape was pressed.'),
            # The program's own diagnosis: the line and what it must hold.
            ('configuration error', 'CURSOR = X\r\nSOUND = Y\r\n', '', 77,
             'loftan.ini has an error. Line 1: The value ends in "X"'),
            ('no loftan.ini', None, '', 77, 'there is no loftan.ini. Tick "the file exists"'),
            ('file too short', 'CURSOR = H\r\nSOUND', '', 100, 'loftan.ini is too short'),
            ('LF line ends', 'CURSOR = H\nSOUND = Y\n', '', 77,
             'loftan.ini has an error. Line 1:'),
        ]
        for name, ini, typed, status, words in cases:
            with self.subTest(name):
                OpenPage(ini)
                Click()
                WaitRunning()
                Type(typed)
                record = WaitEnded()
                reference = Headless(ini, typed)
                self.assertEqual(record['status'], status)
                self.assertEqual(reference.Exit() & 0xFF, status)
                self.assertEqual(record['console'], reference.Console())
                self.assertIn(words, Js(
                    'return document.getElementById("message-text").textContent'))
                self.assertEqual(Js('return document.getElementById("message").role || '
                                    'document.getElementById("message").getAttribute("role")'),
                                 'status')  # read out as it appears
                self.assertEqual(Js('return document.activeElement.id'), 'again')
                self.assertEqual(Js('return document.getElementById("english-text")'
                                    '.textContent'), '—')
                self.assertIsNone(Rect('#textbook'))
                if status == 1:
                    # Graphics closed: the canvas goes black, as the screen leaves graphics,
                    # and the page shows the last picture in its place.
                    self.assertEqual(CanvasNow().getextrema(), ((0, 0), (0, 0), (0, 0)))
                    self.assertIsNotNone(Rect('#last-picture'))
                    self.assertEqual(Rect('#last-picture'), Rect('#screen'))
                    self.assertSamePicture(CanvasNow('last-picture'), reference.picture,
                                           name + ': the last picture')
                else:
                    self.assertIsNone(Rect('#last-picture'))
        # Run again: a fresh run, and the last picture gone.
        Click('#again')
        WaitRunning()
        self.assertIsNone(Rect('#last-picture'))

    def test_a_canvas_that_cannot_draw_is_graphics_that_failed_to_open(self):
        OpenPage(INI_V_N)
        Js('HTMLCanvasElement.prototype.getContext = () => null')
        Click()
        record = WaitEnded()
        reference = Headless(INI_V_N, '', options=['--no-graphics'])
        self.assertEqual(record['status'], reference.Exit())
        self.assertEqual(record['console'], reference.Console())
        self.assertEqual(len(record['console']), 1)

    def test_ctrl_break_ends_with_255_and_leaves_the_picture(self):
        OpenPage(INI_V_N)
        Click()
        WaitRunning()
        Type('50\r45\r')
        WaitAsk(6)
        CtrlBreak()
        record = WaitEnded()
        reference = Headless(INI_V_N, '50\r45\r', 'wait 60000\nbreak\n')
        self.assertEqual(record['status'], 255)
        self.assertEqual(reference.Exit() & 0xFF, 255)
        self.assertEqual(record['console'], ['^C'])
        self.assertEqual(reference.Console(), ['^C'])
        self.assertSamePicture(CanvasNow(), reference.picture, 'after Ctrl-Break')


class Typing(PageTest):
    def test_a_key_typed_during_a_flight_is_read_by_the_next_prompt(self):
        OpenPage(INI_V_N)
        Click()
        WaitRunning()
        Type(LONG_SHOT)
        # Well into the flight: its 25 ms steps have begun.
        WaitFor('the flight', lambda: sum(d['ms'] == 25 for d in Record()['delays']) >= 20)
        typed_at = Js('return performance.now()')
        Type('7')
        picture = WaitAsk(len(LONG_SHOT) + 1)
        steps = [d for d in Record()['delays'] if d['ms'] == 25]
        self.assertGreater(steps[-1]['end'], typed_at, 'the 7 came after the flight')
        self.assertSamePicture(picture, Headless(INI_V_N, LONG_SHOT + '7').picture,
                               'key typed during the flight')

    def test_browser_keys_reach_the_program(self):
        # Keys the browser would act on are the program's while it runs: each is a key the
        # velocity field takes as text, so the entry is refused and asked for again.
        OpenPage(INI_V_N)
        Click()
        WaitRunning()
        Type('Tab', 'Backspace', 'F5', 'ArrowDown', ' ', 'Enter')
        # Tab 9, Backspace 8, F5 0 63, Down 0 80, space, Enter.
        picture = WaitAsk(8)
        self.assertEqual(State(), 'running')
        reference = Headless(INI_V_N, '', 'type \\t\\x08\nkey F5\nkey Down\ntype \\x20\\r\n')
        self.assertSamePicture(picture, reference.picture, 'browser keys')


class Settings(PageTest):
    def Editor(self):
        return Js('return document.getElementById("ini").value')

    def Stored(self):
        return Js('return JSON.parse(localStorage.getItem("loftan.ini"))')

    def Picked(self):
        return Js('return [...document.querySelectorAll("input[type=radio]:checked")]'
                  '.map(input => input.value).join("")')

    def test_settings_and_editor_write_loftan_ini_byte_by_byte(self):
        OpenPage(INI_H_Y)
        self.assertEqual(self.Editor(), 'CURSOR = H\\r\\n\nSOUND = Y\\r\\n\n')
        self.assertEqual(self.Picked(), 'HY')

        # The editor: Enter is CR LF, and the settings follow the file.
        Click('#ini')
        Type(('Control', 'a'), 'CURSOR = V', 'Enter', 'SOUND = N', 'Enter')
        self.assertEqual(self.Stored(), {'present': True, 'bytes': INI_V_N})
        self.assertEqual(self.Picked(), 'VN')

        # Shift+Enter is a bare LF: a broken file, whose end the page shows.
        Click('#ini')
        Type(('Control', 'a'), 'CURSOR = V', ('Shift', 'Enter'), 'SOUND = N\\x0D\\x0A')
        broken = 'CURSOR = V\nSOUND = N\r\n'
        self.assertEqual(self.Stored(), {'present': True, 'bytes': broken})
        self.assertEqual(self.Picked(), '')
        Click('#console')  # leaves the editor: shown as usual
        self.assertEqual(self.Editor(), 'CURSOR = V\\n\nSOUND = N\\r\\n\n')
        Click()
        record = WaitEnded()
        self.assertEqual(record['status'], 77)
        self.assertEqual(record['console'], Headless(broken, '').Console())

        # A setting writes the usual file again; it is kept over a reload, and used.
        Click('input[name=cursor][value=H]')
        self.assertEqual(self.Stored(), {'present': True, 'bytes': 'CURSOR = H\r\nSOUND = Y\r\n'})
        browser.refresh()
        WaitFor('the page', lambda: Js('return window.loftan && window.loftan.state') == 'ready')
        WatchRuns()
        self.assertEqual(self.Picked(), 'HY')
        Click('#ini-present')
        self.assertEqual(self.Stored()['present'], False)
        Click()
        self.assertEqual(WaitEnded()['status'], 77)  # no file


def Heard(samples, rate):
    """What a recording sounds like: [hz, ms] of each steady pitch in order, the silences
    between them left out and runs of one pitch joined."""
    step = rate // 50  # 20 ms: four periods of the lowest tone
    pitches = []
    for start in range(0, len(samples) - step + 1, step):
        window = samples[start:start + step]
        if math.sqrt(sum(x * x for x in window) / step) < 0.05:
            pitches.append(0)
            continue
        changes = [i for i in range(1, step) if (window[i - 1] < 0) != (window[i] < 0)]
        pitches.append((len(changes) - 1) / 2 / ((changes[-1] - changes[0]) / rate)
                       if len(changes) > 2 else 0)
    runs = []  # the windows' pitches of each run
    for index, hz in enumerate(pitches):
        # A pitch counts where two windows in a row agree (a window across a change has neither).
        if not hz or index + 1 == len(pitches) or abs(pitches[index + 1] - hz) > 0.03 * hz:
            continue
        if runs and abs(runs[-1][-1] - hz) <= 0.03 * hz:
            runs[-1].append(hz)
        else:
            runs.append([hz])
    # Each run's middle pitch (a window at a tone's fade reads a little off), and its length with
    # the window after its last.
    return [[sorted(run)[len(run) // 2], 20 * (len(run) + 1)] for run in runs]


@Core
class Tones(PageTest):
    def test_each_tone_is_heard_at_its_pitch_on_the_sound_device(self):
        # What the engine played into the null sink, from before the start click: the start-up
        # tone and a shot's tones, each at its pitch, none lost, each sounding at least half its
        # length (a tone whose start is lost to a waking output is cut short). The tones are
        # rendered on the audio thread, from the page served and from the single file opened
        # from disk, so a hold-up of the page's thread while a tone sounds only lengthens it; an
        # engine without AudioWorklet (or a page outside a secure context) plays them from the
        # page's thread.
        single = 'file://' + os.path.abspath(args.single)
        for where, url, node, hold_ms in [
                ('served', None, 'AudioWorkletNode', 0),
                ('single file', single, 'AudioWorkletNode', 0),
                ("the page's thread held up", None, 'AudioWorkletNode', 500),
                ('without AudioWorklet', None, 'ScriptProcessorNode', 0)]:
            with self.subTest(where):
                self.HeardOnce(url, node, hold_ms)

    def HeardOnce(self, url, node, hold_ms):
        OpenPage(INI_H_Y, url)
        if node != 'AudioWorkletNode':
            Js('delete window.AudioWorkletNode')
        Js('loftan.holdAtFirstTone = arguments[0]', hold_ms)
        audio.record()
        Click()
        WaitRunning()
        self.assertEqual(Js('return loftan.audio.node.constructor.name'), node)
        shot = '50\r45\r'
        Type(shot)
        WaitAsk(len(shot))
        time.sleep(0.5)  # the last tone played out
        heard = Heard(audio.stop_recording(), audio.RATE)
        reference = Headless(INI_H_Y, shot)
        events = sorted([(int(t), int(hz)) for t, hz in reference.Events('sound')] +
                        [(int(t), 0) for t, _ in reference.Events('nosound')],
                        key=lambda e: (e[0], e[1] != 0))
        traced = []  # [hz, ms, end] of each run of one pitch
        for (t, hz), (end, _) in zip(events, events[1:]):
            if not hz:
                continue
            exact = TIMER_HZ / (TIMER_HZ // hz)
            if traced and abs(traced[-1][0] - exact) < 1 and traced[-1][2] == t:
                traced[-1][1] += end - t
                traced[-1][2] = end
            else:
                traced.append([exact, end - t, end])
        self.assertGreater(len(traced), 2)
        if node != 'AudioWorkletNode':
            # From the page's thread, a hold-up at the run's start (a loaded machine's) can cut
            # the start-up tone short or lose it: the shot's tones are what must be heard.
            traced = traced[1:]
            heard = heard[max(0, len(heard) - len(traced)):]
        self.assertEqual(len(heard), len(traced), 'heard %s, traced %s' % (heard, traced))
        for (hz, _), (exact, _, _) in zip(heard, traced):
            self.assertAlmostEqual(hz, exact, delta=0.02 * exact, msg='heard %s' % heard)
        for (hz, ms), (_, length, _) in zip(heard, traced):
            self.assertGreaterEqual(ms, length / 2, '%.0f Hz heard for %d ms of %d' %
                                    (hz, ms, length))

    def test_tones_follow_the_trace_and_sound(self):
        OpenPage(INI_H_Y)
        # The page's audio output, looked at every frame from the start click on: the level over
        # the analyser's window and the pitch from its sign changes.
        Js('''
            window.probe = [];
            const samples = new Float32Array(2048);
            (function Look() {
              if (!loftan.audio || loftan.state !== 'running') {
                requestAnimationFrame(Look);
                return;
              }
              const analyser = loftan.audio.output;
              const rate = loftan.audio.context.sampleRate;
              analyser.getFloatTimeDomainData(samples);
              let changes = 0, first = -1, last = -1, squares = 0;
              for (let i = 1; i < samples.length; ++i) {
                if ((samples[i - 1] < 0) !== (samples[i] < 0)) {
                  ++changes;
                  if (first < 0) first = i;
                  last = i;
                }
                squares += samples[i] * samples[i];
              }
              // Half periods between the first and the last sign change.
              const hz = changes > 2 ? (changes - 1) / 2 / ((last - first) / rate) : 0;
              probe.push({t: performance.now(), hz: hz, rms: Math.sqrt(squares / samples.length)});
              if (probe.length < 100000) requestAnimationFrame(Look);
            })();''')
        Click()
        WaitRunning()
        shot = '50\r45\r'
        Type(shot)
        WaitAsk(len(shot))
        time.sleep(0.3)  # the last prompt's tone ends
        record = Record()
        tones, delays = record['tones'], record['delays']
        probe = Js('return window.probe')
        reference = Headless(INI_H_Y, shot)

        # The same tones in the same order, each as long as in the trace: the delays the
        # program asked for while it sounded add up to the traced length. Their real length
        # is not compared: a busy machine stretches a delay, and the pacing catches up on the
        # next one.
        def Spans(events):
            spans, start = [], None
            for t, hz, on in events:
                if on:
                    start = (t, hz)
                elif start is not None:
                    spans.append((start[1], start[0], t))
                    start = None
            return spans
        traced = Spans(sorted([(t, int(hz), True) for t, hz in reference.Events('sound')] +
                              [(t, 0, False) for t, _ in reference.Events('nosound')]))
        played = Spans([(t['t'], t['divisor'], t['divisor'] != 0) for t in tones])
        self.assertEqual([TIMER_HZ // hz for hz, _, _ in traced], [d for d, _, _ in played])
        asked = [sum(d['ms'] for d in delays if on <= d['start'] and d['end'] <= off)
                 for _, on, off in played]
        self.assertEqual(asked, [off - on for _, on, off in traced])

        # Each tone is heard at its pitch while it sounds, and silence falls between tones.
        if args.engine == 'webkitgtk':
            # Heard on the device all the same (the test above).
            self.skipTest("WebKitGTK's analyser reads silence for the first half second of an "
                          "output that plays")
        starts = [t for t in tones if t['divisor'] != 0]
        stops = [t for t in tones if t['divisor'] == 0]
        for start, stop in zip(starts, stops):
            hz = TIMER_HZ / start['divisor']
            # Windows the tone fills (its level is a fifth of full scale), at its pitch; the
            # output runs a little behind the record.
            heard = [p for p in probe
                     if start['t'] <= p['t'] <= stop['t'] + 200 and p['rms'] > 0.19 and
                     abs(p['hz'] - hz) < 0.02 * hz]
            self.assertTrue(heard, 'no %.0f Hz tone heard from %.0f to %.0f ms: %s' % (
                hz, start['t'], stop['t'], [(round(p['t']), round(p['hz']), round(p['rms'], 3))
                                            for p in probe if p['t'] < stop['t'] + 400]))
        for stop, start in zip(stops, starts[1:]):
            if start['t'] - stop['t'] > 300:
                quiet = [p for p in probe if stop['t'] + 200 < p['t'] < start['t']]
                self.assertTrue(quiet and all(p['rms'] == 0 for p in quiet),
                                'sound between tones')


@Core
class StartFailure(PageTest):
    def test_a_failed_start_is_tried_again_then_says_what_failed(self):
        # The module's instance fails as WPE 2.38's compiler now and then makes it fail: once,
        # the page starts it again by itself; twice, it says what failed and offers Try again.
        for failures, by_itself in [(1, True), (2, False)]:
            with self.subTest('%d failures' % failures):
                OpenPage(INI_V_N)
                Js('window.failures = arguments[0];'
                   'const real = WebAssembly.instantiate;'
                   'WebAssembly.instantiate = function(...values) {'
                   '  if (failures-- > 0) return Promise.reject('
                   '      new WebAssembly.RuntimeError("Out of bounds memory access"));'
                   '  return real.apply(this, values); };', failures)
                Click()
                if not by_itself:
                    WaitFor('the failure said', lambda: State() == 'ended')
                    text = Js('return document.getElementById("message-text").textContent')
                    self.assertIn('Loftan could not be loaded.', text)
                    self.assertIn('Out of bounds memory access', text)
                    self.assertEqual(Js('return document.getElementById("again").textContent'),
                                     'Try again')
                    # Said again in the menu's language, the engine's own text kept.
                    for code, said, again in [('de', 'Loftan konnte nicht geladen werden.',
                                               'Erneut versuchen'),
                                              ('en', 'Loftan could not be loaded.', 'Try again')]:
                        Js('const menu = document.getElementById("language");'
                           'menu.value = arguments[0]; menu.dispatchEvent(new Event("change"))',
                           code)
                        text = Js('return document.getElementById("message-text").textContent')
                        self.assertIn(said, text)
                        self.assertIn('Out of bounds memory access', text)
                        self.assertEqual(
                            Js('return document.getElementById("again").textContent'), again)
                    Js('localStorage.removeItem("loftan.language")')
                    Click('#again')
                WaitFor('the program', lambda: State() == 'running')
                self.assertSamePicture(WaitAsk(0), Headless(INI_V_N, '').picture,
                                       'started after %d failures' % failures)


@Core
class Pacing(PageTest):
    def test_the_flight_asks_the_delays_of_headless_and_none_ends_early(self):
        OpenPage(INI_V_N)
        Click()
        WaitRunning()
        Type(LONG_SHOT)
        WaitAsk(len(LONG_SHOT))
        # The flight's steps, as many as loftan-headless takes (the prompts' blinks around it
        # depend on when the keys came).
        steps = [d for d in Record()['delays'] if d['ms'] == 25]
        reference = Headless(INI_V_N, LONG_SHOT)
        self.assertEqual(len(steps), sum(ms == '25' for _, ms in reference.Events('delay')))
        self.assertGreater(len(steps), 100)
        # The program's clock never runs ahead of the page's: from the flight's first step on,
        # each step ends no earlier than the steps asked so far, less the carry the pacing lets a
        # step start with (a step that begins late is caught up on the next ones, never skipped).
        asked = 0
        for index, step in enumerate(steps):
            asked += step['ms']
            self.assertGreaterEqual(step['end'] - steps[0]['start'], asked - 10 - 1,
                                    'step %d ended early' % index)
            if index:
                self.assertGreaterEqual(step['start'], steps[index - 1]['end'] - 0.001)


@Core
class SingleFile(PageTest):
    def test_the_single_file_runs_from_disk(self):
        OpenPage(INI_V_N, url='file://' + os.path.abspath(args.single))
        Click()
        WaitRunning()
        self.assertSamePicture(WaitAsk(0), Headless(INI_V_N, '').picture, 'file:// start-up')
        Type('50\r45\r')
        self.assertSamePicture(WaitAsk(6), Headless(INI_V_N, '50\r45\r').picture,
                               'file:// after a flight')
        Type('\x1b')
        self.assertEqual(WaitEnded()['status'], 1)
        RunAgain()
        WaitFor('the run again', lambda: State() == 'running')
        self.assertSamePicture(WaitAsk(0), Headless(INI_V_N, '').picture, 'file:// run again')


class FullScreen(PageTest):
    def test_picture_is_scaled_sharp_with_four_to_three_kept(self):
        OpenPage(INI_V_N)
        Click()
        WaitRunning()
        canvas = WaitAsk(0)
        shown = self.ShownPicture()
        self.assertSharpCopy(shown, canvas)

    def test_alt_enter_toggles_full_screen_and_types_nothing(self):
        OpenPage(INI_V_N)
        Click()
        WaitRunning()
        WaitAsk(0)
        Type(('Alt', 'Enter'))
        WaitFor('full screen', lambda: Js('return document.fullscreenElement') is not None)
        self.assertEqual(Js('return document.fullscreenElement.id'), 'picture')
        shown = self.ShownPicture()
        self.assertSharpCopy(shown, CanvasNow())
        Type(('Alt', 'Enter'))
        WaitFor('a window again', lambda: Js('return document.fullscreenElement') is None)
        Type('\x1b')  # the first key the program reads: Alt+Enter typed nothing
        self.assertEqual(WaitEnded()['status'], 1)

    def ShownPicture(self):
        """The page's screenshot cut to the picture box, and the box's size."""
        box = Js('const r = document.getElementById("picture").getBoundingClientRect();'
                 'return [r.left, r.top, r.width, r.height]')
        page = browser.screenshot()
        left, top, width, height = (round(v) for v in box)
        return page.crop((left, top, left + width, top + height))

    def assertSharpCopy(self, shown, canvas):
        # The largest 4:3 rectangle in the box, centred; black around it; inside, every screen
        # pixel that lies wholly within one picture pixel's area shows that pixel exactly (no
        # smoothing), whichever way the browser rounds at the areas' edges.
        width, height = shown.size
        if width * 3 >= height * 4:
            fit_h, fit_w = height, height * 4 // 3
        else:
            fit_w, fit_h = width, width * 3 // 4
        x0, y0 = (width - fit_w) // 2, (height - fit_h) // 2
        self.assertGreater(fit_w, WIDTH, 'the window shows the picture larger than 1:1')
        right, bottom = x0 + fit_w, y0 + fit_h
        borders = [(x0 > 0, (x0 // 2, height // 2)),
                   (right < width, ((right + width) // 2, height // 2)),
                   (y0 > 0, (width // 2, y0 // 2)),
                   (bottom < height, (width // 2, (bottom + height) // 2))]
        for present, point in borders:
            if present:
                self.assertEqual(shown.getpixel(point), (0, 0, 0), point)

        def Inside(p, size, shown_size):
            # The first screen pixel wholly inside picture pixel p's area, or None.
            first = -(-p * shown_size // size)
            return first if (first + 1) * size <= (p + 1) * shown_size else None
        wrong, compared = [], 0
        for py in range(HEIGHT):
            sy = Inside(py, HEIGHT, fit_h)
            if sy is None:
                continue
            for px in range(0, WIDTH, 2):
                sx = Inside(px, WIDTH, fit_w)
                if sx is None:
                    continue
                compared += 1
                if shown.getpixel((x0 + sx, y0 + sy)) != canvas.getpixel((px, py)):
                    wrong.append((px, py))
        self.assertGreater(compared, 1000, (shown.size, fit_w, fit_h))
        self.assertEqual(wrong[:5], [], 'picture pixels shown with another colour')


# ---- touch, layouts, saving, the English of the screen, the editor's bounds, offline

def Cdp(command, **params):
    return browser.cdp(command, **params)


def Emulate(width, height, mobile):
    """A phone's or tablet's screen (mobile: touch, a coarse pointer) or a desktop's window; the
    size the engine gave it."""
    return browser.viewport(width, height, mobile)


def EndEmulation():
    browser.end_viewport()


def Rect(selector):
    return Js('const e = document.querySelector(arguments[0]);'
              'if (!e || e.hidden || e.getClientRects().length === 0) return null;'
              'const r = e.getBoundingClientRect();'
              'return {left: r.left, top: r.top, right: r.right, bottom: r.bottom,'
              '        width: r.width, height: r.height}', selector)


def Overlap(a, b):
    return (a is not None and b is not None and a['left'] < b['right'] - 0.5 and
            b['left'] < a['right'] - 0.5 and a['top'] < b['bottom'] - 0.5 and
            b['top'] < a['bottom'] - 0.5)


def Tap(selector):
    """A finger's tap on the element's centre, as the engine's touch sends it."""
    browser.tap(selector)


def TapKeys(typed):
    """Taps the on-screen keys for typed (\\r Enter, \\x1b Escape)."""
    notation = {'\r': '\\\\r', '\x1b': '\\\\e'}
    for ch in typed:
        Tap('#pad button[data-key="%s"]' % notation.get(ch, ch))


def Saved():
    """The last file the page saved: its name and bytes."""
    saved = JsAsync('''
        const done = arguments[arguments.length - 1];
        const saved = loftan.lastSaved;
        if (!saved) return done(null);
        const reader = new FileReader();
        reader.onload = () => done([saved.name, reader.result.split(',')[1]]);
        reader.readAsDataURL(saved.blob);''')
    return saved[0], base64.b64decode(saved[1])


def GifFrames(data):
    """(x, y, width, height, delay_cs) of each frame of a GIF, from its blocks."""
    assert data[:6] in (b'GIF87a', b'GIF89a')
    flags = data[10]
    p = 13 + (3 << ((flags & 7) + 1) if flags & 0x80 else 0)
    frames, delay = [], 0
    while True:
        block = data[p]
        p += 1
        if block == 0x3B:
            return frames
        if block == 0x21:
            label = data[p]
            p += 1
            if label == 0xF9:
                delay = data[p + 2] | data[p + 3] << 8
            while data[p]:
                p += data[p] + 1
            p += 1
        elif block == 0x2C:
            x, y, w, h = (data[p + i] | data[p + i + 1] << 8 for i in range(0, 8, 2))
            local = data[p + 8]
            p += 9 + (3 << ((local & 7) + 1) if local & 0x80 else 0)
            p += 1  # LZW minimum code size
            while data[p]:
                p += data[p] + 1
            p += 1
            frames.append((x, y, w, h, delay))
            delay = 0
        else:
            raise ValueError('block %#x' % block)

def SaveButton(name):
    Js('loftan.lastSaved = null')
    Click('#' + name)
    WaitFor('the saved file', lambda: Js('return loftan.lastSaved !== null'))
    return Saved()


@Core
class Touch(PageTest):
    def tearDown(self):
        EndEmulation()
        super().tearDown()

    def test_a_shot_typed_only_by_tapping_equals_headless(self):
        Emulate(412, 915, mobile=True)
        OpenPage(INI_V_N)
        if not browser.coarse_pointer:
            # No phone's pointer to emulate: the keypad is opened by its button, as a laptop
            # with a touch screen would.
            Click('#keys-toggle')
        # In WebKitGTK the driver's touch actions arrive as mouse events: the keypad's buttons
        # take both, so the taps are still the keypad's.
        Tap('#picture')  # starts the program; the tap types nothing
        WaitRunning()
        WaitFor('the keypad', lambda: Rect('#keypad') is not None)
        self.assertSamePicture(WaitAsk(0), Headless(INI_V_N, '').picture, 'tapped start')
        # No Backspace to spoil an entry: a wrong one is refused and asked again.
        self.assertEqual(sorted(Js('return [...document.querySelectorAll("#pad button")]'
                                   '.map(b => b.dataset.key)')),
                         sorted(list('0123456789.-+E') + ['\\r', '\\e']))
        TapKeys('5E\r')
        self.assertSamePicture(WaitAsk(3), Headless(INI_V_N, '5E\r').picture, 'tapped refusal')
        # Three shots, each tap typed once: exactly these codes reached the program.
        shots = '1E2\r-45\r+50.5\r45\r60\r30\r'
        TapKeys(shots)
        self.assertSamePicture(WaitAsk(3 + len(shots)),
                               Headless(INI_V_N, '5E\r' + shots).picture, 'tapped shots')
        self.assertEqual(Record()['asks'][-1]['keys'], 3 + len(shots))
        TapKeys('\x1b')
        self.assertEqual(WaitEnded()['status'], 1)
        self.assertEqual(Js('return document.getElementById("again").textContent'), 'Run again')

    def test_layouts_keep_the_picture_uncovered(self):
        # Sizes in the viewport's pixels; the page's own width is that less a classic scrollbar
        # (Firefox and WebKitGTK here draw ones that take room), which the picture must fit.
        sizes = [(412, 915, True), (915, 412, True), (1024, 768, False), (1366, 768, False)]
        for width, height, mobile in sizes:
            with self.subTest('%dx%d' % (width, height)):
                shown = browser.viewport(width, height, mobile)
                if shown != (width, height):
                    EndEmulation()
                    self.skipTest('%s shows no %dx%d viewport (at least %dx%d)'
                                  % (args.engine, width, height, *shown))
                OpenPage(INI_V_N)
                if not mobile or not browser.coarse_pointer:
                    # A fine pointer (or no coarse one to emulate): the keys are opened by
                    # their button.
                    self.assertIsNone(Rect('#keypad'), 'keys hidden with a fine pointer')
                    Click('#keys-toggle')
                    Js('window.scrollTo(0, 0)')  # the click scrolled to the button
                canvas = Rect('#screen')
                keypad = Rect('#keypad')
                self.assertIsNotNone(keypad)
                page_width, page_height, scroll_width = Js(
                    'const e = document.documentElement;'
                    'return [e.clientWidth, e.clientHeight, e.scrollWidth]')
                self.assertLessEqual(scroll_width, page_width, 'the page scrolls sideways')
                self.assertGreaterEqual(canvas['left'], -0.5)
                self.assertGreaterEqual(canvas['top'], -0.5)
                self.assertLessEqual(canvas['right'], page_width + 0.5)
                self.assertLessEqual(canvas['bottom'], page_height + 0.5)
                for other in ['#keypad', '#tools', '#fullscreen', '#english', '#help',
                              '#console-box', '#message-text']:
                    if other == '#message-text':
                        continue  # the start screen's message is meant to lie over it
                    self.assertFalse(Overlap(canvas, Rect(other)), other + ' covers the picture')
                for button in Js('return [...document.querySelectorAll("#keypad button")].map('
                                 'b => [b.getBoundingClientRect().width,'
                                 '      b.getBoundingClientRect().height])'):
                    self.assertGreaterEqual(min(button), 48)
                if height > width:
                    # The page's width, and its box no taller than the picture in it.
                    self.assertAlmostEqual(canvas['width'], page_width, delta=1)
                    self.assertAlmostEqual(Rect('#picture')['height'], canvas['height'], delta=1)
                    self.assertGreaterEqual(keypad['top'], canvas['bottom'] - 0.5)
                    # The console collapsed to one line that opens.
                    self.assertFalse(Js('return document.getElementById("console-box").open'))
                else:
                    self.assertGreaterEqual(keypad['left'], canvas['right'] - 0.5)
                if mobile and width > height:
                    self.assertAlmostEqual(canvas['height'], height, delta=1)
                EndEmulation()


class FirstKey(PageTest):
    def test_the_key_that_starts_the_program_is_its_first_key(self):
        OpenPage(INI_V_N)
        Type('200\r30\r')  # the 2 starts it and is typed
        self.assertSamePicture(WaitAsk(7), Headless(INI_V_N, '200\r30\r').picture, 'first key')
        Type('\x1b')
        self.assertEqual(WaitEnded()['status'], 1)

    def test_enter_only_starts_it(self):
        OpenPage(INI_V_N)
        Type(ENTER)
        WaitRunning()
        self.assertSamePicture(WaitAsk(0), Headless(INI_V_N, '').picture, 'Enter starts')
        self.assertEqual(Record()['asks'][0]['keys'], 0)

    def test_the_module_is_ready_before_the_key(self):
        OpenPage(INI_V_N)
        WaitFor('the module', lambda: Js('return loftan.wasm.ready'))
        wasm = Js('return loftan.wasm')
        self.assertEqual(wasm['loaded'], os.path.getsize(os.path.join(args.site, 'loftan.wasm')))
        Click()
        WaitAsk(0)
        self.assertIsNotNone(Record()['firstPicture'])

    @ChromiumOnly
    def test_a_key_before_the_module_waits_with_progress(self):
        OpenPage(INI_V_N)
        Cdp('Network.enable')
        Cdp('Network.setBypassServiceWorker', bypass=True)
        Cdp('Network.setCacheDisabled', cacheDisabled=True)
        # 1.6 Mbit/s and 150 ms: the module takes seconds.
        Cdp('Network.emulateNetworkConditions', offline=False, latency=150,
            downloadThroughput=200000, uploadThroughput=200000)
        try:
            browser.refresh()
            WaitFor('the page', lambda: Js('return window.loftan && loftan.state') == 'ready')
            WatchRuns()
            self.assertFalse(Js('return loftan.wasm.ready'))
            Type('5')
            total = os.path.getsize(os.path.join(args.site, 'loftan.wasm')) / 1024
            text = WaitFor('the progress line', lambda: Js(
                'const t = document.getElementById("message-text").textContent;'
                'return / of \\d+ kB$/.test(t) && t'))
            # The page rounds halves up (Math.round); Python's round() would round 474.5 to 474.
            self.assertRegex(text, r'^Loading… \d+ of %d kB$' % math.floor(total + 0.5))
            self.assertSamePicture(WaitAsk(1), Headless(INI_V_N, '5').picture, 'key while loading')
        finally:
            Cdp('Network.emulateNetworkConditions', offline=False, latency=0,
                downloadThroughput=-1, uploadThroughput=-1)
            Cdp('Network.setCacheDisabled', cacheDisabled=False)
            Cdp('Network.setBypassServiceWorker', bypass=False)
            Cdp('Network.disable')

    def test_address_keys_show_a_shot(self):
        typed = '50\\r45\\r'
        OpenPage(INI_V_N, url=server_url + '?keys=' + urllib.parse.quote(typed) + '&other=1')
        self.assertIn('this address types a shot', Js(
            'return document.getElementById("message-text").textContent'))
        Type('7')  # starts it; the address's keys are the ones typed
        self.assertSamePicture(WaitAsk(6), Headless(INI_V_N, '50\r45\r').picture, '?keys=')
        Type('\x1b')
        self.assertEqual(WaitEnded()['status'], 1)
        Type(ENTER)  # run again: the address's keys were typed once
        self.assertSamePicture(WaitAsk(0), Headless(INI_V_N, '').picture, '?keys= run again')


@Core
class Saving(PageTest):
    # Saved after Ctrl-Break, which leaves the last picture standing: a running program's
    # cursor blinks, so the moment of a save would decide its phase.
    def Shot(self):
        OpenPage(INI_V_N)
        Click()
        WaitRunning()
        Type('50\r45\r')
        WaitAsk(6)
        CtrlBreak()
        self.assertEqual(WaitEnded()['status'], 255)

    def test_saving_never_takes_the_running_page_away(self):
        # The links the page clicks are looked at and followed as an engine that downloads
        # nothing follows them (WPE's cog): into the page's own frame, which then shows the file
        # with how to keep it, while the run goes on; Close hides it again.
        OpenPage(INI_V_N)
        Js('window.clicked = [];'
           'HTMLAnchorElement.prototype.click = function() {'
           '  clicked.push([this.download, this.target]);'
           '  document.getElementsByName(this.target)[0].src = this.href; };')
        Click()
        WaitRunning()
        WaitAsk(0)
        self.assertTrue(Js('return document.getElementById("saved-view").hidden'))
        for button, name in [('save-picture', 'loftan.png'), ('save-animation', 'loftan.gif')]:
            with self.subTest(button):
                Js('loftan.lastSaved = null')
                Click('#' + button)
                WaitFor('the saved file', lambda: Js('return loftan.lastSaved !== null'))
                self.assertEqual(Js('return clicked.pop()'), [name, 'saved-file'])
                WaitFor('the file shown', lambda: not Js(
                    'return document.getElementById("saved-view").hidden'))
                self.assertIn('instead of saving it', Js(
                    'return document.getElementById("saved-how").textContent'))
                self.assertEqual(State(), 'running')
                Click('#saved-close')
                self.assertTrue(Js('return document.getElementById("saved-view").hidden'))

    def test_saving_for_real_keeps_the_run_and_shows_the_file_only_where_none_downloads(self):
        # The buttons pressed for real: an engine that downloads keeps the page as it was; one
        # that does not (WPE's cog) shows the file in the page's frame. Either way the page is
        # the same document afterwards (a navigation would drop the mark), and the program takes
        # the next keys and draws what the runner draws.
        OpenPage(INI_V_N)
        Js('window.sameDocument = true')
        address = Js('return location.href')
        browser.home.clear()
        Click()
        WaitRunning()
        WaitAsk(0)
        for button, kind in [('save-picture', 'image/png'), ('save-animation', 'image/gif')]:
            with self.subTest(button):
                Js('loftan.lastSaved = null')
                Click('#' + button)
                WaitFor('the saved file', lambda: Js('return loftan.lastSaved !== null'))
                if browser.downloads:
                    time.sleep(1)  # a frame that wrongly loads the file: given its moment
                else:
                    WaitFor('the file shown', lambda: not Js(
                        'return document.getElementById("saved-view").hidden'))
                self.assertEqual(Js('const frame = document.getElementById("saved-file");'
                                    'return [location.href, window.sameDocument === true,'
                                    '  loftan.state, document.getElementById("saved-view").hidden,'
                                    '  frame.contentDocument.contentType]'),
                                 [address, True, 'running', browser.downloads,
                                  'text/html' if browser.downloads else kind])
        if browser.downloads:
            self.assertSavedIntoItsOwnFolder()
        Click()
        Type('50\r45\r')
        self.assertSamePicture(WaitAsk(6), Headless(INI_V_N, '50\r45\r').picture,
                               'the shot after saving')

    def assertSavedIntoItsOwnFolder(self):
        # The two files whole in the download folder the engine was told of, and none elsewhere
        # in its home (where a default download folder would be): the user's own Downloads is
        # left alone.
        def Saved():
            names = browser.home.saved()
            whole = [name for name in names if name.endswith(('.png', '.gif')) and
                     os.path.getsize(os.path.join(browser.home.downloads, name)) >= 6]
            return len(whole) == 2 and len(names) == 2 and whole
        names = WaitFor('both files in ' + browser.home.downloads, Saved)
        starts = {}
        for name in names:
            with open(os.path.join(browser.home.downloads, name), 'rb') as f:
                starts[name[-4:]] = f.read(6)
        self.assertEqual(starts, {'.png': b'\x89PNG\r\n', '.gif': b'GIF89a'}, names)
        self.assertEqual(browser.home.strays(), [])

    @ChromiumOnly
    def test_a_phone_saves_through_its_share_sheet(self):
        # A phone's page (a coarse pointer, as DevTools emulates it) hands the file to the share
        # sheet that keeps it, with a page that goes on running.
        Emulate(412, 915, mobile=True)
        try:
            OpenPage(INI_V_N)
            Js('window.shared = [];'
               'navigator.canShare = (data) => !!(data.files && data.files.length);'
               'navigator.share = (data) => { shared.push(...data.files);'
               '                              return Promise.resolve(); };')
            Tap('#picture')
            WaitRunning()
            Type('50\r45\r')
            WaitAsk(6)
            Tap('#save-picture')
            WaitFor('the shared file', lambda: Js('return shared.length') == 1)
            name, kind, data = JsAsync('''
                const done = arguments[arguments.length - 1];
                const file = shared[0];
                const reader = new FileReader();
                reader.onload = () => done([file.name, file.type, reader.result.split(',')[1]]);
                reader.readAsDataURL(file);''')
            self.assertEqual((name, kind), ('loftan.png', 'image/png'))
            self.assertEqual(Image.open(io.BytesIO(base64.b64decode(data))).size, (WIDTH, HEIGHT))
            self.assertEqual(State(), 'running')
        finally:
            EndEmulation()

    def test_save_picture_equals_the_screenshot(self):
        self.Shot()
        name, data = SaveButton('save-picture')
        self.assertEqual(name, 'loftan.png')
        saved = Image.open(io.BytesIO(data))
        self.assertEqual(saved.size, (WIDTH, HEIGHT))
        reference = Headless(INI_V_N, '50\r45\r', 'wait 60000\nbreak\n')
        self.assertSamePicture(saved.convert('RGB'), reference.picture, 'saved picture')

    def test_save_animation_is_the_session(self):
        self.Shot()
        name, data = SaveButton('save-animation')
        record = Record()
        self.assertEqual(name, 'loftan.gif')
        gif = Image.open(io.BytesIO(data))
        total_ms, frames = 0, 0
        for index in range(gif.n_frames):
            gif.seek(index)
            total_ms += gif.info['duration']
            frames += 1
        self.assertSamePicture(gif.convert('RGB'), CanvasNow(), 'last GIF frame')
        self.assertGreater(frames, 20)
        # Whole centiseconds from the start: the sum is the session's time within a frame (a
        # flight's step is 25 ms).
        session_ms = record['gifSaved']['end'] - record['gifSaved']['start']
        self.assertAlmostEqual(total_ms, session_ms, delta=25)
        # The next animation starts where this one ended: one still frame.
        name, data = SaveButton('save-animation')
        self.assertEqual(Image.open(io.BytesIO(data)).n_frames, 1)

    def test_a_slowed_animation_is_the_session_stretched(self):
        self.Shot()
        Js('document.getElementById("animation-speed").value = "0.25"')
        name, data = SaveButton('save-animation')
        record = Record()['gifSaved']
        self.assertEqual(record['percent'], 25)
        self.assertEqual(name, 'loftan.gif')
        frames = GifFrames(data)
        self.assertGreater(len(frames), 20)
        session_cs = (record['end'] - record['start']) / 10
        self.assertAlmostEqual(sum(f[4] for f in frames), 4 * session_cs, delta=4 * 3)

    def test_slow_motion_carries_the_rounding_as_the_runner_does(self):
        # The page's rewriting of the recorder's delays, on a file of known delays (the runner's
        # of a shot): each frame starts at its stretched start rounded down, the pictures stay.
        OpenPage(INI_V_N)
        original = Headless(INI_V_N, '50\r45\r', options=('--gif', 'run.gif'),
                            outputs=('run.gif',)).outputs['run.gif']
        before = GifFrames(original)
        for percent in (100, 50, 33, 10):
            slowed = base64.b64decode(Js(
                'const bytes = Uint8Array.from(atob(arguments[0]), (c) => c.charCodeAt(0));'
                'const out = loftan.slowedGif(bytes, arguments[1]);'
                'let text = "";'
                'for (const b of out) text += String.fromCharCode(b);'
                'return btoa(text);',
                base64.b64encode(original).decode('ascii'), percent))
            after = GifFrames(slowed)
            self.assertEqual([f[:4] for f in after], [f[:4] for f in before])
            start, slowed_start = 0, 0
            for (*_, delay), (*_, slowed_delay) in zip(before, after):
                start += delay
                slowed_start += slowed_delay
                self.assertEqual(slowed_start, start * 100 // percent, 'speed %d%%' % percent)
            self.assertEqual(len(slowed), len(original))

    def test_the_animation_drops_its_oldest_shots_past_its_bound(self):
        # A bound of 60 kB, less than a long flight's frames: past it the animation starts at a
        # later shot, and the page says which.
        OpenPage(INI_V_N)
        Js('loftan.animationCap = 60000')
        Click()
        WaitRunning()
        Type(LONG_SHOT * 3)
        WaitAsk(len(LONG_SHOT) * 3)
        self.assertIn('The animation starts at shot 2', Js(
            'return document.getElementById("save-status").textContent'))
        record = Record()
        first_flight_ms = 210 * 25  # the first shot alone takes this long
        name, data = SaveButton('save-animation')
        saved = Record()['gifSaved']
        self.assertGreater(saved['start'] - record['firstPicture'], first_flight_ms)
        gif = Image.open(io.BytesIO(data))
        total_ms = 0
        for index in range(gif.n_frames):
            gif.seek(index)
            total_ms += gif.info['duration']
        self.assertAlmostEqual(total_ms, saved['end'] - saved['start'], delta=25)
        self.assertIsNone(Rect('#save-status'))  # said once, until the save

    def test_a_failed_animation_says_why_and_the_next_one_saves(self):
        # The first animation's encoder fails as it would with no memory left: the page says
        # why and downloads nothing, and the next animation, which starts at that save, is whole.
        OpenPage(INI_V_N)
        Js('''
            const Real = GifWriter;
            let first = true;
            window.GifWriter = function(...args) {
              const writer = new Real(...args);
              if (first) writer.addFrame = () => { throw new Error('no room'); };
              first = false;
              return writer;
            };''')
        Click()
        WaitRunning()
        WaitAsk(0)
        time.sleep(1.0)  # a few blinks of the cursor: frames to fail on
        Js('loftan.lastSaved = null')
        Click('#save-animation')
        line = 'Save animation: the page could not encode a GIF frame'
        WaitFor('the failure said', lambda: line in Record()['console'])
        self.assertIsNone(Js('return loftan.lastSaved'))
        time.sleep(1.0)
        name, data = SaveButton('save-animation')
        self.assertEqual(name, 'loftan.gif')
        frames = GifFrames(data)
        self.assertGreater(len(frames), 1)
        self.assertEqual(frames[0][:4], (0, 0, WIDTH, HEIGHT))
        self.assertEqual(Record()['console'].count(line), 1)

    def test_save_animation_has_the_frames_of_headless_gif(self):
        # The first prompt's blinking cursor: the same frames, on the page's clock instead of the
        # virtual one. The last frame is cut by the save, so it is left out.
        OpenPage(INI_V_N)
        Click()
        WaitRunning()
        WaitAsk(0)
        time.sleep(2.0)
        name, data = SaveButton('save-animation')
        web = GifFrames(data)
        headless = Headless(INI_V_N, '', 'wait 3000\n', options=('--gif', 'run.gif'),
                            outputs=('run.gif',)).outputs['run.gif']
        reference = GifFrames(headless)
        self.assertGreater(len(web), 10)
        self.assertGreater(len(reference), len(web))
        self.assertEqual(web[0][:4], (0, 0, WIDTH, HEIGHT))
        self.assertEqual(reference[0][:4], (0, 0, WIDTH, HEIGHT))
        # The runner's first frame is the prompt with its cursor. A slow engine (WebKitGTK on 2
        # cores) can show the prompt a while before the cursor's first drawing, and the page's
        # clock then gives that picture a frame of its own, which the runner's virtual clock
        # never does. Such leading frames, two at most, are the first picture but for the
        # cursor's cell, and belong to it.
        animation = Image.open(io.BytesIO(data))
        first_headless = Image.open(io.BytesIO(headless)).convert('RGB')

        def Picture(index):
            animation.seek(index)
            return animation.convert('RGB')

        lead = 0
        while lead < 2 and lead + 1 < len(web):
            box = ImageChops.difference(Picture(lead), first_headless).getbbox()
            if box is None:
                break
            self.assertTrue(box[2] - box[0] <= 16 and box[3] - box[1] <= 16,
                            'leading GIF frame %d differs beyond a cursor: %s' % (lead, box))
            lead += 1
        # The first picture, pixel for pixel.
        self.assertSamePicture(Picture(lead), first_headless, 'first GIF frame')
        # A cursor blink is 12 or 13 cs; a busy machine delays a timer by a few.
        self.assertAlmostEqual(sum(frame[4] for frame in web[:lead + 1]), reference[0][4],
                               delta=5, msg='delay of the first picture')
        for index in range(1, len(web) - lead - 1):
            self.assertEqual(web[lead + index][:4], reference[index][:4], 'frame %d' % index)
            self.assertAlmostEqual(web[lead + index][4], reference[index][4], delta=5,
                                   msg='delay of frame %d' % index)


# ---- the pupil's page: the entry line, what a screen reader is told, the way out of the
# picture, reflow at 200 % and 400 %, axe-core's WCAG checks, the link of a run

# axe-core's rules for WCAG 2.0, 2.1 and 2.2 at levels A and AA.
AXE_TAGS = ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'wcag22aa']


def Axe():
    """axe-core's violations of the WCAG A and AA rules on the page as it is, and how many
    rules it ran."""
    if not Js('return typeof axe === "object"'):
        with open(args.axe) as f:
            Js(f.read())
    result = JsAsync('''
        const done = arguments[arguments.length - 1];
        axe.run(document, {runOnly: {type: 'tag', values: arguments[0]}, resultTypes: ['violations']})
            .then((r) => done({violations: r.violations.map((v) => ({
                                   id: v.id, help: v.help,
                                   nodes: v.nodes.map((n) => n.target.join(' '))})),
                               rules: r.violations.length + r.passes.length +
                                      r.incomplete.length + r.inapplicable.length}),
                  (e) => done({error: String(e)}));''', AXE_TAGS)
    assert 'error' not in result, result
    return result


def Said():
    return Record()['said']


def WaitSaid(what):
    return WaitFor('"%s" said' % what, lambda: next((t for t in Said() if what in t), None))


def EntryLine():
    return Js('return document.getElementById("entry").textContent').split()


@Core
class Pupil(PageTest):
    """The pupil's page, in every engine. A phone's coarse pointer only Chromium's driver can
    emulate: elsewhere the phone case opens the keys by their button and leaves out what only a
    coarse pointer shows, and axe-core looks at the desktop's states alone. A window narrower than
    WebKitGTK's MiniBrowser allows (about 450 px) is skipped there, saying so."""

    def tearDown(self):
        EndEmulation()
        super().tearDown()

    def test_the_live_region_tells_the_prompt_the_typing_a_refusal_and_each_shot(self):
        OpenPage(INI_V_N)
        Click()
        WaitRunning()
        WaitSaid('Type the velocity in metres per second')
        Type('12a')
        WaitSaid('Typed so far: 12a')  # once typing pauses
        Type(ENTER)
        WaitSaid('Not a number: asked again.')
        Type('50\r90\r')
        WaitSaid('The angle 90 is refused: asked again.')
        Type('45\r')
        shot = WaitSaid('Shot 1:')
        # The program's own figures (the CSV's summary row), then the textbook's.
        self.assertEqual(shot, 'Shot 1: 26 circles, landed between x 75 and 78, peak y 19 '
                         "(the program's units); on the chart's labels: lands at 252 m, peak "
                         '197 m. Textbook without air: range 254.84 m, peak 63.71 m, time 7.21 s.')
        Type('1000\r45\r')
        self.assertEqual(WaitSaid('Shot 2:'), 'Shot 2: 210 circles, went off the right edge after '
                         "x 627, peak y 438 (the program's units); on the chart's labels: peak "
                         '5048 m. Textbook without air: range 101936.80 m, peak 25484.20 m, time '
                         '144.16 s.')
        Type('1000\r80\r')
        self.assertIn('Shot 3: 29 circles, left the top between x 84 and 87, peak y 461',
                      WaitSaid('Shot 3:'))
        # The same numbers on the result line.
        line = Js('return document.getElementById("textbook").textContent')
        self.assertIn('left the top between x 84 and 87', line)
        self.assertIn('range 34864.44 m', line)
        # What the live region holds is the last thing said, and only one region speaks.
        self.assertEqual(Js('return [...document.querySelectorAll("[aria-live]")]'
                            '.filter(e => e.id !== "console").map(e => e.id)'), ['said'])
        Type('\x1b')
        WaitEnded()

    def test_the_entry_line_shows_the_text_as_the_program_holds_it(self):
        OpenPage(INI_V_N)
        Click('#keys-toggle')
        Click()
        WaitRunning()
        WaitAsk(0)
        self.assertEqual(EntryLine(), ['Velocity', 'in', 'm/s,', 'then', 'Enter:'])
        # Tab, Backspace and an arrow key are characters to the program, drawn as its glyphs:
        # Tab is 9 (○), Backspace 8 (◘), Down 0 then 80 (blank, P).
        Type('5', 'Tab', 'Backspace', 'ArrowDown')
        WaitAsk(5)
        self.assertEqual(Js('return document.getElementById("entry-text").textContent'),
                         '5○◘ P')
        Type(ENTER + '60\r')
        WaitAsk(9)
        self.assertEqual(EntryLine()[:2], ['Angle', 'in'])
        # 256 characters: the program keeps 255.
        Type('1' * 256)
        WaitAsk(9 + 256)
        self.assertEqual(Js('return document.getElementById("entry-text").textContent'),
                         '1' * 255)
        Type('\x1b')
        WaitEnded()
        self.assertEqual(EntryLine(), ['The', 'program', 'has', 'ended.'])

    def test_a_phone_reads_the_entry_and_cannot_end_the_run_by_a_slip(self):
        Emulate(412, 915, mobile=True)
        OpenPage(INI_V_N)
        if not browser.coarse_pointer:
            # No phone's pointer to emulate: the keys are opened by their button, and the
            # suggestion to turn the phone, which only a coarse pointer brings, is not checked.
            Click('#keys-toggle')
        Tap('#picture')
        WaitRunning()
        TapKeys('25')
        WaitFor('the entry line', lambda: Js(
            'return document.getElementById("entry-text").textContent') == '25')
        entry, keypad, escape = Rect('#entry'), Rect('#keypad'), Rect('#pad-end button')
        canvas = Rect('#screen')
        size = Js('return parseFloat(getComputedStyle(document.getElementById("entry"))'
                  '.fontSize)')
        self.assertGreaterEqual(size, 20)
        # Directly above the keys, under the picture; Escape well away from every digit.
        self.assertGreaterEqual(entry['top'], canvas['bottom'] - 0.5)
        self.assertLessEqual(entry['bottom'], keypad['top'] + 0.5)
        self.assertLessEqual(escape['bottom'], entry['top'] + 0.5)
        digits = Js('return [...document.querySelectorAll("#keypad button")].map(b => {'
                    '  const r = b.getBoundingClientRect(); return [r.left, r.top, r.right,'
                    '  r.bottom, b.textContent]; })')
        gap = min(max(d[0] - escape['right'], escape['left'] - d[2], d[1] - escape['bottom'],
                      escape['top'] - d[3]) for d in digits)
        self.assertGreaterEqual(gap, 24, 'Escape too close to a key')
        self.assertNotEqual(Js('return getComputedStyle(document.querySelector("#pad-end '
                               'button")).backgroundColor'),
                            Js('return getComputedStyle(document.querySelector("#keypad '
                               'button")).backgroundColor'))
        print('\n  412 x 915: picture %.0f x %.0f px, entry line %.0f px type, %.0f px high; '
              'keys %.0f x %.0f px; Escape %.0f x %.0f px, %.0f px from the nearest key'
              % (canvas['width'], canvas['height'], size, entry['height'],
                 digits[0][2] - digits[0][0], digits[0][3] - digits[0][1],
                 escape['width'], escape['height'], gap), file=sys.stderr)
        self.assertIn('turn the phone', Js('return document.getElementById("turn").textContent'))
        if browser.coarse_pointer:
            self.assertIsNotNone(Rect('#turn'))
        TapKeys('\x1b')
        WaitEnded()

    def test_a_keyboard_reaches_every_button_and_comes_back_during_a_run(self):
        OpenPage(INI_V_N)
        Click()
        WaitRunning()
        Type('5')
        WaitAsk(1)
        # Ctrl+. leaves the picture; the program is told nothing of it.
        Type(('Control', '.'))
        self.assertEqual(Js('return document.activeElement.id'), 'keys-toggle')
        WaitSaid('Focus on the tools.')
        self.assertEqual(State(), 'running')
        reached = []
        for _ in range(7):
            reached.append(Js('return document.activeElement.id'))
            Type('Tab')
        self.assertEqual(reached, ['keys-toggle', 'save-picture', 'save-animation',
                                   'animation-speed', 'worksheet', 'copy-link', 'fullscreen'])
        self.assertEqual(Js('return document.activeElement.id'), 'manual-link')
        # Arrow and page keys scroll the page when the picture does not have the focus.
        Js('document.activeElement.blur(); window.scrollTo(0, 0)')
        Type('PageDown')
        WaitFor('the page to scroll', lambda: Js('return window.scrollY') > 0)
        # Back into the picture with Shift+Tab from the first button: typing goes on.
        Js('document.getElementById("keys-toggle").focus()')
        Type(('Shift', 'Tab'))
        self.assertEqual(Js('return document.activeElement.id'), 'screen')
        # The focus shows, around the picture (never over it). A headless Firefox window may
        # not hold the system's focus, and :focus then matches nothing there.
        if Js('return document.getElementById("screen").matches(":focus")'):
            self.assertEqual(Js('const s = getComputedStyle(document.getElementById("screen"));'
                                'return [s.outlineStyle, parseFloat(s.outlineWidth) >= 2,'
                                '        s.outlineOffset]'), ['solid', True, '0px'])
        else:
            self.assertEqual(args.engine, 'firefox', ':focus matches the focused picture')
        Type('0\r45\r')
        self.assertSamePicture(WaitAsk(6), Headless(INI_V_N, '50\r45\r').picture, 'came back')
        self.assertEqual(Record()['asks'][-1]['keys'], 6)  # nothing else reached the program
        self.assertIn('Ctrl', Js('return document.getElementById("help").textContent'))
        Type('\x1b')
        WaitEnded()

    def test_200_and_400_percent_zoom_reflow_without_sideways_scrolling(self):
        # A 1280 px wide window at 200 % and 400 % is 640 and 320 CSS px wide.
        for width, height in [(640, 512), (320, 256)]:
            with self.subTest('%d px' % width):
                if Emulate(width, height, mobile=False)[0] != width:
                    self.skipTest('%s: the driver cannot make the window %d px wide'
                                  % (args.engine, width))
                OpenPage(INI_V_N)
                Click('#keys-toggle')
                Click()
                WaitRunning()
                Type('50\r45\r')
                WaitAsk(6)
                self.assertLessEqual(Js('return document.documentElement.scrollWidth'), width)
                for part in ['#entry', '#keypad', '#english', '#tools', '#textbook', '#help',
                             '#settings']:
                    r = Rect(part)
                    self.assertIsNotNone(r, part)
                    self.assertGreaterEqual(r['left'], -0.5, part)
                    self.assertLessEqual(r['right'], width + 0.5, part)
                Type('\x1b')
                WaitEnded()
                EndEmulation()

    def test_axe_finds_no_wcag_violations_at_start_entry_flight_and_end(self):
        layouts = [('desktop', None), ('phone', (412, 915))]
        if not browser.coarse_pointer:
            layouts.pop()  # the driver emulates no phone: the desktop's states only
        for name, layout in layouts:
            if layout:
                Emulate(*layout, mobile=True)
            OpenPage(INI_V_N)
            states = []
            states.append(('start screen', Axe()))
            if layout:
                Tap('#picture')
            else:
                Click()
            WaitRunning()
            Type('12')
            WaitAsk(2)
            states.append(('entry', Axe()))
            Type('a\r50\r45\r')
            WaitSaid('Shot 1:')
            states.append(('after a flight', Axe()))
            Type('\x1b')
            WaitEnded()
            states.append(('end', Axe()))
            for state, result in states:
                with self.subTest(name + ', ' + state):
                    self.assertEqual(result['violations'], [])
                    self.assertGreater(result['rules'], 20)
            print('\n  axe-core %s: %d rules (%s) in each of 4 states, %d violations'
                  % (name, states[0][1]['rules'], ', '.join(AXE_TAGS),
                     sum(len(r['violations']) for _, r in states)), file=sys.stderr)
            EndEmulation()

    def test_copy_link_types_the_runs_entries_again(self):
        OpenPage(INI_V_N)
        Click()
        WaitRunning()
        Click('#copy-link')
        self.assertIn('Nothing typed yet', Js(
            'return document.getElementById("link-status").textContent'))
        Click()
        # A refused entry, a shot, and half an entry (not in the link).
        Type('1', 'Tab', 'Enter', '50\\', 'Enter', '45', 'Enter', '12')
        WaitAsk(12)
        Click('#copy-link')
        link = WaitFor('the link', lambda: Js('return loftan.lastLink'))
        typed = urllib.parse.parse_qs(urllib.parse.urlparse(link).query)['keys'][0]
        self.assertEqual(typed, '1\\t\\r50\\\\\\r45\\r')
        # The link is kept at once; the line says so once the clipboard has taken it, or shows
        # the link where the engine has no clipboard for a page (WPE 2.38).
        said = WaitFor('the link said', lambda: (lambda text: text if text.startswith(
            'Link copied') or link in text else None)(Js(
                'return document.getElementById("link-status").textContent')))
        self.assertIn(said, ['Link copied: it types this run\'s entries again.',
                             'The link (copy it from here): ' + link])
        Type('\x1b')
        WaitEnded()
        OpenPage(INI_V_N, url=link)
        Type(ENTER)
        self.assertSamePicture(WaitAsk(10), Headless(INI_V_N, '1\t\r50\\\r45\r').picture,
                               'the link again')
        Type('\x1b')
        WaitEnded()
        # A run of more keys than an address types gets no link, and says so.
        OpenPage(INI_V_N, url=server_url + '?keys=' + '1' * 4095 + '%5Cr')
        Type(ENTER)
        WaitAsk(4096)
        Type('2\r')
        WaitAsk(4098)
        Click('#copy-link')
        self.assertIn('more than 4096 keys', Js(
            'return document.getElementById("link-status").textContent'))
        Type('\x1b')
        WaitEnded()

    def test_the_address_takes_every_key_type_takes_and_says_what_it_refuses(self):
        # \n, \x01, \x7F and a byte of UTF-8: what loftan-headless --type takes.
        typed = '5\\n\\x01\\x7F\u00e9\\r'
        OpenPage(INI_V_N, url=server_url + '?keys=' + urllib.parse.quote(typed))
        Type(ENTER)
        reference = Headless(INI_V_N, '', 'type 5\\n\\x01\\x7F\\xC3\\xA9\\r\n')
        self.assertSamePicture(WaitAsk(7), reference.picture, 'every byte')
        Type('\x1b')
        WaitEnded()
        for bad, error in [('5\\q', 'bad escape \\q'), ('5\\x4', 'bad escape \\x4'),
                           ('5\\', 'lone \\')]:
            with self.subTest(bad):
                OpenPage(INI_V_N, url=server_url + '?keys=' + urllib.parse.quote(bad))
                self.assertIn(error, Js(
                    'return document.getElementById("link-status").textContent'))
                Type(ENTER)
                WaitAsk(0)
                self.assertEqual(Record()['asks'][-1]['keys'], 0, 'nothing typed')
                Type('\x1b')
                WaitEnded()


# ---- the worksheet: printed to PDF by Chromium, its text read back with pdftotext

# Eleven quick shots (a second page), every ending but the right edge (the long one is shot 12
# alone), an angle typed with a decimal point, and a refused entry between.
SHEET_SHOTS = ['50\r45\r', '20\r45\r', '100\r45\r', '30\r60\r', '40\r12.5\r', '1000\r80\r',
               '25\r75\r', '60\r20\r', 'x\r35\r50\r', '45\r15\r', '70\r30\r', '1000\r45\r']


def PdfText(pdf):
    with tempfile.TemporaryDirectory(prefix='loftan-sheet-') as folder:
        path = os.path.join(folder, 'sheet.pdf')
        with open(path, 'wb') as f:
            f.write(pdf)
        text = subprocess.run(['pdftotext', '-layout', path, '-'], capture_output=True,
                              text=True, check=True).stdout
        pages = subprocess.run(['pdfinfo', path], capture_output=True, text=True,
                               check=True).stdout
    count = next(int(line.split()[1]) for line in pages.splitlines()
                 if line.startswith('Pages:'))
    return text, count


def Hundredths(whole):
    sign = '-' if whole < 0 else ''
    return '%s%d.%02d' % (sign, abs(whole) // 100, abs(whole) % 100)


class Worksheet(PageTest):
    def tearDown(self):
        driver = browser.driver
        while len(driver.window_handles) > 1:
            driver.switch_to.window(driver.window_handles[-1])
            driver.close()
        driver.switch_to.window(driver.window_handles[0])
        super().tearDown()

    def Print(self):
        from selenium.webdriver.common.print_page_options import PrintOptions
        options = PrintOptions()
        options.page_width, options.page_height = 21.0, 29.7  # A4, in centimetres
        return base64.b64decode(browser.driver.print_page(options))

    @ChromiumOnly
    def test_the_printed_worksheet_holds_the_numbers_of_the_csv(self):
        OpenPage(INI_V_N)
        Click()
        WaitRunning()
        typed = 0
        for shot in SHEET_SHOTS:
            Type(shot)
            typed += len(shot)
            WaitAsk(typed)
        csv_text = Headless(INI_V_N, ''.join(SHEET_SHOTS), options=('--flights', 'f.csv'),
                            outputs=('f.csv',)).outputs['f.csv'].decode('ascii')
        rows = list(csv.DictReader(io.StringIO(csv_text, newline='')))
        summaries = [row for row in rows if row['circles']]
        self.assertEqual(len(summaries), len(SHEET_SHOTS))

        Click('#worksheet')
        driver = browser.driver
        WaitFor('the worksheet', lambda: len(driver.window_handles) == 2)
        driver.switch_to.window(driver.window_handles[1])
        WaitFor('its tables', lambda: Js('return document.querySelectorAll("tr").length') > 12)
        pupils_pdf = self.Print()
        Js('document.getElementById("teacher").click()')
        teacher_pdf = self.Print()
        pupils, pupil_pages = PdfText(pupils_pdf)
        teacher, teacher_pages = PdfText(teacher_pdf)
        # Ten shots to a page: twelve take two.
        self.assertEqual((pupil_pages, teacher_pages), (2, 2))
        print('\nworksheet PDF: %d bytes for %d shots (teacher\'s), %d (pupils\')'
              % (len(teacher_pdf), len(summaries), len(pupils_pdf)), file=sys.stderr)
        lines = teacher.splitlines()
        for number, row in enumerate(summaries, 1):
            # The row's line: its number, velocity and angle, then the answers in order.
            ending = row['end']
            if ending == 'right edge':
                lands = ['right', 'edge']
            elif ending == 'top':
                lands = ['top', '%s–%s' % (row['lands_from'], row['lands_to'])]
            else:
                lands = ['%s–%s' % (row['lands_from'], row['lands_to'])]
            expected = [str(number), row['velocity'], row['angle'] + '°',
                        Hundredths(int(row['textbook_range_cm'])),
                        Hundredths(int(row['textbook_peak_cm'])), *lands, row['peak_y'],
                        row['chart_lands_m'] or '—', '/', row['chart_peak_m']]
            found = [line.split() for line in lines
                     if line.split()[:3] == expected[:3]]
            self.assertEqual(found, [expected], 'shot %d' % number)
            # The pupils' version: the shot without its answers.
            pupil_rows = [line.split() for line in pupils.splitlines()
                          if line.split()[:3] == expected[:3]]
            self.assertEqual(pupil_rows, [expected[:3]], 'shot %d, pupils' % number)
        self.assertIn('Textbook', pupils)


class English(PageTest):
    def test_prompts_and_status_in_english_and_textbook_values(self):
        OpenPage(INI_V_N)
        Click()
        WaitRunning()
        WaitAsk(0)
        english = lambda: Js('return document.getElementById("english-text").textContent')
        self.assertIn('Enter the velocity (m/s, <ESC> to quit)', english())
        self.assertIsNone(Rect('#textbook'))
        Type('50\r')
        WaitAsk(3)
        self.assertIn('Enter the angle (°, <ESC> to quit)', english())
        Type('45\r')
        picture = WaitAsk(6)
        self.assertIn('Initial velocity = 50 m/s,   angle = 45°', english())
        self.assertIn('Enter the velocity', english())
        figures = Js('const d = document.getElementById("textbook").dataset;'
                     'return [Number(d.rangeCm), Number(d.peakCm), Number(d.timeCs)]')
        theta = math.radians(45)
        expected = [50 ** 2 * math.sin(2 * theta) / 9.81, 50 ** 2 * math.sin(theta) ** 2 / 19.62,
                    2 * 50 * math.sin(theta) / 9.81]
        self.assertEqual(figures, [round(x * 100) for x in expected])
        text = Js('return document.getElementById("textbook").textContent')
        self.assertIn('Shot 1: 26 circles, landed between x 75 and 78, peak y 19', text)
        self.assertIn('without air', text)
        self.assertIn('g = 9.81 m/s²', text)
        self.assertIn('range 254.84 m, peak height 63.71 m, flight time 7.21 s', text)
        self.assertFalse(Overlap(Rect('#screen'), Rect('#textbook')))
        # The picture stays the program's own.
        self.assertSamePicture(picture, Headless(INI_V_N, '50\r45\r').picture, 'Serbian')

    def test_the_manual_is_a_page_of_the_site(self):
        OpenPage(INI_V_N)
        href = Js('return document.getElementById("manual-link").href')
        browser.get(href)
        self.assertIn('Loftan', Js('return document.title'))
        self.assertGreater(Js('return document.querySelectorAll("h2").length'), 3)
        self.assertGreater(Js('return document.querySelectorAll("table").length'), 0)


def OpenInLanguage(accept, stored=None, ini=INI_V_N):
    """Opens the page in a browser whose languages are accept (its Accept-Language and
    navigator.languages, without q values: Chromium's override keeps them in the names), with
    stored (or nothing) remembered from the language menu."""
    Cdp('Emulation.setUserAgentOverride', userAgent=Js('return navigator.userAgent'),
        acceptLanguage=accept)
    browser.get(server_url)
    Js('localStorage.clear();'
       'if (arguments[0]) localStorage.setItem("loftan.language", arguments[0]);', stored)
    OpenPage(ini)


def PseudoCatalogue():
    """The pseudo-locale's catalogue, made from po/loftan.pot as the tests need it."""
    with tempfile.TemporaryDirectory() as folder:
        output = os.path.join(folder, 'pseudo.json')
        subprocess.run([sys.executable, os.path.join(SOURCE, 'scripts', 'catalogues.py'),
                        'pseudo', os.path.join(SOURCE, 'po', 'loftan.pot'), output], check=True)
        with open(output, encoding='utf-8') as f:
            return json.load(f)


# What does not fit: a text cut off in its box, an element past the window's sides, two items
# of one row or group over each other, and sideways scrolling.
MISFITS_SCRIPT = r"""
const width = document.documentElement.clientWidth;
const found = [];
const shown = (e) => !e.closest('[hidden], .unseen') && e.getClientRects().length > 0 &&
    getComputedStyle(e).visibility !== 'hidden';
const name = (e) => (e.id ? '#' + e.id : e.tagName.toLowerCase()) + ' "' +
    e.textContent.trim().slice(0, 30) + '"';
for (const e of document.querySelectorAll(
         'button, select, summary, legend, label, a, p, span, h2, textarea')) {
  if (!shown(e)) continue;
  const r = e.getBoundingClientRect();
  if (r.left < -0.5 || r.right > width + 0.5) found.push(name(e) + ' outside the window');
  const style = getComputedStyle(e);
  if (style.display === 'inline') continue;
  if (e.scrollWidth > e.clientWidth + 1) {
    found.push(name(e) + ' cut off at the side (' + e.scrollWidth + ' > ' + e.clientWidth + ')');
  }
  if (style.overflowY !== 'visible' && e.tagName !== 'TEXTAREA' &&
      e.scrollHeight > e.clientHeight + 1) {
    found.push(name(e) + ' cut off below');
  }
}
for (const group of ['#tools', '#keypad', '#pad', '#again-row', '#entry']) {
  const items = [...document.querySelectorAll(group + ' > *')].filter(shown);
  for (let i = 0; i < items.length; i++) {
    for (let j = i + 1; j < items.length; j++) {
      // Line by line: a text that wraps is not its bounding box.
      const over = [...items[i].getClientRects()].some((a) => a.width > 0 &&
          [...items[j].getClientRects()].some((b) => b.width > 0 && a.left < b.right - 0.5 &&
              b.left < a.right - 0.5 && a.top < b.bottom - 0.5 && b.top < a.bottom - 0.5));
      if (over) found.push(name(items[i]) + ' over ' + name(items[j]));
    }
  }
}
if (document.documentElement.scrollWidth > width) found.push('sideways scrolling');
return found;
"""

SHOWN_SCRIPT = """
return {language: loftan.language, lang: document.documentElement.lang,
        keys: document.getElementById('keys-toggle').textContent,
        manual: document.getElementById('manual-link').getAttribute('href'),
        screenLine: !document.getElementById('english').hidden,
        empty: [...document.querySelectorAll('[data-t], [data-t-marked]')]
            .filter((e) => !e.textContent.trim() || /undefined/.test(e.textContent))
            .map((e) => e.dataset.t || e.dataset.tMarked)};
"""


class Languages(PageTest):
    def tearDown(self):
        EndEmulation()
        Cdp('Emulation.setUserAgentOverride', userAgent=Js('return navigator.userAgent'),
            acceptLanguage='en-US')
        Js('localStorage.removeItem("loftan.language")')
        super().tearDown()

    def test_the_browser_languages_pick_the_catalogue_and_the_menu_is_remembered(self):
        serbian_manual = os.path.exists(os.path.join(args.site, 'manual.sr.html'))
        sr_manual = 'manual.sr.html' if serbian_manual else 'manual.html'
        # the browser's languages, the menu's stored choice; then what the page shows
        cases = [
            ('sr-Latn-RS,sr', None, 'sr@latin', 'sr-Latn', 'Tasteri', sr_manual, False),
            ('sr-RS,en', None, 'sr', 'sr', 'Тастери', sr_manual, False),
            ('sr-Cyrl', None, 'sr', 'sr', 'Тастери', sr_manual, False),
            ('de-AT,de', None, 'de', 'de', 'Tasten', 'manual.html', True),
            ('fr-FR,de', None, 'de', 'de', 'Tasten', 'manual.html', True),
            ('fr-FR,ja', None, 'en', 'en', 'Keys', 'manual.html', True),
            ('en-GB,de', None, 'en', 'en', 'Keys', 'manual.html', True),
            ('sr-Latn-RS', 'de', 'de', 'de', 'Tasten', 'manual.html', True),
            ('de', 'en', 'en', 'en', 'Keys', 'manual.html', True),
            ('de', 'xx-not-a-catalogue', 'de', 'de', 'Tasten', 'manual.html', True),
        ]
        for accept, stored, language, lang, keys, manual, line in cases:
            with self.subTest(accept=accept, stored=stored):
                OpenInLanguage(accept, stored)
                self.assertEqual(Js(SHOWN_SCRIPT),
                                 {'language': language, 'lang': lang, 'keys': keys,
                                  'manual': manual, 'screenLine': line, 'empty': []})
        # Every catalogue is in the menu, named in its own language; the choice outlives a
        # reload, whatever the browser prefers.
        OpenInLanguage('sr-Latn')
        options = Js('return [...document.querySelectorAll("#language option")]'
                     '.map((o) => [o.value, o.textContent])')
        self.assertEqual(options, [['en', 'English'], ['de', 'Deutsch'],
                                   ['sr', 'Српски (ћирилица)'], ['sr@latin', 'Srpski (latinica)']])
        Js('const menu = document.getElementById("language"); menu.value = "de";'
           'menu.dispatchEvent(new Event("change"))')
        self.assertEqual(Js(SHOWN_SCRIPT)['keys'], 'Tasten')
        browser.refresh()
        WaitFor('the page', lambda: Js('return window.loftan && window.loftan.state') == 'ready')
        self.assertEqual(Js(SHOWN_SCRIPT)['language'], 'de')

    def test_the_single_files_manual_is_inside_it_in_its_language(self):
        # Copied alone (here to a folder of its own), the single file still opens the manual of
        # its language: by the browser's languages, then by the menu.
        folder = tempfile.mkdtemp(prefix='loftan-single-')
        self.addCleanup(shutil.rmtree, folder, True)
        single = os.path.join(folder, 'loftan.html')
        shutil.copy(args.single, single)
        Cdp('Emulation.setUserAgentOverride', userAgent=Js('return navigator.userAgent'),
            acceptLanguage='sr-Latn-RS')
        OpenPage(INI_V_N, url='file://' + single)
        Js('localStorage.removeItem("loftan.language")')
        browser.refresh()
        WaitFor('the page', lambda: Js('return window.loftan && window.loftan.state') == 'ready')
        # the menu's choice (None: the browser's); then the manual's language and title
        cases = [(None, 'sr-Latn', 'Uputstvo za Loftan'), ('en', 'en', 'Loftan manual'),
                 ('sr', 'sr-Latn', 'Uputstvo za Loftan'), ('de', 'en', 'Loftan manual')]
        page = browser.driver.current_window_handle
        for chosen, lang, title in cases:
            with self.subTest(chosen=chosen):
                if chosen:
                    Js('const menu = document.getElementById("language");'
                       'menu.value = arguments[0]; menu.dispatchEvent(new Event("change"))', chosen)
                Js('document.getElementById("manual-link").click()')
                WaitFor('the manual opened', lambda: len(browser.driver.window_handles) == 2)
                browser.driver.switch_to.window(
                    next(h for h in browser.driver.window_handles if h != page))
                try:
                    WaitFor('the manual', lambda: Js('return document.readyState') == 'complete')
                    self.assertEqual(Js('return [document.documentElement.lang, document.title,'
                                        'document.querySelector("h1").textContent,'
                                        'document.querySelectorAll("h2").length > 3]'),
                                     [lang, title, title, True])
                finally:
                    browser.driver.close()
                    browser.driver.switch_to.window(page)

    def test_a_run_speaks_the_language_and_its_picture_stays_the_programs(self):
        OpenInLanguage('de')
        Click()
        WaitRunning()
        Type('50\r45\r')
        picture = WaitAsk(6)
        WaitSaid('Wurf 1: Kreise')
        self.assertIn('Anfangsgeschwindigkeit = 50 m/s,   Winkel = 45°',
                      Js('return document.getElementById("english-text").textContent'))
        self.assertIn('Wurfweite 254.84 m',
                      Js('return document.getElementById("textbook").textContent'))
        self.assertSamePicture(picture, Headless(INI_V_N, '50\r45\r').picture, 'German page')
        Type('\x1b')
        WaitEnded()
        self.assertEqual(Js('return document.getElementById("message-text").textContent'),
                         'Loftan wurde beendet: Escape wurde gedrückt.')

    def test_a_refused_loftan_ini_is_explained_in_the_page_language(self):
        # The module's diagnosis in the page's language, and in the menu's when it changes
        # after the end; the console line stays the program's.
        ini = 'CURSOR = X\r\nSOUND = Y\r\n'
        OpenInLanguage('de', ini=ini)
        Click()
        WaitRunning()
        record = WaitEnded()
        self.assertEqual(record['status'], 77)
        self.assertEqual(record['console'], Headless(ini, '').Console())
        message = 'return document.getElementById("message-text").textContent'
        shown = [('de', 'Zeile 1: Das letzte Zeichen des Werts ist "X": Loftan nimmt das letzte '
                        'Zeichen vor dem Zeilenende, und das muss H (ein waagrechter Cursor) oder '
                        'V (ein senkrechter) sein.'),
                 ('sr@latin', 'Red 1: Poslednji znak vrednosti je "X": Loftan uzima poslednji '
                              'znak pre kraja reda, a on mora da bude H (vodoravni kursor) ili V '
                              '(uspravni).'),
                 ('en', 'Line 1: The value ends in "X": Loftan takes the last character before '
                        'the line end, which must be H (a horizontal cursor) or V (a vertical '
                        'one).')]
        for code, diagnosis in shown:
            with self.subTest(code):
                if code != 'de':
                    Js('const menu = document.getElementById("language");'
                       'menu.value = arguments[0]; menu.dispatchEvent(new Event("change"))', code)
                self.assertIn(diagnosis, Js(message))
                self.assertFalse(Js('return document.getElementById("again").hidden'))

    def test_no_text_is_cut_off_or_overlapping_in_any_catalogue_or_the_pseudo_locale(self):
        pseudo = PseudoCatalogue()
        self.assertTrue(all(text.startswith('[') and text.endswith(']')
                            for key, text in pseudo['texts'].items() if key != 'manualFile'))
        for width, height, mobile in [(412, 915, True), (1024, 768, False)]:
            for language in ['en', 'sr@latin', 'sr', 'de', 'pseudo']:
                with self.subTest(size='%dx%d' % (width, height), language=language):
                    Emulate(width, height, mobile)
                    OpenInLanguage('en', None if language == 'pseudo' else language)
                    if language == 'pseudo':
                        Js('loftan.addCatalogue("pseudo", arguments[0])', pseudo)
                    if not mobile:
                        Click('#keys-toggle')
                    Js('document.getElementById("console-box").open = true')
                    self.assertEqual(Js(MISFITS_SCRIPT), [], 'at the start')
                    Js('loftan.start(null)')
                    WaitRunning()
                    Type('\x1b')
                    WaitEnded()
                    self.assertEqual(Js(MISFITS_SCRIPT), [], 'at the end')


class SettingsBounds(PageTest):
    def Note(self):
        return Js('const n = document.getElementById("ini-status");'
                  'return n.hidden ? "" : n.textContent')

    def test_a_huge_paste_is_cut_and_kept(self):
        OpenPage(INI_V_N)
        Js('const editor = document.getElementById("ini"); editor.focus(); editor.select();'
           'document.execCommand("insertText", false, "CURSOR = V\\\\r\\\\nSOUND = N\\\\r\\\\n" +'
           '                     "x".repeat(10 * 1024 * 1024));')
        stored = Js('return JSON.parse(localStorage.getItem("loftan.ini"))')
        self.assertEqual(len(stored['bytes']), 4096)
        self.assertTrue(stored['bytes'].startswith(INI_V_N))
        self.assertIn('Cut to 4096 bytes', self.Note())
        browser.refresh()
        WaitFor('the page', lambda: Js('return window.loftan && window.loftan.state') == 'ready')
        self.assertEqual(len(Js('return JSON.parse(localStorage.getItem("loftan.ini")).bytes')),
                         4096)
        WatchRuns()
        Click()
        WaitRunning()
        self.assertSamePicture(WaitAsk(0), Headless(INI_V_N + 'x' * (4096 - len(INI_V_N)),
                                                    '').picture, 'after the paste')

    def test_a_refused_store_says_not_saved(self):
        OpenPage(INI_V_N)
        Js('Storage.prototype.setItem = function() {'
           '  throw new DOMException("The quota has been exceeded.", "QuotaExceededError"); }')
        Click('input[name=cursor][value=H]')
        self.assertTrue(self.Note().startswith('not saved: '), self.Note())
        self.assertIn('quota', self.Note())
        Click()  # the file as shown is the one the program gets
        WaitRunning()
        self.assertSamePicture(WaitAsk(0), Headless('CURSOR = H\r\nSOUND = N\r\n', '').picture,
                               'unsaved file used')

    def test_a_store_that_is_not_bytes_is_damaged(self):
        OpenPage(INI_V_N)
        Js('localStorage.setItem("loftan.ini", JSON.stringify('
           '{present: true, bytes: "CURSOR = V\\r\\nSOUND = \\u0100\\r\\n"}))')
        browser.refresh()
        WaitFor('the page', lambda: Js('return window.loftan && window.loftan.state') == 'ready')
        WatchRuns()
        self.assertIn('damaged', self.Note())
        with open(os.path.join(SOURCE, 'loftan.ini'), 'rb') as f:
            sample = f.read().decode('latin-1')
        self.assertEqual(Js('return document.getElementById("ini").value'),
                         sample.replace('\r', '\\r').replace('\n', '\\n\n'))
        Click()
        WaitRunning()
        self.assertSamePicture(WaitAsk(0), Headless(sample, '').picture, 'the sample used')


class LastPicture(PageTest):
    def test_ctrl_break_with_a_key_waiting_shows_the_last_picture(self):
        OpenPage(INI_V_N)
        Click()
        WaitRunning()
        Type(LONG_SHOT)
        WaitFor('the flight', lambda: sum(d['ms'] == 25 for d in Record()['delays']) >= 20)
        Type('7')
        CtrlBreak()
        record = WaitEnded()
        self.assertEqual(record['status'], 255)
        reference = Headless(INI_V_N, '', 'type 1000\\r45\\r\nwait 1000\ntype 7\nbreak\n')
        self.assertEqual(reference.Exit() & 0xFF, 255)
        self.assertSamePicture(CanvasNow(), reference.picture, 'Ctrl-Break, a key waiting')


class Installable(PageTest):
    def test_manifest_and_icons(self):
        OpenPage(INI_V_N)
        manifest = JsAsync('''
            const done = arguments[arguments.length - 1];
            const link = document.querySelector('link[rel=manifest]');
            fetch(link.href).then(r => r.text()).then(done, e => done(String(e)));''')
        manifest = json.loads(manifest)
        for key in ['name', 'short_name', 'start_url', 'display', 'background_color',
                    'theme_color', 'icons']:
            self.assertIn(key, manifest)
        self.assertEqual(manifest['display'], 'standalone')
        purposes = set()
        for icon in manifest['icons']:
            size = JsAsync('''
                const done = arguments[arguments.length - 1];
                const image = new Image();
                image.onload = () => done([image.naturalWidth, image.naturalHeight]);
                image.onerror = () => done(null);
                image.src = arguments[0];''', icon['src'])
            self.assertEqual('%dx%d' % tuple(size), icon['sizes'], icon['src'])
            purposes.add(icon['purpose'])
        self.assertEqual({manifest['icons'][0]['sizes'], manifest['icons'][1]['sizes']},
                         {'192x192', '512x512'})
        self.assertIn('maskable', purposes)
        favicon = JsAsync('''
            const done = arguments[arguments.length - 1];
            const image = new Image();
            image.onload = () => done(image.naturalWidth);
            image.onerror = () => done(0);
            image.src = document.querySelector('link[rel=icon]').href;''')
        self.assertGreater(favicon, 0)


@Core
class Offline(PageTest):
    """On a copy of the site with a server of its own, so its service worker stays there."""

    def setUp(self):
        super().setUp()
        self.folder = tempfile.mkdtemp(prefix='loftan-site-')
        self.site = os.path.join(self.folder, 'site')
        shutil.copytree(args.site, self.site)
        self.server, self.url = StartServer(self.site)

    def tearDown(self):
        browser.get('about:blank')
        if self.server.poll() is None:
            StopServer(self.server)
        shutil.rmtree(self.folder, ignore_errors=True)
        super().tearDown()

    def Caches(self):
        return JsAsync('''
            const done = arguments[arguments.length - 1];
            caches.keys().then(done, () => done(null));''')

    def WaitControlled(self, url=None):
        url = url or self.url
        OpenPage(INI_V_N, url=url)
        WaitFor('the service worker installed', lambda: JsAsync('''
            const done = arguments[arguments.length - 1];
            navigator.serviceWorker.getRegistration().then((r) => done(!!(r && r.active)),
                                                           () => done(false));'''))
        if not Js('return navigator.serviceWorker.controller !== null'):
            # Firefox may leave the page its worker claimed uncontrolled until the next visit;
            # the visit after the first is what a pupil offline makes.
            OpenPage(INI_V_N, url=url)
        try:
            WaitFor('the service worker', lambda: Js('return navigator.serviceWorker.controller '
                                                     '!== null'))
        except AssertionError:
            raise AssertionError('no service worker controls the page: %s' % JsAsync('''
                const done = arguments[arguments.length - 1];
                navigator.serviceWorker.getRegistration().then(
                    (r) => done(r ? {installing: r.installing && r.installing.state,
                                     waiting: r.waiting && r.waiting.state,
                                     active: r.active && r.active.state} : 'none'),
                    (e) => done(String(e)));'''))

    def test_runs_a_shot_offline_after_one_visit(self):
        self.WaitControlled()
        # Offline as a pupil's laptop is when the school's server is gone: nothing answers.
        StopServer(self.server)
        browser.refresh()
        WaitFor('the page offline', lambda: Js('return window.loftan && loftan.state') == 'ready')
        WatchRuns()
        Click()
        WaitRunning()
        Type('50\r45\r')
        self.assertSamePicture(WaitAsk(6), Headless(INI_V_N, '50\r45\r').picture, 'offline')
        ok = JsAsync('''
            const done = arguments[arguments.length - 1];
            fetch('manual.html').then(r => r.text()).then(t => done(t.includes('<h2')),
                                                             () => done(false));''')
        self.assertTrue(ok, 'the manual offline')

    def test_the_cache_holds_the_files_not_their_gzip_copies(self):
        # The server sends the module gzipped; the cache must keep what the page reads.
        module = os.path.join(self.site, 'loftan.wasm')
        self.assertTrue(os.path.exists(module + '.gz'), 'the site has no gzip copy to test')
        self.WaitControlled()
        name = WaitFor('the cache', lambda: self.Caches())[0]
        cached = JsAsync('''
            const done = arguments[arguments.length - 1];
            caches.open(arguments[0]).then((cache) => cache.match('loftan.wasm'))
                .then((r) => r.arrayBuffer()).then((b) => done(Array.from(new Uint8Array(b))),
                                                   () => done(null));''', name)
        with open(module, 'rb') as f:
            self.assertEqual(bytes(cached), f.read())

    def test_a_new_build_replaces_the_cache(self):
        self.WaitControlled()
        old = WaitFor('the cache', lambda: self.Caches())
        # Named for the site's folder, then the build (its version and content).
        self.assertEqual(len(old), 1)
        prefix = 'loftan %s ' % self.url
        self.assertTrue(old[0].startswith(prefix + 'loftan-'), old)
        worker = os.path.join(self.site, 'sw.js')
        with open(worker) as f:
            text = f.read()
        with open(worker, 'w') as f:
            f.write(text.replace(old[0][len(prefix):], 'loftan-next-build'))
        browser.refresh()
        WaitFor('the new cache alone', lambda: self.Caches() == [prefix + 'loftan-next-build'])

    def test_an_update_behind_a_plain_server_reaches_the_pupil_after_one_reload(self):
        # Python's own http.server, as a school may host an unzipped release: Last-Modified, no
        # Cache-Control, and old file times, so the browser's HTTP cache keeps what it fetched.
        StopServer(self.server)
        Aged(self.site, 1)
        self.server, self.url = StartPlainServer(self.site)
        self.WaitControlled()
        # Version B in the same folder: other bytes in the page and the module's script, its
        # worker made by the build's own rule.
        Rebuilt(self.site, 'version B')
        Aged(self.site, 2)
        browser.refresh()
        # The page reloads itself into B, so a look can come while the new document has no body.
        WaitFor('version B shown', lambda: Js('return !!document.body && document.body.innerHTML'
                                              '.includes("version B")'), limit=LIMIT_S * 2)
        names = WaitFor('B alone cached', lambda: len(self.Caches() or []) == 1 and self.Caches())
        with open(os.path.join(self.site, 'sw.js')) as f:
            self.assertIn(names[0].split(' ')[-1], f.read())
        for name in ('./', 'index.html', 'loftan.js'):
            self.assertTrue(JsAsync('''
                const done = arguments[arguments.length - 1];
                caches.open(arguments[0]).then((cache) => cache.match(arguments[1]))
                    .then((hit) => hit.text()).then((text) => done(text.includes('version B')),
                                                    (e) => done(String(e)));''',
                names[0], name), name + " in B's cache is not B's")

    def test_two_versions_in_two_folders_both_run_offline(self):
        StopServer(self.server)
        folders = ['loftan-1.1-web', 'loftan-1.2-web']
        for name in folders:
            shutil.copytree(args.site, os.path.join(self.folder, name))
        Rebuilt(os.path.join(self.folder, folders[1]), 'version 1.2')
        self.server, root = StartPlainServer(self.folder)
        for name in folders:
            self.WaitControlled(root + name + '/')
        self.assertEqual(len(self.Caches()), 2)
        StopServer(self.server)
        for name in folders:
            with self.subTest(name):
                browser.get(root + name + '/')
                WaitFor('the page offline', lambda: Js('return window.loftan && loftan.state')
                        == 'ready')
                WatchRuns()
                Click()
                WaitRunning()
                self.assertSamePicture(WaitAsk(0), Headless(INI_V_N, '').picture, name)


def main():
    global args
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('--site', required=True, help='the folder with index.html')
    parser.add_argument('--single', required=True, help='the single-file loftan.html')
    parser.add_argument('--headless', required=True, help='the loftan-headless executable')
    parser.add_argument('--engine', default='chromium',
                        choices=engines.NAMES + engines.OTHER_NAMES,
                        help='the browser engine (default chromium)')
    parser.add_argument('--npm', default=None,
                        help="where the Firefox driver's npm packages are installed (default: "
                             "test-npm beside the site folder)")
    parser.add_argument('--output', default=os.path.join(tempfile.gettempdir(), 'loftan-web'),
                        help='where failing comparisons leave their pictures')
    parser.add_argument('--axe', help='axe.min.js (default: the one scripts/web.sh installed '
                        'beside the site, in npm/node_modules/axe-core)')
    args, rest = parser.parse_known_args()
    args.headless = os.path.abspath(args.headless)
    if args.axe is None:
        args.axe = os.path.join(os.path.dirname(os.path.abspath(args.site)), 'npm',
                                'node_modules', 'axe-core', 'axe.min.js')
    if args.npm is None:
        args.npm = os.path.join(os.path.dirname(os.path.abspath(args.site)), 'test-npm')
    # An interrupted run still stops the browser, its display, the sound daemon and the server.
    signal.signal(signal.SIGTERM, signal.default_int_handler)
    try:
        unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
    except KeyboardInterrupt:
        tearDownModule()
        raise


if __name__ == '__main__':
    main()
