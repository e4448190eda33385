#!/usr/bin/env bash
# Opens a loftan-headless --flights table in LibreOffice Calc as an English, a Serbian and a
# German user would (soffice --headless --convert-to ods under each LC_ALL), reads the type of
# every cell back from the spreadsheet's content.xml, and fails when a numeric column holds a
# cell that is not a number in any of them. The typed texts (velocity, angle, end) are text
# columns: their types are listed, not checked. LibreOffice takes about 10 s a locale, so this
# is a script of its own, not part of the test command.
#
#   tests/teachers/csv_locales.sh [LOFTAN_HEADLESS]   (default: build/loftan-headless)
set -euo pipefail
cd "$(dirname "$0")/../.."
headless=$(realpath "${1:-build/loftan-headless}")
[ -x "$headless" ] || { echo "$0: no loftan-headless at $headless (build it first)" >&2; exit 2; }
command -v soffice >/dev/null || {
  echo "$0: needs LibreOffice Calc (apt-get install libreoffice-calc-nogui)" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/loftan-csv-locales.XXXXXX")
trap 'rm -rf "$work"' EXIT
printf 'CURSOR = H\r\nSOUND = Y\r\n' >"$work/loftan.ini"
# A decimal angle, an exponent, a landing, the top and the right edge; a negative textbook time.
(cd "$work" && "$headless" --type '40\r12.5\r50\r4.5E1\r1000\r80\r1000\r45\r-50\r45\r' \
  --flights flights.csv)

for locale in en_US.UTF-8 sr_RS.UTF-8@latin de_DE.UTF-8; do
  out="$work/$locale"
  mkdir -p "$out"
  # A profile of its own: a first start in a fresh one takes the locale from LC_ALL.
  LANG=$locale LC_ALL=$locale soffice -env:UserInstallation="file://$out/profile" --headless \
    --convert-to ods --outdir "$out" "$work/flights.csv" >/dev/null 2>&1
  [ -f "$out/flights.ods" ] || { echo "$0: LibreOffice made no spreadsheet under $locale" >&2; exit 1; }
done

/usr/bin/python3 - "$work" <<'PY'
import csv, sys, zipfile
import xml.etree.ElementTree as ET

work = sys.argv[1]
NS = {"table": "urn:oasis:names:tc:opendocument:xmlns:table:1.0",
      "office": "urn:oasis:names:tc:opendocument:xmlns:office:1.0"}
TEXT_COLUMNS = {"velocity", "angle", "end"}
with open(f"{work}/flights.csv", newline="", encoding="ascii") as f:
    rows = list(csv.reader(f))
header = rows[0]

def cell_types(path):
    """The value type of every cell, row by row ('' for an empty one)."""
    root = ET.fromstring(zipfile.ZipFile(path).read("content.xml"))
    typed = []
    for row in root.iter(f"{{{NS['table']}}}table-row"):
        cells = []
        for cell in row.findall("table:table-cell", NS):
            repeat = int(cell.get(f"{{{NS['table']}}}number-columns-repeated", "1"))
            cells += [cell.get(f"{{{NS['office']}}}value-type", "")] * min(repeat, len(header))
        typed.append(cells[:len(header)])
    return typed[:len(rows)]

failures = 0
print(f"{len(rows) - 1} rows, {len(header)} columns")
for locale in ["en_US.UTF-8", "sr_RS.UTF-8@latin", "de_DE.UTF-8"]:
    types = cell_types(f"{work}/{locale}/flights.ods")
    summary = []
    for c, name in enumerate(header):
        seen = {types[r][c] for r in range(1, len(rows)) if rows[r][c] != ""}
        summary.append(f"{name}={'/'.join(sorted(seen))}")
        if name not in TEXT_COLUMNS and seen != {"float"}:
            failures += 1
            print(f"{locale}: column {name} opens as {', '.join(sorted(seen))}, not a number")
    print(f"{locale}: " + " ".join(summary))
print("every numeric column opens as numbers in all three" if failures == 0 else
      f"{failures} numeric columns do not open as numbers")
sys.exit(1 if failures else 0)
PY
