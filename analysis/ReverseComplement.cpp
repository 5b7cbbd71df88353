/*
 * Turns a stretch of a row into its reverse complement and keeps the trace, boxes and search hits
 * in step with it. revAndComp converts each selection into a residue range, asks before a partial
 * change, has _revComWave flip letters and trace, and then has _makeDicComp mirror the records.
 * The residue count stays the same throughout, so column numbers and the layout frame hold from
 * one range to the next. Residue positions are 0-based here, while records use 1-based columns
 * that include the front space.
 */
#include "analysis/ReverseComplement.h"

#include "analysis/NucleotideCode.h"
#include "analysis/TermSearch.h"

#include <algorithm>

namespace ReverseComplement {

// Mirrors the trace samples that belong to residues loc to loc + len - 1, swaps the channels of
// complementary bases, and moves the peaks to match. Without usable samples or peak positions
// nothing changes.
void _revComWaveCore(Sequence& s, qint64 loc, qint64 len) {
    if (!s.hasTrace() || len <= 0) return;
    // Channels of other lengths than the sample count are read only as far as they all go.
    qint64 n = *s.gSequenceDic().waveSamples;
    for (const SharedArray<SeqSample>* c : {&s.A(), &s.C(), &s.G(), &s.T()})
        n = std::min<qint64>(n, qint64(c->size()));
    const qint64 L = s.gSequence().size();
    const qint64 np = qint64(s.Position().size());
    if (n <= 0 || np == 0) return;
    const qint64 e = loc + len;
    // Both the subscript and the stored peak are clamped, so a position list shorter than the
    // residues, or a peak beyond the samples, still gives a valid sample index.
    auto peak = [&](qint64 i) {
        return std::clamp<qint64>(qint64(s.Position()[size_t(std::clamp<qint64>(i, 0, np - 1))]), 0, n - 1);
    };
    auto between = [&](qint64 i) { return std::clamp<qint64>(peak(i - 1) + (peak(i) - peak(i - 1)) / 2, 0, n - 1); };
    // The interval is cut halfway between the neighbouring peaks inside and outside the range, and
    // runs to the trace's end where the range reaches the row's end. With peaks 10, 20, 32, 40 and
    // the middle two residues chosen, it is 15 to 36 and `mirror` is 51.
    const qint64 m0 = loc <= 0 ? 0 : between(loc);
    const qint64 m1 = e >= L ? n - 1 : between(e);
    const qint64 mirror = m0 + m1;

    if (m0 <= m1) {
        const size_t from = size_t(m0), count = size_t(m1 - m0 + 1);
        // All four stretches are copied before the first write, because each channel is filled
        // from the one of its complementary base.
        const std::vector<SeqSample> a(s.A().begin() + from, s.A().begin() + from + count);
        const std::vector<SeqSample> c(s.C().begin() + from, s.C().begin() + from + count);
        const std::vector<SeqSample> g(s.G().begin() + from, s.G().begin() + from + count);
        const std::vector<SeqSample> t(s.T().begin() + from, s.T().begin() + from + count);
        auto& A = s.A().detach();
        auto& C = s.C().detach();
        auto& G = s.G().detach();
        auto& T = s.T().detach();
        for (size_t x = 0; x < count; ++x) {
            const size_t y = count - 1 - x;
            A[from + x] = t[y];
            T[from + x] = a[y];
            C[from + x] = g[y];
            G[from + x] = c[y];
        }
    }
    // The range's peaks reverse their order and mirror within the interval.
    const qint64 lo = std::clamp<qint64>(loc, 0, np), hi = std::clamp<qint64>(e, 0, np);
    if (lo >= hi) return;
    auto& P = s.Position().detach();
    // In the example above, 20 and 32 become 32 and 20, and then 51 minus each gives 19 and 31:
    // ascending again and inside the interval.
    std::reverse(P.begin() + lo, P.begin() + hi);
    for (qint64 i = lo; i < hi; ++i)
        P[size_t(i)] =
            SeqPos(std::clamp<qint64>(mirror - std::clamp<qint64>(qint64(P[size_t(i)]), 0, n - 1), 0, n - 1));
}

bool _revComWave(Sequence& s, qint64 loc, qint64 len, const Question& ask) {
    const qint64 L = s.gSequence().size();
    // True means not cancelled: a range that is empty or does not fit the row also returns true,
    // with nothing changed.
    if (loc < 0 || len <= 0 || loc + len > L) return true;
    auto ok = [&](const char* key) { return !ask || ask(QString::fromLatin1(key)); };
    // A range that passed the check above and is this long is the whole row, so the stored
    // direction changes sign and no question is asked.
    if (len >= L) {
        if (s.gSequenceDic().direction) s.gSequenceDic().direction = -*s.gSequenceDic().direction;
        _revComWaveCore(s, loc, len);
    } else {
        if (!ok("RevComChange")) return false;
        if (s.hasTrace()) {
            // Both questions are answered before anything is written, so a refusal leaves letters
            // and trace untouched.
            if (!ok("WaveDataChange")) return false;
            _revComWaveCore(s, loc, len);
        }
    }
    const QByteArray flipped = NucleotideCode::setComplement(s.gSequence().mid(qsizetype(loc), qsizetype(len)));
    s.gSequence().replace(qsizetype(loc), qsizetype(len), flipped);
    return true;
}

Frame frameOf(const FactorDic& dic) {
    Frame f;
    f.circular = dic.gBioProperty == 3;
    layoutExtent(dic.gSequenceArray, &f.gFrontLenMin, &f.gSeqLenMax);
    return f;
}

namespace {

void flipMarks(BoxDic& d) {
    if (d.Property == 1)
        d.Property = 2;
    else if (d.Property == 2)
        d.Property = 1;
    // Arrows swap sides only when exactly one is set; with both or neither the box looks the same
    // from either strand.
    if (d.arrowForward && d.arrowBackward && *d.arrowForward != *d.arrowBackward) {
        d.arrowForward = !*d.arrowForward;
        d.arrowBackward = !*d.arrowBackward;
    }
}

void flipMarks(FindDic& d) {
    // A hit without a direction stays without one; a value other than 5'->3' becomes 5'->3'.
    if (d.direction)
        d.direction = *d.direction == QLatin1String("5'->3'") ? QStringLiteral("3'->5'") : QStringLiteral("5'->3'");
}

// Mirrors one row's records in the range and, with `extract`, moves them out of the array into the
// result. Records that cross an edge of the range or enclose it are erased and not returned, while
// those wholly outside keep their place and marks.
template <class R>
std::vector<std::shared_ptr<R>> makeDicCompCore(const SelectionDic& range, std::vector<std::shared_ptr<R>>& array,
                                                bool extract, const Frame& frame) {
    std::vector<std::shared_ptr<R>> taken;
    const SequencePtr& S = range.Sequence;
    if (!S) return taken;
    const qint64 a = range.charNo, b = range.charNo2;
    const qint64 f = S->gFrontSpace(), L = S->gSequence().size();
    // Applies when the range is the full row and the row spans the whole layout; only then can a
    // record running past the last column be read as wrapping round to the start.
    const bool wholeCircular =
        frame.circular && f == frame.gFrontLenMin && f + L == frame.gSeqLenMax && a == f + 1 && b == f + L;
    // Walking backwards keeps the remaining subscripts valid through the erasures; extracted
    // records therefore come out in reverse order.
    for (auto i = array.size(); i-- > 0;) {
        R& d = *array[i];
        if (d.Sequence != S) continue;
        const qint64 c = d.charNo, c2 = d.charNo2;
        if (wholeCircular && c <= b && b < c2) {
            // With b at 100, a record at 95 to 105 becomes 96 to 106 and still crosses the origin.
            d.charNo = 2 * b + 1 - c2;
            d.charNo2 = 2 * b + 1 - c;
        } else if ((c <= b && c2 > b) || (c < a && c2 >= a)) {
            array.erase(array.begin() + qsizetype(i));
            continue;
        } else if (c2 < a || c > b) {
            continue;
        } else {
            // In a range of 11 to 20, a record at 12 to 15 moves to 16 to 19. The ends swap roles,
            // so charNo stays the smaller one.
            d.charNo = a + b - c2;
            d.charNo2 = a + b - c;
        }
        flipMarks(d);
        if (extract) {
            taken.push_back(array[i]);
            array.erase(array.begin() + qsizetype(i));
        }
    }
    return taken;
}

} // namespace

BoxDicArray _makeDicCompCore(const SelectionDic& range, BoxDicArray& array, bool extract, const Frame& frame) {
    return makeDicCompCore(range, array, extract, frame);
}

FindDicArray _makeDicCompCore(const SelectionDic& range, FindDicArray& array, bool extract, const Frame& frame) {
    return makeDicCompCore(range, array, extract, frame);
}

void _makeDicComp(BoxDicArray& boxes, FindDicArray& forward, FindDicArray& complementary, const SelectionDic& range,
                  const Frame& frame) {
    _makeDicCompCore(range, boxes, false, frame);
    // Hits change arrays because they now lie on the other strand, while boxes stay in theirs.
    // Both extractions come before the inserts, or hits just moved across would be mirrored a
    // second time.
    const FindDicArray fromF = _makeDicCompCore(range, forward, true, frame);
    const FindDicArray fromR = _makeDicCompCore(range, complementary, true, frame);
    forward.insert(forward.end(), fromR.begin(), fromR.end());
    complementary.insert(complementary.end(), fromF.begin(), fromF.end());
}

bool residueRange(const SelectionDic& selection, qint64* location, qint64* length) {
    if (!selection.Sequence || selection.isNameRecord()) return false;
    const qint64 f = selection.Sequence->gFrontSpace(), L = selection.Sequence->gSequence().size();
    // Clips the columns to the row's residues. With a front of 3 and 20 residues, columns 2 to 6
    // give location 0 and length 3. An empty row gives last as -1 and so returns false.
    const qint64 first = std::max<qint64>(selection.charNo - 1 - f, 0);
    const qint64 last = std::min<qint64>(selection.charNo2 - 1 - f, L - 1);
    if (first > last) return false;
    *location = first;
    *length = last - first + 1;
    return true;
}

bool revAndComp(FactorDic& dic, const SelectionDicArray& selections, const Question& ask,
                const std::function<void()>& willChange) {
    // The loop works on a fixed copy of the list.
    std::vector<SelectionDic> copies;
    copies.reserve(selections.size());
    for (const SelectionDicPtr& s : selections)
        copies.push_back(*s);
    // One frame serves all the ranges, since flipping changes neither the fronts nor the lengths.
    const Frame frame = frameOf(dic);
    bool changed = false;
    for (SelectionDic& r : copies) {
        qint64 loc = 0, len = 0;
        if (!residueRange(r, &loc, &len)) continue;
        Sequence& s = *r.Sequence;
        // The questions come before any change; a cancelled one leaves this range and the later ones.
        const bool whole = len >= qint64(s.gSequence().size());
        if (!whole) {
            // Stopping here keeps the ranges already flipped, and the return value still reports
            // them.
            if (ask && !ask(QStringLiteral("RevComChange"))) break;
            if (s.hasTrace() && ask && !ask(QStringLiteral("WaveDataChange"))) break;
        }
        // Called once, after the questions and just before the first change, so a run that alters
        // nothing never triggers it.
        if (!changed && willChange) willChange();
        changed = true;
        _revComWave(s, loc, len);
        const qint64 f = s.gFrontSpace();
        // The records are mirrored about the residues that were really flipped. A selection
        // reaching past the row would otherwise shift the mirror point and miss the whole-row test
        // for circular sequences.
        SelectionDic clipped = r;
        clipped.charNo = f + loc + 1;
        clipped.charNo2 = f + loc + len;
        _makeDicComp(dic.gBoxArray, dic.gFindDicArrayF, dic.gFindDicArrayR, clipped, frame);
    }
    return changed;
}

} // namespace ReverseComplement
