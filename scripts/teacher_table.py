#!/usr/bin/python3
"""The figures of the manual's "For teachers" section, measured from loftan-headless runs: for
a few classroom shots the landing and the peak in the program's units and as read on the chart's
labels, beside the textbook values without air; and a grid of which shots make good pictures.
Writes them between the teacher-table markers of docs/manual.md; --check only compares."""

import csv
import math
import pathlib
import re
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
TEXT_EVENT = re.compile(r'^\d+ text (-?\d+) (-?\d+) ([hv]) \d+ "(.*)"$')
STATUS_START = "Pocetna brzina"


class Flight:
    def __init__(self, rows):
        self.velocity = rows[0]["velocity"]
        self.angle = rows[0]["angle"]
        self.circles = len(rows)
        self.ending = rows[-1]["end"]
        xs = [int(r["x"]) for r in rows]
        ys = [int(r["y"]) for r in rows]
        self.last_x = xs[-1]
        self.last_centre_x = int(rows[-1]["centre_x"])
        peak = max(range(len(ys)), key=lambda i: ys[i])
        self.peak_y = ys[peak]
        self.peak_centre_y = int(rows[peak]["centre_y"])
        # A flight that ends still rising left the plot area at the top.
        self.at_top = self.ending == "landing" and len(ys) > 1 and ys[-1] > ys[-2]


def run(headless, shots):
    """The flights of one run typing every shot in turn, and the chart's scale labels."""
    keys = "".join(f"{v}\\r{a}\\r" for v, a in shots)
    with tempfile.TemporaryDirectory(prefix="loftan-teacher-") as folder:
        here = pathlib.Path(folder)
        (here / "loftan.ini").write_bytes(INI)
        done = subprocess.run([headless, "--type", keys, "--flights", "flights.csv",
                               "--trace", "trace.txt"], cwd=here, capture_output=True, text=True)
        if done.returncode != 0:
            sys.exit(f"{headless} ended with status {done.returncode}: {done.stderr.strip()}")
        with open(here / "flights.csv", newline="", encoding="ascii") as table:
            rows = list(csv.DictReader(table))
        trace = (here / "trace.txt").read_text(encoding="ascii").splitlines()
    by_shot = {}
    for row in rows:
        by_shot.setdefault(int(row["shot"]), []).append(row)
    flights = [Flight(by_shot[n]) for n in sorted(by_shot)]
    if len(flights) != len(shots):
        sys.exit(f"{len(shots)} shots typed but {len(flights)} flights in the table")
    return flights, scale_labels(trace)


def scale_labels(trace):
    """(centre, value) of the horizontal and of the vertical labels: the texts the first chart
    draws after its status line. A text of n characters covers 8n pixels from its point, to the
    right (horizontal) or downwards (vertical)."""
    across, up = [], []
    seen_status = False
    for line in trace:
        event = TEXT_EVENT.match(line)
        if not seen_status:
            seen_status = bool(event) and event.group(4).startswith(STATUS_START)
            continue
        if not event:
            if across or up:
                break
            continue
        x, y, direction, text = int(event.group(1)), int(event.group(2)), event.group(3), \
            event.group(4)
        if not text.isdigit():
            continue
        if direction == "h":
            across.append((x + 4 * len(text), int(text)))
        else:
            up.append((y + 4 * len(text), int(text)))
    return sorted(across), sorted(up)


def read_off(labels, at):
    """What a reader takes a screen position for: straight between the two nearest label
    centres, and beyond the last ones along the nearest pair."""
    for (c0, v0), (c1, v1) in zip(labels, labels[1:]):
        if at <= c1 or (c1, v1) == labels[-1]:
            return v0 + (at - c0) * (v1 - v0) / (c1 - c0)
    raise ValueError("fewer than two labels")


def components(v, angle):
    """The launch components as the program rounds them (halves to even, as Python does)."""
    vox = round(v * math.cos(math.radians(angle)))
    return vox, round(math.sqrt(v * v - vox * vox))


def number(value):
    return f"{value:,.0f}"


def comparison(flights, labels):
    across, up = labels
    lines = [
        "| v (m/s) | angle | vox, voy | circles | lands at x | peak y | chart labels: lands / "
        "peak (m) | textbook range (m) | textbook peak (m) | textbook time (s) | with g + 2·vox/3: "
        "range / peak |",
        "|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|",
    ]
    for (v, angle), f in zip(SHOTS, flights):
        vox, voy = components(v, angle)
        theta = math.radians(angle)
        textbook_range = v * v * math.sin(2 * theta) / G
        textbook_peak = (v * math.sin(theta)) ** 2 / (2 * G)
        textbook_time = 2 * v * math.sin(theta) / G
        felt = G + 2 * vox / 3
        if f.ending == "right edge":
            lands, read_lands = "right edge", "off the chart"
        else:
            lands = f"{f.last_x}–{f.last_x + 3}"
            read_lands = number(read_off(across, f.last_centre_x))
        read_peak = number(read_off(up, f.peak_centre_y))
        lines.append(
            f"| {f.velocity} | {f.angle}° | {vox}, {voy} | {f.circles} | {lands} | {f.peak_y} | "
            f"{read_lands} / {read_peak} | {number(textbook_range)} | {number(textbook_peak)} | "
            f"{textbook_time:.1f} | {number(2 * vox * voy / felt)} / "
            f"{number(voy * voy / (2 * felt))} |")
    return lines


def grid(flights):
    lines = ["| v (m/s) | " + " | ".join(f"{a}°" for a in GRID_ANGLES) + " |",
             "|---:|" + "---|" * len(GRID_ANGLES)]
    it = iter(flights)
    for v in GRID_VELOCITIES:
        cells = []
        for _ in GRID_ANGLES:
            f = next(it)
            if f.ending == "right edge":
                cells.append(f"right edge, peak {f.peak_y}")
            elif f.at_top:
                cells.append(f"top at x {f.last_x}")
            else:
                cells.append(f"{f.last_x} × {f.peak_y}")
        lines.append(f"| {v} | " + " | ".join(cells) + " |")
    return lines


def block(headless):
    flights, labels = run(headless, SHOTS)
    grid_shots = [(v, a) for v in GRID_VELOCITIES for a in GRID_ANGLES]
    grid_flights, _ = run(headless, grid_shots)
    lines = comparison(flights, labels)
    lines += ["", "Where each shot ends on the chart: the last circle's x × the highest y, in the "
              "program's units (the plot area is x 0 to 627, y 0 to 469); \"right edge\": still in "
              "flight at x 627; \"top\": it rose above y 469.", ""]
    lines += grid(grid_flights)
    return "\n".join(lines) + "\n"


def main():
    parser = manual_blocks.arguments(__doc__)
    parser.add_argument("--headless", default=str(manual_blocks.ROOT / "build" / "loftan-headless"),
                        help="the loftan-headless to measure (default: build/loftan-headless)")
    args = parser.parse_args()
    headless = str(pathlib.Path(args.headless).resolve())
    return manual_blocks.write_or_check(BLOCK, block(headless), args.manual, args.check,
                                        "scripts/teacher_table.py --headless PATH")


if __name__ == "__main__":
    sys.exit(main())
