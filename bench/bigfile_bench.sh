#!/bin/sh
# Big documents beside seaview -convert, each command timed whole with its peak memory (/usr/bin/time -v):
#   bench/bigfile_bench.sh [BUILD_DIR] [WORK_DIR]
# open of the 10,000 x 100,000 native document (open_bench: read, laid out and shown offscreen) and seaview
# reading the same alignment as FASTA; convert of the 2,000 x 50,000 ClustalW (128 MB) and FASTA (100 MB)
# files; the 1,000,000 x 10 FASTA and its native document opened. Documents are made once in WORK_DIR.
set -e
build=$(cd "${1:-build}" && pwd)
work=${2:-/tmp/alignarix-bigfile-bench}
mkdir -p "$work"
cd "$work"
bench="$build/bench/alx_bench"
make_doc() { # ROWS COLUMNS NAME
    [ -s "$3.fas" ] || "$bench" generate "$1" "$2" "$3.fas"
    [ -s "$3.alrx" ] || "$bench" convert "$3.fas" "$3.alrx"
}
make_doc 10000 100000 g10k
make_doc 2000 50000 m2k
[ -s m2k.aln ] || "$bench" generate 2000 50000 m2k.aln
make_doc 1000000 10 mil
timed() {
    echo "== $*"
    /usr/bin/time -v "$@" 2>&1 >/dev/null | grep -E "rows|ms|Maximum resident|Elapsed \(wall"
}
timed "$build/bench/open_bench" g10k.alrx
timed seaview -convert -output_format fasta -o - g10k.fas
for f in m2k.aln m2k.fas; do
    timed "$bench" convert "$f" "out-$f.alrx"
    timed seaview -convert -output_format fasta -o "out-$f.fa" "$f"
done
timed "$build/bench/open_bench" mil.alrx
timed "$build/bench/open_bench" mil.fas
timed seaview -convert -output_format fasta -o - mil.fas
ls -l g10k.fas g10k.alrx m2k.aln m2k.fas mil.fas mil.alrx
