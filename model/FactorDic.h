/*
 * Defines the document dictionary, whose settings and record arrays are listed once as X-macros. A
 * user of a list passes a macro that turns each entry into code: into members here, into
 * comparisons in FactorDic.cpp, and into look-ups, appending and clearing in Factors.cpp. A key
 * added to a list therefore becomes a member and takes part in the comparisons with no further
 * edit, whereas newFactorDic names its numbers and flags by hand. The spelling of a key is also
 * used as text, both to look it up in the user's defaults and to report a difference.
 */
#pragma once

#include "model/CodonTable.h"
#include "model/LibraryDic.h"
#include "model/Records.h"
#include "platform/Color.h"
#include "platform/Font.h"

#include <QString>

#include <optional>

// The text attributes of names, residues and labels.
struct AttributeDic {
    // A FactorDic starts with a default Font here, and newFactorDic replaces it only when the
    // user's defaults hold a readable one.
    std::optional<Font> NSFont;
    ExtraEntries extras;
    // A missing font equals only another missing font, and the extras must agree in order as well
    // as in content.
    bool operator==(const AttributeDic& o) const { return NSFont == o.NSFont && sameExtras(extras, o.extras); }
    bool operator!=(const AttributeDic& o) const { return !(*this == o); }
};

// Settings of the document dictionary, by kind: X(key, default) for the integer numbers,
// floating-point numbers, flags, colours and strings that every new document holds.
#define ALX_INT_KEYS(X)                                                                                                \
    X(gCodonTable, 0)                                                                                                  \
    X(gTheMode, 0)                                                                                                     \
    X(gBioProperty, 0)                                                                                                 \
    X(gIdentityMode, 0)                                                                                                \
    X(gAppointedNumber, 2)                                                                                             \
    X(bAddColor, 1)                                                                                                    \
    X(gHMargin, 10)                                                                                                    \
    X(gVMargin, 10)                                                                                                    \
    X(gCharPerLine, 50)                                                                                                \
    X(gCharSpace, 10)                                                                                                  \
    X(gLineHeight, 15)                                                                                                 \
    X(gBoxMargin, 1)                                                                                                   \
    X(gNameMargin, 10)                                                                                                 \
    X(gNameLocate, 0)                                                                                                  \
    X(gFindNum1, 0)                                                                                                    \
    X(gFindNum2, 0)                                                                                                    \
    X(gFindMatrix, 0)

// These are compared with ==, without a tolerance. newFactorDic fills gAppointedPercent from an
// integer, so a new document has a whole number there, and leaves the other two at 100.0.
#define ALX_REAL_KEYS(X)                                                                                               \
    X(gAppointedPercent, 50.0)                                                                                         \
    X(gFindPercent1, 100.0)                                                                                            \
    X(gFindPercent2, 100.0)

// Plain bools cannot tell an absent flag from one that holds its default; flags that need the
// difference belong in the optional list below. The four gFind flags are not read from the user's
// defaults, so a new document has the values given here.
#define ALX_FLAG_KEYS(X)                                                                                               \
    X(gb0UnCount, true)                                                                                                \
    X(bReplaceDot, false)                                                                                              \
    X(bUpperLower, false)                                                                                              \
    X(bComplexCode, false)                                                                                             \
    X(bRightNumber, true)                                                                                              \
    X(bLeftNumber, false)                                                                                              \
    X(bHideBoxLock, false)                                                                                             \
    X(bIgnoreSpace, true)                                                                                              \
    X(bIgnoreNumber, true)                                                                                             \
    X(bIgnoreReturn, true)                                                                                             \
    X(bIgnoreCReturn, true)                                                                                            \
    X(bIgnoreTab, true)                                                                                                \
    X(bBoxUnView, false)                                                                                               \
    X(bCharColor, false)                                                                                               \
    X(bUseCapsLock, false)                                                                                             \
    X(bUseHiFnInConsensus, false)                                                                                      \
    X(gFindWithX, false)                                                                                               \
    X(gFindHiFn, true)                                                                                                 \
    X(gFindWithCode, true)                                                                                             \
    X(gFindComp, true)

// Flags that documents hold only sometimes; a new document holds the first two, from the defaults.
#define ALX_OPTIONAL_FLAG_KEYS(X)                                                                                      \
    X(bBoxCommentUnView, false)                                                                                        \
    X(bStackArrow, false)                                                                                              \
    X(findWithCodeOnlyTerm, false)

// The second argument only keeps the X(key, default) shape: the member declaration drops it and a
// new document holds neither value. Absent and 0.0 compare as different, so a reader of these keys
// has to handle both.
#define ALX_OPTIONAL_REAL_KEYS(X)                                                                                      \
    X(PlasmidMapSize, 0.0)                                                                                             \
    X(PlasmidMapThickness, 0.0)

// newFactorDic expands this same list, so a colour added here is also looked up in the user's
// defaults under its own name. The expression given here is what remains when that look-up yields
// nothing.
#define ALX_COLOR_KEYS(X)                                                                                              \
    X(gForeColor, Color::black())                                                                                      \
    X(gSelectedColor, Color::magenta())                                                                                \
    X(gBackGroundColor, Color::whiteColor())                                                                           \
    X(gIdentityColor, Color::yellow())                                                                                 \
    X(gBoxColor, Color::red())                                                                                         \
    X(gFindColorF, Color::red())                                                                                       \
    X(gFindColorR, Color::green())

// newFactorDic does not touch these, so no search term is carried over from the user's defaults
// into a new document.
#define ALX_STRING_KEYS(X)                                                                                             \
    X(gFindTerm1, QString())                                                                                           \
    X(gFindTerm2, QString())

// The record arrays, in the order in which documents are appended to each other.
#define ALX_RECORD_ARRAY_KEYS(X)                                                                                       \
    X(gSequenceArray, SequenceArray)                                                                                   \
    X(gBoxArray, BoxDicArray)                                                                                          \
    X(gSelectedDicArray, SelectionDicArray)                                                                            \
    X(gFindDicArrayF, FindDicArray)                                                                                    \
    X(gFindDicArrayR, FindDicArray)                                                                                    \
    X(gSuperSeqArray, SequenceArray)                                                                                   \
    X(gDeltaBoxArray, BoxDicArray)                                                                                     \
    X(gDeltaSelectedDicArray, SelectionDicArray)                                                                       \
    X(gDeltaFindDicArrayF, FindDicArray)                                                                               \
    X(gDeltaFindDicArrayR, FindDicArray)

// The document dictionary: every setting and every record array of a document.
struct FactorDic {
// Each of these macros makes one member out of one list entry: X(gHMargin, 10) becomes "qint64
// gHMargin = 10;". The semicolon is part of the macro because the lists have no separator between
// entries.
#define ALX_DECLARE_INT(key, def) qint64 key = def;
#define ALX_DECLARE_REAL(key, def) double key = def;
#define ALX_DECLARE_FLAG(key, def) bool key = def;
// The default is dropped on purpose of the type: the member starts without a value, which keeps
// "not held" apart from false. newFactorDic later gives a value to bBoxCommentUnView and
// bStackArrow.
#define ALX_DECLARE_OPTIONAL_FLAG(key, def) std::optional<bool> key;
#define ALX_DECLARE_OPTIONAL_REAL(key, def) std::optional<double> key;
#define ALX_DECLARE_COLOR(key, def) Color key = def;
#define ALX_DECLARE_STRING(key, def) QString key = def;
// The second argument is a type here, not a value: X(gBoxArray, BoxDicArray) becomes "BoxDicArray
// gBoxArray;", which starts empty.
#define ALX_DECLARE_ARRAY(key, type) type key;
    // The lists are expanded once each, so a key that stands in two of them would be declared
    // twice and not compile. The helper macros are undefined afterwards, while the lists stay
    // defined for the source files that expand them. Copying a FactorDic copies its settings by
    // value, but the record arrays and gRootDic hold shared pointers, so the copy refers to the
    // same rows, records and library until they are copied separately.
    ALX_INT_KEYS(ALX_DECLARE_INT)
    ALX_REAL_KEYS(ALX_DECLARE_REAL)
    ALX_FLAG_KEYS(ALX_DECLARE_FLAG)
    ALX_OPTIONAL_FLAG_KEYS(ALX_DECLARE_OPTIONAL_FLAG)
    ALX_OPTIONAL_REAL_KEYS(ALX_DECLARE_OPTIONAL_REAL)
    ALX_COLOR_KEYS(ALX_DECLARE_COLOR)
    ALX_STRING_KEYS(ALX_DECLARE_STRING)
    ALX_RECORD_ARRAY_KEYS(ALX_DECLARE_ARRAY)
#undef ALX_DECLARE_INT
#undef ALX_DECLARE_REAL
#undef ALX_DECLARE_FLAG
#undef ALX_DECLARE_OPTIONAL_FLAG
#undef ALX_DECLARE_OPTIONAL_REAL
#undef ALX_DECLARE_COLOR
#undef ALX_DECLARE_STRING
#undef ALX_DECLARE_ARRAY

    AttributeDic gAttributeDic{Font{}, {}};
    // With gCodonTable at 0 the first built-in table is active. activeCodonTable returns a pointer
    // into this vector, so that pointer must not be kept across anything that replaces or resizes
    // the tables, such as Factors::setFactorDic. The index and the vector are set independently,
    // which is why the look-up checks the range each time: with two tables, 0 and 1 give a table,
    // while -1 and 2 give null.
    CodonTableArray gCodonTableArray = builtInCodonTables();
    // The item library's root of the sequence-selection sheet; null when the document has none.
    LibraryDicPtr gRootDic;
    // Keys that a file held and the model does not know, in the order read.
    ExtraEntries extras;

    // The active codon table, or null when gCodonTable is out of range.
    const CodonTableDic* activeCodonTable() const;
};

// Equality of everything but the record arrays.
bool sameSettings(const FactorDic& a, const FactorDic& b, QString* difference = nullptr);
// Equality by value: rows and records are compared by their contents, and a record's row
// by its place in the row arrays.
bool sameFactorDic(const FactorDic& a, const FactorDic& b, QString* difference = nullptr);
