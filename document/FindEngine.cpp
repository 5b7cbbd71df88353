/*
 * Carries a find from the sheet to the document in three steps: makeFindRequest freezes the
 * settings and rows, runFind searches that request alone, and applyFind writes settings and hits
 * back once it has checked that the rows are still the ones searched. The hits lie in two arrays
 * of the dictionary, which nextFound and foundAt treat as one joined list. Other functions turn
 * hits into boxes, work out what to trim around them, or test a selection for being its own
 * reverse complement. FindJob runs the middle step on a worker thread.
 */
#include "document/FindEngine.h"

#include "analysis/NucleotideCode.h"

#include <algorithm>

void FindRequest::recordInto(FactorDic& dic) const {
    dic.gFindTerm1 = gFindTerm1;
    dic.gFindTerm2 = gFindTerm2;
    dic.gFindMatrix = gFindMatrix;
    dic.gFindNum1 = gFindNum1;
    dic.gFindNum2 = gFindNum2;
    dic.gFindPercent1 = gFindPercent1;
    dic.gFindWithX = gFindWithX;
    dic.gFindHiFn = gFindHiFn;
    dic.gFindWithCode = gFindWithCode;
    dic.findWithCodeOnlyTerm = findWithCodeOnlyTerm;
    dic.gFindComp = gFindComp;
}

namespace FindEngine {

FindRequest makeFindRequest(const FactorDic& dic, const FindSheetValues& typed) {
    FindRequest r;
    r.sheet = typed;
    FindSheetValues& sheet = r.sheet;
#if !defined(ALIGNARIX32)
    if (sheet.findMatrix == 1 && sheet.findTerm1.size() != sheet.findTerm2.size()) {
        r.alert = QStringLiteral("andString");
        return r;
    }
#endif
    // No count was just typed, so outside modes 2 and 4 the counts are derived again from the
    // percents before they are read below.
    findPercentAndNum(sheet, FindSender::Other);
    r.gFindTerm1 = sheet.findTerm1;
    r.gFindTerm2 = sheet.findTerm2;
    r.gFindMatrix = sheet.findMatrix;
    r.gFindNum1 = readIntegerValue(sheet.findNum1);
    r.gFindNum2 = readIntegerValue(sheet.findNum2);
    r.gFindPercent1 = readFloatValue(sheet.fingPercent1);
    r.gFindWithX = sheet.findWithX;
    r.gFindHiFn = sheet.findHiFn;
    // With the codes disabled these three switches are recorded as off, whatever the sheet holds.
    r.gFindWithCode = sheet.codesEnabled && sheet.findWithCode;
    r.findWithCodeOnlyTerm = sheet.codesEnabled && sheet.findWithCodeOnlyTerm;
    r.gFindComp = sheet.codesEnabled && sheet.findComp;

    r.term1 = sheet.findTerm1;
    r.term2 = sheet.findTerm2;
    // A length that is missing, zero or negative leaves the terms whole. With 4, "ACGTAC" is
    // searched as "GTAC".
    const qint64 last = sheet.findUse3 ? readIntegerValue(sheet.use3Text) : 0;
    if (last > 0) {
        if (r.term1.size() > last) r.term1 = r.term1.right(qsizetype(last));
        // The replacement of mode 3 is not a search term: it is used whole.
        if (r.gFindMatrix != 3 && r.term2.size() > last) r.term2 = r.term2.right(qsizetype(last));
    }

    // The search sees the switches as the dictionary will hold them after the find.
    FactorDic recorded;
    // A scratch dictionary takes these two values from the document and the find settings from the
    // request, so the document keeps its old settings until applyFind.
    recorded.bUpperLower = dic.bUpperLower;
    recorded.gBioProperty = dic.gBioProperty;
    r.recordInto(recorded);
    r.settings = TermSearchSettings::fromFactorDic(recorded, r.gFindPercent1, r.gFindNum2);
    layoutExtent(dic.gSequenceArray, &r.settings.gFrontLenMin, &r.settings.gSeqLenMax);
    r.rows = snapshotRows(dic.gSequenceArray);
    return r;
}

FindOutcome runFind(const FindRequest& request, const std::atomic<bool>& gbContinue,
                    const std::function<void(double)>& progress, int threads) {
    FindOutcome out;
    if (!request.ok()) return out;
    SearchControl control;
    control.gbContinue = &gbContinue;
    control.progress = progress;
    control.threads = threads;
    out.hits = TermSearch(request.settings).FindTerm(request.rows, request.term1, request.term2, control);
    // A stopped search may have found only part of the hits, so they are dropped. A flag cleared
    // just as the search ended counts as a cancel too.
    if (!gbContinue.load()) {
        out.cancelled = true;
        out.hits.reset();
    }
    return out;
}

namespace {

// Whether the document still shows the rows the find searched, as they were.
bool sameRows(const FactorDic& dic, const std::vector<TermSearchRow>& rows) {
    if (dic.gSequenceArray.size() != rows.size()) return false;
    for (size_t i = 0; i < rows.size(); ++i) {
        const Sequence& s = *dic.gSequenceArray[i];
        // The same row with another front space has its residues in other columns, so the hits
        // would no longer fit.
        if (dic.gSequenceArray[i] != rows[i].sequence || s.gFrontSpace() != rows[i].gFrontSpace) return false;
        const QByteArray& now = s.gSequence();
        const QByteArray& then = rows[i].residues;
        if (now.size() != then.size()) return false;
        // Buffers that are still shared are equal without being read; only separate ones are
        // compared byte by byte.
        if (now.constData() != then.constData() && now != then) return false;
    }
    return true;
}

void sortByCharNo(FindDicArray& a) {
    // Stable, so that at one column the hits of earlier finds stay before those just appended.
    std::stable_sort(a.begin(), a.end(),
                     [](const FindDicPtr& x, const FindDicPtr& y) { return x->charNo < y->charNo; });
}

} // namespace

FindApplied applyFind(FactorDic& dic, BioFunctions::Document& document, const FindRequest& request,
                      const FindOutcome& outcome, FindFollowUp followUp) {
    if (outcome.cancelled || !request.ok()) return FindApplied::Cancelled;
    if (!sameRows(dic, request.rows)) return FindApplied::Stale;
    // Done before the undo bracket opens, so a find without hits keeps its settings and opens no
    // bracket.
    request.recordInto(dic);
    if (!outcome.hits) return FindApplied::NotFound;

    document.changeWillOccur();
    if (request.gFindMatrix == 3) {
        dic.gFindDicArrayF.clear();
        dic.gFindDicArrayR.clear();
    }
    const FindResult& hits = *outcome.hits;
    dic.gFindDicArrayF.insert(dic.gFindDicArrayF.end(), hits.F.begin(), hits.F.end());
    dic.gFindDicArrayR.insert(dic.gFindDicArrayR.end(), hits.R.begin(), hits.R.end());
    sortByCharNo(dic.gFindDicArrayF);
    sortByCharNo(dic.gFindDicArrayR);
    // Boxes are made for the hits of this find alone, not for older ones still in the arrays.
    if (followUp == FindFollowUp::MakeBoxes) makeFindBoxes(dic, hits.F, hits.R);
    document.changeHadOccur();
    return FindApplied::Found;
}

std::optional<qint64> nextFound(qint64 gFoundNum, qint64 tag, qint64 countF, qint64 countR) {
    const qint64 total = countF + countR;
    if (countF < 0 || countR < 0 || total <= 0) return std::nullopt;
    // With 3 forward and 2 complementary hits the positions are 0 to 4: a step on from 4 gives 5
    // and wraps to 0, a step back from 0 gives -1 and wraps to 4. The remainder also brings back a
    // position left over from a longer list.
    qint64 position = tag == 0 ? gFoundNum + 1 : gFoundNum - 1;
    if (position < 0) position = total - 1;
    if (position >= total) position %= total;
    return position;
}

FindDicPtr foundAt(const FactorDic& dic, qint64 position) {
    const qint64 countF = qint64(dic.gFindDicArrayF.size());
    if (position < 0) return nullptr;
    if (position < countF) return dic.gFindDicArrayF[size_t(position)];
    // With 3 forward hits, position 3 is entry 0 of the second array.
    if (position - countF < qint64(dic.gFindDicArrayR.size())) return dic.gFindDicArrayR[size_t(position - countF)];
    return nullptr;
}

void clearFindResults(FactorDic& dic) {
    dic.gFindDicArrayF.clear();
    dic.gFindDicArrayR.clear();
}

bool checkPalindrome(const SelectionDic& record) {
    if (!record.Sequence) return false;
    const QByteArray& residues = record.Sequence->gSequence();
    // Columns are 1-based and include the front space: with a front space of 5, column 6 is
    // residue 0.
    const qint64 a = record.charNo - record.Sequence->gFrontSpace() - 1;
    const qint64 b = record.charNo2 - record.Sequence->gFrontSpace() - 1;
    // A reversed range is no palindrome, nor is one that runs past either end of the row.
    if (b < a || a < 0 || b >= residues.size()) return false;
    QByteArray s = residues.mid(qsizetype(a), qsizetype(b - a + 1));
    s.replace("-", "");
    const QByteArray r = NucleotideCode::setComplement(s);
    // Position i of the reverse complement holds the partner of residue i counted from the other
    // end, so half the length is enough. An odd length includes the middle residue, which must
    // pair with itself: of 5 residues, 0 to 2 are tested. One shared base bit is a match, so
    // ambiguity codes can pair.
    for (qsizetype i = 0; i < (s.size() + 1) / 2; ++i)
        if ((NucleotideCode::DNAtoNum(s.constData()[i]) & NucleotideCode::DNAtoNum(r.constData()[i]) &
             NucleotideCode::kBaseBits) == 0)
            return false;
    return true;
}

BoxDicPtr _copyDicFrom(const FindDic& hit) {
    auto box = std::make_shared<BoxDic>();
    box->Sequence = hit.Sequence;
    box->charNo = hit.charNo;
    box->charNo2 = hit.charNo2;
    box->Comment = hit.Comment;
    box->extras = hit.extras;
    // These values travel as extra entries under their key; an absent one adds no entry.
    auto keep = [&box](const char* key, const std::optional<QString>& value) {
        if (value) box->extras.emplace_back(QString::fromLatin1(key), arc::String::make(*value));
    };
    keep("Identity", hit.Identity);
    keep("Contents", hit.Contents);
    keep("direction", hit.direction);
    return box;
}

void makeFindBoxes(FactorDic& dic, const FindDicArray& forward, const FindDicArray& complementary) {
    for (const auto& [hits, comment] : {std::pair{&forward, "Find result (Fw)"}, {&complementary, "Find result (Rv)"}})
        for (const FindDicPtr& hit : *hits) {
            BoxDicPtr box = _copyDicFrom(*hit);
            // Overwrites the comment just copied from the hit, so that the box names the strand.
            box->Comment = QString::fromLatin1(comment);
            dic.gBoxArray.push_back(box);
        }
}

std::vector<TrimEdit> _trimOuter(const FactorDic& dic, const FindDicArray& forward, const FindDicArray& complementary,
                                 bool deleteSearchTerm) {
    std::vector<TrimEdit> edits;
    if (!BioProperty::isNucleotide(dic.gBioProperty)) return edits;
    for (const SequencePtr& row : dic.gSequenceArray) {
        const QByteArray& residues = row->gSequence();
        // Both cases count together: 6 "N" and 4 "n" are enough.
        if (residues.count('N') + residues.count('n') < 10) continue;
        FindDicPtr first, last;
        for (const FindDicArray* hits : {&forward, &complementary})
            for (const FindDicPtr& h : *hits) {
                if (h->Sequence != row) continue;
                // The hit that starts earliest and the one that ends latest, taken over both
                // strands; with nested hits they can be the same one.
                if (!first || h->charNo < first->charNo) first = h;
                if (!last || h->charNo2 > last->charNo2) last = h;
            }
        // Two separate records with equal fields also count as one hit.
        if (!first || first == last || sameFields(*first, *last)) continue; // one hit does nothing
        const qint64 front = row->gFrontSpace(), end = front + residues.size();
        const bool before = front + 1 < first->charNo;
        const bool after = last->charNo2 < end;
        if (!before && !after) continue;
        TrimEdit e;
        e.row = row;
        e.leadFrom = front + 1;
        // For residues in columns 1-100 and hits at 11-20 and 81-90, columns 1-10 and 91-100 go;
        // with deleteSearchTerm the hits go too, as 1-20 and 81-100. If the hits overlap, at 11-30
        // and 21-40, the leading part ends at 30 and the trailing one starts at 31, not 21.
        e.leadTo = std::min(end, deleteSearchTerm ? first->charNo2 : first->charNo - 1);
        // After the leading part the kept residues keep their columns; nothing before them is deleted again.
        e.trailFrom = std::max(deleteSearchTerm ? last->charNo : last->charNo2 + 1, std::max(e.leadTo, front) + 1);
        e.trailTo = end;
        edits.push_back(e);
    }
    return edits;
}

} // namespace FindEngine

bool FindJob::start(FindRequest request, Progress progress, Finished finished, int threads) {
    // A request with an alert gets no thread, so its finished callback is not called.
    if (!request.ok()) return false;
    return m_worker.start<FindOutcome>(
        [request = std::move(request), progress = std::move(progress), threads](const std::atomic<bool>& running) {
            return FindEngine::runFind(request, running, progress, threads);
        },
        std::move(finished));
}
