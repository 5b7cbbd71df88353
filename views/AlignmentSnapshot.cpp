/*
 * Builds a private alignment view that can be drawn without touching the live one. The constructor
 * does all the reading of the live view: it copies the dictionary, attaches the copy to its own
 * view, then lays the live settings over it. The document must therefore not change while the
 * constructor runs. layout() works on the copy alone and has to run before the line blocks are
 * read.
 */
#include "views/AlignmentSnapshot.h"

#include <set>
#include <unordered_map>

namespace {

// The dictionary with every row and record copied once, the records naming the copied rows. The item
// library is left out: nothing in the picture reads it.
std::shared_ptr<FactorDic> frozenCopy(const FactorDic& live) {
    auto copy = std::make_shared<FactorDic>(live);
    copy->gRootDic = nullptr;
    std::unordered_map<const Sequence*, SequencePtr> rows;
    auto row = [&rows](const SequencePtr& s) -> SequencePtr {
        if (!s) return nullptr;
        // Keyed by the live row's address, so a row found in several arrays or named by several
        // records gets one copy, and pointer comparisons between records and rows still hold.
        SequencePtr& frozen = rows[s.get()];
        if (!frozen) frozen = std::make_shared<Sequence>(*s);
        return frozen;
    };
    auto freeze = [&row](auto& array) {
        using Array = std::decay_t<decltype(array)>;
        for (auto& r : array) {
            if (!r) continue;
            if constexpr (std::is_same_v<Array, SequenceArray>) {
                r = row(r);
            } else {
                auto frozen = std::make_shared<typename Array::value_type::element_type>(*r);
                // The copied record still points at the live row until this swaps in the frozen
                // one.
                frozen->Sequence = row(frozen->Sequence);
                r = std::move(frozen);
            }
        }
    };
#define ALX_FREEZE_ARRAY(key, type) freeze(copy->key);
    ALX_RECORD_ARRAY_KEYS(ALX_FREEZE_ARRAY)
#undef ALX_FREEZE_ARRAY
    return copy;
}

} // namespace

AlignmentSnapshot::AlignmentSnapshot(const MyView& live, std::unique_ptr<TextMetrics> metrics)
    : m_metrics(std::move(metrics)), m_view(m_metrics.get()) {
    // Without a document m_dic stays null and the view keeps its defaults.
    if (!live.hasDocument()) return;
    m_dic = frozenCopy(live.factorDic());
    m_bio.setFactorDic(m_dic);
    m_view.setMyBioFunctions(&m_bio);
    m_view.setFactorDic(m_dic);
    // The view's own settings, which may stand apart from the dictionary's between edits.
    m_view.gHMargin = live.gHMargin;
    m_view.gVMargin = live.gVMargin;
    m_view.gTheMode = live.gTheMode;
    m_view.gIdentityMode = live.gIdentityMode;
    m_view.gAppointedNumber = live.gAppointedNumber;
    m_view.gAppointedPercent = live.gAppointedPercent;
    m_view.bReplaceDot = live.bReplaceDot;
    m_view.giAddColor = live.giAddColor;
    m_view.bUpperLower = live.bUpperLower;
    m_view.bComplexCode = live.bComplexCode;
    m_view.gNameMargin = live.gNameMargin;
    m_view.gNameLocate = live.gNameLocate;
    m_view.gCharPerLine = live.gCharPerLine;
    m_view.gBoxMargin = live.gBoxMargin;
    m_view.gLineHeight = live.gLineHeight;
    m_view.gCharSpace = live.gCharSpace;
    m_view.bRightNumber = live.bRightNumber;
    m_view.bLeftNumber = live.bLeftNumber;
    m_view.gb0UnCount = live.gb0UnCount;
    m_view.bHideBoxLock = live.bHideBoxLock;
    m_view.bCharColor = live.bCharColor;
    m_view.gForeColor = live.gForeColor;
    m_view.gSelectedColor = live.gSelectedColor;
    m_view.gBackGroundColor = live.gBackGroundColor;
    m_view.gIdentityColor = live.gIdentityColor;
    m_view.gBoxColor = live.gBoxColor;
    m_view.gFindColorF = live.gFindColorF;
    m_view.gFindColorR = live.gFindColorR;
    m_view.gFont = live.gFont;
    // The box switches as they stand now, for the shapes the document holds: the live ones may ask the window.
    std::set<qint64> shown;
    // A missing Property counts as 0. With boxes of Property 2, 2 and 5 and only 2 switched on,
    // shown is {2}, and a later query for 5 gives false.
    for (const BoxDicArray* boxes : {&m_dic->gBoxArray, &m_dic->gDeltaBoxArray})
        for (const BoxDicPtr& box : *boxes)
            if (box && live.boxDisplayMatrix(box->Property.value_or(0))) shown.insert(box->Property.value_or(0));
    // The lambda owns the set, so answering needs nothing from the live view.
    m_view.setBoxDisplayMatrix([shown = std::move(shown)](qint64 p) { return shown.count(p) > 0; });
}

void AlignmentSnapshot::layout() {
    if (m_dic) m_view.makeBOXs();
}
