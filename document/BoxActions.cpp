// The document's box display switches and the bulk box action.
#include "document/FindEngine.h"
#include "document/MyDocument.h"

// A tag's place in this list is its bit number in m_boxDisplayOff, so reordering the list changes
// which boxes a given mask hides: 86 uses bit 4, while 4 uses bit 5.
const std::vector<qint64>& MyDocument::boxDisplayTags() {
    static const std::vector<qint64> tags = {0, 1, 2, 3, 86, 4, 5};
    return tags;
}

namespace {
int switchIndex(qint64 property) {
    const std::vector<qint64>& tags = MyDocument::boxDisplayTags();
    for (size_t k = 0; k < tags.size(); ++k)
        if (tags[k] == property) return int(k);
    return -1;
}

enum : qint64 { ActionColor = 97, ActionNoColor = 98, ActionDelete = 99 };
enum : qint64 { FilterAll = 100, FilterPalindromic = 101, FilterNotPalindromic = 102 };

// A filter below FilterAll is a Property value to match, and a box without a Property counts as 0.
bool qualifies(const BoxDic& box, qint64 filter) {
    if (filter == FilterAll) return true;
    if (filter < FilterAll) return box.Property.value_or(0) == filter;
    const bool palindrome = FindEngine::checkPalindrome(box);
    return filter == FilterNotPalindromic ? !palindrome : palindrome;
}
} // namespace

// Set bits mean hidden, so a zero mask shows every listed tag; a property outside the list reads
// as off.
bool MyDocument::boxDisplayMatrix(qint64 property) const {
    const int k = switchIndex(property);
    return k >= 0 && !(m_boxDisplayOff & (1u << k));
}

void MyDocument::setBoxDisplay(qint64 property, bool on) {
    const int k = switchIndex(property);
    if (k < 0 || boxDisplayMatrix(property) == on) return;
    // Flipping is enough because the early return has ruled out that the bit already has the
    // wanted state.
    m_boxDisplayOff ^= 1u << k;
    Q_EMIT boxDisplayChanged();
}

bool MyDocument::deleteAllBOXs(qint64 action, qint64 filter, const Color& panelColor) {
    BoxDicArray& boxes = factorDic().gBoxArray;
    bool changed = false;
    // Opens the change bracket just before the first real edit, so a call that alters nothing
    // opens none.
    auto touch = [&] {
        if (!changed) changeWillOccur();
        changed = true;
    };
    // Walked from the last box to the first; the parked boxes of hidden rows stay as they are.
    for (size_t i = boxes.size(); i-- > 0;) {
        BoxDic& box = *boxes[i];
        if (!qualifies(box, filter)) continue;
        if (action == ActionDelete) {
            touch();
            // Erasing shifts only boxes already visited, since the walk runs backwards; box may
            // refer to a destroyed object from here on.
            boxes.erase(boxes.begin() + qsizetype(i));
        } else if (action == ActionNoColor) {
            if (!box.BoxColor) continue;
            touch();
            box.BoxColor.reset();
        } else if (action == ActionColor) {
            if (box.BoxColor == panelColor) continue;
            touch();
            box.BoxColor = panelColor;
        } else {
            if (box.Property.value_or(0) == action) continue;
            touch();
            box.Property = action;
        }
    }
    if (changed) changeHadOccur();
    return changed;
}
