#!/usr/bin/python3
"""Peak memory of loftan-headless recording a GIF, for a session of one shot and a long one.

Each session is 200 m/s at 60 degrees, shot after shot, at --scale 8 (each shot adds about half
a megabyte of GIF), recorded as the run's GIF (--gif) and as a snap GIF of the whole session.
A recording written to its file as it is made takes the same memory however long the session;
the figures are the peak resident memory of each run (the kernel's own count, from wait4) and
the GIF's size.

    bench/gif_memory.py [BUILD]     (default: build)

LOFTAN_BENCH_SHOTS (default 100) sets the long session's shots.
"""
import os
import subprocess
import sys
import tempfile

SHOT = 'type 200\\r60\\r\n'


def PeakKib(headless, folder, args):
    """The run's peak resident memory in KiB; the benchmark ends when it does not end idle."""
    with open(os.path.join(folder, 'console.txt'), 'wb') as console:
        child = subprocess.Popen([headless] + args, cwd=folder, stdin=subprocess.DEVNULL,
                                 stdout=subprocess.DEVNULL, stderr=console)
        _, status, usage = os.wait4(child.pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        with open(os.path.join(folder, 'console.txt'), 'rb') as console:
            sys.exit('gif_memory: %s %s failed: %s' % (headless, ' '.join(args),
                                                      console.read().decode(errors='replace')))
    return usage.ru_maxrss


def Session(headless, shots, snap):
    """(peak KiB, GIF bytes) of one session."""
    with tempfile.TemporaryDirectory(prefix='loftan-gif-memory-') as folder:
        with open(os.path.join(folder, 'loftan.ini'), 'wb') as ini:
            ini.write(b'CURSOR = H\r\nSOUND = N\r\n')
        with open(os.path.join(folder, 'keys.txt'), 'w') as keys:
            keys.write(SHOT * shots + ('snap part.gif\n' if snap else ''))
        args = ['--keys', 'keys.txt', '--scale', '8'] + ([] if snap else ['--gif', 'run.gif'])
        peak = PeakKib(headless, folder, args)
        return peak, os.path.getsize(os.path.join(folder, 'part.gif' if snap else 'run.gif'))


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else 'build'
    headless = os.path.abspath(os.path.join(build, 'loftan-headless'))
    if not os.path.exists(headless):
        sys.exit('gif_memory: no loftan-headless in %s (build it first)' % build)
    long_shots = int(os.environ.get('LOFTAN_BENCH_SHOTS', '100'))
    for name, snap in (('--gif', False), ('snap FILE.gif', True)):
        short_peak, short_bytes = Session(headless, 1, snap)
        long_peak, long_bytes = Session(headless, long_shots, snap)
        print('%-14s 1 shot: peak %6.1f MB, GIF %5.1f MB; %d shots: peak %6.1f MB, GIF %5.1f MB;'
              ' peak grew %5.1f MB' % (name, short_peak / 1024, short_bytes / 1e6, long_shots,
                                       long_peak / 1024, long_bytes / 1e6,
                                       (long_peak - short_peak) / 1024))


if __name__ == '__main__':
    main()
