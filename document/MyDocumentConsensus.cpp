#include "document/MyDocument.h"

#include "document/DocumentExport.h"
#include "platform/archive/ArchiveObject.h"

namespace {

// The Name of the item library's current group (the root's Memo indexes its Array), or nothing.
std::optional<QString> currentGroupName(const FactorDic& d) {
    if (!d.gRootDic) return std::nullopt;
    const auto root = std::dynamic_pointer_cast<const arc::Dictionary>(*d.gRootDic);
    if (!root) return std::nullopt;
    const auto groups = std::dynamic_pointer_cast<const arc::Array>(root->value("Array"));
    const auto memo = std::dynamic_pointer_cast<const arc::Number>(root->value("Memo"));
    if (!groups || !memo) return std::nullopt;
    const qint64 i = memo->toInt64();
    if (i < 0 || i >= qint64(groups->items.size())) return std::nullopt;
    const auto group = std::dynamic_pointer_cast<const arc::Dictionary>(groups->items[size_t(i)]);
    if (!group) return std::nullopt;
    const auto name = std::dynamic_pointer_cast<const arc::String>(group->value("Name"));
    if (!name) return std::nullopt;
    return name->text();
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
    const BoxDicArray boxes = d.gBoxArray;
    for (const BoxDicPtr& box : boxes) {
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
