"""The three browser engines the page is tested in, behind one interface:

- chromium: Debian's Chromium through chromedriver (Selenium), headless; the DevTools protocol
  gives touch, a phone's viewport and network emulation.
- webkitgtk: WebKitGTK's MiniBrowser through WebKitWebDriver (Selenium) on a private Xvfb
  display; its touch actions arrive at the page as mouse events, and its viewport is the window.
- firefox: Debian's firefox-esr, headless, over WebDriver BiDi by puppeteer-core (npm, no
  browser of its own), through a small Node bridge (firefox/bridge.js); its viewport emulation
  has no coarse pointer.
- wpe (on request only): WPE WebKit's cog, headless, through WPEWebDriver; an older engine
  (Debian's 2.38) whose view keeps one size and whose touch arrives as mouse events.

Each starts with a private PulseAudio daemon's null sink as its sound output (started by
Audio), so AudioContexts run as on a machine with sound, and what they play can be recorded.

Each runs with a home folder of its own (Home), whose download folder takes the files the page
saves: a test run writes nothing into the user's own Downloads.
"""
import array
import base64
import io
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'support'))
import loftan_support  # noqa: E402
NAMES = ('chromium', 'webkitgtk', 'firefox')
# Run only when asked for by name.
OTHER_NAMES = ('wpe',)
# The window: larger than the picture, so nothing is cropped.
WINDOW = (1280, 1024)
MINIBROWSER = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser'


class Home:
    """An empty home folder for a browser's processes, removed by remove(): HOME and the XDG
    folders point into it, and its download folder (downloads, also what the XDG user-dirs
    file names, which WebKit's browsers read) is where the engine is told to save. That is not
    the home's Downloads, so that an engine which saves to its default folder is seen."""

    def __init__(self, name):
        self.folder = tempfile.mkdtemp(prefix='loftan-%s-home-' % name)
        self.downloads = os.path.join(self.folder, 'saved')
        config = os.path.join(self.folder, '.config')
        os.makedirs(self.downloads)
        os.makedirs(config)
        with open(os.path.join(config, 'user-dirs.dirs'), 'w') as f:
            f.write('XDG_DOWNLOAD_DIR="%s"\n' % self.downloads)
        self.env = {'HOME': self.folder, 'XDG_CONFIG_HOME': config,
                    'XDG_CACHE_HOME': os.path.join(self.folder, '.cache'),
                    'XDG_DATA_HOME': os.path.join(self.folder, '.local', 'share')}

    def saved(self):
        """The files the engine saved, by name."""
        return sorted(os.listdir(self.downloads))

    def clear(self):
        """Empties the download folder (an engine may keep a file's name and replace the file)."""
        for name in os.listdir(self.downloads):
            os.remove(os.path.join(self.downloads, name))

    def strays(self):
        """Files named as the page's saves anywhere in the home folder but its download folder
        (an engine that ignored where it was told to save)."""
        found = []
        for top, folders, files in os.walk(self.folder):
            if os.path.abspath(top) != self.downloads:
                found += [os.path.join(top, f) for f in files if f.startswith('loftan')]
        return found

    def remove(self):
        shutil.rmtree(self.folder, ignore_errors=True)


# Keys by one name each, as each driver spells them.
KEYS = ('Enter', 'Escape', 'Tab', 'Backspace', 'F5', 'ArrowDown', 'PageDown', 'Control', 'Alt',
        'Shift', 'Pause')


def Steps(*items):
    """Key steps from items: text (\\r is Enter, \\x1b Escape), a key's name, or a chord
    ('Control', 'Pause') of modifiers and a last key. Each step is (what, value) with what
    'type', 'press', 'down' or 'up'."""
    steps = []
    for item in items:
        if isinstance(item, tuple):
            steps += [('down', key) for key in item[:-1]]
            steps.append(('press', item[-1]))
            steps += [('up', key) for key in reversed(item[:-1])]
        elif item in KEYS:
            steps.append(('press', item))
        else:
            text = ''
            for ch in item:
                special = {'\r': 'Enter', '\x1b': 'Escape', '\t': 'Tab', '\b': 'Backspace'}.get(ch)
                if special:
                    if text:
                        steps.append(('type', text))
                        text = ''
                    steps.append(('press', special))
                else:
                    text += ch
            if text:
                steps.append(('type', text))
    return steps


class Engine:
    """What every engine offers the tests. Pages are addressed by URL; scripts are function
    bodies that read their parameters from `arguments` (an asynchronous one is handed a last
    argument to call with its result)."""
    name = None
    # How a tap reaches the page: 'touch' events, or 'mouse' events where the driver turns a
    # touch action into a mouse's.
    tap_arrives_as = 'touch'
    # Whether a phone's viewport can be emulated with a coarse pointer (the keypad shows itself).
    coarse_pointer = True
    # Whether the driver reads the page's console errors.
    reads_console = True
    # Whether a key the driver types activates the focused button (Enter, Space), as a user's
    # does.
    keys_press_buttons = True
    # Whether a page's generated file (a link with download) is downloaded, not opened.
    downloads = True
    # The browser's own home folder (Home), its download folder inside.
    home = None

    def get(self, url):
        raise NotImplementedError

    def refresh(self):
        raise NotImplementedError

    def js(self, script, *values):
        raise NotImplementedError

    def js_async(self, script, *values):
        raise NotImplementedError

    def keys(self, *items):
        """Types items (see Steps) into the focused element."""
        raise NotImplementedError

    def click_at(self, x, y):
        raise NotImplementedError

    def tap_at(self, x, y):
        raise NotImplementedError

    def viewport(self, width, height, mobile=False):
        """Sets the page's viewport (the window's inside, scrollbars included); mobile: a phone's
        (touch, a coarse pointer) where the engine can. The size it got, as (width, height)."""
        raise NotImplementedError

    def end_viewport(self):
        self.viewport(*WINDOW)

    def screenshot(self):
        """What the viewport shows, as an RGB picture."""
        raise NotImplementedError

    def errors(self):
        """Console errors the page logged since the last call (warnings do not count)."""
        raise NotImplementedError

    def quit(self):
        raise NotImplementedError

    def root_pid(self):
        """The process the browser's processes descend from (for the benchmarks' CPU time)."""
        raise NotImplementedError

    # Shared by all: where an element is, and clicks and taps on its centre.
    def centre(self, selector):
        r = self.js('const e = document.querySelector(arguments[0]);'
                    'if (!e) return null; e.scrollIntoView({block: "nearest"});'
                    'const r = e.getBoundingClientRect();'
                    'return [r.left + r.width / 2, r.top + r.height / 2]', selector)
        if r is None:
            raise AssertionError('no element ' + selector)
        return r

    def click(self, selector):
        self.click_at(*self.centre(selector))

    def tap(self, selector):
        self.tap_at(*self.centre(selector))


# ---- Selenium: Chromium and WebKitGTK

class _Selenium(Engine):
    def __init__(self, driver):
        self.driver = driver
        self.key_names = _SeleniumKeys()

    def get(self, url):
        self.driver.get(url)

    def refresh(self):
        self.driver.refresh()

    def js(self, script, *values):
        return self.driver.execute_script(script, *values)

    def js_async(self, script, *values):
        return self.driver.execute_async_script(script, *values)

    def keys(self, *items):
        from selenium.webdriver.common.action_chains import ActionChains
        chain = ActionChains(self.driver)
        for what, value in Steps(*items):
            key = self.key_names.get(value, value)
            if what == 'type':
                chain.send_keys(value)
            elif what == 'press':
                chain.send_keys(key)
            elif what == 'down':
                chain.key_down(key)
            else:
                chain.key_up(key)
        chain.perform()

    def click_at(self, x, y):
        from selenium.webdriver.common.actions.action_builder import ActionBuilder
        actions = ActionBuilder(self.driver)
        actions.pointer_action.move_to_location(int(x), int(y)).click()
        actions.perform()

    def tap_at(self, x, y):
        from selenium.webdriver.common.actions import interaction
        from selenium.webdriver.common.actions.action_builder import ActionBuilder
        from selenium.webdriver.common.actions.pointer_input import PointerInput
        finger = PointerInput(interaction.POINTER_TOUCH, 'finger')
        actions = ActionBuilder(self.driver, mouse=finger)
        actions.pointer_action.move_to_location(int(x), int(y)).pointer_down().pointer_up()
        actions.perform()

    def screenshot(self):
        return Image.open(io.BytesIO(self.driver.get_screenshot_as_png())).convert('RGB')


def _SeleniumKeys():
    from selenium.webdriver.common.keys import Keys
    return {'Enter': Keys.ENTER, 'Escape': Keys.ESCAPE, 'Tab': Keys.TAB,
            'Backspace': Keys.BACKSPACE, 'F5': Keys.F5, 'ArrowDown': Keys.ARROW_DOWN,
            'PageDown': Keys.PAGE_DOWN, 'Control': Keys.CONTROL, 'Alt': Keys.ALT, 'Shift': Keys.SHIFT, 'Pause': Keys.PAUSE}


class Chromium(_Selenium):
    name = 'chromium'

    def __init__(self):
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service
        self.profile = tempfile.mkdtemp(prefix='loftan-chromium-')
        self.home = Home(self.name)
        options = webdriver.ChromeOptions()
        options.binary_location = '/usr/bin/chromium'
        flags = ['--headless=new', '--disable-gpu', '--disable-background-networking',
                 '--disable-component-update', '--disable-sync', '--no-first-run',
                 '--window-size=%d,%d' % WINDOW, '--force-device-scale-factor=1',
                 '--force-color-profile=srgb', '--user-data-dir=' + self.profile,
                 # The start click is a user's gesture, as in a desktop's Chromium.
                 '--autoplay-policy=user-gesture-required']
        if os.geteuid() == 0:
            flags.append('--no-sandbox')  # Chromium's sandbox refuses to run as root
        for flag in flags:
            options.add_argument(flag)
        options.set_capability('goog:loggingPrefs', {'browser': 'ALL'})
        # Saved files into the home's download folder, without asking.
        options.add_experimental_option('prefs', {
            'download.default_directory': self.home.downloads,
            'download.prompt_for_download': False})
        try:
            driver = webdriver.Chrome(
                service=Service('/usr/bin/chromedriver', env=dict(os.environ, **self.home.env)),
                options=options)
        except Exception:
            shutil.rmtree(self.profile, ignore_errors=True)
            self.home.remove()
            raise
        super().__init__(driver)

    def root_pid(self):
        return self.driver.service.process.pid

    def cdp(self, command, **params):
        return self.driver.execute_cdp_cmd(command, params)

    def tap_at(self, x, y):
        # Touch events as a touch screen sends them (the page is under a phone's emulation).
        self.cdp('Input.dispatchTouchEvent', type='touchStart', touchPoints=[{'x': x, 'y': y}])
        self.cdp('Input.dispatchTouchEvent', type='touchEnd', touchPoints=[])

    def viewport(self, width, height, mobile=False):
        self.cdp('Emulation.setDeviceMetricsOverride', width=width, height=height,
                 deviceScaleFactor=1, mobile=mobile)
        self.cdp('Emulation.setTouchEmulationEnabled', enabled=mobile,
                 maxTouchPoints=5 if mobile else 1)
        return width, height

    def end_viewport(self):
        self.cdp('Emulation.clearDeviceMetricsOverride')
        self.cdp('Emulation.setTouchEmulationEnabled', enabled=False)

    def errors(self):
        return [entry['message'] for entry in self.driver.get_log('browser')
                if entry['level'] == 'SEVERE']

    def quit(self):
        try:
            self.driver.quit()
        finally:
            shutil.rmtree(self.profile, ignore_errors=True)
            self.home.remove()


class WebKitGTK(_Selenium):
    name = 'webkitgtk'
    tap_arrives_as = 'mouse'
    coarse_pointer = False
    reads_console = False

    def __init__(self):
        from selenium import webdriver
        from selenium.webdriver.webkitgtk.service import Service
        self.display = loftan_support.XScreen(1600, 1200)
        self.home = Home(self.name)
        options = webdriver.WebKitGTKOptions()
        options.binary_location = MINIBROWSER
        options.add_argument('--automation')
        # Classic scrollbars that take room, as on a school's desktop.
        options.overlay_scrollbars_enabled = False
        env = dict(os.environ, DISPLAY=self.display.display, GTK_OVERLAY_SCROLLING='0',
                   # Software drawing: Xvfb has no GPU, and the picture is compared exactly.
                   WEBKIT_DISABLE_COMPOSITING_MODE='1', LIBGL_ALWAYS_SOFTWARE='1',
                   **self.home.env)
        # Selenium's WebKitGTK class passes no environment to the driver: its service and a
        # remote session on it instead.
        self.service = Service('/usr/bin/WebKitWebDriver', env=env)
        try:
            self.service.start()
            driver = webdriver.Remote(command_executor=self.service.service_url,
                                      desired_capabilities=options.to_capabilities())
        except Exception:
            self.service.stop()
            self.display.stop()
            self.home.remove()
            raise
        super().__init__(driver)
        self.end_viewport()

    def viewport(self, width, height, mobile=False):
        # The window's size less what its frame takes: set, then corrected by what the page
        # sees. MiniBrowser's toolbar keeps its window from getting narrower than about 450 px.
        self.driver.set_window_rect(0, 0, width, height)
        for _ in range(3):
            inner = self.js('return [window.innerWidth, window.innerHeight]')
            if inner == [width, height]:
                break
            rect = self.driver.get_window_rect()
            self.driver.set_window_rect(0, 0, rect['width'] + width - inner[0],
                                        rect['height'] + height - inner[1])
        return tuple(self.js('return [window.innerWidth, window.innerHeight]'))

    def errors(self):
        return []  # WebKitWebDriver gives no console log

    def root_pid(self):
        return self.service.process.pid

    def quit(self):
        try:
            self.driver.quit()
        finally:
            self.service.stop()
            self.display.stop()
            self.home.remove()


class WPE(_Selenium):
    """WPE WebKit's cog browser, headless (its own platform module: no display at all), through
    WPEWebDriver. Not among the test command's engines: it is older than the others (Debian's
    2.38), its starts are counted by bench/web_wpe.py, and the saving case runs in it on request.
    Its view keeps the size it started with (800 x 600)."""
    name = 'wpe'
    tap_arrives_as = 'mouse'
    coarse_pointer = False
    reads_console = False
    # cog downloads no page's file: it opens the link where the link points, and a link to a
    # new tab in its one view.
    downloads = False

    def __init__(self, env=None):
        from selenium import webdriver
        from selenium.webdriver.wpewebkit.service import Service
        options = webdriver.WPEWebKitOptions()
        options.binary_location = '/usr/bin/cog'
        for flag in ('--automation', '--platform=headless'):
            options.add_argument(flag)
        # The driver matches the name against the browser it starts: Selenium's default
        # (MiniBrowser) is refused for cog as "Failed to match capabilities".
        options.set_capability('browserName', 'cog')
        # Its log is a line for every load: the session's errors say what failed.
        self.home = Home(self.name)
        self.service = Service('/usr/bin/WPEWebDriver', log_path=os.devnull,
                               env=dict(os.environ, **self.home.env, **(env or {})))
        # Its web process now and then spins in its compiled code for ever, and a command then
        # never gets an answer: each is given two minutes.
        from selenium.webdriver.remote.remote_connection import RemoteConnection
        RemoteConnection.set_timeout(120)
        try:
            self.service.start()
            driver = webdriver.Remote(command_executor=self.service.service_url,
                                      desired_capabilities=options.to_capabilities())
        except Exception:
            self.service.stop()
            self.home.remove()
            raise
        finally:
            RemoteConnection.reset_timeout()
        super().__init__(driver)

    def viewport(self, width, height, mobile=False):
        return tuple(self.js('return [window.innerWidth, window.innerHeight]'))

    def end_viewport(self):
        pass

    def errors(self):
        return []  # WPEWebDriver gives no console log

    def root_pid(self):
        return self.service.process.pid

    def quit(self):
        # A web process that spins is not ended by its browser: what the driver started, ended.
        started = _Descendants(self.service.process.pid)
        try:
            self.driver.quit()
        except Exception:
            pass  # the browser did not answer: ended below
        finally:
            self.service.stop()
            for pid, began in started:
                if _Began(pid) == began:  # still that process, not a new one with its number
                    try:
                        os.kill(pid, signal.SIGKILL)
                    except ProcessLookupError:
                        pass
            self.home.remove()


def _Began(pid):
    try:
        with open('/proc/%d/stat' % pid) as f:
            return f.read().rsplit(')', 1)[1].split()[19]
    except OSError:
        return None


def _Descendants(pid):
    """The processes under pid, each as (pid, when it began), from each one's children."""
    found, todo = [], [pid]
    while todo:
        parent = todo.pop()
        try:
            with open('/proc/%d/task/%d/children' % (parent, parent)) as f:
                children = [int(child) for child in f.read().split()]
        except OSError:
            continue
        found += [(child, _Began(child)) for child in children]
        todo += children
    return found


# ---- puppeteer-core over WebDriver BiDi: Firefox

class Firefox(Engine):
    name = 'firefox'
    coarse_pointer = False
    # Its keys reach the page's handlers, but a focused button takes no click from them.
    keys_press_buttons = False

    def __init__(self, node_modules):
        self.profile = tempfile.mkdtemp(prefix='loftan-firefox-')
        self.home = Home(self.name)
        # The bridge's environment is the browser's (puppeteer passes its own on).
        env = dict(os.environ, NODE_PATH=node_modules, PUPPETEER_SKIP_DOWNLOAD='1',
                   **self.home.env)
        self.bridge = subprocess.Popen(
            ['node', os.path.join(HERE, 'firefox', 'bridge.js'), self.profile, str(WINDOW[0]),
             str(WINDOW[1]), self.home.downloads],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, env=env)
        try:
            self._answer()
        except Exception:
            self.quit()
            raise

    def _answer(self):
        line = self.bridge.stdout.readline()
        if not line:
            raise RuntimeError('the Firefox bridge ended (status %s)' % self.bridge.poll())
        answer = json.loads(line)
        if 'error' in answer:
            raise RuntimeError('Firefox: ' + answer['error'])
        return answer['value']

    def _ask(self, op, **params):
        self.bridge.stdin.write(json.dumps(dict(params, op=op)) + '\n')
        self.bridge.stdin.flush()
        return self._answer()

    def get(self, url):
        self._ask('get', url=url)

    def refresh(self):
        self._ask('reload')

    def js(self, script, *values):
        return self._ask('evaluate', body=script, values=list(values), asynchronous=False)

    def js_async(self, script, *values):
        return self._ask('evaluate', body=script, values=list(values), asynchronous=True)

    def keys(self, *items):
        self._ask('keys', keys=[list(step) for step in Steps(*items)])  # puppeteer's key names are ours

    def click_at(self, x, y):
        self._ask('click', x=x, y=y)

    def tap_at(self, x, y):
        self._ask('tap', x=x, y=y)

    def viewport(self, width, height, mobile=False):
        self._ask('viewport', width=width, height=height)
        return width, height

    def screenshot(self):
        return Image.open(io.BytesIO(base64.b64decode(self._ask('screenshot')))).convert('RGB')

    def errors(self):
        return self._ask('errors')

    def root_pid(self):
        return self.bridge.pid

    def quit(self):
        if self.bridge.poll() is None:
            try:
                self.bridge.stdin.write('{"op": "quit"}\n')
                self.bridge.stdin.flush()
                self.bridge.wait(timeout=20)
            except (OSError, subprocess.TimeoutExpired):
                self.bridge.kill()
                self.bridge.wait()
        self.bridge.stdin.close()
        self.bridge.stdout.close()
        shutil.rmtree(self.profile, ignore_errors=True)
        self.home.remove()


def InstallBridge(folder):
    """puppeteer-core as the lock file names it, in folder/node_modules (again only when the lock
    file changed); the folder's node_modules."""
    lock = os.path.join(HERE, 'firefox', 'package-lock.json')
    modules = os.path.join(folder, 'node_modules')
    kept = os.path.join(folder, 'package-lock.json')
    same = os.path.exists(kept) and open(kept, 'rb').read() == open(lock, 'rb').read()
    if not same or not os.path.isdir(os.path.join(modules, 'puppeteer-core')):
        os.makedirs(folder, exist_ok=True)
        for name in ('package.json', 'package-lock.json'):
            shutil.copy(os.path.join(HERE, 'firefox', name), folder)
        subprocess.run(['npm', 'ci', '--prefix', folder, '--ignore-scripts', '--no-audit',
                        '--no-fund'], check=True, stdout=subprocess.DEVNULL,
                       env=dict(os.environ, PUPPETEER_SKIP_DOWNLOAD='1'))
    return modules


def Start(name, npm_folder):
    if name == 'chromium':
        return Chromium()
    if name == 'webkitgtk':
        return WebKitGTK()
    if name == 'firefox':
        return Firefox(InstallBridge(npm_folder))
    if name == 'wpe':
        return WPE()
    raise ValueError('no engine %r (one of %s)' % (name, ', '.join(NAMES + OTHER_NAMES)))


# ---- sound: a private PulseAudio daemon with a null sink

class Audio:
    """A PulseAudio daemon of its own (own runtime folder, no system configuration), whose
    default output is a null sink; browsers started after it play into it (PULSE_SERVER is set
    in this process's environment), and record() reads what they played from its monitor."""
    SINK = 'loftan'
    RATE = 48000

    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix='loftan-pulse-')
        self.socket = os.path.join(self.folder, 'native')
        script = os.path.join(self.folder, 'default.pa')
        with open(script, 'w') as f:
            f.write('load-module module-native-protocol-unix socket=%s auth-anonymous=1\n'
                    'load-module module-null-sink sink_name=%s rate=%d\n'
                    'set-default-sink %s\n' % (self.socket, self.SINK, self.RATE, self.SINK))
        self.env = dict(os.environ, XDG_RUNTIME_DIR=self.folder, PULSE_RUNTIME_PATH=self.folder,
                        HOME=self.folder, PULSE_SERVER='unix:' + self.socket)
        self.process = subprocess.Popen(
            ['pulseaudio', '-n', '--daemonize=no', '--exit-idle-time=-1', '--disable-shm=yes',
             '--use-pid-file=no', '--system=false', '-F', script],
            env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 10
        while not os.path.exists(self.socket):
            if self.process.poll() is not None or time.monotonic() > deadline:
                self.stop()
                raise RuntimeError('PulseAudio did not start')
            time.sleep(0.05)
        self.saved = {key: os.environ.get(key) for key in ('PULSE_SERVER',)}
        os.environ['PULSE_SERVER'] = 'unix:' + self.socket
        self.recorder = None

    def record(self):
        """Starts recording the null sink's monitor (mono 16-bit samples at RATE); returns once
        the samples flow."""
        self.recorder = subprocess.Popen(
            ['parec', '-d', self.SINK + '.monitor', '--raw', '--format=s16le', '--channels=1',
             '--rate=%d' % self.RATE, '--latency-msec=20'],
            env=self.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.recorded = bytearray()
        self.reader = threading.Thread(target=self._Read, daemon=True)
        self.reader.start()
        deadline = time.monotonic() + 10
        while len(self.recorded) < self.RATE // 10:  # 50 ms of it
            if self.recorder.poll() is not None or time.monotonic() > deadline:
                raise RuntimeError('parec records nothing')
            time.sleep(0.01)
        self.recording_since = time.monotonic()
        self.recorded_before = len(self.recorded)

    def _Read(self):
        while True:
            data = self.recorder.stdout.read1(65536)
            if not data:
                return
            self.recorded += data

    def stop_recording(self):
        """The samples recorded since record(), as a list of floats in [-1, 1)."""
        wall = time.monotonic() - self.recording_since
        self.recorder.terminate()
        self.recorder.wait()
        self.reader.join()
        self.recorder.stdout.close()
        self.recorder = None
        data = bytes(self.recorded[:len(self.recorded) // 2 * 2])
        samples = array.array('h')
        samples.frombytes(data)
        # A recorder that lost samples would make a tone look lost.
        if len(samples) < 0.9 * wall * self.RATE:
            raise RuntimeError('parec lost samples: %.2f s recorded in %.2f s'
                               % (len(samples) / self.RATE, wall))
        return [s / 32768 for s in samples]

    def stop(self):
        if self.recorder is not None:
            self.recorder.kill()
            self.recorder.wait()
            self.recorder.stdout.close()
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait()
        for key, value in getattr(self, 'saved', {}).items():
            if value is None:
                os.environ.pop(key, None)
            else:
                os.environ[key] = value
        shutil.rmtree(self.folder, ignore_errors=True)
