#!/usr/bin/python3
"""Pacing and cost of the web page in headless Chromium.

- The flight at 1000 m/s and 45 degrees with sound off: its wall time from the page's record
  of the program's delays against the ideal (steps x 25 ms).
- CPU while a prompt blinks and during that flight, of the page's renderer and of all of
  Chromium (from /proc), side by side with a bare page that only puts the same rectangles
  into a canvas at the same times (replayed from the page's record); goal: at most 1.5 times
  the bare page.
- Navigation to ready (the module fetched and compiled) and start key to first picture, on
  loopback and with the network throttled to 1.6 Mbit/s and 150 ms latency (a first visit);
  goal: the first picture within 150 ms of the key once the page has loaded.

    bench/web_pacing.py [BUILD_WEB] [BUILD]     (defaults: build-web and build)

LOFTAN_BENCH_BLINK_SECONDS (default 10) sets how long the prompt blinks while measured (after
9 s of blinking, once the page has suspended its idle audio output); LOFTAN_BENCH_WINDOW the
window size (default 1280,1024).
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.keys import Keys

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)
SERVE = os.path.join(SOURCE, 'scripts', 'web_serve.py')
STEP_MS = 25
POLL_S = 0.1
SHOT = ('1000', '45')
INI_SILENT = 'CURSOR = H\r\nSOUND = N\r\n'
# 1.6 Mbit/s and 150 ms, as a school's shared line may give.
THROTTLED = {'offline': False, 'latency': 150, 'downloadThroughput': 1.6e6 / 8,
             'uploadThroughput': 1.6e6 / 8}

# Puts the recorded rectangles into a canvas at the recorded times, and nothing else.
BARE_PAGE = '''<!doctype html>
<html><head><meta charset="utf-8"><title>bare canvas</title>
<style>html, body { margin: 0; background: #000; }
canvas { width: %(width)dpx; height: %(height)dpx; image-rendering: pixelated; }</style></head>
<body><canvas width="640" height="480"></canvas>
<script>
const context = document.querySelector('canvas').getContext('2d',
                                                            {alpha: false, desynchronized: true});
let colour = 0;
window.replay = function(presents) {
  const t0 = performance.now() - presents[0][0];
  let next = 0;
  window.replayDone = false;
  (function Step() {
    while (next < presents.length && presents[next][0] + t0 <= performance.now()) {
      const [, x, y, w, h] = presents[next++];
      // Some change inside the rectangle, so the canvas really has new pixels to show.
      colour = (colour + 0x10101) & 0xFFFFFF;
      const image = new ImageData(w, h);
      new Uint32Array(image.data.buffer).fill(0xFF000000 | colour);
      context.putImageData(image, x, y);
    }
    if (next < presents.length) {
      setTimeout(Step, Math.max(0, presents[next][0] + t0 - performance.now()));
    } else {
      window.replayDone = true;
    }
  })();
};
</script></body></html>
'''


def Headless(build):
    for path in ('loftan-headless', 'src/runner/loftan-headless'):
        if os.path.exists(os.path.join(build, path)):
            return os.path.abspath(os.path.join(build, path))
    raise SystemExit('web_pacing: no loftan-headless in %s (build it first)' % build)


def Steps(headless):
    folder = tempfile.mkdtemp()
    try:
        with open(os.path.join(folder, 'loftan.ini'), 'wb') as f:
            f.write(INI_SILENT.encode())
        trace = subprocess.run([headless, '--type', '\\r'.join(SHOT) + '\\r', '--trace', '-'],
                               cwd=folder, capture_output=True, text=True, check=True).stdout
        return sum(line.endswith(' delay %d' % STEP_MS) for line in trace.splitlines())
    finally:
        shutil.rmtree(folder)


def Descendants(pid):
    children = {}
    for entry in os.listdir('/proc'):
        if entry.isdigit():
            try:
                with open('/proc/%s/stat' % entry) as f:
                    parent = int(f.read().rsplit(')', 1)[1].split()[1])
            except OSError:
                continue
            children.setdefault(parent, []).append(int(entry))
    found, todo = [], [pid]
    while todo:
        for child in children.get(todo.pop(), []):
            found.append(child)
            todo.append(child)
    return found


def CpuSeconds(browser):
    """CPU time so far of the page's renderer and of all of Chromium's processes."""
    ticks = os.sysconf('SC_CLK_TCK')
    renderer = everything = 0.0
    for pid in Descendants(browser.service.process.pid):
        try:
            with open('/proc/%d/stat' % pid) as f:
                fields = f.read().rsplit(')', 1)[1].split()
            with open('/proc/%d/cmdline' % pid) as f:
                command = f.read()
        except OSError:
            continue
        seconds = (int(fields[11]) + int(fields[12])) / ticks  # utime + stime
        everything += seconds
        if '--type=renderer' in command:
            renderer += seconds
    return renderer, everything


class Browser:
    def __init__(self, window):
        self.user_data = tempfile.mkdtemp(prefix='loftan-bench-')
        options = webdriver.ChromeOptions()
        options.binary_location = '/usr/bin/chromium'
        for flag in ['--headless=new', '--disable-gpu', '--disable-background-networking',
                     '--disable-component-update', '--disable-sync', '--no-first-run',
                     '--autoplay-policy=no-user-gesture-required',
                     '--window-size=' + window, '--user-data-dir=' + self.user_data]:
            options.add_argument(flag)
        if os.geteuid() == 0:
            options.add_argument('--no-sandbox')
        self.driver = webdriver.Chrome(service=Service('/usr/bin/chromedriver'), options=options)

    def Js(self, script, *values):
        return self.driver.execute_script(script, *values)

    def Wait(self, condition, limit=60):
        deadline = time.monotonic() + limit
        while not condition():
            if time.monotonic() > deadline:
                raise SystemExit('web_pacing: timed out')
            time.sleep(0.01)

    def Quit(self):
        self.driver.quit()
        shutil.rmtree(self.user_data, ignore_errors=True)


def Spans(browser, window_s, fn):
    wall0, cpu0 = time.monotonic(), CpuSeconds(browser.driver)
    fn()
    wall1, cpu1 = time.monotonic(), CpuSeconds(browser.driver)
    span = wall1 - wall0
    return [100 * (cpu1[i] - cpu0[i]) / span for i in range(2)], span


def Loading(url, window, network):
    """Navigation to ready and key to first picture on a first visit (no cache)."""
    b = Browser(window)
    try:
        if network:
            b.driver.execute_cdp_cmd('Network.enable', {})
            b.driver.execute_cdp_cmd('Network.emulateNetworkConditions', network)
        b.driver.get(url)
        b.Wait(lambda: b.Js('return window.loftan && loftan.wasm.ready'))
        ready = b.Js('return loftan.wasm.readyAt')
        b.Js('localStorage.setItem("loftan.ini", JSON.stringify(arguments[0]))',
             {'present': True, 'bytes': 'CURSOR = H\r\nSOUND = Y\r\n'})
        b.Js('document.getElementById("ini-sample").click()')  # the sample: sound on
        ActionChains(b.driver).send_keys(Keys.ENTER).perform()
        b.Wait(lambda: b.Js('const r = loftan.record; return r && r.asks.length > 0'))
        record = b.Js('return loftan.record')
        tone = record['tones'][0]['t'] if record['tones'] else None
        return {'ready_ms': ready, 'first_picture_ms': record['firstPicture'] - record['keyAt'],
                'tone_ms': tone - record['keyAt'] if tone is not None else None}
    finally:
        b.Quit()


def main():
    build_web = sys.argv[1] if len(sys.argv) > 1 else os.path.join(SOURCE, 'build-web')
    build = sys.argv[2] if len(sys.argv) > 2 else os.path.join(SOURCE, 'build')
    blink_seconds = float(os.environ.get('LOFTAN_BENCH_BLINK_SECONDS', '10'))
    window = os.environ.get('LOFTAN_BENCH_WINDOW', '1280,1024')
    steps = Steps(Headless(build))
    site = os.path.join(build_web, 'site')

    bare_folder = tempfile.mkdtemp(prefix='loftan-bare-')
    server = subprocess.Popen([sys.executable, SERVE, site], stdout=subprocess.PIPE, text=True)
    bare_server = subprocess.Popen([sys.executable, SERVE, bare_folder], stdout=subprocess.PIPE,
                                   text=True)
    url = server.stdout.readline().strip()
    bare_url = bare_server.stdout.readline().strip() + 'bare.html'
    try:
        loads = {'loopback': Loading(url, window, None),
                 'throttled': Loading(url, window, THROTTLED)}

        b = Browser(window)
        try:
            b.driver.get(url)
            b.Js('localStorage.setItem("loftan.ini", JSON.stringify(arguments[0]))',
                 {'present': True, 'bytes': INI_SILENT})
            b.driver.refresh()
            b.Wait(lambda: b.Js('return window.loftan && loftan.state') == 'ready')
            b.driver.find_element('id', 'picture').click()
            b.Wait(lambda: b.Js('const r = loftan.record; return r && r.asks.length'))
            # Start-up settles, and the page suspends its audio output after 8 s without a tone.
            time.sleep(9)
            blink_start = b.Js('return performance.now()')
            blink_cpu, blink_span = Spans(b, blink_seconds, lambda: time.sleep(blink_seconds))
            blink_end = b.Js('return performance.now()')
            shown = b.Js('const r = document.getElementById("screen").getBoundingClientRect();'
                         'return [r.width, r.height]')

            ActionChains(b.driver).send_keys(SHOT[0], Keys.ENTER, SHOT[1], Keys.ENTER).perform()
            keys = len(SHOT[0]) + len(SHOT[1]) + 2
            flight_cpu0 = None
            # Looked at every POLL_S with a small script, as the bare page is below.
            while True:
                flying, done = b.Js('const r = loftan.record;'
                                    'return [r.delays.length > 0 && r.delays[r.delays.length - 1]'
                                    '.ms === arguments[1], r.asks.some(a => a.keys === '
                                    'arguments[0])]', keys, STEP_MS)
                if flight_cpu0 is None and flying:
                    flight_cpu0, flight_wall0 = CpuSeconds(b.driver), time.monotonic()
                    flight_start = b.Js('return performance.now()')
                if done:
                    break
                time.sleep(POLL_S)
            flight_cpu1, flight_wall1 = CpuSeconds(b.driver), time.monotonic()
            flight_end = b.Js('return performance.now()')
            record = b.Js('return loftan.record')
        finally:
            b.Quit()

        # The bare page, on the same rectangles at the same times.
        with open(os.path.join(bare_folder, 'bare.html'), 'w') as f:
            f.write(BARE_PAGE % {'width': shown[0], 'height': shown[1]})
        presents = record['presents']
        blink_presents = [p for p in presents if blink_start <= p[0] <= blink_end]
        flight_presents = [p for p in presents if flight_start <= p[0] <= flight_end]
        b = Browser(window)
        try:
            b.driver.get(bare_url)
            time.sleep(2)

            def Replay(part, span_s, poll):
                # Looked at as the page was: every POLL_S in flight, not at all while it blinks.
                def Run():
                    b.Js('replay(arguments[0])', part + [[part[0][0] + span_s * 1000, 0, 0, 1, 1]])
                    if not poll:
                        time.sleep(span_s)
                    while not b.Js('return window.replayDone'):
                        time.sleep(POLL_S)
                return Run
            bare_blink, _ = Spans(b, blink_span, Replay(blink_presents or [[0, 0, 0, 1, 1]],
                                                        blink_span, False))
            bare_flight, _ = Spans(b, 0, Replay(flight_presents, flight_wall1 - flight_wall0,
                                                True))
        finally:
            b.Quit()
    finally:
        server.terminate()
        bare_server.terminate()
        shutil.rmtree(bare_folder, ignore_errors=True)

    flight = [d for d in record['delays'] if d['ms'] == STEP_MS]
    if len(flight) != steps:
        print('web_pacing: %d steps seen, the trace has %d' % (len(flight), steps))
        return 1
    flight_s = (flight[-1]['end'] - flight[0]['start']) / 1000
    ideal_s = steps * STEP_MS / 1000
    late = [d['end'] - d['start'] - STEP_MS for d in flight]
    print('flight: %d steps of %d ms; each step ended %.2f ms late on average, %.2f ms at most'
          % (steps, STEP_MS, sum(late) / len(late), max(late)))
    print('flight wall time: %.4f s against the ideal %.4f s: ratio %.4f (goal <= 1.01)'
          % (flight_s, ideal_s, flight_s / ideal_s))
    span = flight_wall1 - flight_wall0
    page_flight = [100 * (flight_cpu1[i] - flight_cpu0[i]) / span for i in range(2)]
    for name, page, bare, count in [('during the flight', page_flight, bare_flight,
                                     len(flight_presents)),
                                    ('while a prompt blinks', blink_cpu, bare_blink,
                                     len(blink_presents))]:
        ratio = page[0] / bare[0] if bare[0] > 0 else float('inf')
        print('CPU %s (%d rectangles): page %.2f %%, all of Chromium %.2f %%; bare canvas page '
              '%.2f %%, all %.2f %%; page / bare %.2f (goal <= 1.5)'
              % (name, count, page[0], page[1], bare[0], bare[1], ratio))
    for name, figures in loads.items():
        print('%s: navigation to ready %.0f ms; start key to first picture %.1f ms, to the '
              'prompt tone %s (goal: first picture within 150 ms)'
              % (name, figures['ready_ms'], figures['first_picture_ms'],
                 '%.1f ms' % figures['tone_ms'] if figures['tone_ms'] is not None else 'none'))
    print('sizes: ' + ', '.join('%s %d bytes' % (name, os.path.getsize(os.path.join(site, name)))
                                for name in sorted(os.listdir(site))))
    print('one file: loftan.html %d bytes'
          % os.path.getsize(os.path.join(build_web, 'loftan.html')))
    return 0


if __name__ == '__main__':
    sys.exit(main())
