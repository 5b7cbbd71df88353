"""Compares two Newick trees with Bio.Phylo: Robinson-Foulds distance and branch lengths split by split.

usage: tree_compare.py OURS THEIRS rooted|unrooted
prints "rf N maxdiff X" (X the largest length difference over the shared splits), or "error ..." and exits 1.
"""
import sys
from io import StringIO

from Bio import Phylo


def splits(path, rooted):
    tree = Phylo.read(path, "newick")
    leaves = frozenset(t.name for t in tree.get_terminals())
    ref = min(leaves)
    out = {}
    for clade in tree.find_clades():
        if clade is tree.root:
            continue
        side = frozenset(t.name for t in clade.get_terminals())
        if not rooted and ref in side:
            side = leaves - side
        out[side] = out.get(side, 0.0) + (clade.branch_length or 0.0)
    return leaves, out


def main():
    ours, theirs, mode = sys.argv[1], sys.argv[2], sys.argv[3]
    rooted = mode == "rooted"
    la, a = splits(ours, rooted)
    lb, b = splits(theirs, rooted)
    if la != lb:
        print("error: different leaves")
        return 1
    rf = len(set(a) ^ set(b))
    diff = max((abs(a[s] - b[s]) for s in set(a) & set(b)), default=0.0)
    print("rf %d maxdiff %.9f" % (rf, diff))
    return 0


if __name__ == "__main__":
    sys.exit(main())
