#!/usr/bin/env python3
"""Outside check of figwright's composite merge: the traced outlines of three overlapping filled
figures must cover the symmetric difference of the members, as shapely computes it, within the
quantisation of the merge: the area works in cells of s units, and the tracer folds stair steps
into slanted edges that stray up to two cells, so boundaries may stray 3 s: allowed is 3 s times
the outline's length.

usage: figwright_merge_peer.py BIN_DIR
"""
import os
import subprocess
import sys

try:
    from shapely.geometry import Polygon
    from shapely.validation import make_valid
except ImportError as e:
    print('skipped: shapely missing (%s)' % e)
    sys.exit(77)


def pts(words):
    return [tuple(int(v) for v in w.split(',')) for w in words]


def main():
    out = subprocess.run([os.path.join(sys.argv[1], 'figwright_shapes'), 'merge'], check=True,
                         capture_output=True, text=True).stdout
    members, outlines, scale = [], [], None
    for line in out.splitlines():
        kind, *rest = line.split()
        if kind == 'member':
            members.append(make_valid(Polygon(pts(rest))))
        elif kind == 'outline':
            outlines.append(Polygon(pts(rest)))
        elif kind == 'scale':
            scale = int(rest[0])
    assert len(members) == 3 and outlines and scale, out
    want = members[0]
    for m in members[1:]:
        want = want.symmetric_difference(m)
    got = outlines[0]
    for o in outlines[1:]:
        got = got.symmetric_difference(o)  # even-odd: holes are outlines of their own
    tolerance = 3 * want.length * scale
    diff = got.symmetric_difference(want).area
    print('area %.0f, shapely %.0f, differing %.0f, allowed %.0f (scale %d, %d outlines)'
          % (got.area, want.area, diff, tolerance, scale, len(outlines)))
    return 0 if diff <= tolerance and abs(got.area - want.area) <= tolerance else 1


if __name__ == '__main__':
    sys.exit(main())
