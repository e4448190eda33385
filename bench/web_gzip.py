#!/usr/bin/python3
"""What the gzip copies of the site save when the classroom server (scripts/web_serve.py) sends
them: the bytes of the page's files, and the time from navigation to ready (the module fetched
and compiled) on a first visit in headless Chromium throttled to 1.6 Mbit/s and 150 ms, for
the site as built and for a copy of it without its .gz files.

    bench/web_gzip.py [BUILD_WEB]     (default build-web)

LOFTAN_BENCH_RUNS (default 3) first visits of each; their median is shown.
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import web_pacing  # noqa: E402

# What the page loads before it is ready.
FIRST = ('index.html', 'loftan.js', 'loftan.wasm')


def Sizes(site, names):
    plain = sum(os.path.getsize(os.path.join(site, n)) for n in names)
    packed = sum(os.path.getsize(os.path.join(site, n + '.gz'))
                 if os.path.exists(os.path.join(site, n + '.gz'))
                 else os.path.getsize(os.path.join(site, n)) for n in names)
    return plain, packed


def FirstVisit(url, window):
    """Navigation to ready (performance.now() when the module is compiled) in a fresh browser."""
    b = web_pacing.Browser(window)
    try:
        b.driver.execute_cdp_cmd('Network.enable', {})
        b.driver.execute_cdp_cmd('Network.emulateNetworkConditions', web_pacing.THROTTLED)
        b.driver.get(url)
        b.Wait(lambda: b.Js('return window.loftan && loftan.wasm.ready'))
        return b.Js('return loftan.wasm.readyAt')
    finally:
        b.Quit()


def ReadyMs(site, runs, window):
    server = subprocess.Popen([sys.executable, web_pacing.SERVE, site], stdout=subprocess.PIPE,
                              text=True)
    try:
        url = server.stdout.readline().strip()
        return statistics.median(FirstVisit(url, window) for _ in range(runs))
    finally:
        server.terminate()
        server.wait()


def main():
    build_web = sys.argv[1] if len(sys.argv) > 1 else os.path.join(web_pacing.SOURCE, 'build-web')
    runs = int(os.environ.get('LOFTAN_BENCH_RUNS', '3'))
    window = os.environ.get('LOFTAN_BENCH_WINDOW', '1280,1024')
    site = os.path.join(build_web, 'site')
    if not os.path.exists(os.path.join(site, 'loftan.wasm.gz')):
        print('web_gzip: %s has no gzip copies: build the page with scripts/web.sh' % site,
              file=sys.stderr)
        return 1
    top = tempfile.mkdtemp(prefix='loftan-plain-')
    try:
        plain_site = os.path.join(top, 'site')
        shutil.copytree(site, plain_site, ignore=shutil.ignore_patterns('*.gz'))
        files = sorted(n for n in os.listdir(site) if not n.endswith('.gz'))
        first, everything = Sizes(site, FIRST), Sizes(site, files)
        print('bytes before ready (%s): %d, %d with gzip (%.0f %%)'
              % (', '.join(FIRST), first[0], first[1], 100 * first[1] / first[0]))
        print('bytes of the whole site: %d, %d with gzip (%.0f %%)'
              % (everything[0], everything[1], 100 * everything[1] / everything[0]))
        without = ReadyMs(plain_site, runs, window)
        with_gzip = ReadyMs(site, runs, window)
        print('ready at 1.6 Mbit/s and 150 ms (median of %d first visits): %.0f ms without the '
              'gzip copies, %.0f ms with them' % (runs, without, with_gzip))
    finally:
        shutil.rmtree(top, ignore_errors=True)
    return 0


if __name__ == '__main__':
    sys.exit(main())
