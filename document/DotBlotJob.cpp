/*
 * Prepares, runs and records a dot blot comparison of two rows. DotBlotRequest::make gathers
 * strings, numbers and flags from the document, and runDotBlot then needs only that request: it
 * runs a forward loop and a complement loop that share one dot budget and one progress scale.
 * DotBlotJob::start wraps the run as cancellable work and hands the outcome to the finished
 * callback. _setDicToArray turns a range of positions on both rows into a pair of records in the
 * document.
 */
#include "document/DotBlotJob.h"

#include "analysis/NucleotideCode.h"
#include "analysis/TermSearch.h"

#include <QRegularExpression>

DotBlotRequest DotBlotRequest::make(const FactorDic& dic, const SequencePtr& x, const SequencePtr& y, qint64 T,
                                    qint64 W, bool forward, bool complement) {
    DotBlotRequest r;
    r.gSequenceX = x;
    r.gSequenceY = y;
    r.giFirstText = T;
    r.giSecondText = W;
    r.gbFwdCheck = forward;
    // The request drops the complement for documents that are not nucleotide, so runDotBlot need
    // not check the type again.
    r.gbCompCheck = complement && BioProperty::isNucleotide(dic.gBioProperty);
    r.bUpperLower = dic.bUpperLower;
    qint64 frontMin = 0, lenMax = 1;
    // One extent over the shown rows serves both axes, so X and Y are judged circular by the same
    // measure.
    layoutExtent(dic.gSequenceArray, &frontMin, &lenMax);
    if (x) {
        r.gbPlasmidCheckX = DotBlot::isCircular(*x, dic.gBioProperty, W, frontMin, lenMax);
        r.gSeqX = DotBlot::dotString(*x, r.gbPlasmidCheckX, W);
    }
    if (y) {
        r.gbPlasmidCheckY = DotBlot::isCircular(*y, dic.gBioProperty, W, frontMin, lenMax);
        r.gSeqY = DotBlot::dotString(*y, r.gbPlasmidCheckY, W);
    }
    return r;
}

std::optional<qint64> dotBlotNumber(const QString& text) {
    // Eighteen digits at most stay below the 64-bit limit of about 9.2e18, so toLongLong cannot
    // overflow; longer, empty or mixed text gives nullopt.
    static const QRegularExpression whole(QStringLiteral("^\\s*([+-]?[0-9]{1,18})\\s*$"));
    const QRegularExpressionMatch m = whole.match(text);
    if (!m.hasMatch()) return std::nullopt;
    return m.captured(1).toLongLong();
}

DotBlotOutcome runDotBlot(const DotBlotRequest& r, const DotLoopControl& control) {
    DotBlotOutcome out;
    const qint64 W = r.giSecondText, T = r.giFirstText;
    // Each loop gets half of the progress when both run.
    DotLoopControl first = control, second = control;
    const bool both = r.gbFwdCheck && r.gbCompCheck;
    if (both && control.progress) {
        first.progress = [p = control.progress](double f) { p(f / 2); };
        // The second loop fills the upper half, so its 0.5 is reported as 0.75; a report of 0 is
        // passed on as 0, not 0.5.
        second.progress = [p = control.progress](double f) { p(f > 0 ? 0.5 + f / 2 : 0.0); };
    }
    if (r.gbFwdCheck) out.gDotArray = DotBlot::_theLargeLoop(r.gSeqX, r.gSeqY, W, T, r.bUpperLower, first);
    const bool stopped = out.gDotArray.cancelled || out.gDotArray.budgetReached;
    if (r.gbCompCheck && !stopped) {
        // The complement loop gets what the forward loop left: a budget of 1000 with 400 dots used
        // leaves 600. The result is never below 1.
        second.budget = std::max<qint64>(1, control.budget - out.gDotArray.dots);
        out.gDotArrayCom =
            DotBlot::_theLargeLoop(r.gSeqX, NucleotideCode::setComplement(r.gSeqY), W, T, r.bUpperLower, second);
    }
    out.cancelled = out.gDotArray.cancelled || out.gDotArrayCom.cancelled;
    out.budgetReached = out.gDotArray.budgetReached || out.gDotArrayCom.budgetReached;
    return out;
}

namespace {

// The shown number of a gapless position (past the row's residues: one lap back).
qint64 shownNumber(const Sequence& row, qint64 position, bool gb0UnCount) {
    return DotBlot::numberOfPosition(row, position, gb0UnCount);
}

template <class R>
std::shared_ptr<R> rangeRecord(const SequencePtr& row, qint64 from, qint64 length, const SequencePtr& partner,
                               qint64 partnerFrom, qint64 partnerLength, bool gb0UnCount) {
    auto r = std::make_shared<R>();
    r->Sequence = row;
    r->charNo = DotBlot::_getNumWithHiFn(*row, from);
    // Both ends are inclusive: from 5 with length 3 covers positions 5 to 7.
    r->charNo2 = DotBlot::_getNumWithHiFn(*row, from + length - 1);
    // Record types without a Comment member compile too, as this branch is discarded for them.
    if constexpr (requires { r->Comment; }) {
        r->Comment = QStringLiteral("Made from dot blot.\nThe partner is %1 ~ %2 of %3.")
                         .arg(shownNumber(*partner, partnerFrom, gb0UnCount))
                         .arg(shownNumber(*partner, partnerFrom + partnerLength - 1, gb0UnCount))
                         .arg(partner->gSequenceName());
    }
    return r;
}

} // namespace

template <class R>
void _setDicToArray(std::vector<std::shared_ptr<R>>& array, BioFunctions::Document& document,
                    const DotBlotRequest& request, qint64 xFrom, qint64 xLength, qint64 yFrom, qint64 yLength,
                    bool gb0UnCount) {
    // Tested before the change bracket opens, so an unusable range leaves the document untouched.
    if (!request.gSequenceX || !request.gSequenceY || xLength < 1 || yLength < 1) return;
    document.changeWillOccur();
    array.push_back(rangeRecord<R>(request.gSequenceX, xFrom, xLength, request.gSequenceY, yFrom, yLength, gb0UnCount));
    array.push_back(rangeRecord<R>(request.gSequenceY, yFrom, yLength, request.gSequenceX, xFrom, xLength, gb0UnCount));
    document.changeHadOccur();
}

// The template body lives in this file, so a further record type needs its own instantiation here.
template void _setDicToArray<SelectionDic>(SelectionDicArray&, BioFunctions::Document&, const DotBlotRequest&, qint64,
                                           qint64, qint64, qint64, bool);
template void _setDicToArray<FindDic>(FindDicArray&, BioFunctions::Document&, const DotBlotRequest&, qint64, qint64,
                                      qint64, qint64, bool);
template void _setDicToArray<BoxDic>(BoxDicArray&, BioFunctions::Document&, const DotBlotRequest&, qint64, qint64,
                                     qint64, qint64, bool);

bool DotBlotJob::start(DotBlotRequest request, Progress progress, Finished finished, int threads) {
    // The request and callbacks are moved into the closure, so the work does not depend on the
    // caller's variables staying alive.
    return launch([request = std::move(request), progress = std::move(progress), finished = std::move(finished),
                   threads](const std::atomic<bool>& gbContinue) -> std::function<void()> {
        DotLoopControl control;
        control.gbContinue = &gbContinue;
        control.progress = progress;
        control.threads = threads;
        // The shared pointer lets the returned function be copied, as std::function requires,
        // without copying the dots. Since the outcome is moved out, that function is good for one
        // call.
        auto outcome = std::make_shared<DotBlotOutcome>(runDotBlot(request, control));
        return [finished, outcome] {
            if (finished) finished(std::move(*outcome));
        };
    });
}
