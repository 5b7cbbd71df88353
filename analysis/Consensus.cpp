/*
 * Votes column by column on one consensus character for a set of aligned rows. consensusOf finds
 * the span the rows cover, builds the vote table once and splits the columns over threads when
 * there is enough work. consensusColumns counts the characters of a block and hands each column's
 * 256 counters to the nucleotide or the residue rule. The threads share the rows and the vote
 * table for reading and each writes its own range of the result, so the rows must not change
 * during the call.
 */
#include "analysis/Consensus.h"

#include <algorithm>
#include <array>
#include <limits>
#include <thread>

namespace {

constexpr qint64 kBlock = 256; // columns counted together: 256 x 256 counters stay in the cache

unsigned char foldCase(unsigned char c) {
    return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c;
}

// The bases A, C, G, T (bits 0-3) that a character overlaps under the switches, case folded.
std::array<quint8, 256> baseVotes(const ConsensusSettings& s) {
    NucleotideCode::CodeCheckSwitches sw;
    sw.bioProperty = 0;
    sw.bUpperLower = true;
    sw.findWithCodeOnlyTerm = s.findWithCodeOnlyTerm;
    std::array<quint8, 256> t{};
    const char bases[4] = {'A', 'C', 'G', 'T'};
    for (int c = 0; c < 256; ++c)
        for (int b = 0; b < 4; ++b)
            if (c != '-' && NucleotideCode::CodeCheck(bases[b], char(c), sw)) t[size_t(c)] |= quint8(1 << b);
    return t;
}

char nucleotideColumn(const quint32* counts, const std::array<quint8, 256>& votes, bool useGaps) {
    quint64 tally[5] = {0, 0, 0, 0, 0}; // A, C, G, T, "-"
    for (int c = 0; c < 256; ++c) {
        const quint32 n = counts[c];
        if (!n) continue;
        if (c == '-') {
            if (useGaps) tally[4] += n;
            continue;
        }
        const quint8 v = votes[size_t(c)];
        for (int b = 0; b < 4; ++b)
            if (v & (1 << b)) tally[b] += n;
    }
    const quint64 top = *std::max_element(tally, tally + 5);
    if (top == 0) return '-';
    // Tied bases merge into one code: A 2 and G 2 give 1 | 4 = 5. A gap that ties with a base
    // loses, since code is 0 only when no base has the top count.
    unsigned code = 0;
    for (int b = 0; b < 4; ++b)
        if (tally[b] == top) code |= 1u << b;
    return code ? NucleotideCode::NumtoDNA(code) : '-';
}

char residueColumn(const quint32* counts, bool useGaps) {
    quint64 voters = 0, top = 0;
    int winner = -1;
    bool tie = false;
    for (int c = 0; c < 256; ++c) {
        const quint32 n = counts[c];
        if (!n || (c == '-' && !useGaps)) continue;
        voters += n;
        if (n > top) {
            top = n;
            winner = c;
            tie = false;
        } else if (n == top) {
            tie = true;
        }
    }
    if (winner < 0) return '-';
    // The halving rounds down, so 3 of 7 without a tie wins, while 3 of 8 gives X.
    if (tie || top < voters / 2) return 'X';
    return char(winner);
}

// Columns first .. first + out.size() - 1 (1-based) of the consensus.
void consensusColumns(const std::vector<SequencePtr>& rows, const ConsensusSettings& s,
                      const std::array<quint8, 256>& votes, qint64 first, char* out, qint64 count) {
    const bool nucleotide = s.bioProperty == 0 || s.bioProperty == 3;
    std::vector<quint32> counts(size_t(kBlock) * 256);
    for (qint64 b = 0; b < count; b += kBlock) {
        const qint64 width = std::min(kBlock, count - b);
        std::fill(counts.begin(), counts.begin() + width * 256, 0u);
        const qint64 col0 = first + b; // first column of the block
        for (const SequencePtr& row : rows) {
            const QByteArray& r = row->gSequence();
            // residue index of column m is m - 1 - front space
            const qint64 i0 = col0 - 1 - row->gFrontSpace();
            // Clips the row to the block; columns beyond its ends add no count, not even a gap.
            // With front 10 and first column 6, i0 is -5 and counting starts at j = 5, column 11.
            const qint64 from = std::max<qint64>(0, -i0), to = std::min<qint64>(width, qint64(r.size()) - i0);
            const unsigned char* p = reinterpret_cast<const unsigned char*>(r.constData());
            for (qint64 j = from; j < to; ++j)
                ++counts[size_t(j * 256 + foldCase(p[i0 + j]))];
        }
        for (qint64 j = 0; j < width; ++j) {
            const quint32* c = counts.data() + j * 256;
            out[b + j] = nucleotide ? nucleotideColumn(c, votes, s.useGaps) : residueColumn(c, s.useGaps);
        }
    }
}

} // namespace

Consensus consensusOf(const std::vector<SequencePtr>& rows, const ConsensusSettings& settings) {
    Consensus result;
    if (rows.empty()) return result;
    qint64 front = std::numeric_limits<qint64>::max(), last = 1;
    for (const SequencePtr& row : rows) {
        front = std::min<qint64>(front, row->gFrontSpace());
        last = std::max<qint64>(last, qint64(row->gFrontSpace()) + row->gSequence().size());
    }
    result.frontSpace = front;
    // Fronts 2 and 4 with 5 and 6 residues give last 10 and count 8, columns 3 to 10.
    const qint64 count = last - front;
    if (count <= 0) return result;
    result.residues.resize(qsizetype(count));
    const std::array<quint8, 256> votes = baseVotes(settings);

    // Column ranges on several threads when the work is big enough to pay for them.
    const qint64 cells = count * qint64(rows.size());
    // hardware_concurrency may answer 0; the inner max keeps the upper bound at least 1, as clamp
    // requires.
    const qint64 threads = std::clamp<qint64>(std::min<qint64>(cells / (1 << 22), count / kBlock), 1,
                                              std::max<qint64>(1, qint64(std::thread::hardware_concurrency())));
    char* out = result.residues.data();
    if (threads == 1) {
        consensusColumns(rows, settings, votes, front + 1, out, count);
        return result;
    }
    // Whole blocks per worker, rounded up. 2100 columns on 4 threads hold 8 full blocks, so per is
    // 512 and a fifth worker takes the last 52.
    const qint64 per = (count / kBlock + threads - 1) / threads * kBlock;
    std::vector<std::thread> workers;
    for (qint64 start = 0; start < count; start += per) {
        const qint64 n = std::min(per, count - start);
        workers.emplace_back(
            [&, start, n] { consensusColumns(rows, settings, votes, front + 1 + start, out + start, n); });
    }
    // The workers use locals of this function by reference, so all must finish before it returns.
    for (std::thread& t : workers)
        t.join();
    return result;
}
