#!/usr/bin/python3
"""Writes FILE.gz beside each FILE named, for web servers that send such copies to browsers
that take gzip (scripts/web_serve.py does). The header holds no name and time 0, so the same
file always gives the same bytes.

    web_gzip.py FILE...
"""
import gzip
import os
import sys

for name in sys.argv[1:]:
    with open(name, 'rb') as source:
        data = source.read()
    part = name + '.gz.part'
    with open(part, 'wb') as target:
        target.write(gzip.compress(data, compresslevel=9, mtime=0))
    os.replace(part, name + '.gz')
