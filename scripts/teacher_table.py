#!/usr/bin/python3
"""The figures of the manual's "For teachers" section, measured from loftan-headless runs: for
a few classroom shots the landing and the peak in the program's units and as read on the chart's
labels, beside the textbook values without air; and a grid of which shots make good pictures.
Writes them between the teacher-table markers of each manual, in its language; --check only
compares."""

import csv
import math
import pathlib
import subprocess
import sys
import tempfile

import manual_blocks

BLOCK = "teacher-table"
G = 9.81  # the program's gravity, and the textbook's here
INI = b"CURSOR = H\r\nSOUND = Y\r\n"
# Classroom shots for the comparison; none of them has v cos(angle) near a half-integer,
# where Python's doubles and the program's extended precision could round apart.
SHOTS = [(20, 45), (50, 45), (100, 45), (150, 30), (150, 60), (200, 30), (200, 60), (300, 45),
         (400, 45)]
GRID_VELOCITIES = [25, 50, 100, 150, 200, 250, 300, 400]
GRID_ANGLES = [15, 30, 45, 60, 75]


class Flight:
    """One shot's summary: the last row of its rows in the table, where loftan-headless puts the
    figures it computes once for the CSV, the page and its worksheet."""

    def __init__(self, rows):
        last = rows[-1]
        self.velocity = last["velocity"]
        self.angle = last["angle"]
        self.ending = last["end"]
        self.circles = int(last["circles"])
        self.lands = int(last["lands_from"]) if last["lands_from"] else None
        self.peak_y = int(last["peak_y"])
        self.chart_lands = last["chart_lands_m"]
        self.chart_peak = last["chart_peak_m"]
        self.range_cm = int(last["textbook_range_cm"])
        self.peak_cm = int(last["textbook_peak_cm"])
        self.time_cs = int(last["textbook_time_cs"])


def run(headless, shots):
    """The flights of one run typing every shot in turn."""
    keys = "".join(f"{v}\\r{a}\\r" for v, a in shots)
    with tempfile.TemporaryDirectory(prefix="loftan-teacher-") as folder:
        here = pathlib.Path(folder)
        (here / "loftan.ini").write_bytes(INI)
        done = subprocess.run([headless, "--type", keys, "--flights", "flights.csv"], cwd=here,
                              capture_output=True, text=True)
        if done.returncode != 0:
            sys.exit(f"{headless} ended with status {done.returncode}: {done.stderr.strip()}")
        with open(here / "flights.csv", newline="", encoding="ascii") as table:
            rows = list(csv.DictReader(table))
    by_shot = {}
    for row in rows:
        by_shot.setdefault(int(row["shot"]), []).append(row)
    flights = [Flight(by_shot[n]) for n in sorted(by_shot)]
    if len(flights) != len(shots):
        sys.exit(f"{len(shots)} shots typed but {len(flights)} flights in the table")
    return flights


def hundredths(value, lang):
    """A whole number of hundredths as its decimal, exactly."""
    sign = "-" if value < 0 else ""
    whole = manual_blocks.number(abs(value) // 100, lang)
    return f"{sign}{whole}{manual_blocks.SEPARATORS[lang][1]}{abs(value) % 100:02d}"


def components(v, angle):
    """The launch components as the program rounds them (halves to even, as Python does)."""
    vox = round(v * math.cos(math.radians(angle)))
    return vox, round(math.sqrt(v * v - vox * vox))


def comparison(flights, lang):
    say = manual_blocks.words(lang)
    heads = [say(h) for h in [
        "v (m/s)", "angle", "vox, voy", "circles", "lands at x", "peak y",
        "chart labels: lands / peak (m)", "textbook range (m)", "textbook peak (m)",
        "textbook time (s)", "with g + 2·vox/3: range / peak"]]
    lines = ["| " + " | ".join(heads) + " |", "|" + "---:|" * len(heads)]

    def number(value):
        return manual_blocks.number(value, lang)

    for (v, angle), f in zip(SHOTS, flights):
        # The components and the felt gravity are a model of the program's arithmetic, not a
        # figure of the run, so they are worked out here.
        vox, voy = components(v, angle)
        felt = G + 2 * vox / 3
        if f.ending == "right edge":
            lands, read_lands = say("right edge"), say("off the chart")
        else:
            lands = f"{f.lands}–{f.lands + 3}"
            read_lands = number(int(f.chart_lands))
        lines.append(
            f"| {f.velocity} | {f.angle}° | {vox}, {voy} | {f.circles} | {lands} | {f.peak_y} | "
            f"{read_lands} / {number(int(f.chart_peak))} | {hundredths(f.range_cm, lang)} | "
            f"{hundredths(f.peak_cm, lang)} | {hundredths(f.time_cs, lang)} | "
            f"{number(2 * vox * voy / felt)} / "
            f"{number(voy * voy / (2 * felt))} |")
    return lines


def grid(flights, lang):
    say = manual_blocks.words(lang)
    lines = ["| " + say("v (m/s)") + " | " + " | ".join(f"{a}°" for a in GRID_ANGLES) + " |",
             "|---:|" + "---|" * len(GRID_ANGLES)]
    it = iter(flights)
    for v in GRID_VELOCITIES:
        cells = []
        for _ in GRID_ANGLES:
            f = next(it)
            if f.ending == "right edge":
                cells.append(say("right edge, peak {y}").format(y=f.peak_y))
            elif f.ending == "top":
                cells.append(say("top at x {x}").format(x=f.lands))
            else:
                cells.append(f"{f.lands} × {f.peak_y}")
        lines.append(f"| {v} | " + " | ".join(cells) + " |")
    return lines


def blocks(headless):
    """The block in a given language, from one measurement for every manual."""
    flights = run(headless, SHOTS)
    grid_shots = [(v, a) for v in GRID_VELOCITIES for a in GRID_ANGLES]
    grid_flights = run(headless, grid_shots)

    def block(lang):
        say = manual_blocks.words(lang)
        lines = comparison(flights, lang)
        lines += ["", say("Where each shot ends on the chart: the last circle's x × the highest "
                          "y, in the program's units (circles at x 0 to 627 and y 0 to 469, of "
                          "which the picture shows x 0 to 599 and y 0 to 400); \"right edge\": "
                          "still in flight at x 627; \"top\": it rose above y 469."), ""]
        lines += grid(grid_flights, lang)
        return "\n".join(lines) + "\n"
    return block


def main():
    parser = manual_blocks.arguments(__doc__)
    parser.add_argument("--headless", default=str(manual_blocks.ROOT / "build" / "loftan-headless"),
                        help="the loftan-headless to measure (default: build/loftan-headless)")
    args = parser.parse_args()
    headless = str(pathlib.Path(args.headless).resolve())
    return manual_blocks.write_or_check(BLOCK, blocks(headless), args.manual, args.check,
                                        "scripts/teacher_table.py --headless PATH")


if __name__ == "__main__":
    sys.exit(main())
