#!/bin/sh
# The molecular-weight report of 2,000 rows of 50,000 residues beside EMBOSS pepstats (protein rows) and
# Biopython's molecular_weight (DNA rows, both strands), in one run each.
#   bench/molweight_bench.sh [BUILD_DIR] [ROWS] [COLUMNS]    (TMPDIR=/dev/shm keeps the 300 MB of files in memory)
set -e
build=$(cd "${1:-build}" && pwd)
rows=${2:-2000}
columns=${3:-50000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
rows_of() { # ALPHABET OUT: random rows of the letters
    LC_ALL=C tr -dc "$1" </dev/urandom | head -c $((rows * columns)) | fold -w "$columns" |
        awk '{ print ">row" NR; print }' >"$2"
}
rows_of ACDEFGHIKLMNPQRSTVWY "$work/protein.fa"
rows_of ACGT "$work/dna.fa"
echo "$rows rows of $columns residues"
ms() { # COMMAND...: its wall time in milliseconds
    start=$(date +%s%N)
    "$@"
    end=$(date +%s%N)
    echo $(((end - start) / 1000000))
}
echo "protein rows:"
echo "  alx_bench molweight: $(ms "$build/bench/alx_bench" molweight "$work/protein.fa" --protein "$work/ours-p.txt") ms"
echo "  pepstats:            $(ms pepstats -sequence "$work/protein.fa" -outfile "$work/pepstats.txt" -auto) ms"
echo "DNA rows:"
echo "  alx_bench molweight: $(ms "$build/bench/alx_bench" molweight "$work/dna.fa" "$work/ours-d.txt") ms"
cat >"$work/bio.py" <<'PY'
import sys
from Bio import SeqIO
from Bio.SeqUtils import molecular_weight
with open(sys.argv[2], 'w') as out:
    for r in SeqIO.parse(sys.argv[1], 'fasta'):
        s = str(r.seq)
        out.write('%s %.1f %.1f\n' % (r.id, molecular_weight(s, 'DNA'), molecular_weight(s, 'DNA', double_stranded=True)))
PY
echo "  Biopython:           $(ms /usr/bin/python3 "$work/bio.py" "$work/dna.fa" "$work/bio.txt") ms"
