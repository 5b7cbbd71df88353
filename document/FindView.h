#pragma once

#include "model/FactorDic.h"
#include "model/LibraryDic.h"

#include <QString>

#include <functional>
#include <mutex>
#include <optional>
#include <vector>

// The find-results sheet without its widgets: the hits of a library or repeat find, the table rows under a
// filter, sorting, the match of a hit, the comma-separated text and the overview's geometry in y-up points.
class FindView {
public:
    // The table's columns: the row key each shows, and its title.
    struct Column {
        const char* identifier;
        const char* title;
    };
    static const std::vector<Column>& columns();

    // setgAllDicArray: forgets all hits and lists every item as not found yet.
    void setgAllDicArray(const LibraryDicArray& items);
    // addOArray:toArray: tag 1 appends to the forward hits, 2 to the complementary ones; serialized.
    void addOArray(const FindDicArray& hits, qint64 tag);
    // setFactorDic: takes the rows shown now and computes the range; false (alert "dpNoRange") when the rows
    // hold no residue.
    bool setFactorDic(const FactorDic& dic);
    // setgFindArray: rebuilds the table rows under the filter tag and hideEq2BOX.
    void setgFindArray();

    qint64 groupFindMatrix = 0;
    bool hideEq2BOX = false;
    // The find sheet's 3'-end checkbox and count (for hideEq2BOX).
    bool findUse3 = false;
    qint64 use3Count = 0;

    const FindDicArray& gFindArray() const { return m_gFindArray; }
    const FindDicArray& gGroupFindArrayF() const { return m_F; }
    const FindDicArray& gGroupFindArrayR() const { return m_R; }
    const FindDicArray& gAllDicArray() const { return m_gAllDicArray; }
    const SequenceArray& gSeqArray() const { return m_gSeqArray; }
    qint64 gTotalLength() const { return m_gTotalLength; }
    // _deleteArrays (endFindView:): every hit and row forgotten.
    void _deleteArrays();

    // The cell of a row for a column identifier: charNo as a number, the rest as text ("" when absent).
    static QString cellText(const FindDic& row, const QString& identifier);
    // A header click: sorts the rows by the column, ascending and descending in turn; the flag is shared by all
    // result sheets.
    void sortBy(const QString& identifier);
    static bool& sortAscending();

    // _drawContents: the name field, sequence line, match line and term line of a hit; none for a placeholder.
    struct Match {
        QString nameText, dpText, dpText2, dpText3;
    };
    std::optional<Match> _drawContents(const FindDic& row) const;

    // The table as comma-separated text: titles, then one line per row, each field followed by ",";
    // fields holding ",", '"' or a line break are quoted.
    QString csvText() const;

    // The overview in y-up points, for paint and click test.
    struct Rect {
        double x = 0, y = 0, width = 0, height = 0;
    };
    struct OverviewBox {
        Rect rect;
        Color color;
        bool filled = false;
    };
    struct Triangle {
        size_t row = 0;      // index in gFindArray
        bool forward = true; // "5'->3'"
        bool selected = false;
        double sideX = 0, tipX = 0, centerY = 0, size = 12;
        bool contains(double x, double y) const; // _checkPointInTriangle
    };
    struct OverviewGeometry {
        Rect frame;
        std::vector<Rect> bars;
        std::vector<OverviewBox> boxes;
        std::vector<Triangle> triangles;
        // The rows whose triangle holds the point.
        std::vector<size_t> rowsAt(double x, double y) const;
    };
    OverviewGeometry overview(double width, double height, const std::vector<bool>& selected,
                              const std::function<bool(qint64)>& boxDisplayMatrix) const;

    // setFindDic: copies of the selected rows into the document's recorded hits (by direction).
    void setFindDic(FactorDic& dic, const std::vector<size_t>& selected) const;
    // setBOX: copies of the selected rows as boxes: Property 1, 2 for "3'->5'", 3 for a palindrome.
    void setBOX(FactorDic& dic, const std::vector<size_t>& selected) const;

private:
    void _changeRange();
    qint64 _numberOf(const FindDic& hit, const FindDicArray& array) const;

    std::mutex m_append;
    FindDicArray m_F, m_R, m_gAllDicArray, m_gFindArray;
    SequenceArray m_gSeqArray;
    BoxDicArray m_gBoxArray;
    Color m_gBoxColor;
    qint64 m_gBioProperty = 0;
    bool m_gFindHiFn = true;
    bool m_bUpperLower = false;
    bool m_findWithCodeOnlyTerm = false;
    qint64 m_gTotalLength = 0, m_gFirst = 0, m_gLast = 0;
};
