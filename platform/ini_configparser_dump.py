#!/usr/bin/python3
"""Reads INI files with Python's configparser and prints what it found: for each file named on the command line a
line "FILE", then "REFUSED" when configparser does not accept the file, else one "section key value" line per
value, each field hex-encoded (Latin-1) and separated by a tab, so that any byte survives."""
import configparser
import sys


def dump(path):
    parser = configparser.RawConfigParser(strict=True, delimiters=("=",), comment_prefixes=(";", "#"),
                                          empty_lines_in_values=False)
    try:
        with open(path, encoding="latin-1", newline=None) as f:
            parser.read_file(f)
    except configparser.Error:
        print("REFUSED")
        return
    for section in parser.sections():
        for key, value in parser.items(section):
            print("\t".join(x.encode("latin-1").hex() for x in (section, key, value)))


for name in sys.argv[1:]:
    print("FILE")
    dump(name)
