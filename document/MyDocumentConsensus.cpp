/*
 * Computes a consensus of the document's shown rows and can insert it as a row of its own. The
 * calculation is left to DocumentExport; addConsensus takes its result before opening the undo
 * step, edits the dictionary, then announces the new contents and closes the step.
 */
#include "document/MyDocument.h"

#include "document/DocumentExport.h"
#include "model/LibraryDic.h"

namespace {

// The Name of the item library's current group (the root's index into its groups), or nothing.
std::optional<QString> currentGroupName(const FactorDic& d) {
    if (!d.gRootDic) return std::nullopt;
    const LibraryDic& root = *d.gRootDic;
    if (root.rootMemo < 0 || root.rootMemo >= qint64(root.Array.size())) return std::nullopt;
    const LibraryDicPtr& group = root.Array[size_t(root.rootMemo)];
    if (!group) return std::nullopt;
    return group->Name;
}

} // namespace

Consensus MyDocument::_getConsensusSequence() const {
    return DocumentExport::consensusOf(factorDic());
}

bool MyDocument::addConsensus() {
    if (factorDic().gSequenceArray.empty()) return false;
    const Consensus c = _getConsensusSequence();
    changeWillOccur();
    FactorDic& d = factorDic();
    auto row = std::make_shared<Sequence>();
    row->setgFrontSpace(SeqInt(c.frontSpace));
    row->setgSequence(c.residues);
    const std::optional<QString> group = currentGroupName(d);
    row->setgSequenceName(group ? QStringLiteral("%1-Consensus").arg(*group) : QStringLiteral("All-Consensus"));
    // A copy of the array, because the loop appends to gBoxArray and that could invalidate
    // iterators into it.
    const BoxDicArray boxes = d.gBoxArray;
    for (const BoxDicPtr& box : boxes) {
        // The product is positive only when both numbers are non-zero and of one sign: 3 and 7 are
        // copied, 0 and 7 skipped.
        if (!box || box->charNo * box->charNo2 <= 0) continue;
        auto copy = std::make_shared<BoxDic>(*box);
        copy->Sequence = row;
        d.gBoxArray.push_back(copy);
    }
    d.gSequenceArray.insert(d.gSequenceArray.begin(), row);
    d.gSuperSeqArray.insert(d.gSuperSeqArray.begin(), row);
    Q_EMIT factorDicReplaced();
    changeHadOccur();
    return true;
}
