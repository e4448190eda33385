#!/usr/bin/python3
"""Starts of the page in WPE WebKit (cog, headless, through WPEWebDriver; tests/web/engines.py),
counted by how each went. Each start is a fresh visit (the module fetched and compiled anew), a
click on the picture, and one shot (50 m/s, 45 degrees) whose picture at the next ask is held
to loftan-headless's; a start is:

- clean: the program ran the shot and its picture is the runner's;
- retried: the module failed, the page started it again by itself, and the shot ran;
- not loaded: it failed twice and the page says "Loftan could not be loaded.";
- stopped: it failed after the program had asked for a key (the page's internal end);
- wrong picture, or hung (no ask and no end in LIMIT_S, or the browser stopped answering: its
  web process can spin in compiled code for ever).

Every failure's text is counted too ("Out of bounds memory access" and the like). A
configuration may turn parts of the engine's JavaScript and WebAssembly compilers off through
their environment switches (JSC_...), for comparison.

    bench/web_wpe.py [--site build-web/site] [--headless build/loftan-headless]
                     [--starts 80] [--fresh] [--sound] [--env NAME=VALUE]... [--label TEXT]

--fresh starts cog anew for each start (a pupil opening the browser); without it one cog visits
the page again and again. Prints one line per start that did not go cleanly, then the counts and
the times (click to the first ask, click to the shot's ask; median and slowest).
"""
import argparse
import collections
import hashlib
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(SOURCE, 'tests', 'web'))
import engines  # noqa: E402

from PIL import Image  # noqa: E402

INI = 'CURSOR = V\r\nSOUND = %s\r\n'
SHOT = '50\r45\r'
SHOT_KEYS = len(SHOT)
LIMIT_S = 60.0
WATCH = open(os.path.join(SOURCE, 'tests', 'web', 'page_record.js')).read()
# SHA-256 of the picture the program showed at the shot's ask, as RGBA bytes.
PICTURE_HASH = '''
const done = arguments[arguments.length - 1];
const image = loftan.record.pictures[arguments[0]];
crypto.subtle.digest('SHA-256', image.data).then((hash) => done(
    Array.from(new Uint8Array(hash), (b) => b.toString(16).padStart(2, '0')).join('')));
'''


def Wait(condition, limit=LIMIT_S):
    deadline = time.monotonic() + limit
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            return None
        time.sleep(0.02)


def HeadlessHash(headless, ini):
    folder = tempfile.mkdtemp(prefix='loftan-wpe-bench-')
    try:
        with open(os.path.join(folder, 'loftan.ini'), 'w', newline='') as f:
            f.write(ini)
        subprocess.run([headless, '--type', SHOT.replace('\r', '\\r'), '--screenshot',
                        'shot.png'], cwd=folder, check=True, capture_output=True, timeout=60)
        picture = Image.open(os.path.join(folder, 'shot.png')).convert('RGBA')
        return hashlib.sha256(picture.tobytes()).hexdigest()
    finally:
        shutil.rmtree(folder)


def OneStart(engine, url, expected):
    """How one start went: (outcome, failure texts, click to first ask s, click to shot s)."""
    engine.get('about:blank')
    engine.get(url)
    # The module compiled (else the click starts it, and its failure is counted there).
    Wait(lambda: engine.js('return !!(window.loftan && loftan.wasm.ready) ||'
                           '       typeof WebAssembly !== "object"'))
    engine.js(WATCH)
    clicked = time.monotonic()
    engine.click('#picture')

    def Now():
        return engine.js('const r = loftan.record;'
                         'return [loftan.state, r ? r.asks.map(a => a.keys) : [],'
                         '        r ? r.console : [], r ? r.status : null,'
                         '        document.getElementById("message-text").textContent]')

    first = None
    def Hung(what):
        state, asks, console = Now()[:3]
        # Where the keys went: a page whose picture lost the focus types nothing into the program.
        focus = engine.js('const e = document.activeElement;'
                          'return e ? e.tagName + "#" + e.id : ""')
        return 'hung', ['%s (%s, asks after %s keys, focus on %s)' % (what, state, asks, focus)] + \
            console

    now = Wait(lambda: (lambda n: n if n[0] == 'ended' or n[1] else None)(Now()))
    if now is None:
        return Hung('no ask and no end') + (None, None)
    if now[1]:
        first = time.monotonic() - clicked
        engine.keys(SHOT)
        now = Wait(lambda: (lambda n: n if n[0] == 'ended' or SHOT_KEYS in n[1] else None)(
            Now()))
        if now is None:
            return Hung('no ask after the shot') + (first, None)
    shot = time.monotonic() - clicked
    state, asks, console, status, message = now
    texts = [line for line in console if 'did not start' in line]
    if state == 'ended':
        said = texts + [message.replace('\n', ' / ')]
        if 'could not be loaded' in message:
            return 'not loaded', said + [TryAgain(engine, Now)], first, None
        return 'stopped', said, first, None
    picture = engine.js_async(PICTURE_HASH, SHOT_KEYS)
    if picture != expected:
        return 'wrong picture', texts, first, shot
    return ('retried' if texts else 'clean'), texts, first, shot


def TryAgain(engine, now, presses=3):
    """What the pupil's Try again does after a start failed twice (the module the page compiled
    is instantiated again)."""
    for press in range(1, presses + 1):
        engine.click('#again')
        Wait(lambda: engine.js('return loftan.state') != 'ended', limit=5)
        n = Wait(lambda: (lambda n: n if n[0] == 'ended' or n[1] else None)(now()))
        if n is not None and n[1]:
            return 'Try again: ran at press %d' % press
    return 'Try again: failed %d presses' % presses


def Describe(values):
    if not values:
        return '-'
    return 'median %.0f ms, slowest %.0f ms' % (1000 * statistics.median(values),
                                               1000 * max(values))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('--site', default='build-web/site')
    parser.add_argument('--headless', default='build/loftan-headless')
    parser.add_argument('--starts', type=int, default=80)
    parser.add_argument('--fresh', action='store_true', help='a new cog for each start')
    parser.add_argument('--env', action='append', default=[], metavar='NAME=VALUE',
                        help="the engine's environment (JSC_useJIT=0 and the like)")
    parser.add_argument('--sound', action='store_true',
                        help='with sound on (each start then waits for the audio output)')
    parser.add_argument('--label', default='')
    args = parser.parse_args()
    env = dict(item.split('=', 1) for item in args.env)
    ini = INI % ('Y' if args.sound else 'N')
    expected = HeadlessHash(os.path.abspath(args.headless), ini)
    server = subprocess.Popen([sys.executable, os.path.join(SOURCE, 'scripts', 'web_serve.py'),
                               args.site], stdout=subprocess.PIPE, text=True)
    url = server.stdout.readline().strip()
    audio = engines.Audio()
    engine = None
    outcomes = collections.Counter()
    texts = collections.Counter()
    firsts, shots = [], []
    began = time.monotonic()
    try:
        for n in range(args.starts):
            if engine is None:
                engine = engines.WPE(env)
                engine.get(url)
                Wait(lambda: engine.js('return !!(window.loftan && loftan.wasm.ready)'))
                engine.js('localStorage.setItem("loftan.ini", JSON.stringify(arguments[0]))',
                          {'present': True, 'bytes': ini})
            try:
                outcome, said, first, shot = OneStart(engine, url + '?start=%d' % n, expected)
            except Exception as e:  # the browser itself went away: a new one for the next
                outcome, said, first, shot = 'hung', ['driver: %s' % str(e).splitlines()[0]], \
                    None, None
                try:
                    engine.quit()
                except Exception:
                    pass
                engine = None
            outcomes[outcome] += 1
            texts.update(said)
            if first is not None:
                firsts.append(first)
            if shot is not None:
                shots.append(shot)
            if outcome != 'clean':
                print('start %d: %s: %s' % (n + 1, outcome, ' | '.join(said)), flush=True)
            # A page that hung may spin for ever: the next start gets a new cog.
            if engine is not None and (args.fresh or outcome == 'hung'):
                engine.quit()
                engine = None
    finally:
        if engine is not None:
            engine.quit()
        audio.stop()
        server.terminate()
        server.wait()
    version = subprocess.run(['cog', '--version'], capture_output=True, text=True).stdout
    print('== %s%s: %d starts (%s cog, sound %s), %.0f s' % (
        ' '.join(version.split()), (' ' + args.label) if args.label else '', args.starts,
        'a fresh' if args.fresh else 'one', 'on' if args.sound else 'off',
        time.monotonic() - began))
    if env:
        print('  environment: ' + ' '.join('%s=%s' % kv for kv in sorted(env.items())))
    for outcome in ('clean', 'retried', 'not loaded', 'stopped', 'wrong picture', 'hung'):
        print('  %-14s %d' % (outcome, outcomes[outcome]))
    for text, count in texts.most_common():
        print('  %3d x %s' % (count, text))
    print('  click to first ask: ' + Describe(firsts))
    print('  click to the shot:  ' + Describe(shots))


if __name__ == '__main__':
    main()
