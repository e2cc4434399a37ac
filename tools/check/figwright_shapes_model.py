#!/usr/bin/env python3
"""Outside check of figwright's figure conversion: an independent numerical model.

Reads the converted shapes that figwright_shapes prints (one record of every figure type) and
builds each outline again from the geometry alone, with numpy's sine and cosine, numpy's
polynomial evaluation for the first-kind splines and scipy's natural cubic spline for the second
kind; every point must agree within one unit. Also plots every shape into a PNG for people.

usage: figwright_shapes_model.py BIN_DIR OUT_PNG
"""
import math
import os
import subprocess
import sys

try:
    import numpy as np
    from scipy.interpolate import CubicSpline
except ImportError as e:  # the outside model cannot be had
    print('skipped: numpy or scipy missing (%s)' % e)
    sys.exit(77)

K = 0.017453277777777776  # the degree factor the stored figures use
SHIFT = 70000


def tr(v):
    return int(math.trunc(v))


def thin(pts, thr=23, second=True):
    if len(pts) < 2:
        return []
    kept = [pts[0]]
    dropped_last = False
    for p in pts[1:]:
        lx, ly = kept[-1]
        dropped_last = True
        if p == kept[-1]:
            dropped_last = False
            continue
        if abs(p[0] - lx) >= thr or abs(p[1] - ly) >= thr:
            kept.append(p)
            dropped_last = False
    if dropped_last and len(kept) >= 2:
        kept.append(pts[-1])
    if len(kept) == 1 and second:
        kept.append((kept[0][0] + 46, kept[0][1] + 46))
    return kept


def table(cx, cy, rx, ry, n=36):
    """Points of the ellipse at whole-degree steps from the top, clockwise on the page."""
    a = np.arange(0, 360, 360 // n)[:36]
    r = (a - 90) * K
    return [(tr(x), tr(y)) for x, y in zip(np.cos(r) * rx + cx, np.sin(r) * ry + cy)]


def page_angle(p, c):
    return math.atan2(p[1] - c[1], p[0] - c[0]) % (2 * math.pi)


def arc(c, rx, ry, s, e):
    """Table points met going clockwise from s to e, with s and e themselves (all shifted)."""
    t = table(c[0], c[1], rx, ry)
    a_s, a_e = page_angle(s, c), page_angle(e, c)
    sweep = (a_e - a_s) % (2 * math.pi)
    if sweep == 0:
        sweep = 2 * math.pi
    start_i = min(range(36), key=lambda i: (page_angle(t[i], c) - a_s) % (2 * math.pi))
    out = [] if t[start_i] == s else [s]
    for k in range(37):
        p = t[(start_i + k) % 36]
        d = (page_angle(p, c) - a_s) % (2 * math.pi)
        if k == 36:
            d = 2 * math.pi
        if d > sweep + 1e-12 or (d == sweep and p != e and k > 0):
            break
        if p == e and k > 0:
            break
        out.append(p)
    out.append(e)
    return out


def sh(p):
    return (p[0] + SHIFT, p[1] + SHIFT)


def back(pts):
    return [(x - SHIFT, y - SHIFT) for x, y in pts]


def clockwise_from(first, pts):
    cx = sum(p[0] for p in pts) / len(pts)
    cy = sum(p[1] for p in pts) / len(pts)
    a0 = page_angle(first, (cx, cy))
    return sorted(pts, key=lambda p: (page_angle(p, (cx, cy)) - a0) % (2 * math.pi))


def close(pts):
    return pts + [pts[0]]


def rotate(pts, deg, c):
    a = (deg % 360) * K
    m = np.array([[np.cos(a), -np.sin(a)], [np.sin(a), np.cos(a)]])
    out = []
    for x, y in pts:
        v = m @ np.array([x - c[0], y - c[1]])
        out.append((tr(v[0] + c[0]), tr(v[1] + c[1])))
    return out


def ellipse_box(x1, y1, x2, y2):
    c = (x1 + tr((x2 - x1) / 2), y1 + tr((y2 - y1) / 2))
    s = back(table(c[0] + SHIFT, c[1] + SHIFT, abs(x1 - c[0]), c[1] - y1))
    return close(thin(s))


def model(t, p, cnt, ctl, angle):
    x1, y1, x2, y2, x3, y3, x4, y4 = p
    if t == 3:
        pts = clockwise_from((x1, y1), [(x1, y1), (x2, y1), (x2, y2), (x1, y2)])
        out = close(thin(pts))
        if angle:
            out = rotate(out, angle, ((x1 + x2) // 2, (y1 + y2) // 2))
        return out
    if t == 4:
        return ellipse_box(x1 - x2, y1 - y2, x1 + x2, y1 + y2)
    if t == 5:
        out = ellipse_box(x1, y1, x2, y2)
        if angle:
            out = rotate(out, angle, ((x1 + x2) // 2, (y1 + y2) // 2))
        return out
    if t == 6:  # clockwise half ellipse over the diameter, above it when x1 < x2
        c = ((x1 + x2) // 2, y1)
        return thin(back(arc(sh(c), abs(x2 - x1) // 2, abs(y2 - y1), sh((x1, y1)), sh((x2, y1)))))
    if t == 7:
        c = (x1, (y1 + y2) // 2)
        return thin(back(arc(sh(c), abs(x2 - x1), abs(y2 - y1) // 2, sh((x1, y1)), sh((x1, y2)))))
    if t == 8:  # quarter ellipse clockwise from (x1, y1) to (x2, y2) about a corner of their box
        c = (x1, y2) if (x1 < x2) == (y1 < y2) else (x2, y1)
        return thin(back(arc(sh(c), abs(x2 - x1), abs(y2 - y1), sh((x1, y1)), sh((x2, y2)))))
    if t in (9, 10):
        if t == 9:  # half ellipses of half-width h / 2 and half-height h at both ends
            h = y2 - y1
            rx = tr(h * 0.5)
            right = table(x2 - rx + SHIFT, y2 + SHIFT, rx, h)
            left = table(2 * x1 - x2 + rx + SHIFT, y2 + SHIFT, rx, h)
            pts = [left[0]] + right[0:19] + left[18:36]
        else:
            w = x2 - x1
            ry = tr(w * 0.5)
            top = table(x1 + SHIFT, y1 + ry + SHIFT, w, ry)
            bottom = table(x1 + SHIFT, 2 * y2 - y1 - ry + SHIFT, w, ry)
            pts = top[0:10] + [bottom[9]] + bottom[10:28] + top[27:36]
        return close(thin(back(pts)))
    if t == 11:
        a, b, q = np.array([x1, y1], float), np.array([x2, y2], float), np.array([x3, y3], float)
        m = np.array([b - a, q - a]) * 2
        rhs = np.array([b @ b - a @ a, q @ q - a @ a])
        cen = np.linalg.solve(m, rhs)
        r = tr(np.hypot(*(q - cen)))
        c = (round(cen[0]), round(cen[1]))
        # The arc runs clockwise; it starts at whichever end reaches the third point first.
        s, e = (x1, y1), (x2, y2)
        if (page_angle((x3, y3), c) - page_angle(s, c)) % (2 * math.pi) > \
                (page_angle(e, c) - page_angle(s, c)) % (2 * math.pi):
            s, e = e, s
        return thin(back(arc(sh(c), r, r, sh(s), sh(e))))
    if t == 12:
        return thin(back(arc(sh((x1, y1)), abs(x2 - x1), y1 - y2, sh((x3, y3)), sh((x4, y4)))))
    if t in (13, 14):
        return thin(ctl)
    if t in (15, 16):
        pts = ctl
        if t == 16:
            m = ((ctl[0][0] + ctl[-2][0]) // 2, (ctl[0][1] + ctl[-2][1]) // 2)
            pts = [m] + ctl[:-1] + [m]
        tt = np.arange(1, 11) * 0.1
        out = [pts[0], (tr((pts[0][0] + pts[1][0]) / 2), tr((pts[0][1] + pts[1][1]) / 2))]
        for i in range(len(pts) - 2):
            a = np.array([tr((pts[i][0] + pts[i + 1][0]) / 2), tr((pts[i][1] + pts[i + 1][1]) / 2)], float)
            b = np.array([tr((pts[i + 1][0] + pts[i + 2][0]) / 2), tr((pts[i + 1][1] + pts[i + 2][1]) / 2)], float)
            c = np.array(pts[i + 1], float)
            # Bernstein form of the quadratic-like cubic with the corner as both inner controls.
            bez = np.outer((1 - tt) ** 3, a) + np.outer(3 * tt * (1 - tt), c) + np.outer(tt ** 3, b)
            out += [(tr(x), tr(y)) for x, y in bez]
        out.append(pts[-1])
        return thin(out)
    if t in (27, 28):
        pts = ctl
        if t == 28:
            m = ((ctl[0][0] + ctl[-2][0]) // 2, (ctl[0][1] + ctl[-2][1]) // 2)
            pts = [m] + ctl[:-1] + [m]
        cap = (len(pts) - 1) * 10 + 1
        pts = thin(pts, second=False)
        v = np.array(pts, float)
        u = np.concatenate([[0], np.cumsum(np.hypot(*np.diff(v, axis=0).T))])
        u /= u[-1]
        sx, sy = CubicSpline(u, v[:, 0], bc_type='natural'), CubicSpline(u, v[:, 1], bc_type='natural')
        ts = np.arange(cap - 1) / (cap - 1)
        out = [(tr(a), tr(b)) for a, b in zip(sx(ts), sy(ts))] + [pts[-1]]
        return thin(out)
    if t == 17:
        verts = [(x1, y1), (x2, y2), (2 * x1 - x2, y2), (x1, 2 * y2 - y1)]
        ccw = list(reversed(clockwise_from((x1, y1), verts)))
        return close(thin([ccw[-1]] + ccw[:-1]))
    if t == 18:
        verts = [(x1, y1), (x2, y2), (x3, y3), (x3 + x1 - x2, y3 + y1 - y2)]
        return close(thin(clockwise_from((x1, y1), verts)))
    if t == 19:
        a, b, q = np.array([x1, y1], float), np.array([x2, y2], float), np.array([x3, y3], float)
        d = (b - a) / np.linalg.norm(b - a)
        mid = (a + b) / 2
        m = q + 2 * ((mid - q) @ d) * d  # mirror in the perpendicular bisector of the base
        verts = [(x1, y1), (x2, y2), (x3, y3), (round(m[0]), round(m[1]))]
        return close(thin(clockwise_from((x1, y1), verts)))
    if t == 20:
        r = tr(math.hypot(x1 - x3, y1 - y3))
        return close(thin([(x1, y1)] + back(arc(sh((x1, y1)), r, r, sh((x2, y2)), sh((x3, y3))))))[:-1] + [(x1, y1)]
    if t == 21:
        r = y1 - y2
        a = np.arange(cnt) * (360 // cnt)
        v = [(tr(x) - SHIFT, tr(y) - SHIFT) for x, y in zip(np.cos((a - 90) * K) * r + x1 + SHIFT,
                                                           np.sin((a - 90) * K) * r + y1 + SHIFT)]
        return close(thin(v))
    if t == 22:
        s = 360 // cnt
        a0 = 90 - s // 2
        r = math.trunc((y1 - y2) / np.sin(a0 * K))
        a = np.arange(cnt) * s
        v = [(tr(x) - SHIFT, tr(y) - SHIFT) for x, y in zip(np.cos((a - a0) * K) * r + x1 + SHIFT,
                                                           np.sin((a - a0) * K) * r + y1 + SHIFT)]
        return close(thin(v))
    raise ValueError(t)


def parse_pts(s):
    return [tuple(int(v) for v in q.split(',')) for q in s.split()] if s else []


def main():
    bindir, png = sys.argv[1], sys.argv[2]
    text = subprocess.run([os.path.join(bindir, 'figwright_shapes')], check=True, capture_output=True,
                          text=True).stdout
    failures = 0
    shapes = []
    for line in text.splitlines():
        name, t, p, cnt, ctl, angle, out = line.split('|')
        t, cnt, angle = int(t), int(cnt), int(angle)
        p = [int(v) for v in p.split()]
        got = parse_pts(out)
        want = model(t, p, cnt, parse_pts(ctl), angle)
        shapes.append((name, got, want))
        if len(got) != len(want):
            print('%s: %d points, the model has %d\n  got  %s\n  want %s' % (name, len(got), len(want), got, want))
            failures += 1
            continue
        worst = max(max(abs(a[0] - b[0]), abs(a[1] - b[1])) for a, b in zip(got, want))
        if worst > 1:
            print('%s: a point is %d units from the model\n  got  %s\n  want %s' % (name, worst, got, want))
            failures += 1
    try:
        import matplotlib
        matplotlib.use('Agg')
        import matplotlib.pyplot as plt
        cols = 6
        rows = (len(shapes) + cols - 1) // cols
        fig, axes = plt.subplots(rows, cols, figsize=(3 * cols, 3 * rows))
        for ax, (name, got, want) in zip(axes.flat, shapes):
            ax.plot([q[0] for q in want], [q[1] for q in want], color='#bbbbbb', linewidth=4)
            ax.plot([q[0] for q in got], [q[1] for q in got], 'b.-', linewidth=1, markersize=3)
            ax.set_title(name, fontsize=9)
            ax.invert_yaxis()
            ax.set_aspect('equal')
            ax.tick_params(labelsize=6)
        for ax in list(axes.flat)[len(shapes):]:
            ax.axis('off')
        fig.tight_layout()
        fig.savefig(png, dpi=80)
        print('plot:', png)
    except ImportError:
        print('no matplotlib: no plot')
    print('%d shapes, %d differ from the model' % (len(shapes), failures))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
