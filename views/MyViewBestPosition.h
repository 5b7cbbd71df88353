#pragma once

#include "analysis/IdentityRules.h"
#include "model/Records.h"
#include "views/MyViewSliding.h"

#include <QPointF>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class EditStep;
class MyView;

// The places a segment can take by sliding through gaps, as its first column: first..last (none
// when last < first). Only places that touch the columns of the other shown rows count.
struct BestPositionPlaces {
    qint64 first = 0, last = -1;
    bool empty() const { return last < first; }
    qint64 count() const { return empty() ? 0 : last - first + 1; }
};

// The score of a segment at every place, without moving it: the other shown rows are counted once
// per column, the segment itself is added, then each place is a walk over the segment's columns.
// Tag 1 counts the identical columns, tag 0 takes the longest run of them, any other tag gives 0.
class BestPositionScorer {
public:
    BestPositionScorer(const IdentityRules& rules, const SequenceArray& shown, const Sequence& own);
    // scores[i] is the score with the segment's first column at places.first + i. `progress` (may be
    // empty) hears the fraction done about every hundredth of the work.
    std::vector<qint64> scores(const QByteArray& segment, BestPositionPlaces places, qint64 tag,
                               const std::function<void(double)>& progress = {}) const;

private:
    const IdentityRules& m_rules;
    const SequenceArray& m_shown;
    const Sequence& m_own;
};

// What a press of the best-position button came to, for the window to show.
struct BestPositionOutcome {
    QString alert;                 // "searchParadox2" or "searchParadox": the press was refused
    qint64 manySearched = 0;       // the number of equally good places to report, or 0
    std::optional<QPointF> centre; // the point to scroll to the centre
};

// The best-position search of the alignment view: a selected segment goes, through the gaps of its
// row, to the place where it agrees best with the other rows (the identity rule of the view).
class MyViewBestPosition {
public:
    explicit MyViewBestPosition(MyView& view) : m_view(view), m_sliding(view) {}

    // setMyProgressBar: the document's progress indicator, 0 to 1.
    std::function<void(double)> setMyProgressBar;

    // searchButton: the press, with the tag of the search matrix's cell. One undo step when
    // anything moved.
    BestPositionOutcome searchButton(qint64 tag);
    // _searchButton:dic: scores every place of the segment and slides it to the leftmost best one;
    // gSearchArray gets the best places, ascending. The best score, or -1 when there was no place.
    qint64 _searchButton(qint64 tag, SelectionDic& dic, EditStep& step);
    // The places of a segment among the shown rows; none when it cannot reach their columns.
    static BestPositionPlaces placesOf(const SequenceArray& shown, const SelectionDic& dic);

private:
    MyView& m_view;
    MyViewSliding m_sliding;
};
