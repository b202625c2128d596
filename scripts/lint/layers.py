#!/usr/bin/env python3
#===- layers.py - Which part of the tree may include which -----------------===#
#
# The house rules of the includes, checked over every C and C++ file:
# - the plug-in never includes the stand-in host, nor the host the plug-in;
# - in the plug-in, only host/ includes the platform's headers (windows.h);
# - the stand-in host's folders stand in one order, and a unit includes only
#   its own folder and the folders before it.
#
#===------------------------------------------------------------------------===#
import re
import subprocess
import sys

HOST_ORDER = ['storage', 'core', 'texts', 'files', 'tables', 'dialogs', 'shop', 'control', 'glavro']
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def problems(path, text):
    parts = path.split('/')
    for number, line in enumerate(text.split('\n'), 1):
        m = INCLUDE.match(line)
        if not m:
            continue
        kind, name = m.groups()
        where = '%s:%d: ' % (path, number)
        if parts[0] == 'plugin':
            if name.startswith('hostsim/'):
                yield where + 'the plug-in includes the stand-in host (%s)' % name
            if kind == '<' and name.lower() == 'windows.h' and parts[1] != 'host':
                yield where + 'only plugin/host/ includes windows.h'
        if parts[0] == 'hostsim':
            if name.startswith('plugin/'):
                yield where + 'the stand-in host includes the plug-in (%s)' % name
            if kind == '"' and name.startswith('hostsim/') and len(parts) > 2:
                own = parts[1]
                other = name.split('/')[1]
                if own in HOST_ORDER and other in HOST_ORDER and HOST_ORDER.index(other) > HOST_ORDER.index(own):
                    yield where + 'hostsim/%s/ includes hostsim/%s/, which comes after it' % (own, other)


def main():
    files = subprocess.check_output(['git', 'ls-files', '*.c', '*.cpp', '*.h', '*.inc'], text=True).split()
    found = [p for f in files for p in problems(f, open(f, encoding='utf-8').read())]
    for p in found:
        print(p, file=sys.stderr)
    return 1 if found else 0


if __name__ == '__main__':
    sys.exit(main())
