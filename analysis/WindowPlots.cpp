// Sliding-window profiles of the shown rows: identity, GC content and hydropathy.
#include "analysis/WindowPlots.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <thread>

namespace WindowPlots {

namespace {
// The affine map of a hydropathy scale onto the plot: (h + add) / div, h from the scale's column.
struct Hydropathy {
    int scale;
    PlotReal add, div;
};

// Null unless the settings ask for types 1 to 3 of amino acids. The table is indexed by type - 1,
// so its order must stay that of the titles in typeTitles.
const Hydropathy* hydropathyOf(const WindowPlotSettings& s) {
    static constexpr Hydropathy kScales[] = {
        {AminoScaleKyteDoolittle, PlotReal(5), PlotReal(10)},
        {AminoScaleEisenberg, PlotReal(3), PlotReal(4.5)},
        {AminoScaleHoppWoods, PlotReal(3.5), PlotReal(7)},
    };
    if (s.bioProperty != 1 || s.type < 1 || s.type > 3) return nullptr;
    return &kScales[s.type - 1];
}

PropertyReal scaleValue(char c, int scale) {
    // h goes into AminoChar holding the scale number and comes back holding the character's value
    // on that scale.
    PropertyReal basicity = 0, h = PropertyReal(scale);
    AminoChar(uchar(c), basicity, h);
    return h;
}

// An even window shrinks to the odd one below it: W = 7 and W = 8 both give 3, a window of 7
// columns. A W below 1 gives -1, which both path functions take as nothing to plot.
qint64 halfOf(qint64 W) {
    return W >= 1 ? (W - 1) / 2 : -1;
}

qint64 wrapInto(qint64 j, qint64 len) { // a residue index into 0..len - 1
    j %= len;
    // The remainder keeps the sign of the dividend: for len 5, j = -1 stays -1 and becomes 4 here.
    return j < 0 ? j + len : j;
}
} // namespace

QStringList typeTitles(qint64 bioProperty) {
    QStringList titles{QStringLiteral("Identity (%)")};
    if (bioProperty == 0 || bioProperty == 3) titles << QStringLiteral("GC content");
    if (bioProperty == 1)
        titles << QStringLiteral("Hydrophobicity (Kyte-Doolittle)") << QStringLiteral("Hydrophobicity (Eisenberg)")
               << QStringLiteral("Hydrophilicity (Hopp-Woods)");
    return titles;
}

PlotReal factor(qint64 type) {
    static constexpr PlotReal kFactor[] = {100, 100, 45, 70};
    return type >= 0 && type < 4 ? kFactor[type] : PlotReal(100);
}

qint64 windowForType(qint64 type, qint64 bioProperty, qint64 w) {
    if (type == 3) return 7;
    if (type == 2) return 21;
    if (type == 1 && bioProperty == 1) return 19;
    return w;
}

PlotReal gcWeight(char c, bool complexCode) {
    // Setting this bit folds upper case into lower: 'G' (0x47) becomes 'g' (0x67).
    switch (c | 0x20) {
    case 'c':
    case 'g':
        return 1;
    case 'k':
    case 'm':
    case 'r':
    case 's':
    case 'y':
        return complexCode ? PlotReal(0.5) : 0;
    case 'b':
    case 'd':
    case 'h':
    case 'v':
        return complexCode ? PlotReal(0.33) : 0;
    case 'n':
        return complexCode ? PlotReal(0.25) : 0;
    default:
        return 0;
    }
}

PlotReal residueValue(const WindowPlotSettings& s, char c) {
    // A scale value of 4.5 with add 5 and div 10 gives 0.95.
    if (const Hydropathy* h = hydropathyOf(s)) return (scaleValue(c, h->scale) + h->add) / h->div;
    if (s.type == 1 && (s.bioProperty == 0 || s.bioProperty == 3)) return gcWeight(c, s.bComplexCode);
    return 0;
}

PlotPath literalPath(const WindowPlotSettings& s, const Sequence& row, const std::function<bool(qint64)>& identity) {
    PlotPath path;
    const QByteArray& res = row.gSequence();
    const qint64 front = row.gFrontSpace(), len = res.size(), half = halfOf(s.W);
    if (half < 0 || len == 0) return path;
    const bool circular = isCircular(s.bioProperty, len);
    // A linear row gets no point within half a window of either end; a circular one wraps and can
    // have a point at every residue.
    const qint64 m = circular ? 0 : half;
    const PlotReal F = factor(s.type);
    // Columns count from 1, and residue k sits at column front + 1 + k. With front 2, len 10 and
    // half 3, a linear row's points run from column 6 to column 9.
    for (qint64 col = front + m + 1; col <= front + len - m; ++col) {
        PlotReal sum = 0;
        qint64 gaps = 0;
        for (qint64 i = col - half; i <= col + half; ++i) {
            // Wrapped into the row; a row shorter than the window wraps more than once.
            const qint64 c = front + 1 + wrapInto(i - front - 1, len);
            if (s.type == 0) {
                if (identity(c)) sum += 1;
                continue;
            }
            const char ch = res.constData()[c - 1 - front];
            if (ch == '-')
                ++gaps;
            else
                sum += residueValue(s, ch);
        }
        // Gaps leave the divisor too, so they do not pull the mean towards zero, and a window of
        // gaps alone gets no point. Type 0 never counts gaps and divides by the full window.
        const qint64 n = 2 * half + 1 - gaps;
        if (n > 0) path.points.emplace_back(PlotReal(col), sum * F / PlotReal(n));
    }
    return path;
}

// Slides a sum along the row: each step takes off the residue that leaves the window and adds the
// one that enters, so the cost of a point does not grow with W. The sum is kept in integers
// because a floating-point one would gather rounding errors over a long row.
PlotPath fastPath(const WindowPlotSettings& s, const Sequence& row, const std::vector<quint8>& identical) {
    PlotPath path;
    const QByteArray& res = row.gSequence();
    const qint64 front = row.gFrontSpace(), len = res.size(), half = halfOf(s.W);
    if (half < 0 || len == 0) return path;
    const bool circular = isCircular(s.bioProperty, len);
    const qint64 m = circular ? 0 : half;
    // A linear row shorter than its window has no points. With len 5 and half 3 the count would be
    // -1, which the reserve below would take as a huge size.
    if (len - 2 * m <= 0) return path;
    const Hydropathy* hydro = hydropathyOf(s);
    const bool gc = s.type == 1 && (s.bioProperty == 0 || s.bioProperty == 3);

    // Integer values per residue: identity flags, GC weights x 100 or scale values x 100.
    std::array<qint32, 256> value{};
    for (int c = 0; c < 256; ++c) {
        // Rounded rather than cut off, since a product such as 0.33 * 100 can land just under the
        // whole number. The factor 100 is divided out again where y is computed.
        if (gc)
            value[size_t(c)] = qint32(std::lround(gcWeight(char(c), s.bComplexCode) * 100));
        else if (hydro)
            value[size_t(c)] = qint32(std::lround(scaleValue(char(c), hydro->scale) * 100));
    }
    // The row extended by half a window on each side, wrapped when circular; a linear row's windows
    // never leave it, so only the circular one needs the copy.
    const char* p = res.constData();
    // With fewer flags than residues idf stays null, and type 0 then plots zeros instead of
    // reading past the end.
    const quint8* idf = identical.size() >= size_t(len) ? identical.data() : nullptr;
    QByteArray extRes;
    std::vector<quint8> extId;
    qint64 shift = 0; // extended index of residue 0
    if (circular) {
        extRes.resize(qsizetype(len + 2 * half));
        if (idf) extId.resize(size_t(len + 2 * half));
        // With len 10 and half 3 the copy holds residues 7 to 9, then 0 to 9, then 0 to 2, so
        // residue 0 is at index 3.
        for (qint64 e = 0; e < len + 2 * half; ++e) {
            const qint64 k = wrapInto(e - half, len);
            extRes.data()[e] = p[k];
            if (idf) extId[size_t(e)] = idf[k];
        }
        p = extRes.constData();
        if (idf) idf = extId.data();
        shift = half;
    }
    // Adds a gap to g rather than setting it, so an entering residue can count straight into
    // gapCount. Type 0 returns before the gap test, which keeps its gapCount at 0.
    auto valueAt = [&](qint64 e, qint64& g) -> qint64 {
        if (s.type == 0) return idf ? idf[e] : 0;
        const uchar c = uchar(p[e]);
        if (c == '-') {
            ++g;
            return 0;
        }
        return value[c];
    };
    const PlotReal F = factor(s.type);
    path.points.reserve(size_t(len - 2 * m));
    // A running window: residue j covers extended positions j + shift - half .. j + shift + half.
    qint64 total = 0, gapCount = 0;
    // The first window starts at extended position 0 in both cases: a linear row has m = half and
    // shift 0, a circular one m = 0 and shift = half.
    const qint64 first = m + shift;
    for (qint64 e = first - half; e <= first + half; ++e)
        total += valueAt(e, gapCount);
    for (qint64 j = m; j < len - m; ++j) {
        if (j > m) {
            // With half 3 and shift 0, the step to j = 4 drops position 0 and takes in position 7.
            const qint64 out = j + shift - half - 1, in = j + shift + half;
            qint64 gOut = 0;
            total -= valueAt(out, gOut);
            gapCount -= gOut;
            total += valueAt(in, gapCount);
        }
        const qint64 n = 2 * half + 1 - gapCount;
        if (n <= 0) continue;
        PlotReal y;
        // The scale's add belongs to every residue, so it goes in n times before the division. A
        // total of 900 over n = 5, with add 5 and div 10, gives (9 + 25) / 10 / 5 = 0.68 times F.
        if (s.type == 0)
            y = PlotReal(total) * F / PlotReal(n);
        else if (hydro)
            y = (PlotReal(total) / 100 + PlotReal(n) * hydro->add) / hydro->div * F / PlotReal(n);
        else if (gc)
            y = PlotReal(total) / 100 * F / PlotReal(n);
        else
            y = 0;
        path.points.emplace_back(PlotReal(front + 1 + j), y);
    }
    return path;
}

std::vector<std::vector<quint8>> identityFlags(const IdentityRules& rules, const SequenceArray& shown) {
    std::vector<std::vector<quint8>> flags(shown.size());
    for (size_t r = 0; r < shown.size(); ++r)
        flags[r].assign(size_t(shown[r]->gSequence().size()), 0);
    if (shown.empty()) return flags;
    if (rules.gIdentityMode == 0) {
        // Every row against the first; equal() through a table of all byte pairs.
        std::vector<quint8> equal(256 * 256);
        for (int a = 0; a < 256; ++a)
            for (int b = 0; b < 256; ++b)
                equal[size_t(a * 256 + b)] = rules.equal(char16_t(a), char16_t(b));
        const Sequence& ref = *shown.front();
        for (size_t r = 0; r < shown.size(); ++r) {
            const Sequence& s = *shown[r];
            const char* p = s.gSequence().constData();
            const qint64 f = s.gFrontSpace(), len = s.gSequence().size();
            for (qint64 k = 0; k < len; ++k) {
                const uchar c = uchar(p[k]);
                // Gaps and zero bytes keep the 0 assigned above.
                if (c == '-' || c == 0) continue;
                if (&s == &ref) {
                    flags[r][size_t(k)] = 1;
                    continue;
                }
                // Rows can start at different columns, so the reference is looked up by column and
                // not by k. A 0 from the look-up clears the flag.
                const uchar g = uchar(ref.residueAtColumn(f + 1 + k));
                flags[r][size_t(k)] = g != 0 && equal[size_t(g * 256 + c)];
            }
        }
        return flags;
    }
    // In any other mode all flags stay 0.
    if (rules.gIdentityMode != 1 && rules.gIdentityMode != 2) return flags;
    qint64 width = 0;
    for (const SequencePtr& s : shown)
        width = std::max<qint64>(width, s->gFrontSpace() + s->gSequence().size());
    constexpr qint64 kChunk = 4096; // columns per pass, bounding the counts' memory
    for (qint64 first = 1; first <= width; first += kChunk) {
        const qint64 count = std::min(kChunk, width - first + 1);
        const std::vector<IdentityColumn> cols = rules.identityColumns(shown, first, count);
        for (size_t r = 0; r < shown.size(); ++r) {
            const Sequence& s = *shown[r];
            const char* p = s.gSequence().constData();
            const qint64 f = s.gFrontSpace(), len = s.gSequence().size();
            // The part of the row inside this pass. With f = 4090 and len 20, the first pass takes
            // columns 4091 to 4096 and the second 4097 to 4110.
            const qint64 lo = std::max<qint64>(first, f + 1), hi = std::min<qint64>(first + count - 1, f + len);
            for (qint64 col = lo; col <= hi; ++col) {
                const uchar c = uchar(p[col - 1 - f]);
                if (c != '-' && c != 0) flags[r][size_t(col - 1 - f)] = cols[size_t(col - first)].identical[c];
            }
        }
    }
    return flags;
}

void appendBoxes(const Sequence& row, const BoxDicArray& boxes, const std::function<bool(qint64)>& shown, PlotReal F,
                 PlotPath& path) {
    const PlotReal y = PlotReal(1.03) * F;
    for (const BoxDicPtr& box : boxes) {
        // A box is matched to its row by address, so row must be the very object the box points
        // to, not a copy. A box without a Property is asked about as 0.
        if (box->Sequence.get() != &row || !shown(box->Property.value_or(0))) continue;
        path.boxSegments.emplace_back(PlotReal(box->charNo), y, PlotReal(box->charNo2), y);
    }
}

std::vector<PlotPath> paths(const FactorDic& dic, qint64 type, qint64 W, const std::function<bool(qint64)>& boxShown) {
    const WindowPlotSettings s{type, W, dic.gBioProperty, dic.bComplexCode};
    const SequenceArray& shown = dic.gSequenceArray;
    std::vector<std::vector<quint8>> identical;
    if (type == 0) identical = identityFlags(IdentityRules::of(dic), shown);
    std::vector<PlotPath> out(shown.size());
    static const std::vector<quint8> none;
    // Rows are independent: a few threads take every k-th row.
    const size_t threads = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 8);
    // A further thread needs another 16 rows: 40 rows use at most two, and fewer than 32 run on
    // the calling thread alone.
    const size_t used = std::min(threads, std::max<size_t>(1, shown.size() / 16));
    auto work = [&](size_t t) {
        // Each thread writes only the out[r] of its own rows, so no lock is needed; out already
        // has its full size and must not be resized while they run. identical is empty for other
        // types and must not be indexed then.
        for (size_t r = t; r < shown.size(); r += used)
            out[r] = fastPath(s, *shown[r], type == 0 ? identical[r] : none);
    };
    std::vector<std::thread> pool;
    for (size_t t = 1; t < used; ++t)
        pool.emplace_back(work, t);
    // The calling thread does share 0. The others are joined before the boxes go in, as those are
    // appended to the same paths.
    work(0);
    for (std::thread& t : pool)
        t.join();
    for (size_t r = 0; r < shown.size(); ++r)
        appendBoxes(*shown[r], dic.gBoxArray, boxShown, factor(type), out[r]);
    return out;
}

} // namespace WindowPlots
