#!/usr/bin/python3
"""Writes tests/core/analytic/mixture_table.txt: reference tails for the analytic
p-value, evaluated independently of the program.

Each tail P(sum_j l_j X_j > c) (X_j one-degree chi-squares) is the inversion
integral taken along the vertical line Re z = s through the saddlepoint,
    P = (1/pi) int_0^inf Re[ M(s + iy) exp(-(s + iy) c) / (s + iy) ] dy,
    M(z) = prod_j (1 - 2 z l_j)^(-1/2),
which has no cancellation in the far tail; it is evaluated with mpmath at
30 digits (quadosc beyond 200 / c) for two values of s (the result may not depend on s) and kept
only when they agree to 1e-10 relative. Eigenvalues of the small regions come
from numpy: for the variance component the eigenvalues of K - diag K over
the informative trios (K = A W^2 A'), weights of both signs; the burden
tails from mpmath's erfc.

Needs python3-mpmath and python3-numpy (Debian); about 10 minutes on three
cores. The test
reads the table, so neither is needed to build or test.

Lines:
  mix  C  P  L1 L2 ...                      a mixture
  region RO N M CENTRE Q P  W1..WM  PHENO1..PHENON  G[1][1]..G[N][M]
  kurtosis PK                               the region above, kurtosis-matched
  skewness PS                               the region above, skewness-matched
(The region's P is the tail of Q - tr K under the off-diagonal form, PK
and PS those of the chi-squares with its sign-flip variance and fourth or
third cumulant.)
(Q is the statistic rounded to single precision, as the program holds it.)
"""
import multiprocessing
import random
import sys

import mpmath as mp
import numpy as np

mp.mp.dps = 30
JOBS = 3


def tail_on_line(lams, c, s):
    lams = [mp.mpf(x) for x in lams]
    c = mp.mpf(c)

    def f(y):
        z = mp.mpc(s, y)
        m = mp.mpf(1)
        for l in lams:
            m *= (1 - 2 * z * l) ** mp.mpf(-0.5)
        return mp.re(m * mp.exp(-z * c) / z)

    # Doubling breakpoints up to a period of exp(-iyc), then one per half
    # period up to 200 / c, then the
    # oscillating tail summed period by period.
    ac = abs(c)
    big = 200 / ac
    pts = [mp.mpf(0)]
    # The tilted weights l / (1 - 2 s l) set the scale near y = 0.
    tilted = max(abs(l / (1 - 2 * s * l)) for l in lams)
    y = mp.mpf(1) / (16 * max(ac, tilted))
    period = 2 * mp.pi / ac
    while y < min(big, period):
        pts.append(y)
        y *= 2
    while y < big:  # then one point per half period
        pts.append(y)
        y += period / 2
    pts.append(big)
    v = (mp.quad(f, pts) + mp.quadosc(f, [big, mp.inf], omega=ac)) / mp.pi
    if s < 0:
        v = 1 + v  # the line left of the pole gives -P(Q < c)
    return v


def saddle(lams, c):
    """The saddlepoint and the distance to the nearer pole's side."""
    lams = [mp.mpf(x) for x in lams]
    smax = 1 / (2 * max(lams))
    k1 = lambda s: sum(l / (1 - 2 * s * l) for l in lams)
    # Negative weights put a pole below 0 too.
    smin = 1 / (2 * min(lams)) if min(lams) < 0 else mp.mpf(-1e6) / min(abs(l) for l in lams)
    lo, hi = smin, smax
    for _ in range(400):
        mid = (lo + hi) / 2
        if k1(mid) >= c:
            hi = mid
        else:
            lo = mid
    return (lo + hi) / 2, min(smax, -smin)


def reference_tail(lams, c):
    s0, smax = saddle(lams, c)
    if abs(s0) < smax * 1e-3:
        s0 = smax * 0.3
    s1 = s0 * 0.7 if s0 > 0 else s0 * 0.7
    a = tail_on_line(lams, c, s0)
    b = tail_on_line(lams, c, s1)
    if abs(a - b) > 1e-10 * abs(a):
        sys.exit(f"no agreement for {lams} {c}: {a} {b}")
    return a


def mixtures():
    out = []
    # c chosen as quantiles in the bulk and the far tail.
    cases = [
        ([1.0, 1.0], [0.1, 2.0, 10.0, 40.0]),
        ([1.0, 0.5], [0.5, 3.0, 20.0, 60.0]),
        ([1.0, 0.3, 0.1], [0.2, 1.5, 8.0, 30.0, 80.0]),
        ([1.0, 0.9, 0.8, 0.1, 0.01], [1.0, 5.0, 20.0, 50.0, 120.0]),
        ([1.0] * 10, [3.0, 10.0, 25.0, 60.0, 150.0]),
        ([2.0 ** -k for k in range(12)], [0.5, 2.0, 10.0, 40.0, 90.0]),
        ([1.0, 1e-3, 1e-6], [0.01, 1.0, 9.0, 35.0]),
        ([5.0, 4.0, 3.0, 2.0, 1.0, 0.5, 0.25], [10.0, 30.0, 100.0, 300.0]),
        # Weights of both signs, as the off-diagonal sign-flip form has them
        # (they sum to 0 there), with statistics on both sides of 0.
        ([1.0, -1.0], [-3.0, 0.5, 4.0, 25.0]),
        ([1.0, 0.5, -0.7, -0.8], [-2.0, 1.0, 6.0, 20.0, 50.0]),
        ([2.0, -0.5, -0.5, -0.5, -0.5], [-1.5, 0.3, 8.0, 30.0, 70.0]),
        ([0.3, 0.2, 0.1, -0.6], [-4.0, -0.5, 1.0, 5.0, 15.0]),
        ([1.0, 0.99, -0.01, -1.98], [0.2, 3.0, 12.0, 40.0]),
    ]
    tasks = [(lams, c) for lams, cs in cases for c in cs]
    with multiprocessing.Pool(JOBS) as pool:
        tails = pool.starmap(reference_tail, tasks)
    return [(lams, c, p) for (lams, c), p in zip(tasks, tails)]


def kurtosis_tail(off, x):
    """P(Q - tr K > x) by the chi-square with Q's sign-flip variance and
    fourth cumulant, from the matrix M = K - diag K itself (matrix powers,
    not its eigenvalues): k2 = 2 tr M^2,
    k4 = 48 tr M^4 - 96 sum_t (sum_u M_tu^2)^2 + 32 sum_tu M_tu^4."""
    mm = [[mp.mpf(float(v)) for v in row] for row in off]
    k = len(mm)
    m2 = [[mp.fsum(mm[i][t] * mm[t][j] for t in range(k)) for j in range(k)] for i in range(k)]
    tr2 = mp.fsum(m2[i][i] for i in range(k))
    tr4 = mp.fsum(m2[i][j] * m2[j][i] for i in range(k) for j in range(k))
    rows = mp.fsum(m2[i][i] ** 2 for i in range(k))
    quart = mp.fsum(v ** 4 for row in mm for v in row)
    k2 = 2 * tr2
    k4 = 48 * tr4 - 96 * rows + 32 * quart
    z = mp.mpf(x) / mp.sqrt(k2)
    if k4 <= 0:
        return mp.erfc(z / mp.sqrt(2)) / 2
    d = 12 * k2 ** 2 / k4
    return mp.gammainc(d / 2, max(d + z * mp.sqrt(2 * d), 0) / 2, regularized=True)


def skewness_tail(off, x):
    """P(Q - tr K > x) by the chi-square with Q's sign-flip variance and
    third cumulant, from matrix powers: k2 = 2 tr M^2, k3 = 8 tr M^3."""
    mm = [[mp.mpf(float(v)) for v in row] for row in off]
    k = len(mm)
    m2 = [[mp.fsum(mm[i][t] * mm[t][j] for t in range(k)) for j in range(k)] for i in range(k)]
    k2 = 2 * mp.fsum(m2[i][i] for i in range(k))
    k3 = 8 * mp.fsum(m2[i][j] * mm[j][i] for i in range(k) for j in range(k))
    z = mp.mpf(x) / mp.sqrt(k2)
    if k3 <= 0:
        return mp.erfc(z / mp.sqrt(2)) / 2
    d = 8 * k2 ** 3 / k3 ** 2
    return mp.gammainc(d / 2, max(d + z * mp.sqrt(2 * d), 0) / 2, regularized=True)


def regions(rng):
    out = []
    for k in range(16):
        n = rng.randint(6, 30)
        m = rng.randint(1, 6)
        ro = 1 if k % 4 == 3 else 0
        g = np.zeros((n, m), dtype=np.float32)
        for c in range(m):
            for t in range(n):
                if rng.random() < 0.3:
                    g[t, c] = rng.choice([0.5, -0.5, 1.0, -1.0, 1.5, -1.5])
        pheno = np.array([rng.choice([0.0, 1.0, 2.0]) if k % 2 else rng.gauss(0, 1)
                          for _ in range(n)], dtype=np.float32)
        w = np.array([rng.uniform(5, 25) for _ in range(m)], dtype=np.float32)
        centre = np.float32(pheno.mean(dtype=np.float64))
        r = (pheno - centre).astype(np.float32).astype(np.float64)
        a = r[:, None] * g.astype(np.float64)
        wd = w.astype(np.float64)
        if ro == 0:
            # Q = s'Ks, K = A W^2 A': tr K plus the off-diagonal form over
            # the informative trios, referred to sum mu_j (X_j - 1) with mu
            # the eigenvalues of K - diag K.
            kmat = (a * wd) @ (a * wd).T
            keep = np.diag(kmat) > 0
            kmat = kmat[np.ix_(keep, keep)]
            trace = float(np.trace(kmat))
            off = kmat - np.diag(np.diag(kmat))
            mus = list(np.linalg.eigvalsh(off)) if off.size else []
            size = max([abs(x) for x in mus], default=0.0)
            # The statistic under one random sign vector of the null, so that
            # the cases spread over the distribution; then rounded to float.
            s = np.array([rng.choice([-1.0, 1.0]) for _ in range(n)]) * (1.0 + 0.8 * (k % 3))
            q = float(np.float32(np.sum((wd * (s @ a)) ** 2)))
            if trace == 0:
                continue
            if size <= 1e-12 * trace:
                p = mp.mpf(1)  # Q does not move under sign flips
                pk = ps = mp.mpf(1)
            else:
                lams = [x for x in mus if abs(x) > 1e-12 * size]
                p = (lams, q - trace + sum(lams))
                pk = kurtosis_tail(off, q - trace)
                ps = skewness_tail(off, q - trace)
        else:
            b = a @ wd
            v = float(np.sum(b * b))
            s = np.array([rng.choice([-1.0, 1.0]) for _ in range(n)]) * 2.0
            q = float(np.float32(np.dot(s, b) ** 2))
            if v == 0:
                continue
            p = mp.erfc(mp.sqrt(mp.mpf(q) / (2 * mp.mpf(v))))
            pk = ps = None
        out.append((ro, n, m, centre, q, p, w, pheno, g, pk, ps))
    return out


def main():
    rng = random.Random(2101)
    lines = []
    regs = regions(rng)
    tasks = [r[5] for r in regs if isinstance(r[5], tuple)]
    with multiprocessing.Pool(JOBS) as pool:
        tails = iter(pool.starmap(reference_tail, tasks))
    regs = [r[:5] + ((next(tails),) if isinstance(r[5], tuple) else (r[5],)) + r[6:]
            for r in regs]
    for lams, c, p in mixtures():
        lines.append("mix %r %s %s" % (c, mp.nstr(p, 17), " ".join(repr(x) for x in lams)))
    for ro, n, m, centre, q, p, w, pheno, g, pk, ps in regs:
        fields = ["region", str(ro), str(n), str(m), "%.9g" % centre, "%.9g" % q,
                  mp.nstr(p, 17)]
        fields += ["%.9g" % x for x in w] + ["%.9g" % x for x in pheno]
        fields += ["%.9g" % x for x in g.reshape(-1)]
        lines.append(" ".join(fields))
        if pk is not None:
            lines.append("kurtosis " + mp.nstr(pk, 17))
            lines.append("skewness " + mp.nstr(ps, 17))
    with open(sys.argv[1] if len(sys.argv) > 1 else "mixture_table.txt", "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
