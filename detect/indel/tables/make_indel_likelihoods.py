#!/usr/bin/env python3
"""Generates detect/indel/IndelLikelihoodValues.cpp, the 4,080 natural-log
probabilities behind the indel detector's two likelihood tables.

    python3 detect/indel/tables/make_indel_likelihoods.py            write the file
    python3 detect/indel/tables/make_indel_likelihoods.py --report   print the fit only
    python3 detect/indel/tables/make_indel_likelihoods.py --fit      refit, print parameters

Each value is ln P(observed code | alleles, quality bin): the chance that a
read base of that quality bin is reported with that called base and secondary
base when the position carries those alleles. Observed code: called base, then
secondary base ('N' for none). Quality bins 5, 10, ..., 60. The scan counts a
secondary base only where its peak is at least 0.3 times the call's height;
second_peaks.md beside this script says why and how that was calibrated on
real traces (second_peak_calibration.py).

The error model of the base caller (one per table, the two sharing one slope):

  e(b)  miscall: the called base is none of the position's bases
  f(b)  spurious secondary: a peak of a base that is not there is reported
  m(b)  missed secondary: at two different bases, the other one is not reported
  g     a miscalled base reports the true base as its secondary peak

  each rate r in e, f, m follows logit r(b) = a_r - slope * (b - 35).

  One base X:      called X (1 - e): secondary N (1 - f), each other base f/3;
                   called Y != X (e/3 each): secondary X (g), N ((1-g)(1-f)),
                   each remaining base ((1-g) f / 2).
  Two bases X, Y:  called X or Y ((1 - e)/2 each): secondary the other (1 - m),
                   N (m (1 - f)), each remaining base (m f / 2);
                   called Z (e/2 each of the two others): secondary X or Y
                   (g/2 each), N ((1-g)(1-f)), the last base ((1-g) f).
  X against an inserted base (XB): the inserted base is any of A, C, G, T with
                   chance 1/4, so the row is the mean of X alone and of X with
                   each other base.
  Unknown bases (NN): the mean over all 16 ordered base pairs (mixed table),
                   over the four single bases (single table).

  Floor: every value is mixed with a floor eps(b), p' = (1 - 16 eps) p + eps,
  so no event is impossible and every row still sums to 1; ln eps falls
  linearly with the bin and reaches the table's lowest value in bin 60.

  Bin 5: only a share rho of the bases of that bin is reported with one of the
  16 codes (the others come out as 'N' calls), so bin-5 rows sum to rho.

  The NN column (a base called 'N', which the scan never scores) is one fixed
  constant per table.

Fit: the parameters below minimise, for the mixed table, the Kullback-Leibler
divergence of the model rows from the measured bin-35 rows AN, AC and AB and,
for the single table, that from the measured bin-20 row TN plus the squared
log deviation from the measured single bin-60 TN value. The measured mixed
bin-60 CT row puts all its mass on one code, which no smooth model follows.
The measured values themselves (the rows below and the first and last
constants) are written into the tables as they are; --report prints how far
the model lies from each of them.
"""

import math
import os
import sys

QUALITY_BINS = list(range(5, 61, 5))
OBSERVED_CODES = "AC AG AN AT CA CG CN CT GA GC GN GT NN TA TC TG TN".split()
MIXED_CODES = "AB AC AG AN AT CB CG CN CT GB GN GT NN NT TB".split()
SINGLE_CODES = "AN CN GN NN TN".split()
BASES = "ACGT"

MIXED_NN = -9.21034
SINGLE_NN = -6.90776
MIXED_LOWEST = -16.7973
SINGLE_LOWEST = -23.3118

# Measured values, written into the tables as given: (table, bin, genotype) -> row.
MEASURED_ROWS = {
    ("mixed", 35, "AN"): [-3.05289, -3.22935, -0.181492, -2.78376, -5.6629, -7.27209,
                          -15.3513, -15.3513, -4.70743, -6.5791, -7.27209, -15.3513,
                          -9.21034, -15.3513, -15.3513, -15.3513, -6.17369],
    ("mixed", 35, "AC"): [-1.85553, -5.55668, -2.22463, -4.05273, -0.625967, -14.3289,
                          -2.00149, -4.86361, -4.05273, -6.24968, -6.24968, -14.3289,
                          -9.21034, -14.3289, -4.45817, -6.24968, -6.24968],
    ("mixed", 35, "AB"): [-2.91655, -2.16379, -1.22425, -2.15133, -1.9349, -8.65629,
                          -3.36962, -6.10114, -2.43452, -6.04939, -3.5848, -7.86832,
                          -9.21034, -2.53087, -5.06727, -5.15028, -3.51948],
    ("single", 20, "TN"): [-8.50096, -8.14852, -7.3126, -5.8071, -8.45957, -8.12891,
                           -7.21457, -5.1932, -8.03625, -8.24185, -7.48044, -5.08903,
                           -6.90776, -2.55687, -2.14202, -2.33528, -0.371203],
    ("mixed", 60, "CT"): [-8.08419] * 12 + [-9.21034] + [-8.08419] * 3 + [-0.00494621],
}
# Single measured cells: (table, bin, genotype, observed) -> value.
MEASURED_CELLS = {
    ("mixed", 5, "AB", "AC"): -6.31009,     # the first constant
    ("single", 60, "TN", "TN"): -0.102594,  # the last constant
}

# Fitted parameters (python3 make_indel_likelihoods.py --fit reproduces them).
# floor35 (ln eps in bin 35 of the mixed table) is set to the "about -15" of the
# measured bin-35 rows; rho is set, not fitted: 0.44 is the middle of the
# measured single-allele bin-5 sums (0.26 to 0.62), 0.021 the share nearest the
# measured first constant that keeps every mixed bin-5 row, that constant
# written in, at the measured lowest sum 0.02 or above.
PARAMETERS = {
    "slope": 0.0353614,
    "mixed": {"e": -3.59262, "f": -1.82761, "m": -0.963986, "g": 1.41224,
              "floor35": -15.0, "rho": 0.021},
    "single": {"e": -4.514, "f": -1.38851, "g": 1.42172, "rho": 0.44},
}


def logistic(x):
    return 1.0 / (1.0 + math.exp(-x))


def rates(params, slope, b):
    """The model's rates of one table at quality bin b."""
    r = {name: logistic(params[name] - slope * (b - 35)) for name in ("e", "f")}
    r["m"] = logistic(params["m"] - slope * (b - 35)) if "m" in params else 0.0
    r["g"] = logistic(params["g"])
    return r


def one_base(x, r):
    """P(called, secondary) at a position with base x alone."""
    p = {}
    for c in BASES:
        others = [z for z in BASES if z != c]
        if c == x:
            p[c + "N"] = (1 - r["e"]) * (1 - r["f"])
            for z in others:
                p[c + z] = (1 - r["e"]) * r["f"] / 3
        else:
            call = r["e"] / 3
            p[c + x] = call * r["g"]
            p[c + "N"] = call * (1 - r["g"]) * (1 - r["f"])
            for z in others:
                if z != x:
                    p[c + z] = call * (1 - r["g"]) * r["f"] / 2
    return p


def two_bases(x, y, r):
    """P(called, secondary) at a position with two different bases x and y."""
    p = {}
    for c in BASES:
        if c in (x, y):
            other = y if c == x else x
            call = (1 - r["e"]) / 2
            p[c + other] = call * (1 - r["m"])
            p[c + "N"] = call * r["m"] * (1 - r["f"])
            for z in BASES:
                if z not in (x, y):
                    p[c + z] = call * r["m"] * r["f"] / 2
        else:
            call = r["e"] / 2
            p[c + x] = call * r["g"] / 2
            p[c + y] = call * r["g"] / 2
            p[c + "N"] = call * (1 - r["g"]) * (1 - r["f"])
            for z in BASES:
                if z not in (x, y, c):
                    p[c + z] = call * (1 - r["g"]) * r["f"]
    return p


def mean_rows(rows):
    return {code: sum(row[code] for row in rows) / len(rows) for code in rows[0]}


def alleles(x, y, r):
    return one_base(x, r) if x == y else two_bases(x, y, r)


def mixed_row(code, r):
    if code == "NN":
        return mean_rows([alleles(x, y, r) for x in BASES for y in BASES])
    if code[1] == "B":
        return mean_rows([alleles(code[0], y, r) for y in BASES])
    bases = [letter for letter in code if letter != "N"]
    return alleles(bases[0], bases[-1], r)


def single_row(code, r):
    if code == "NN":
        return mean_rows([one_base(x, r) for x in BASES])
    return one_base(code[0], r)


def floor_log(table, params, b):
    """ln eps(b): the table's lowest value in bin 60, rising by the same amount
    per bin in both tables (set by the mixed table's bin-35 floor)."""
    per_bin = (params["mixed"]["floor35"] - MIXED_LOWEST) / (60 - 35)
    lowest = MIXED_LOWEST if table == "mixed" else SINGLE_LOWEST
    return lowest + per_bin * (60 - b)


def model_row(table, b, code, params):
    """The model's probabilities of one row, NN column excluded."""
    tp = params[table]
    r = rates(tp, params["slope"], b)
    row = mixed_row(code, r) if table == "mixed" else single_row(code, r)
    eps = math.exp(floor_log(table, params, b))
    row = {o: (1 - 16 * eps) * row[o] + eps for o in OBSERVED_CODES if o != "NN"}
    if b == 5:
        row = {o: tp["rho"] * v for o, v in row.items()}
    return row


def six_digits(x):
    return float("%.6g" % x)


def model_log(table, b, code, params):
    row = model_row(table, b, code, params)
    nn = MIXED_NN if table == "mixed" else SINGLE_NN
    return [nn if o == "NN" else math.log(row[o]) for o in OBSERVED_CODES]


def table_values(table, params):
    """The table's values in stored order: bin, genotype code, observed code."""
    codes = MIXED_CODES if table == "mixed" else SINGLE_CODES
    values = []
    for b in QUALITY_BINS:
        for code in codes:
            measured = MEASURED_ROWS.get((table, b, code))
            row = measured if measured else [six_digits(v) for v in model_log(table, b, code, params)]
            for o, v in zip(OBSERVED_CODES, row):
                values.append(MEASURED_CELLS.get((table, b, code, o), v))
    return values


def deviations(params):
    """(table, bin, genotype, observed, measured, model) for every measured value."""
    out = []
    for (table, b, code), row in MEASURED_ROWS.items():
        model = model_log(table, b, code, params)
        for o, measured, value in zip(OBSERVED_CODES, row, model):
            if o != "NN":
                out.append((table, b, code, o, measured, value))
    for (table, b, code, o), measured in MEASURED_CELLS.items():
        value = model_log(table, b, code, params)[OBSERVED_CODES.index(o)]
        out.append((table, b, code, o, measured, value))
    return out


def report(params):
    devs = deviations(params)
    worst = max(devs, key=lambda d: abs(d[5] - d[4]))
    print("largest deviation of the model from a measured value: %.4f (ln units), %s bin %d %s %s"
          % (abs(worst[5] - worst[4]), worst[0], worst[1], worst[2], worst[3]))
    fitted = [d for d in devs if (d[0], d[1], d[2]) != ("mixed", 60, "CT")]
    worst = max(fitted, key=lambda d: abs(d[5] - d[4]))
    print("  without the one-code row mixed bin 60 CT: %.4f, %s bin %d %s %s"
          % (abs(worst[5] - worst[4]), worst[0], worst[1], worst[2], worst[3]))
    main = [d for d in fitted if math.exp(d[4]) >= 0.01]
    worst = max(main, key=lambda d: abs(d[5] - d[4]))
    print("  over the measured probabilities of 1%% or more: %.4f, %s bin %d %s %s"
          % (abs(worst[5] - worst[4]), worst[0], worst[1], worst[2], worst[3]))
    worst = max(main, key=lambda d: abs(math.exp(d[5]) - math.exp(d[4])))
    print("  largest difference in probability: %.4f, %s bin %d %s %s"
          % (abs(math.exp(worst[5]) - math.exp(worst[4])), worst[0], worst[1], worst[2], worst[3]))
    for d in devs:
        print("  %-6s %2d %s %s measured %10.6g model %10.6g" % d)


def objective(params):
    total = 0.0
    for key in (("mixed", 35, "AN"), ("mixed", 35, "AC"), ("mixed", 35, "AB"), ("single", 20, "TN")):
        measured = MEASURED_ROWS[key]
        model = model_log(*key, params)
        for o, q, p in zip(OBSERVED_CODES, measured, model):
            if o != "NN":
                total += math.exp(q) * (q - p)
    last = model_log("single", 60, "TN", params)[OBSERVED_CODES.index("TN")]
    total += 10.0 * (last - MEASURED_CELLS[("single", 60, "TN", "TN")]) ** 2
    return total


FREE = [("slope",), ("mixed", "e"), ("mixed", "f"), ("mixed", "m"), ("mixed", "g"),
        ("single", "e"), ("single", "f"), ("single", "g")]


def with_values(values):
    params = {"slope": 0.0, "mixed": dict(PARAMETERS["mixed"]), "single": dict(PARAMETERS["single"])}
    for path, v in zip(FREE, values):
        if len(path) == 1:
            params[path[0]] = v
        else:
            params[path[0]][path[1]] = v
    return params


def nelder_mead(f, x0, step=0.3, iterations=6000):
    n = len(x0)
    simplex = [list(x0)] + [[x + (step if i == j else 0.0) for j, x in enumerate(x0)] for i in range(n)]
    scores = [f(p) for p in simplex]
    for _ in range(iterations):
        order = sorted(range(n + 1), key=lambda i: scores[i])
        simplex = [simplex[i] for i in order]
        scores = [scores[i] for i in order]
        centre = [sum(p[j] for p in simplex[:-1]) / n for j in range(n)]
        worst = simplex[-1]
        reflected = [c + (c - w) for c, w in zip(centre, worst)]
        fr = f(reflected)
        if fr < scores[0]:
            expanded = [c + 2 * (c - w) for c, w in zip(centre, worst)]
            fe = f(expanded)
            simplex[-1], scores[-1] = (expanded, fe) if fe < fr else (reflected, fr)
        elif fr < scores[-2]:
            simplex[-1], scores[-1] = reflected, fr
        else:
            contracted = [c + 0.5 * (w - c) for c, w in zip(centre, worst)]
            fc = f(contracted)
            if fc < scores[-1]:
                simplex[-1], scores[-1] = contracted, fc
            else:
                best = simplex[0]
                simplex = [best] + [[b + 0.5 * (x - b) for b, x in zip(best, p)] for p in simplex[1:]]
                scores = [scores[0]] + [f(p) for p in simplex[1:]]
    best = min(range(n + 1), key=lambda i: scores[i])
    return simplex[best], scores[best]


def fit():
    x0 = [PARAMETERS["slope"]] + [PARAMETERS[a][b] for a, b in FREE[1:]]
    x, score = nelder_mead(lambda v: objective(with_values(v)), x0)
    x, score = nelder_mead(lambda v: objective(with_values(v)), x, step=0.05)
    params = with_values(x)
    print("objective %.6f" % score)
    print("slope %.6g" % params["slope"])
    for table in ("mixed", "single"):
        print(table, {k: float("%.6g" % v) for k, v in params[table].items()})
    return params


def write(path, params):
    mixed = table_values("mixed", params)
    single = table_values("single", params)
    values = mixed + single
    assert len(values) == 4080
    lines = [
        "// Generated by detect/indel/tables/make_indel_likelihoods.py; edit the script, not this file.",
        "// The natural-log probabilities of the indel detector's likelihood tables:",
        "// 3,060 of the mixed-allele table, then 1,020 of the single-allele table, each",
        "// ordered by quality bin, genotype code and observed code.",
        '#include "IndelLikelihoodValues.h"',
        "",
        "namespace Tervalion {",
        "",
        "const double kIndelLikelihoodValues[kIndelLikelihoodValueCount] = {",
    ]
    for start in range(0, len(values), 17):
        lines.append("    " + ", ".join("%.6g" % v for v in values[start:start + 17]) + ",")
    lines += ["};", "", "}  // namespace Tervalion", ""]
    with open(path, "w") as out:
        out.write("\n".join(lines))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    target = os.path.join(os.path.dirname(here), "IndelLikelihoodValues.cpp")
    if "--fit" in sys.argv:
        report(fit())
    elif "--report" in sys.argv:
        report(PARAMETERS)
    else:
        write(target, PARAMETERS)
        report(PARAMETERS)


if __name__ == "__main__":
    main()
