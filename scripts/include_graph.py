#!/usr/bin/env python3
"""The include graph of the tree, from its #include "..." lines.

  include_graph.py [ROOT]           counts of includes from each folder into each other folder
  include_graph.py --check [ROOT]   exit 1 on an include circle between files, or when a product
                                    (app/, plugins/) or a library includes tools/

A folder is the first path component, with app/capture/ and synth/speech/ style sub-rooms kept
as their own rows (the first two components when the file sits two deep).
"""
import os
import re
import sys
from collections import defaultdict

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
SKIP = {'build', 'node_modules', '.git', 'out'}
LIBRARIES = ('app', 'plugins', 'song', 'studio', 'music', 'synth', 'audio', 'platform', 'gl', 'director',
             'production', 'sync')


def source_files(root):
    for top, dirs, files in os.walk(root):
        dirs[:] = [d for d in dirs if d not in SKIP and not d.startswith('build')]
        for f in files:
            if f.endswith(('.h', '.cpp', '.c', '.hpp')):
                path = os.path.relpath(os.path.join(top, f), root)
                yield path.replace(os.sep, '/')


def room(path):
    parts = path.split('/')
    return '/'.join(parts[:2]) if len(parts) > 2 else parts[0]


def graph(root):
    edges = {}
    for path in source_files(root):
        with open(os.path.join(root, path), encoding='utf-8', errors='replace') as f:
            targets = INCLUDE.findall(f.read())
        edges[path] = [t for t in targets if os.path.exists(os.path.join(root, t))]
    return edges


def circles(edges):
    """Circles between compiled units: a header and its own .cpp count as one unit (capture.h and
    capture.cpp), so capture.cpp including capture_jobs.h while capture_jobs.cpp includes capture.h
    is a circle. A header without a .cpp of its own (a unit's private helper header) is looked
    through: it adds the edges of what it includes to whoever includes it."""
    unit = lambda p: os.path.splitext(p)[0]
    compiled = {unit(p) for p in edges if p.endswith(('.cpp', '.c'))}

    def reached(target, seen):
        if unit(target) in compiled:
            return {unit(target)}
        if target in seen:
            return set()
        seen.add(target)
        out = set()
        for t in edges.get(target, ()):
            out |= reached(t, seen)
        return out

    unit_edges = defaultdict(set)
    for src, targets in edges.items():
        if unit(src) not in compiled:
            continue
        for t in targets:
            unit_edges[unit(src)] |= reached(t, set()) - {unit(src)}
    found, state = [], {}

    def visit(node, stack):
        state[node] = 1
        stack.append(node)
        for nxt in sorted(unit_edges.get(node, ())):
            if state.get(nxt) == 1:
                found.append(stack[stack.index(nxt):] + [nxt])
            elif nxt not in state:
                visit(nxt, stack)
        stack.pop()
        state[node] = 2

    sys.setrecursionlimit(10000)
    for node in sorted(unit_edges):
        if node not in state:
            visit(node, [])
    return found


def main(argv):
    check = '--check' in argv
    args = [a for a in argv if a != '--check']
    root = args[0] if args else os.path.join(os.path.dirname(os.path.abspath(__file__)), '..')
    edges = graph(root)
    if not check:
        counts = defaultdict(int)
        for src, targets in edges.items():
            for t in targets:
                if room(src) != room(t):
                    counts[(room(src), room(t))] += 1
        for (a, b), n in sorted(counts.items()):
            print(f'{a:24} -> {b:24} {n:4}')
        return 0
    problems = []
    for cycle in circles(edges):
        problems.append('include circle: ' + ' -> '.join(cycle))
    for src, targets in edges.items():
        if src.split('/')[0] in LIBRARIES:
            for t in targets:
                if t.startswith('tools/'):
                    problems.append(f'{src} includes {t}: products and libraries never include tools/')
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
