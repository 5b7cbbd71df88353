#pragma once

#include "document/Sequence.h"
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
    std::optional<bool> mapDisplay; // plasmid map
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

using SelectionDicPtr = std::shared_ptr<SelectionDic>;
using BoxDicPtr = std::shared_ptr<BoxDic>;
using FindDicPtr = std::shared_ptr<FindDic>;
using SequenceArray = std::vector<SequencePtr>;
using SelectionDicArray = std::vector<SelectionDicPtr>;
using BoxDicArray = std::vector<BoxDicPtr>;
using FindDicArray = std::vector<FindDicPtr>;
