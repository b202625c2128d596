#!/usr/bin/env python3
#===- banners.py - The one banner form of a source file --------------------===#
#
# Checks that every C and C++ file given opens with the banner form:
#
#   //===- NAME - TITLE ------------------------------------------*- C++ -*-===//
#   //
#   // What the file holds.
#   //
#   //===----------------------------------------------------------------------===//
#
# NAME is the file's own name (not its path, so a move leaves it right);
# headers carry the C++ mark; the first line is 80 columns wide.
#
#===------------------------------------------------------------------------===#
import os
import re
import sys

RULE = '//===' + '-' * 70 + '===//'
FIRST = re.compile(r'^//===- (\S+) - (\S.*?) (-+)(\*- C\+\+ -\*-)?===//$')


def problem(path):
    lines = open(path, encoding='utf-8').read().split('\n')
    m = FIRST.match(lines[0]) if lines else None
    if not m:
        return 'its first line is not //===- NAME - TITLE ---===//'
    if m.group(1) != os.path.basename(path):
        return 'its banner names %s' % m.group(1)
    if len(lines[0]) != 80:
        return 'its banner line is %d columns wide, not 80' % len(lines[0])
    if bool(m.group(4)) != path.endswith(('.h', '.inc')):
        return 'headers, and only headers, carry the C++ mark'
    i = 1
    if i >= len(lines) or lines[i] != '//':
        return 'no // line under the banner'
    i += 1
    start = i
    while i < len(lines) and lines[i].startswith('// ') or (i < len(lines) and lines[i] == '//' and lines[i + 1:i + 2] != [RULE]):
        i += 1
    if i == start:
        return 'no description under the banner'
    if lines[i:i + 2] != ['//', RULE]:
        return 'the description does not end in // and the closing rule'
    return None


def main(paths):
    faults = 0
    for path in paths:
        why = problem(path)
        if why:
            print('%s: %s' % (path, why), file=sys.stderr)
            faults += 1
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
