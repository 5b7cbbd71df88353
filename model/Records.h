#pragma once

#include "model/Sequence.h"
#include "platform/Color.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

// A selected range of one row: 1-based inclusive alignment columns; charNo = charNo2 = 0 marks a selected name.
struct SelectionDic {
    SequencePtr Sequence; // the row, by identity
    qint64 charNo = 0;
    qint64 charNo2 = 0;
    ExtraEntries extras;

    bool isNameRecord() const { return charNo == 0 && charNo2 == 0; }
};

// An annotation box.
struct BoxDic : SelectionDic {
    std::optional<QString> Comment;
    std::optional<qint64> Property;   // shape; 0 when absent
    std::optional<Color> BoxColor;    // the document's gBoxColor when absent
    std::optional<qint64> CommentFit; // centred when absent
    std::optional<qint64> StackNumber;
    std::optional<bool> mapDisplay;    // plasmid map
    std::optional<bool> arrowForward;  // "->"
    std::optional<bool> arrowBackward; // "<-"
};

// A find hit.
struct FindDic : SelectionDic {
    std::optional<QString> Identity;
    std::optional<QString> Comment;   // library finds
    std::optional<QString> Contents;  // library finds
    std::optional<QString> direction; // library finds
};

// Equal fields, the row aside: callers compare the row their own way (by identity or by place).
inline bool sameFields(const SelectionDic& a, const SelectionDic& b) {
    return a.charNo == b.charNo && a.charNo2 == b.charNo2 && sameExtras(a.extras, b.extras);
}
inline bool sameFields(const BoxDic& a, const BoxDic& b) {
    return sameFields(static_cast<const SelectionDic&>(a), static_cast<const SelectionDic&>(b)) &&
           a.Comment == b.Comment && a.Property == b.Property && a.BoxColor == b.BoxColor &&
           a.CommentFit == b.CommentFit && a.StackNumber == b.StackNumber && a.mapDisplay == b.mapDisplay &&
           a.arrowForward == b.arrowForward && a.arrowBackward == b.arrowBackward;
}
inline bool sameFields(const FindDic& a, const FindDic& b) {
    return sameFields(static_cast<const SelectionDic&>(a), static_cast<const SelectionDic&>(b)) &&
           a.Identity == b.Identity && a.Comment == b.Comment && a.Contents == b.Contents && a.direction == b.direction;
}

using SelectionDicPtr = std::shared_ptr<SelectionDic>;
using BoxDicPtr = std::shared_ptr<BoxDic>;
using FindDicPtr = std::shared_ptr<FindDic>;
using SequenceArray = std::vector<SequencePtr>;
using SelectionDicArray = std::vector<SelectionDicPtr>;
using BoxDicArray = std::vector<BoxDicPtr>;
using FindDicArray = std::vector<FindDicPtr>;
