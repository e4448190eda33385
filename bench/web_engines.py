#!/usr/bin/python3
"""The page in each browser engine (tests/web/engines.py): Chromium, WebKitGTK, Firefox.

- Navigation to ready: the page's address typed to its module fetched and compiled (loopback).
- Start key to first picture, with sound off and with sound on: the difference is the wait for
  the audio output to run before the program starts. Key to the start-up tone, and what renders
  the tones (the audio worklet's node, or the page's own ScriptProcessor).
- Pacing: the flight at 1000 m/s and 45 degrees, its wall time against steps x 25 ms.
- CPU (all of the engine's processes, from /proc) over LOFTAN_BENCH_SECONDS (default 5) of a
  blinking prompt and of the flight, beside the bare page of bench/web_pacing.py replaying the
  same rectangles at the same times.

    bench/web_engines.py [BUILD_WEB] [BUILD] [ENGINE...]   (defaults: build-web build, all three)
"""
import importlib.util
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(SOURCE, 'tests', 'web'))
import engines  # noqa: E402

pacing_file = importlib.util.spec_from_file_location('web_pacing', os.path.join(HERE, 'web_pacing.py'))
pacing = importlib.util.module_from_spec(pacing_file)
pacing_file.loader.exec_module(pacing)

SECONDS = float(os.environ.get('LOFTAN_BENCH_SECONDS', '5'))
INI = {'N': 'CURSOR = H\r\nSOUND = N\r\n', 'Y': 'CURSOR = H\r\nSOUND = Y\r\n'}
WATCH = open(os.path.join(SOURCE, 'tests', 'web', 'page_record.js')).read()


def Wait(condition, limit=60):
    deadline = time.monotonic() + limit
    while not condition():
        if time.monotonic() > deadline:
            raise RuntimeError('timed out')
        time.sleep(0.02)


def Cpu(engine):
    ticks = os.sysconf('SC_CLK_TCK')
    total = 0.0
    for pid in pacing.Descendants(engine.root_pid()):
        try:
            with open('/proc/%d/stat' % pid) as f:
                fields = f.read().rsplit(')', 1)[1].split()
        except OSError:
            continue
        total += (int(fields[11]) + int(fields[12])) / ticks
    return total


def Open(engine, url, sound):
    engine.get(url)
    engine.js('localStorage.setItem("loftan.ini", JSON.stringify(arguments[0]))',
              {'present': True, 'bytes': INI[sound]})
    engine.refresh()
    Wait(lambda: engine.js('return window.loftan && loftan.wasm.ready'))
    engine.js(WATCH)


def Bench(name, site):
    engine = engines.Start(name, os.path.join(os.path.dirname(site), 'test-npm'))
    server, url = pacing.subprocess.Popen, None
    process = pacing.subprocess.Popen([sys.executable, pacing.SERVE, site],
                                      stdout=pacing.subprocess.PIPE, text=True)
    url = process.stdout.readline().strip()
    figures = {}
    try:
        ready = []
        for _ in range(3):
            engine.get('about:blank')
            engine.get(url + '?n=%d' % len(ready))
            Wait(lambda: engine.js('return window.loftan && loftan.wasm.ready'))
            ready.append(engine.js('return loftan.wasm.readyAt'))
        figures['navigation to ready ms'] = sorted(ready)[1]
        for sound in 'NY':
            spans, tones = [], []
            for _ in range(3):
                Open(engine, url, sound)
                engine.click('#picture')
                Wait(lambda: engine.js('return loftan.record && loftan.record.firstPicture'))
                r = engine.js('return [loftan.record.keyAt, loftan.record.firstPicture]')
                spans.append(r[1] - r[0])
                if sound == 'Y':
                    Wait(lambda: engine.js('return loftan.record.tones.length > 0'))
                    tones.append(engine.js('return loftan.record.tones[0].t') - r[0])
                    figures['tones from'] = engine.js('return loftan.audio.node.constructor.name')
            figures['key to first picture ms, sound %s' % sound] = sorted(spans)[1]
        # The start-up tone as the program asks for it, on the page's clock.
        figures['key to first tone ms'] = sorted(tones)[1]
        figures['audio wait adds ms'] = (figures['key to first picture ms, sound Y'] -
                                         figures['key to first picture ms, sound N'])
        # Blinking, then the flight, with the page; the same presents on the bare page.
        Open(engine, url, 'N')
        engine.click('#picture')
        Wait(lambda: engine.js('return loftan.record && loftan.record.asks.length > 0'))
        time.sleep(1)
        before = Cpu(engine)
        time.sleep(SECONDS)
        figures['CPU % blinking'] = 100 * (Cpu(engine) - before) / SECONDS
        before, start = Cpu(engine), time.monotonic()
        engine.keys('1000\r45\r')
        Wait(lambda: engine.js('return loftan.record.asks.length > 1'), limit=120)
        wall = time.monotonic() - start
        figures['CPU % flight'] = 100 * (Cpu(engine) - before) / wall
        steps = engine.js('return loftan.record.delays.filter(d => d.ms === 25)')
        ideal = 25 * len(steps)
        figures['flight wall / ideal'] = (steps[-1]['end'] - steps[0]['start']) / ideal
        presents = engine.js('return loftan.record.presents')
        flight = [p for p in presents if steps[0]['start'] <= p[0] <= steps[-1]['end']]
        engine.get(url + 'bare.html')  # a 404 of the same origin, written over
        engine.js('document.open(); document.write(arguments[0]); document.close();',
                  pacing.BARE_PAGE % {'width': 640, 'height': 480})
        Wait(lambda: engine.js('return typeof replay === "function"'))
        before, start = Cpu(engine), time.monotonic()
        engine.js('replay(arguments[0])', flight)
        Wait(lambda: engine.js('return window.replayDone'), limit=120)
        figures['CPU % bare page, same flight'] = 100 * (Cpu(engine) - before) / (
            time.monotonic() - start)
    finally:
        engine.quit()
        process.terminate()
        process.wait()
    return figures


def main():
    argv = sys.argv[1:]
    names = [a for a in argv if a in engines.NAMES] or list(engines.NAMES)
    folders = [a for a in argv if a not in engines.NAMES]
    site = os.path.join(folders[0] if folders else 'build-web', 'site')
    audio = engines.Audio()
    try:
        for name in names:
            print('==', name)
            for key, value in Bench(name, os.path.abspath(site)).items():
                print('  %-32s %.3f' % (key, value) if isinstance(value, float)
                      else '  %-32s %s' % (key, value))
    finally:
        audio.stop()


if __name__ == '__main__':
    main()
