/*
 * Builds a text report of letter counts and molecular weights for residue ranges, in two stages.
 * planBlock turns a range into a Block: finished text for before and after the residues, plus
 * index ranges into the row's bytes, so the size is known before a residue is copied. molWeight
 * adds up the sizes and fills one buffer, on several threads for big documents, while
 * writeMolWeight hands the same pieces to a sink in order. Counting and copying must drop the same
 * '-' bytes, as the buffer sizes rest on it. Blocks borrow the rows' bytes, so rows must stay
 * unchanged until the report is written.
 */
#include "analysis/MolecularWeight.h"

#include "analysis/ParallelFor.h"
#include "analysis/TermSearch.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace MolecularWeight {

namespace {
// Taken off once per strand, so twice in the double-strand weight.
constexpr double kStrandTerm = 61.96;
// Taken off once per bond, n - 1 times for a chain of n amino acids.
constexpr double kWater = 18.01538;

// nucleotideBlock reads the table by index, 0 to 3 for the plain bases and 4 to 15 for the rest,
// so a new or moved entry needs those loops changed too.
struct NucleotideEntry {
    char letter;
    double weight;
    char complement;
};
// In the order of the report's count lines.
constexpr NucleotideEntry kNucleotides[] = {
    {'A', 313.2, 'T'}, {'G', 329.2, 'C'}, {'C', 289.2, 'G'}, {'T', 304.2, 'A'}, {'R', 321.2, 'Y'}, {'Y', 296.7, 'R'},
    {'M', 301.2, 'K'}, {'K', 316.7, 'M'}, {'S', 309.2, 'S'}, {'W', 308.7, 'W'}, {'H', 302.2, 'D'}, {'B', 307.5, 'V'},
    {'V', 310.5, 'B'}, {'D', 315.5, 'H'}, {'N', 309.0, 'N'}, {'I', 314.2, 'I'},
};
struct AminoEntry {
    char letter;
    double weight;
};
constexpr AminoEntry kAminoAcids[] = {
    {'D', 133.1},  {'E', 147.13}, {'N', 132.12}, {'Q', 146.15}, {'S', 105.09}, {'T', 119.12}, {'G', 75.07},
    {'A', 89.09},  {'V', 117.15}, {'L', 131.17}, {'I', 131.17}, {'M', 149.21}, {'C', 121.16}, {'Y', 181.19},
    {'F', 165.19}, {'W', 204.22}, {'P', 115.13}, {'K', 146.19}, {'H', 155.16}, {'R', 174.2},
};

// Only a-z change, 'a' (97) to 'A' (65); all other bytes, those from 128 up included, map to
// themselves whatever the locale.
struct UpperTable {
    std::array<unsigned char, 256> upper{};
    constexpr UpperTable() {
        for (int c = 0; c < 256; ++c)
            upper[size_t(c)] = (c >= 'a' && c <= 'z') ? (unsigned char)(c - 32) : (unsigned char)c;
    }
};
constexpr UpperTable kUpper;

// Formats through a fixed buffer, so one call adds at most 63 characters. snprintf returns the
// length the full text would have had, hence the min before appending.
void appendf(QByteArray& out, const char* format, auto... values) {
    char buffer[64];
    const int n = std::snprintf(buffer, sizeof buffer, format, values...);
    if (n > 0) out.append(buffer, std::min<int>(n, int(sizeof buffer) - 1));
}

// Writes one line such as "A = 3, G = 1"; the letters must be upper case, since counts are kept
// under upper-case bytes.
void countLine(QByteArray& out, const Composition& c, const char* letters) {
    for (const char* p = letters; *p; ++p) {
        if (p != letters) out.append(", ");
        out.append(*p);
        appendf(out, " = %lld", (long long)c.count[(unsigned char)*p]);
    }
    out.append('\n');
}

void nucleotideBlock(QByteArray& out, const Composition& c) {
    const qint64 n = c.n;
    countLine(out, c, "AGCT");
    // Residues that the table covers; whatever is left of n at the end is unknown and rules out a
    // weight.
    qint64 known = 0;
    for (int i = 0; i < 4; ++i)
        known += c.count[(unsigned char)kNucleotides[i].letter];
    // The second count line appears only when something besides A, G, C and T was counted.
    if (known < n) {
        countLine(out, c, "RYMKSWHBVDNI");
        for (int i = 4; i < 16; ++i)
            known += c.count[(unsigned char)kNucleotides[i].letter];
        if (known < n) appendf(out, "Unknown = %llu\n", (unsigned long long)(n - known));
    }
    // Without this return an empty range would report a negative weight, as the strand term is
    // taken off regardless of length.
    if (n == 0) {
        out.append("\nno residues\n\n\n");
        return;
    }
    if (known < n) {
        out.append("\nCan't calculate because there are unknown characters.\n\n\n");
        return;
    }
    // For "AG" the single strand is 313.2 + 329.2 - 61.96 = 580.44, printed as 580.4. The opposite
    // strand adds T and C, 304.2 + 289.2, and loses the term again: 580.44 + 593.4 - 61.96 =
    // 1111.88, printed as 1111.9.
    double single = 0, complement = 0;
    for (const NucleotideEntry& e : kNucleotides) {
        const double k = double(c.count[(unsigned char)e.letter]);
        single += k * e.weight;
        complement += k * nucleotideWeight(e.complement);
    }
    single -= kStrandTerm;
    const double dbl = single + complement - kStrandTerm;
    appendf(out, "\nSingle strand \t: Molecular weight = %.1f\n", single);
    appendf(out, "Double strand\t: Molecular weight = %.1f\n\n\n", dbl);
}

void aminoBlock(QByteArray& out, const Composition& c) {
    const qint64 n = c.n;
    countLine(out, c, "DENQSTGAVLIMCYFWPKHR");
    qint64 known = 0;
    double weight = 0;
    for (const AminoEntry& e : kAminoAcids) {
        known += c.count[(unsigned char)e.letter];
        weight += double(c.count[(unsigned char)e.letter]) * e.weight;
    }
    // An empty range passes this test, as both numbers are 0, and is caught by the next one.
    if (known < n) {
        appendf(out, "Unknown = %llu\n", (unsigned long long)(n - known));
        out.append("\nCan't calculate because there are unknown characters.\n\n\n");
        return;
    }
    if (n == 0) {
        out.append("\nno residues\n\n\n");
        return;
    }
    // Joining n free amino acids releases n - 1 waters: "GA" gives 75.07 + 89.09 - 18.01538 =
    // 146.14, printed as 146.1. With n = 0 the term would turn into an added water, so the empty
    // case has to return earlier.
    weight -= double(n - 1) * kWater;
    appendf(out, "\nMolecular weight = %.1f\n\n\n", weight);
}
} // namespace

double nucleotideWeight(char letter) {
    for (const NucleotideEntry& e : kNucleotides)
        if (e.letter == letter) return e.weight;
    return 0;
}

double aminoAcidWeight(char letter) {
    for (const AminoEntry& e : kAminoAcids)
        if (e.letter == letter) return e.weight;
    return 0;
}

char* addResidues(const char* from, const char* to, char* out, Composition& c) {
    countResidues(from, to, c);
    return copyResidues(from, to, out);
}

// Adds to c without clearing it, so the two parts of a wrapped range can be summed into one
// Composition. For "ac-G" it adds 3 to n and 1 each to A, C and G, and returns false.
bool countResidues(const char* from, const char* to, Composition& c) {
    // Four tables of the bytes as they are, so that runs of one letter do not wait on one counter.
    std::array<std::array<qint64, 256>, 4> k{};
    const auto* p = reinterpret_cast<const unsigned char*>(from);
    const auto* e = reinterpret_cast<const unsigned char*>(to);
    for (; e - p >= 4; p += 4) {
        ++k[0][p[0]];
        ++k[1][p[1]];
        ++k[2][p[2]];
        ++k[3][p[3]];
    }
    // The last 0 to 3 bytes, when the length is not a multiple of four.
    for (; p < e; ++p)
        ++k[0][*p];
    for (int b = 0; b < 256; ++b) {
        // Lower and upper case meet in one counter here, through the table index.
        const qint64 n = k[0][size_t(b)] + k[1][size_t(b)] + k[2][size_t(b)] + k[3][size_t(b)];
        if (b != '-') c.count[kUpper.upper[size_t(b)]] += n;
    }
    c.n += (to - from) - (k[0]['-'] + k[1]['-'] + k[2]['-'] + k[3]['-']);
    // A byte that occurred and would be changed or dropped by copyResidues makes the answer false;
    // true therefore means that the copy would equal the input.
    for (int b = 0; b < 256; ++b)
        if ((b == '-' || kUpper.upper[size_t(b)] != b) &&
            k[0][size_t(b)] + k[1][size_t(b)] + k[2][size_t(b)] + k[3][size_t(b)])
            return false;
    return true;
}

// Room for to - from bytes is always enough. Room for the result alone is not when the input ends
// in '-', because that byte is stored before it is dropped.
char* copyResidues(const char* from, const char* to, char* out) {
    for (const char* p = from; p < to; ++p) {
        const unsigned char u = kUpper.upper[(unsigned char)*p];
        *out = char(u);
        // The byte is written first and kept only if it is no gap, which spares a branch; the next
        // residue overwrites a dropped '-'. After "A-" the end is one past the 'A'.
        out += u != '-';
    }
    return out;
}

Frame frameOf(const FactorDic& dic) {
    Frame f;
    f.gBioProperty = dic.gBioProperty;
    f.gb0UnCount = dic.gb0UnCount;
    layoutExtent(dic.gSequenceArray, &f.gFrontLenMin, &f.gSeqLenMax);
    return f;
}

namespace {
// One block: its text before and after the residues, and the parts of the row it reads.
struct Block {
    QByteArray head, tail;
    const char* residues = nullptr;
    std::array<std::pair<qint64, qint64>, 2> parts{}; // residue indexes from..to, exclusive
    int nParts = 0;
    qint64 n = 0;      // residues written
    bool clean = true; // the parts are written as they stand: upper case, no gaps
};

// Columns count from 1 and the row's first residue stands at column f + 1. The ends may come in
// either order. Only counting happens here; the residues are copied later.
Block planBlock(const Sequence& s, qint64 c1, qint64 c2, const Frame& frame) {
    Block b;
    if (c1 > c2) std::swap(c1, c2);
    const qint64 f = s.gFrontSpace(), L = s.gSequence().size();
    b.residues = s.gSequence().constData();
    // Clips columns a..e to the row and stores them as indexes, end exclusive: with f = 2 and L =
    // 5, columns 4..6 become 1..4. An empty result adds no part.
    auto take = [&](qint64 a, qint64 e) {
        a = std::max(a, f + 1);
        e = std::min(e, f + L);
        if (a <= e) b.parts[size_t(b.nParts++)] = {a - 1 - f, e - f};
    };
    // The range wraps only if it starts on or before the row's last column and the row fills the
    // whole layout.
    const bool wraps = frame.gBioProperty == 3 && c2 > f + L && L > 0 && f == frame.gFrontLenMin &&
                       f + L == frame.gSeqLenMax && c1 <= f + L;
    // Kept apart from the parts because the Range line prints them; after a wrap, last can be
    // smaller than first.
    qint64 first = std::max(c1, f + 1), last = std::min(c2, f + L);
    if (wraps) {
        // The part past the end continues at the row's start, at most up to the range's first column.
        last = std::min(c2 - L, first - 1);
        // With f = 0, L = 10 and columns 8..13, the parts are 8..10 and then 1..3. A range to
        // column 25 stops at column 7, so no residue is taken twice.
        take(first, f + L);
        take(f + 1, last);
    } else if (first <= last) {
        take(first, last);
    } else {
        first = c1; // nothing of the row: the numbers of the range as given
        last = c2;
    }
    b.head.append("Name\t\t: ");
    b.head.append(s.gSequenceName().toUtf8());
    b.head.append("\nProperty\t\t: ");
    const bool nucleotide = frame.gBioProperty == 0 || frame.gBioProperty == 3;
    if (!nucleotide && frame.gBioProperty != 1) {
        b.nParts = 0; // other sequences: the block ends here
        return b;
    }
    b.head.append(nucleotide ? "DNA" : "Amino acids");
    appendf(b.head, "\nRange\t\t: %lld ~ %lld\nSequence\t: ", (long long)s.ResidueNumber(first, frame.gb0UnCount),
            (long long)s.ResidueNumber(last, frame.gb0UnCount));
    Composition c;
    // The &= always evaluates its right side, so the second part is counted even when the first
    // was not clean; && would skip it.
    for (int i = 0; i < b.nParts; ++i)
        b.clean &= countResidues(b.residues + b.parts[size_t(i)].first, b.residues + b.parts[size_t(i)].second, c);
    b.n = c.n;
    b.tail.append("\n\n");
    if (nucleotide)
        nucleotideBlock(b.tail, c);
    else
        aminoBlock(b.tail, c);
    return b;
}

// Must equal exactly what writeBlock writes, since buffers are allotted by it.
qint64 blockSize(const Block& b) {
    return b.head.size() + b.n + b.tail.size();
}

char* writeBlock(const Block& b, char* out) {
    out = std::copy(b.head.begin(), b.head.end(), out);
    // A '-' left by a part that ends in a gap falls into this block's own tail, which is never
    // empty when there are parts, and is overwritten there.
    for (int i = 0; i < b.nParts; ++i)
        out = copyResidues(b.residues + b.parts[size_t(i)].first, b.residues + b.parts[size_t(i)].second, out);
    return std::copy(b.tail.begin(), b.tail.end(), out);
}
} // namespace

QByteArray _molWeight(const Sequence& s, qint64 c1, qint64 c2, const Frame& frame) {
    QByteArray out;
    appendMolWeight(out, s, c1, c2, frame);
    return out;
}

void appendMolWeight(QByteArray& out, const Sequence& s, qint64 c1, qint64 c2, const Frame& frame) {
    const Block b = planBlock(s, c1, c2, frame);
    // Text already in out stays; the block goes behind it.
    const qsizetype start = out.size();
    out.resize(start + qsizetype(blockSize(b)));
    writeBlock(b, out.data() + start);
}

namespace {
// The blocks of the report: of the selections, or of every shown row, these on all processors for big rows.
std::vector<Block> planBlocks(const FactorDic& dic, const SelectionDicArray& selections,
                              std::unique_ptr<ParallelFor>* pool) {
    const Frame frame = frameOf(dic);
    std::vector<Block> blocks;
    // Selections that are all skipped give an empty report, not the report of every row.
    if (!selections.empty()) {
        for (const SelectionDicPtr& r : selections)
            if (r && r->Sequence && !r->isNameRecord())
                blocks.push_back(planBlock(*r->Sequence, r->charNo, r->charNo2, frame));
        return blocks;
    }
    const SequenceArray& rows = dic.gSequenceArray;
    // Sized beforehand, so each thread assigns its own elements and the vector never moves.
    blocks.resize(rows.size());
    qint64 residues = 0;
    for (const SequencePtr& s : rows)
        residues += s->gSequence().size();
    auto plan = [&](qsizetype from, qsizetype to) {
        for (qsizetype i = from; i < to; ++i) {
            const Sequence& s = *rows[size_t(i)];
            blocks[size_t(i)] = planBlock(s, s.gFrontSpace() + 1, s.gFrontSpace() + s.gSequence().size(), frame);
        }
    };
    const qsizetype count = qsizetype(rows.size());
    // Threads are started only from 4194304 residues on and for more than one row. The pool goes
    // back to the caller, which uses it again for writing.
    if (residues >= (1 << 22) && count > 1) *pool = std::make_unique<ParallelFor>();
    if (*pool)
        (*pool)->run(count, 1, [&](int, qsizetype a, qsizetype b) { plan(a, b); });
    else
        plan(0, count);
    return blocks;
}
} // namespace

QByteArray molWeight(const FactorDic& dic, const SelectionDicArray& selections) {
    std::unique_ptr<ParallelFor> pool;
    const std::vector<Block> blocks = planBlocks(dic, selections, &pool);
    // Each block written at its place.
    std::vector<qint64> offsets(blocks.size() + 1, 0);
    // Running sums: blocks of 100 and 80 bytes give 0, 100, 180, the last being the whole size. As
    // the ranges do not overlap, threads can write them in any order.
    for (size_t i = 0; i < blocks.size(); ++i)
        offsets[i + 1] = offsets[i] + blockSize(blocks[i]);
    // May start uninitialized because the blocks together cover every byte.
    QByteArray out(qsizetype(offsets.back()), Qt::Uninitialized);
    auto write = [&](qsizetype from, qsizetype to) {
        for (qsizetype i = from; i < to; ++i)
            writeBlock(blocks[size_t(i)], out.data() + offsets[size_t(i)]);
    };
    if (pool)
        pool->run(qsizetype(blocks.size()), 1, [&](int, qsizetype a, qsizetype b) { write(a, b); });
    else
        write(0, qsizetype(blocks.size()));
    return out;
}

// The sink is called from the calling thread alone. Pieces handed over before a refusal are not
// taken back, and a block of another sequence type ends in a piece of size 0.
bool writeMolWeight(const FactorDic& dic, const SelectionDicArray& selections, const Sink& sink) {
    std::unique_ptr<ParallelFor> pool;
    const std::vector<Block> blocks = planBlocks(dic, selections, &pool);
    QByteArray scratch;
    for (const Block& b : blocks) {
        if (!sink(b.head.constData(), b.head.size())) return false;
        for (int i = 0; i < b.nParts; ++i) {
            const char* from = b.residues + b.parts[size_t(i)].first;
            const char* to = b.residues + b.parts[size_t(i)].second;
            if (b.clean) { // the row's own bytes
                if (!sink(from, to - from)) return false;
                continue;
            }
            // Reused for the next part, so the sink must be done with the bytes when it returns.
            scratch.resize(to - from);
            const char* end = copyResidues(from, to, scratch.data());
            if (!sink(scratch.constData(), end - scratch.constData())) return false;
        }
        if (!sink(b.tail.constData(), b.tail.size())) return false;
    }
    return true;
}

} // namespace MolecularWeight
