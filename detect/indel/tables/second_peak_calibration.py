#!/usr/bin/env python3
"""Calibrates which second peaks the indel scan counts as evidence (the rule
of detect/indel/IndelSecondPeak.h), from real single-allele traces and the
likelihood tables that make_indel_likelihoods.py writes.

    python3 detect/indel/tables/second_peak_calibration.py PROJECT

PROJECT is a project folder whose phd_dir/ and poly_dir/ corvane wrote, such
as a copy of ../shared/data/projects/dmel/chromat_dir after `corvane -nostrip`
(single-allele reads of mitochondrial DNA). second_peaks.md beside this
script holds the figures it printed for that project.

Each called base (A, C, G or T) of the PHD files counts once, in its quality
bin (the PHD quality capped as the loader caps it: 60 to 90 become 59, above
90 become 0). Its second base is the one of its .poly line, as the loader
keeps it: none when it equals the call or when its peak lies outside the
midpoints to the neighbouring peaks. A rule with threshold t keeps a second
base only where its channel's height (height rule) or its peak area (area
rule) is at least t times the call's.

The likelihood tables say how often a base of one allele shows no second
base; two of their rows were measured: single-allele bin 20 (0.692, row TN)
and mixed-allele bin 35 (0.837, row AN), the sum of the row's codes without
a second base. The script tries thresholds from 0.01 to 0.60, takes for
each rule the one whose shares of bases without a second base in bins 20 and
35 lie nearest to those two (least squares), and prints for every bin the
share on the traces beside what both tables give there (the mean over their
four one-allele rows).
"""
import math
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_indel_likelihoods as tables  # noqa: E402

MEASURED = {20: ("single", "TN"), 35: ("mixed", "AN")}
ONE_ALLELE_ROWS = {"single": ["AN", "CN", "GN", "TN"], "mixed": ["AN", "CN", "GN", "NT"]}
THRESHOLDS = [t / 100.0 for t in range(1, 61)]


def capped(quality):
    return quality if quality <= 59 else (59 if quality <= 90 else 0)


def quality_bin(quality):
    return 5 if quality <= 5 else 5 * ((quality + 4) // 5)


def read_bases(project):
    """(bin, height ratio, area ratio) per called base; the ratios are None
    where the loader keeps no second base."""
    bases = []
    poly_dir = os.path.join(project, "poly_dir")
    for poly_name in sorted(os.listdir(poly_dir)):
        if not poly_name.endswith(".poly"):
            continue
        read = poly_name[:-len(".poly")]
        with open(os.path.join(project, "phd_dir", read + ".phd.1")) as f:
            lines = f.read().split("\n")
        calls = [line.split() for line in lines[lines.index("BEGIN_DNA") + 1:lines.index("END_DNA")]]
        peaks = [0] + [int(c[2]) for c in calls] + [2 ** 31 - 1]
        with open(os.path.join(poly_dir, poly_name)) as f:
            by_peak = {int(words[1]): words for words in (line.split() for line in f.read().split("\n")[1:]) if words}
        for k, call in enumerate(calls, 1):
            letter = call[0].upper()
            if letter not in "ACGT":
                continue
            height = area = None
            words = by_peak.get(int(call[2]))
            if words:
                second = words[4].upper()
                mirrored = 2 * int(words[5]) - peaks[k] if second != "N" else 0
                if second in "ACGT" and second != letter and peaks[k - 1] < mirrored < peaks[k + 1]:
                    channel = dict(zip("ACGT", (float(w) for w in words[8:12])))
                    height = channel[second] / channel[letter] if channel[letter] > 0 else math.inf
                    area = float(words[6]) / float(words[2]) if float(words[2]) > 0 else math.inf
            bases.append((quality_bin(capped(int(call[1]))), height, area))
    return bases


def shares(bases, rule, t):
    """Per bin: [bases, bases without a counted second base]."""
    per = {}
    for b in bases:
        ratio = b[1] if rule == "height" else b[2]
        entry = per.setdefault(b[0], [0, 0])
        entry[0] += 1
        entry[1] += ratio is None or ratio < t
    return per


def table_share(values, table, b, codes):
    """The tables' chance of no second base at one allele, bin b, mean over codes."""
    names = tables.MIXED_CODES if table == "mixed" else tables.SINGLE_CODES
    bin_index = tables.QUALITY_BINS.index(b)
    total = 0.0
    for code in codes:
        start = (bin_index * len(names) + names.index(code)) * 17
        row = values[start:start + 17]
        total += sum(math.exp(v) for o, v in zip(tables.OBSERVED_CODES, row) if o[1] == "N" and o != "NN")
    return total / len(codes)


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    bases = read_bases(sys.argv[1])
    values = {t: tables.table_values(t, tables.PARAMETERS) for t in ("single", "mixed")}
    targets = {b: table_share(values[t], t, b, [code]) for b, (t, code) in MEASURED.items()}
    with_second = sorted(b[1] for b in bases if b[1] is not None)
    print("%d called bases, %d with a second base as loaded (%.1f%%); median height of those %.3f of the call's"
          % (len(bases), len(with_second), 100.0 * len(with_second) / len(bases),
             with_second[len(with_second) // 2]))
    print("measured rows: no second base in single bin 20 %.3f, mixed bin 35 %.3f" % (targets[20], targets[35]))
    for rule in ("height", "area"):
        def misfit(t):
            per = shares(bases, rule, t)
            return sum((per[b][1] / per[b][0] - targets[b]) ** 2 for b in targets)
        best = min(THRESHOLDS, key=misfit)
        per = shares(bases, rule, best)
        print("\n%s rule: best threshold %.2f (bin 20 %.3f, bin 35 %.3f)"
              % (rule, best, per[20][1] / per[20][0], per[35][1] / per[35][0]))
        print("  bin  bases  traces  single  mixed")
        for b in tables.QUALITY_BINS:
            if b not in per:
                continue
            print("  %3d  %5d  %6.3f  %6.3f  %5.3f"
                  % (b, per[b][0], per[b][1] / per[b][0],
                     table_share(values["single"], "single", b, ONE_ALLELE_ROWS["single"]),
                     table_share(values["mixed"], "mixed", b, ONE_ALLELE_ROWS["mixed"])))
        total = sum(v[0] for v in per.values())
        print("  all  %5d  %6.3f" % (total, sum(v[1] for v in per.values()) / total))
    return 0


if __name__ == "__main__":
    sys.exit(main())
