#!/usr/bin/env bash
# Native documents between the builds: a document with traces, negative start numbers, positions above
# 2^31 and records, written by each build (class version 2 and 1), reads the same in both. A version-2
# document with numbers beyond 32 bits is refused by the 32-bit build.
#   bench/exchange_check.sh ALX_BENCH_64 ALX_BENCH_32
set -euo pipefail
b64=$1
b32=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "exchange: $*" >&2; exit 1; }

for maker in b64 b32; do
    "${!maker}" generate-exchange "$tmp/sample.alrx"
    "$b64" dump "$tmp/sample.alrx" >"$tmp/reference.txt"
    "$b64" rewrite "$tmp/sample.alrx" "$tmp/by64.alrx"
    "$b32" rewrite "$tmp/sample.alrx" "$tmp/by32.alrx"
    # The two writers differ in the record's class version and widths, not in what they hold.
    cmp -s "$tmp/by64.alrx" "$tmp/by32.alrx" && fail "the two builds wrote the same bytes"
    for file in by64 by32; do
        for reader in b64 b32; do
            "${!reader}" dump "$tmp/$file.alrx" >"$tmp/$file-$reader.txt"
            diff -u "$tmp/reference.txt" "$tmp/$file-$reader.txt" ||
                fail "$file.alrx (sample of $maker) read by $reader differs"
        done
    done
done
grep -q 'positions 0 5 2147483648 3000000000 4294967295 7 9$' "$tmp/reference.txt" || fail "positions not in the dump"
grep -q 'start -120' "$tmp/reference.txt" || fail "negative start number not in the dump"

"$b64" generate-exchange "$tmp/wide.alrx" --wide
"$b64" dump "$tmp/wide.alrx" | grep -q 'start -5000000000' || fail "the 64-bit build lost its wide numbers"
if "$b32" dump "$tmp/wide.alrx" >/dev/null 2>"$tmp/wide.err"; then fail "the 32-bit build read numbers beyond 32 bits"; fi
grep -q 'too large' "$tmp/wide.err" || fail "the 32-bit build refused the wide file without saying why"
echo "exchange: documents of both builds read the same in both; wide numbers refused by the 32-bit build"
