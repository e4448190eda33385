#!/usr/bin/python3
"""Pacing of the web page in headless Chromium: a flight at 1000 m/s and 45 degrees with sound
off, and the page's CPU share while a prompt blinks and during the flight. The flight's wall
time is taken from the page's record of the program's delays (when each 25 ms step began and
ended) and reported against the ideal (steps x 25 ms) as a ratio; CPU time comes from Chromium's
processes as /proc counts them (the page's renderer, and all of them).

    bench/web_pacing.py [BUILD_WEB] [BUILD]     (defaults: build-web and build)

LOFTAN_BENCH_BLINK_SECONDS (default 10) sets how long the prompt blinks while measured (after
9 s of blinking, once the page has suspended its idle audio output); LOFTAN_BENCH_WINDOW the
window size (default 1280,1024).
"""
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
STEP_MS = 25
SHOT = ('1000', '45')


def Steps(headless):
    folder = tempfile.mkdtemp()
    try:
        with open(os.path.join(folder, 'loftan.ini'), 'wb') as f:
            f.write(b'CURSOR = H\r\nSOUND = N\r\n')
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


def main():
    build_web = sys.argv[1] if len(sys.argv) > 1 else os.path.join(SOURCE, 'build-web')
    build = sys.argv[2] if len(sys.argv) > 2 else os.path.join(SOURCE, 'build')
    blink_seconds = float(os.environ.get('LOFTAN_BENCH_BLINK_SECONDS', '10'))
    steps = Steps(os.path.join(build, 'loftan-headless'))

    server = subprocess.Popen([sys.executable, os.path.join(SOURCE, 'scripts', 'web_serve.py'),
                               os.path.join(build_web, 'site')], stdout=subprocess.PIPE, text=True)
    url = server.stdout.readline().strip()
    user_data = tempfile.mkdtemp(prefix='loftan-bench-')
    options = webdriver.ChromeOptions()
    options.binary_location = '/usr/bin/chromium'
    for flag in ['--headless=new', '--disable-gpu', '--disable-background-networking',
                 '--disable-component-update', '--disable-sync', '--no-first-run',
                 '--window-size=' + os.environ.get('LOFTAN_BENCH_WINDOW', '1280,1024'),
                 '--user-data-dir=' + user_data]:
        options.add_argument(flag)
    if os.geteuid() == 0:
        options.add_argument('--no-sandbox')
    browser = webdriver.Chrome(service=Service('/usr/bin/chromedriver'), options=options)
    try:
        browser.get(url)
        browser.execute_script('localStorage.setItem("loftan.ini", JSON.stringify('
                               '{present: true, bytes: "CURSOR = H\\r\\nSOUND = N\\r\\n"}))')
        browser.refresh()
        while browser.execute_script('return window.loftan && loftan.state') != 'ready':
            time.sleep(0.05)
        browser.find_element('id', 'picture').click()
        while not browser.execute_script('const r = loftan.record; return r && r.asks.length'):
            time.sleep(0.05)
        # Start-up settles, and the page suspends its audio output after 8 s without a tone.
        time.sleep(9)

        wall0, (renderer0, all0) = time.monotonic(), CpuSeconds(browser)
        time.sleep(blink_seconds)
        wall1, (renderer1, all1) = time.monotonic(), CpuSeconds(browser)

        ActionChains(browser).send_keys(SHOT[0], Keys.ENTER, SHOT[1], Keys.ENTER).perform()
        keys = len(SHOT[0]) + len(SHOT[1]) + 2
        flight_cpu0 = None
        while True:
            record = browser.execute_script('return loftan.record')
            if flight_cpu0 is None and any(d['ms'] == STEP_MS for d in record['delays']):
                flight_cpu0, flight_wall0 = CpuSeconds(browser), time.monotonic()
            if any(a['keys'] == keys for a in record['asks']):
                break
            time.sleep(0.05)
        flight_cpu1, flight_wall1 = CpuSeconds(browser), time.monotonic()
    finally:
        browser.quit()
        server.terminate()
        shutil.rmtree(user_data, ignore_errors=True)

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
    print('CPU during the flight: page %.2f %%, all of Chromium %.2f %% of one core'
          % (100 * (flight_cpu1[0] - flight_cpu0[0]) / span,
             100 * (flight_cpu1[1] - flight_cpu0[1]) / span))
    span = wall1 - wall0
    print('CPU while a prompt blinks: page %.2f %% (goal < 1 %%), all of Chromium %.2f %% of one '
          'core, over %.1f s' % (100 * (renderer1 - renderer0) / span, 100 * (all1 - all0) / span,
                                 span))
    return 0


if __name__ == '__main__':
    sys.exit(main())
