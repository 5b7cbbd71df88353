#pragma once

#include "model/FactorDic.h"
#include "analysis/TermMatcher.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>
#include <optional>
#include <vector>

// The values one search runs with, taken when it begins; nothing of the document is read later.
struct TermSearchSettings {
    qint64 gFindMatrix = 0; // find mode: 1 searches the two terms together, 3 never searches term 2
    bool gbFindWithX = false;
    bool gbFindHiFn = true;
    bool gbFindWithCode = true;
    bool gFindComp = true;
    bool bUpperLower = false;
    bool findWithCodeOnlyTerm = false;
    qint64 gBioProperty = 0;
    double findPercent1 = 100.0; // percent of term 1 that must match
    qint64 findNum2 = 0;         // matches term 2 needs
    qint64 gFrontLenMin = 0;     // layout extent: smallest front space of the shown rows
    qint64 gSeqLenMax = 1;       // layout extent: last column

    // The dictionary's switches and the layout extent of its shown rows, with the document's thresholds.
    static TermSearchSettings fromFactorDic(const FactorDic& dic, double findPercent1, qint64 findNum2);
    TermMatchRules rules() const;
};

// gFrontLenMin and gSeqLenMax of rows, as the layout computes them.
void layoutExtent(const SequenceArray& rows, qint64* gFrontLenMin, qint64* gSeqLenMax);

// A shown row as a search sees it: the row itself (named by the hits, never read) and values of its residues.
struct TermSearchRow {
    SequencePtr sequence;
    QByteArray residues; // shares the row's bytes until the row is edited
    qint64 gFrontSpace = 0;
};
std::vector<TermSearchRow> snapshotRows(const SequenceArray& rows);

// Hits of a search: on the given strand and on the complementary strand.
struct FindResult {
    FindDicArray F;
    FindDicArray R;
};

// How a caller follows and stops a search.
struct SearchControl {
    const std::atomic<bool>* gbContinue = nullptr; // the search goes on while set; none: to the end
    std::function<void(double)> progress;          // fraction of rows done, on the calling thread
    int threads = 1;                               // rows searched at once; 0: one per processor
};

// The term search: one or two terms over every shown row, with a minimum number of matching positions.
// A search keeps its switches, thresholds and results as its own state, so any number run at once.
class TermSearch {
public:
    explicit TermSearch(const TermSearchSettings& settings) : m_settings(settings) {}
    const TermSearchSettings& settings() const { return m_settings; }

    // theCheckCore:term:from:: compares T with the residues of s from residue p (1-based) on; a hit when
    // at least k (and at least one) positions match and the whole term fits into the residues.
    FindDicPtr theCheckCore(const TermSearchRow& s, const QString& T, qint64 p, qint64 k) const;
    FindDicPtr theCheckCore(const SequencePtr& s, const QString& T, qint64 p, qint64 k) const;

    // FindTerm:and: the hits of T1 and T2 (either may be empty) in every row; none when nothing matched.
    // A cleared running flag ends the search; the hits found until then are answered.
    std::optional<FindResult> FindTerm(const std::vector<TermSearchRow>& rows, const QString& T1, const QString& T2,
                                       const SearchControl& control = {}) const;

    // plasmidCheck:termLength: a circular document, n >= 2, 1 < L <= n.
    bool plasmidCheck(qint64 n, qint64 L) const;
    // addStringForPlasmidFind:termLength: appends the head of a row that spans the layout to its end,
    // so that a term of length L matches across the origin; answers how many characters were appended.
    qint64 addStringForPlasmidFind(TermSearchRow& copy, qint64 L) const;
    // _cleanArray: removes every record that has an earlier twin (same row, charNo and charNo2).
    static void _cleanArray(FindDicArray& array);

    // k1: the integer part of percent x length / 100 + 0.999.
    static qint64 minimumForPercent(double percent, qint64 length);
    // The "Identity" text "%.2f (%d/%lu)", the same in every locale.
    static QString identityText(qint64 matches, qint64 length);
    // The reverse complement of a term; with the "X" wildcard on, an "X" stays a wildcard.
    QString complementTerm(const QString& term) const;

    // One start compared position by position (residues are 0-based, p 1-based).
    std::optional<TermHit> compareAt(const QByteArray& S, const QString& T, qint64 p, qint64 k) const;
    FindDicPtr makeFindDic(const SequencePtr& row, qint64 frontSpace, const TermHit& hit, qint64 termLength) const;

private:
    struct Plan;
    struct RowHits {
        FindDicArray F, R;
    };
    RowHits searchRow(const TermSearchRow& row, const Plan& plan, const std::atomic<bool>* running) const;
    void hitsOf(const SearchElements& elements, const QByteArray& S, qint64 startLimit, const QString& term, qint64 k,
                const TermMatcher& matcher, const std::atomic<bool>* running, std::vector<TermHit>& out) const;

    TermSearchSettings m_settings;
};
