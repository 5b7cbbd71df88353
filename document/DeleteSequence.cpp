/*
 * Takes rows out of a document together with the records that point to them. The bulk call passes
 * each selected row to the single-row call, which matches records by row pointer, not by name.
 */
#include "document/DeleteSequence.h"

#include <algorithm>

namespace DeleteSequence {

namespace {
template <class R> void dropRecordsOf(std::vector<std::shared_ptr<R>>& array, const SequencePtr& row) {
    std::erase_if(array, [&](const std::shared_ptr<R>& r) { return r->Sequence == row; });
}
} // namespace

void deleteSequenceRow(FactorDic& dic, const SequencePtr& row) {
    dropRecordsOf(dic.gBoxArray, row);
    dropRecordsOf(dic.gSelectedDicArray, row);
    dropRecordsOf(dic.gFindDicArrayF, row);
    dropRecordsOf(dic.gFindDicArrayR, row);
    std::erase(dic.gSuperSeqArray, row);
    std::erase(dic.gSequenceArray, row);
}

qsizetype deleteSelectedSequences(FactorDic& dic) {
    // A copy to walk, because deleteSequenceRow erases from gSequenceArray during the loop; it
    // also keeps the passed row reference valid meanwhile.
    const SequenceArray shown = dic.gSequenceArray;
    qsizetype n = 0;
    for (auto i = shown.size(); i-- > 0;) {
        if (!shown[i]->bNameSelected()) continue;
        deleteSequenceRow(dic, shown[i]);
        ++n;
    }
    return n;
}

} // namespace DeleteSequence
