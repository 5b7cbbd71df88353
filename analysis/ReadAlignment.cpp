/*
 * Places reads against the first shown row by preparing the rows, handing them to ReadAligner and
 * putting them back afterwards. Gapless residues go from the working copies into the shown rows,
 * and the aligner works on those same row objects while traces and records wait in the copies.
 * When the aligner turns a read round, a hook turns its copy and records with it. The order of
 * calls matters: copies first, then ranking, then the reset of the fronts, then alignment, then
 * _postAlignment.
 */
#include "analysis/ReadAlignment.h"

#include "analysis/IdentityRules.h"
#include "analysis/NucleotideCode.h"
#include "analysis/ReadAligner.h"
#include "analysis/ReverseComplement.h"

#include <algorithm>
#include <cmath>

namespace ReadAlignment {

SequenceArray orderedReads(const FactorDic& dic) {
    const SequenceArray& shown = dic.gSequenceArray;
    if (shown.size() < 2) return {};
    IdentityRules rules = IdentityRules::of(dic);
    rules.gIdentityMode = 0;
    std::vector<std::pair<double, SequencePtr>> scored;
    scored.reserve(shown.size() - 1);
    for (size_t k = 1; k < shown.size(); ++k) {
        const Sequence& r = *shown[k];
        const qint64 f = r.gFrontSpace();
        // Identity is measured over the row's own columns: a front of 3 and 20 residues give
        // columns 4 to 23. NaN is stored as 0 because it would break the ordering that the sort
        // relies on.
        const double p = rules.floatBoxIdentityFrom(shown, f + 1, f + r.gSequence().size(), r, nullptr, nullptr);
        scored.emplace_back(std::isnan(p) ? 0.0 : p, shown[k]);
    }
    std::stable_sort(scored.begin(), scored.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    SequenceArray out;
    out.reserve(scored.size());
    for (auto& s : scored)
        out.push_back(std::move(s.second));
    return out;
}

QString notAlignedMessage(const QStringList& names) {
    return names.join(QStringLiteral(", ")) +
           (names.size() == 1 ? QStringLiteral(" was not aligned.") : QStringLiteral(" were not aligned."));
}

namespace {
// A character that is no nucleotide (the gap aside) reads "?".
QByteArray nucleotidesOnly(QByteArray s) {
    for (char& c : s)
        if (c != '-' && NucleotideCode::DNAtoNum(c) == 0) c = '?';
    return s;
}

template <class R> void dropRecordsOfShown(std::vector<std::shared_ptr<R>>& array) {
    array.clear(); // the working copy holds the shown rows' records only
}
} // namespace

Result alignment(FactorDic& dic, const Settings& settings, const Hooks& hooks) {
    Result result;
    auto running = [&] { return !hooks.gbContinue || hooks.gbContinue->load(); };
    auto status = [&](const QString& text) {
        if (hooks.alignmentText) hooks.alignmentText(text);
    };
    dic.gSelectedDicArray.clear();
    status(QString());

    AlignmentCopies copies;
    AlignmentCopiesOps::_preArignment(dic, copies, hooks.checkFASTASequence);
    // Ranking reads the rows as they are laid out now, so it must come before the loop below takes
    // out the gaps and moves the rows to the first column.
    const SequenceArray reads = orderedReads(dic);

    // Every row takes the residues of its gapless copy at the first column; the records live on in
    // the working arrays.
    const SequenceArray& shown = dic.gSequenceArray;
    for (size_t k = 0; k < shown.size(); ++k) {
        Sequence& copy = *copies.gTempSeqArray[k];
        copy.setgSequence(nucleotidesOnly(copy.gSequence()));
        shown[k]->setgSequence(copy.gSequence());
        shown[k]->setgFrontSpace(0);
    }
    dropRecordsOfShown(dic.gBoxArray);
    dropRecordsOfShown(dic.gFindDicArrayF);
    dropRecordsOfShown(dic.gFindDicArrayR);
    dropRecordsOfShown(dic.gSelectedDicArray);

    auto copyOf = [&](const SequencePtr& r) -> Sequence& {
        // During the run a shown row's name is a decimal index into gTempSeqArray; the name to
        // show in the status line is the copy's.
        const qsizetype k = r->gSequenceName().toLongLong();
        return *copies.gTempSeqArray[size_t(k)];
    };
    ReadAligner::Hooks ah;
    ah.gbContinue = hooks.gbContinue;
    ah.progress = hooks.setMyProgressBar;
    ah.readDone = [&](const SequencePtr& r, bool aligned) {
        const QString& name = copyOf(r).gSequenceName();
        status(aligned ? QStringLiteral("%1 was aligned.").arg(name) : QStringLiteral("%1 was passed now.").arg(name));
    };
    ah.reverseRead = [&](const SequencePtr& r) {
        Sequence& copy = copyOf(r);
        const qint64 L = copy.gSequence().size();
        // The range is the whole copy, so no question arises and a trace, if there is one, turns
        // with the letters.
        ReverseComplement::_revComWave(copy, 0, L);
        r->setgSequence(copy.gSequence());
        // The read's working records are in residue numbers 1..L.
        SelectionDic range;
        // Records are matched by row pointer, so the range names the shown row and not its copy.
        range.Sequence = r;
        range.charNo = 1;
        range.charNo2 = L;
        const ReverseComplement::Frame frame{dic.gBioProperty == 3, 0, L};
        ReverseComplement::_makeDicComp(copies.gBoxArray, copies.gFindDicArrayF, copies.gFindDicArrayR, range, frame);
    };
    ReadAligner aligner({settings.W, settings.useReference}, ah);
    if (!shown.empty()) {
        aligner.alignedSeq = QByteArray(shown.front()->gSequence().constData(), shown.front()->gSequence().size());
        aligner.sourceArray = reads;
        aligner.containedArray = {shown.front()};
        aligner._alignmentCore();
    }
    // Runs after a cancelled pass too, since the rows still carry index names and gapless residues
    // at this point.
    AlignmentCopiesOps::_postAlignment(dic, copies);
    result.cancelled = !running();
    result.unplaced = aligner.sourceArray;
    if (result.cancelled) status(QStringLiteral("Alignment was canceled."));
    return result;
}

} // namespace ReadAlignment
