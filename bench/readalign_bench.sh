#!/bin/sh
# The read alignment beside EMBOSS supermatcher on the same reads, both strands, in one run each.
#   bench/readalign_bench.sh [BUILD_DIR]
# A: a random 10 kb reference and 500 reads of 800 bases, each with two substitutions, one insertion and
# one deletion (msbar), every second one reverse-complemented; B: A and 100 random reads of 800 bases.
set -e
build=$(cd "${1:-build}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$work" <<'PY'
import random, sys
d = sys.argv[1]
rng = random.Random(14)
ref = ''.join(rng.choice('ACGT') for _ in range(10000))
open(d + '/ref.fa', 'w').write('>ref\n' + ref + '\n')
with open(d + '/raw.fa', 'w') as f:
    for k in range(500):
        s = rng.randrange(0, 10000 - 800)
        f.write('>read%03d_%d\n%s\n' % (k, s, ref[s:s + 800]))
with open(d + '/random.fa', 'w') as f:
    for k in range(100):
        f.write('>random%03d\n%s\n' % (k, ''.join(rng.choice('ACGT') for _ in range(800))))
PY
msbar -sequence "$work/raw.fa" -outseq "$work/m1.fa" -count 2 -point 4 -block 0 -codon 0 -auto 2>/dev/null
msbar -sequence "$work/m1.fa" -outseq "$work/m2.fa" -count 1 -point 2 -block 0 -codon 0 -auto 2>/dev/null
msbar -sequence "$work/m2.fa" -outseq "$work/m3.fa" -count 1 -point 3 -block 0 -codon 0 -auto 2>/dev/null
revseq -sequence "$work/m3.fa" -outseq "$work/m3rc.fa" -auto
python3 - "$work" <<'PY'
import sys
d = sys.argv[1]
def read(p):
    recs = []
    for line in open(p):
        line = line.strip()
        if line.startswith('>'): recs.append([line[1:].split()[0], ''])
        elif line: recs[-1][1] += line
    return recs
fw, rc, rnd = read(d + '/m3.fa'), read(d + '/m3rc.fa'), read(d + '/random.fa')
reads = [(n, rc[k][1] if k % 2 else s) for k, (n, s) in enumerate(fw)]
both = lambda rs: ''.join('>%s\n%s\n' % tuple(r) for r in rs)
open(d + '/A.fa', 'w').write(both(reads))
mixed = reads[:]
for k, r in enumerate(rnd): mixed.insert((k * 7) % len(mixed), r)
open(d + '/B.fa', 'w').write(both(mixed))
PY
cd "$work" # supermatcher leaves supermatcher.error in the working folder
for set in A B; do
    revseq -sequence "$work/$set.fa" -outseq "$work/${set}rc.fa" -auto
    cat "$work/$set.fa" "$work/${set}rc.fa" > "$work/${set}both.fa"
    echo "== $set: $(grep -c '>' "$work/$set.fa") reads of 800 bases against 10 kb"
    /usr/bin/time -f "alx_bench align: %e s, %M KiB" "$build/bench/alx_bench" align "$work/ref.fa" "$work/$set.fa" "$work/$set.alrx"
    /usr/bin/time -f "supermatcher (both strands): %e s, %M KiB" supermatcher -asequence "$work/${set}both.fa" \
        -bsequence "$work/ref.fa" -wordlen 10 -gapopen 10 -gapextend 0.5 -outfile "$work/$set.sm" -auto 2>&1 | grep -v Warning || true
done
