#!/usr/bin/python3
"""Zips a folder (or rewrites a zip) so that the same files always give the same bytes:
members sorted by name, every time stamp SOURCE_DATE_EPOCH, fixed permissions, no owners.
By hand rather than with zip(1), which takes times and permissions from the files.

usage: scripts/repro_zip.py --folder DIR --prefix NAME [--leave-out PATTERN]... OUTPUT.zip
       scripts/repro_zip.py --zip INPUT.zip OUTPUT.zip
"""

import argparse
import fnmatch
import os
import sys
import time
import zipfile

# Zip times start in 1980, and are local times without a zone: UTC is taken as that time.
ZIP_EPOCH = 315532800


def fixed_time():
    try:
        epoch = int(os.environ.get("SOURCE_DATE_EPOCH", ZIP_EPOCH))
    except ValueError:
        sys.exit("repro_zip.py: SOURCE_DATE_EPOCH must be a number of seconds")
    return time.gmtime(max(epoch, ZIP_EPOCH))[:6]


def members_of_folder(folder, prefix, leave_out=()):
    """(name in the zip, data, executable?) for every file under folder whose name matches
    none of the leave_out patterns, sorted by name."""
    found = []
    for root, dirs, files in os.walk(folder):
        dirs.sort()
        for name in files:
            if any(fnmatch.fnmatchcase(name, pattern) for pattern in leave_out):
                continue
            path = os.path.join(root, name)
            if os.path.islink(path) or not os.path.isfile(path):
                sys.exit(f"repro_zip.py: {path}: only plain files can go in the zip")
            relative = os.path.relpath(path, folder).replace(os.sep, "/")
            with open(path, "rb") as stream:
                found.append((f"{prefix}/{relative}", stream.read(), os.access(path, os.X_OK)))
    return sorted(found)


def members_of_zip(path):
    with zipfile.ZipFile(path) as source:
        found = []
        for info in source.infolist():
            if info.is_dir():
                continue
            executable = bool((info.external_attr >> 16) & 0o111)
            found.append((info.filename, source.read(info), executable))
    return sorted(found)


def write(members, output, when):
    if not members:
        sys.exit("repro_zip.py: nothing to zip")
    part = output + ".part"
    with zipfile.ZipFile(part, "w") as target:
        for name, data, executable in members:
            info = zipfile.ZipInfo(name, date_time=when)
            info.create_system = 3  # Unix, so the permissions below are read
            info.external_attr = (0o100755 if executable else 0o100644) << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            target.writestr(info, data, compresslevel=9)
    os.replace(part, output)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    source = parser.add_mutually_exclusive_group(required=True)
    source.add_argument("--folder")
    source.add_argument("--zip")
    parser.add_argument("--prefix", help="with --folder: the top folder in the zip")
    parser.add_argument("--leave-out", action="append", default=[], metavar="PATTERN",
                        help="with --folder: files whose name matches it stay out")
    parser.add_argument("output")
    args = parser.parse_args()
    if args.folder:
        if not args.prefix:
            parser.error("--folder needs --prefix")
        if not os.path.isdir(args.folder):
            sys.exit(f"repro_zip.py: {args.folder} is not a folder")
        members = members_of_folder(args.folder, args.prefix, args.leave_out)
    else:
        try:
            members = members_of_zip(args.zip)
        except (OSError, zipfile.BadZipFile) as error:
            sys.exit(f"repro_zip.py: cannot read {args.zip}: {error}")
    write(members, args.output, fixed_time())
    return 0


if __name__ == "__main__":
    sys.exit(main())
