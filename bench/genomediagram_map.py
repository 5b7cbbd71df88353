#!/usr/bin/python3
"""The boxes of `alx_bench generate-map` drawn with Biopython's GenomeDiagram as a circular EPS.

usage: bench/genomediagram_map.py OUT.fas OUT.tsv OUT.eps
One track per row, every box a feature with its comment as label: arrows for Property 1 and 2,
boxes for the rest. Prints the drawing time; run it beside `alx_bench map` and `cirdna`.
"""
import sys
import time

from Bio.Graphics import GenomeDiagram
from Bio.SeqFeature import FeatureLocation, SeqFeature
from reportlab.lib import colors


def main(fasta, tsv, out):
    start = time.perf_counter()
    lengths = []
    with open(fasta) as f:
        for line in f:
            if line.startswith(">"):
                lengths.append(0)
            elif lengths:
                lengths[-1] += len(line.strip())
    diagram = GenomeDiagram.Diagram("map")
    sets = []
    for row in range(len(lengths)):
        track = diagram.new_track(len(lengths) - row, name="ring%d" % row, greytrack=False)
        sets.append(track.new_set())
    with open(tsv) as f:
        for line in f:
            fields = line.rstrip("\n").split("\t", 4)
            if len(fields) < 5:
                continue
            row, first, last, prop, comment = int(fields[0]), int(fields[1]), int(fields[2]), int(fields[3]), fields[4]
            strand = -1 if prop == 2 else 1
            feature = SeqFeature(FeatureLocation(first - 1, last, strand=strand))
            sigil = "ARROW" if prop in (1, 2) else "BOX"
            sets[row].add_feature(feature, sigil=sigil, color=colors.red, label=True, name=comment,
                                  label_size=8, label_angle=0)
    diagram.draw(format="circular", circular=True, pagesize=(1000, 1000), orientation="portrait",
                 start=0, end=max(lengths) if lengths else 1)
    diagram.write(out, "EPS")
    print("GenomeDiagram: %.3f s" % (time.perf_counter() - start))


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    main(*sys.argv[1:])
