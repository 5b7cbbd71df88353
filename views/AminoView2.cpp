#include "views/AminoView2.h"

#include "analysis/CodonTranslator.h"
#include "views/MyView.h"

#include <algorithm>
#include <thread>
#include <unordered_set>

namespace {
qint64 floorDiv(qint64 a, qint64 b) {
    const qint64 q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}
qint64 floorMod(qint64 a, qint64 b) {
    return a - floorDiv(a, b) * b;
}
// Every setting of a dictionary, none of its rows or records.
FactorDic settingsOf(const FactorDic& s) {
    FactorDic d;
#define ALX_COPY(key, def) d.key = s.key;
    ALX_INT_KEYS(ALX_COPY)
    ALX_REAL_KEYS(ALX_COPY)
    ALX_FLAG_KEYS(ALX_COPY)
    ALX_OPTIONAL_FLAG_KEYS(ALX_COPY)
    ALX_OPTIONAL_REAL_KEYS(ALX_COPY)
    ALX_COLOR_KEYS(ALX_COPY)
    ALX_STRING_KEYS(ALX_COPY)
#undef ALX_COPY
    d.gAttributeDic = s.gAttributeDic;
    d.gCodonTableArray = s.gCodonTableArray;
    d.gRootDic = s.gRootDic;
    d.extras = s.extras;
    return d;
}

// Rows of at least this many residues in all are spread over threads.
constexpr qsizetype kThreadedResidues = 1 << 20;
} // namespace

AminoView2::AminoView2(MyView& view) : m_view(view), m_factorDic(std::make_shared<FactorDic>()) {}

AminoView2::~AminoView2() = default;

void AminoView2::setFrame(qint64 frame) {
    m_frame = frame >= 1 && frame <= 3 ? frame : 1;
}

qint64 AminoView2::aminoColumn(qint64 m, qint64 F) {
    return floorDiv(m + 3 - F, 3) + F / 2;
}

QByteArray AminoView2::translatedResidues(const QByteArray& residues, qint64 f, qint64 F,
                                          const CodonTranslator& translator) {
    const qsizetype L = residues.size();
    // The columns before the row's first complete codon: d = 2 or -1 one, d = 0 or 3 two.
    const qint64 d = F - floorMod(f, 3);
    const qsizetype need = (d == 2 || d == -1) ? 1 : (d == 0 || d == 3) ? 2 : 0;
    const qsizetype lead = std::min<qsizetype>(need, L);
    const qsizetype codons = (L - lead) / 3, rest = (L - lead) % 3;
    QByteArray out(qsizetype(lead > 0) + codons + qsizetype(rest > 0), Qt::Uninitialized);
    char* o = out.data();
    if (lead > 0) *o++ = lead == 1 ? 'x' : 'X';
    translator.translate(residues.constData() + lead, codons, o);
    o += codons;
    if (rest > 0) *o = rest == 1 ? 'x' : 'X';
    return out;
}

SequencePtr AminoView2::_changeSeqNtToAA(const Sequence& N, qint64 F, const CodonTranslator& translator) {
    auto T = std::make_shared<Sequence>();
    const qint64 f = N.gFrontSpace(), S = N.gStartNumber();
    T->setgSequenceName(N.gSequenceName());
    // The copy is no trace read: its residues are amino acids.
    SequenceDic dic = N.gSequenceDic();
    dic.waveSamples.reset();
    T->setgSequenceDic(dic);
    T->setNameSelected(N.bNameSelected());
    // The translated row starts in the translated column of its first residue.
    qint64 front = floorDiv(f, 3);
    if (F >= 2) front += (floorMod(f, 3) + 4 - F) / 3;
    T->setgFrontSpace(SeqInt(front));
    // h rounded down to a multiple of 3, then divided by 3: the first complete codon is number 1.
    const qint64 g = (f + 1 - F - S) % 3;
    qint64 h = S + g;
    if (h < 0) h -= 2;
    T->setgStartNumber(SeqInt(h / 3));
    T->setgSequence(translatedResidues(N.gSequence(), f, F, translator));
    return T;
}

void AminoView2::_changeDicNtToAA(SelectionDic& r, qint64 F) {
    if (r.charNo != 0) r.charNo = aminoColumn(r.charNo, F);
    if (r.charNo2 != 0) r.charNo2 = aminoColumn(r.charNo2, F);
}

std::pair<qint64, qint64> AminoView2::nucleotideColumns(qint64 a1, qint64 a2, qint64 F) {
    const qint64 lo = std::min(a1, a2), hi = std::max(a1, a2);
    if (F == 1) return {3 * lo - 2, 3 * hi};
    return {3 * lo - 2 - (4 - F), 3 * hi - (4 - F)};
}

SequencePtr AminoView2::changeSequencePointer(const SequencePtr& nucleotide) const {
    const auto it = m_toAmino.find(nucleotide.get());
    return it == m_toAmino.end() ? SequencePtr() : it->second;
}

SequencePtr AminoView2::nucleotideOf(const SequencePtr& amino) const {
    const auto it = m_toNucleotide.find(amino.get());
    return it == m_toNucleotide.end() ? SequencePtr() : it->second;
}

SelectionDicPtr AminoView2::_changeDicFrom(const SelectionDic& record) const {
    const SequencePtr N = nucleotideOf(record.Sequence);
    if (!N) return nullptr;
    auto out = std::make_shared<SelectionDic>();
    out->Sequence = N;
    if (record.isNameRecord()) return out;
    auto [c1, c2] = nucleotideColumns(record.charNo, record.charNo2, m_frame);
    const qint64 f = N->gFrontSpace(), L = qint64(N->gSequence().size());
    if (c1 <= f) c1 = f + 1;
    if (c2 > f + L) c2 = f + L;
    out->charNo = c1;
    out->charNo2 = c2;
    return out;
}

SelectionDicArray AminoView2::_changeAADicArray(const SelectionDicArray& records) const {
    SelectionDicArray out;
    out.reserve(records.size());
    for (const SelectionDicPtr& r : records) {
        SelectionDicPtr m = _changeDicFrom(*r);
        // A selection outside its row's residues reads only those inside: none may be left.
        if (m && (m->isNameRecord() || m->charNo <= m->charNo2)) out.push_back(std::move(m));
    }
    return out;
}

bool AminoView2::mouseUp(FactorDic& document, const SequencePtr& clickedRow, qint64 clicked, SequencePtr* cursorRow,
                         qint64* cursorColumn) const {
    document.gSelectedDicArray = _changeAADicArray(m_factorDic->gSelectedDicArray);
    // Only rows the document still shows (the view may be a refresh behind).
    std::unordered_set<const Sequence*> shown;
    for (const SequencePtr& s : document.gSequenceArray)
        shown.insert(s.get());
    std::erase_if(document.gSelectedDicArray,
                  [&shown](const SelectionDicPtr& r) { return !shown.count(r->Sequence.get()); });
    for (const SequencePtr& s : document.gSequenceArray)
        s->setNameSelected(false);
    for (const SelectionDicPtr& r : document.gSelectedDicArray)
        if (r->isNameRecord()) r->Sequence->setNameSelected(true);
    *cursorRow = nullptr;
    *cursorColumn = 0;
    if (!document.gSelectedDicArray.empty()) {
        const SelectionDicPtr& last = document.gSelectedDicArray.back();
        if (last->isNameRecord()) return false;
        *cursorRow = last->Sequence;
        *cursorColumn = std::max<qint64>(0, last->charNo - 1);
        return false;
    }
    const SequencePtr N = nucleotideOf(clickedRow);
    if (!N || clicked <= 0 || !shown.count(N.get())) return false;
    const qint64 f = N->gFrontSpace(), L = qint64(N->gSequence().size());
    const qint64 c1 = nucleotideColumns(clicked, clicked, m_frame).first;
    *cursorRow = N;
    *cursorColumn = std::clamp<qint64>(c1 - 1, f, f + L);
    return true;
}

template <class Ptr> bool AminoView2::stillCopyOf(const Ptr& copy, const Ptr& source, const SequencePtr& amino) const {
    if (copy->Sequence != amino) return false;
    SelectionDic ends;
    ends.charNo = source->charNo;
    ends.charNo2 = source->charNo2;
    _changeDicNtToAA(ends, m_frame);
    if (copy->charNo != ends.charNo || copy->charNo2 != ends.charNo2) return false;
    // Every other field as the record's: compared with the copy's ends set to the record's.
    const qint64 a = copy->charNo, b = copy->charNo2;
    copy->charNo = source->charNo;
    copy->charNo2 = source->charNo2;
    const bool same = sameFields(*copy, *source);
    copy->charNo = a;
    copy->charNo2 = b;
    return same;
}

template <class Ptr>
std::vector<Ptr> AminoView2::_copyArrayFrom(const std::vector<Ptr>& source, RecordCopies<Ptr>* cache) const {
    std::vector<Ptr> target;
    target.reserve(source.size());
    RecordCopies<Ptr> next;
    if (cache) {
        next.sources.reserve(source.size());
        next.copies.reserve(source.size());
    }
    for (size_t i = 0; i < source.size(); ++i) {
        const Ptr& r = source[i];
        SequencePtr amino = changeSequencePointer(r->Sequence);
        if (!amino && r->Sequence) continue; // a record of a row that is not shown
        Ptr copy;
        if (cache && i < cache->sources.size() && cache->sources[i] == r && stillCopyOf(cache->copies[i], r, amino)) {
            copy = cache->copies[i];
        } else {
            copy = std::make_shared<typename Ptr::element_type>(*r);
            copy->Sequence = std::move(amino);
            _changeDicNtToAA(*copy, m_frame);
        }
        if (cache) {
            // Kept by the record's place in its array, so that an unchanged array finds every copy.
            next.sources.resize(i + 1);
            next.copies.resize(i + 1);
            next.sources[i] = r;
            next.copies[i] = copy;
        }
        target.push_back(std::move(copy));
    }
    if (cache) *cache = std::move(next);
    return target;
}

void AminoView2::translateRows(const SequenceArray& rows, const CodonTranslator& translator) {
    std::unordered_map<const Sequence*, Cached> cache;
    cache.reserve(rows.size());
    std::vector<std::pair<const Sequence*, Cached*>> work;
    qsizetype workResidues = 0;
    for (const SequencePtr& N : rows) {
        if (cache.count(N.get())) continue; // a row shown twice is translated once
        Cached& c = cache[N.get()];
        const auto old = m_cache.find(N.get());
        const QByteArray& residues = N->gSequence();
        if (old != m_cache.end() && old->second.frontSpace == N->gFrontSpace() &&
            old->second.startNumber == N->gStartNumber() &&
            (old->second.residues.constData() == residues.constData() || old->second.residues == residues)) {
            c = std::move(old->second);
            // Name, dictionary and name flag may change without a new translation.
            c.amino->setgSequenceName(N->gSequenceName());
            SequenceDic dic = N->gSequenceDic();
            dic.waveSamples.reset();
            c.amino->setgSequenceDic(dic);
            c.amino->setNameSelected(N->bNameSelected());
            continue;
        }
        // A row translated again keeps its copy, filled anew: the view's layout sees the same rows
        // and gathers only the blocks that changed, and the copies of records on it stay valid.
        if (old != m_cache.end()) c.amino = std::move(old->second.amino);
        c.nucleotide = N;
        c.residues = residues;
        c.frontSpace = N->gFrontSpace();
        c.startNumber = N->gStartNumber();
        work.emplace_back(N.get(), &c);
        workResidues += residues.size();
    }
    const qint64 F = m_frame;
    auto run = [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) {
            SequencePtr T = _changeSeqNtToAA(*work[i].first, F, translator);
            SequencePtr& kept = work[i].second->amino;
            if (kept)
                *kept = std::move(*T);
            else
                kept = std::move(T);
        }
    };
    const size_t threads =
        workResidues < kThreadedResidues ? 1 : std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 6);
    if (threads <= 1 || work.size() < 2) {
        run(0, work.size());
    } else {
        // Rows are shared out by residues, so that long rows do not load one thread.
        std::vector<size_t> bounds{0};
        qsizetype acc = 0;
        const qsizetype share = workResidues / qsizetype(threads) + 1;
        for (size_t i = 0; i < work.size(); ++i) {
            acc += work[i].first->gSequence().size();
            if (acc >= share * qsizetype(bounds.size())) bounds.push_back(i + 1);
        }
        if (bounds.back() != work.size()) bounds.push_back(work.size());
        std::vector<std::thread> pool;
        for (size_t k = 1; k + 1 < bounds.size(); ++k)
            pool.emplace_back(run, bounds[k], bounds[k + 1]);
        run(bounds[0], bounds[1]);
        for (std::thread& t : pool)
            t.join();
    }
    m_translatedRows = qsizetype(work.size());
    m_cache = std::move(cache);
}

void AminoView2::setFactorDic(const FactorDic& document, std::shared_ptr<const CodonTranslator> translator) {
    if (m_cacheTranslator != translator || m_cacheFrame != m_frame) {
        m_cache.clear();
        m_boxCopies = {};
        m_hitCopiesF = {};
        m_hitCopiesR = {};
    }
    m_cacheTranslator = translator;
    m_cacheFrame = m_frame;
    translateRows(document.gSequenceArray, *translator);

    m_gSeqPointerArray.clear();
    m_toAmino.clear();
    m_toNucleotide.clear();
    m_gSeqPointerArray.reserve(document.gSequenceArray.size());
    SequenceArray rows;
    rows.reserve(document.gSequenceArray.size());
    for (const SequencePtr& N : document.gSequenceArray) {
        const SequencePtr& T = m_cache.at(N.get()).amino;
        if (m_toAmino.count(N.get())) continue;
        m_gSeqPointerArray.push_back({N, T});
        m_toAmino.emplace(N.get(), T);
        m_toNucleotide.emplace(T.get(), N);
        rows.push_back(T);
    }

    // A shallow copy: the settings are the document's; rows and records are the view's own.
    auto dic = std::make_shared<FactorDic>(settingsOf(document));
    FactorDic& d = *dic;
    d.gBioProperty = 1;
    d.gTheMode = 0;
    d.gSequenceArray = rows;
    d.gSuperSeqArray = std::move(rows);
    // Boxes and hits are not changed in the view (selections are): their copies may be kept.
    d.gBoxArray = _copyArrayFrom(document.gBoxArray, &m_boxCopies);
    d.gFindDicArrayF = _copyArrayFrom(document.gFindDicArrayF, &m_hitCopiesF);
    d.gFindDicArrayR = _copyArrayFrom(document.gFindDicArrayR, &m_hitCopiesR);
    d.gSelectedDicArray = _copyArrayFrom(document.gSelectedDicArray);
    m_factorDic = std::move(dic);
    m_view.setFactorDic(m_factorDic);
}

FactorDic AminoView2::aminoFileDic() const {
    FactorDic d = settingsOf(*m_factorDic);
    d.gRootDic.reset(); // the library holds the nucleotide rows
    d.gBioProperty = 1;
    d.gTheMode = 0;
    d.gSequenceArray = m_factorDic->gSequenceArray;
    d.gSuperSeqArray = m_factorDic->gSequenceArray;
    d.gBoxArray = m_factorDic->gBoxArray;
    d.gFindDicArrayF = m_factorDic->gFindDicArrayF;
    d.gFindDicArrayR = m_factorDic->gFindDicArrayR;
    d.gSelectedDicArray = m_factorDic->gSelectedDicArray;
    return d;
}
