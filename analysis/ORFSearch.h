#pragma once

#include "analysis/BioFunctions.h"
#include "analysis/TermSearch.h"
#include "model/FactorDic.h"

#include <QStringList>

#include <atomic>
#include <functional>
#include <vector>

// A start or stop codon (CodonHitDic): charNo is the codon's first base in reading direction, so on the
// complementary strand charNo > charNo2. The kind and strand are those of the list that holds it.
// Columns are kept in 32 bits (rows of more columns get no hits), so a hit takes 8 bytes.
struct CodonHit {
    qint32 charNo = 0;
    qint32 charNo2 = 0;
    bool operator==(const CodonHit& o) const { return charNo == o.charNo && charNo2 == o.charNo2; }
};

// The switches of the sheet and what the codon search needs of the document, taken when it starts.
struct ORFSettings {
    bool gIgnoreHiFn = true; // gaps are skipped and are no map positions
    bool gMixOK = false;     // ambiguity codes match by the IUPAC rule
    bool bRevDisp = false;   // the complementary strand too
    bool findWithCodeOnlyTerm = false;
    qint64 gBioProperty = 0;
    qint64 gFrontLenMin = 0, gSeqLenMax = 1;
    QStringList starts, stops; // codons of the active table

    static ORFSettings fromFactorDic(const FactorDic& dic, const CodonTranslator& table, bool ignoreHiFn, bool mixOK,
                                     bool revDisp);
    TermSearchSettings termSearchSettings() const;
};

// The codons of one shown row, with what its map positions need.
struct ORFRow {
    SequencePtr sequence;
    qint64 f = 0;          // leading empty columns
    qint64 L = 0;          // characters
    qint64 e = 0;          // last column, f + L
    bool circular = false; // a circular full row: ORFs may run across the origin
    bool ignoreHiFn = true;
    std::vector<qint64> gaps;              // columns of its gaps, ascending (when gaps are skipped)
    std::vector<CodonHit> starts, stops;   // given strand, ascending by charNo
    std::vector<CodonHit> startsR, stopsR; // complementary strand, descending by charNo

    // deleteHiFnCount:number: the map position of column n; past the row's end it counts on one lap.
    qint64 pos(qint64 n) const { return !ignoreHiFn || (gaps.empty() && n <= e) ? n : gappedPos(n); }
    // The column of map position p (p <= pos(e)); with gaps skipped, the column of that residue.
    qint64 columnOf(qint64 p) const;
    // Frames: of a start by its first base, of a stop by its last base in reading direction.
    qint64 gappedPos(qint64 n) const;
    qint64 startFrame(const CodonHit& h, bool reverse) const;
    qint64 stopFrame(const CodonHit& h, bool reverse) const;
};

// An ORF's end and its length in map positions (0: none).
struct ORFEnd {
    qint64 charNo2 = 0;
    qint64 measure = 0;
    bool operator==(const ORFEnd& o) const { return charNo2 == o.charNo2 && measure == o.measure; }
};

namespace ORFSearch {

// hiFnChanged: every start and stop codon of every shown row, one pass per row; rows in shown order.
// A cleared running flag ends it early (the rows done until then are answered).
std::vector<ORFRow> hiFnChanged(const SequenceArray& shownRows, const ORFSettings& settings,
                                const std::atomic<bool>* gbContinue = nullptr,
                                const std::function<void(double)>& progress = {}, int threads = 1);
// One row's codons.
ORFRow findRow(const SequencePtr& row, const ORFSettings& settings);
// _findTerm:of:rev: the hits of one kind on one strand, as the term search finds them codon by codon
// (kept for comparison; the sheet uses findRow).
std::vector<CodonHit> _findTerm(const SequencePtr& row, const ORFSettings& settings, bool stops, bool reverse);

// The end of the ORF that begins at start S: the first in-frame stop after its start codon in reading
// direction; on a circular full row the first in-frame stop after the origin (end one lap on); else the
// last complete codon before the row's end.
ORFEnd endOf(const ORFRow& row, const CodonHit& start, bool reverse);
// endOf of every start of a strand in one sweep over its lists.
std::vector<ORFEnd> endsOfStarts(const ORFRow& row, bool reverse);
// _selectLongestORF: the row's longest ORF (earlier on equal length, given strand first), if any.
std::optional<SelectionDic> _selectLongestORF(const ORFRow& row);
// searchLongest: the longest ORF of each row, rows from the last to the first.
SelectionDicArray searchLongest(const std::vector<ORFRow>& rows, int threads = 1);

// The ORF of a picked start, or none when it has no length.
std::optional<SelectionDic> orfOfStart(const ORFRow& row, const CodonHit& start, bool reverse);
// mouseUp: the picked ORFs that contain the new one in reading direction, in its frame and direction,
// are removed (true); otherwise the new one is appended (false).
bool togglePicked(SelectionDicArray& gORFArray, const std::vector<ORFRow>& rows, const SelectionDic& orf);
// The report "name : first ~ last" with the shown numbers of the residues the ORF begins and ends on.
QString reportText(const SelectionDic& orf, bool gb0UnCount);
// makeBOX: the picked ORFs as boxes (given-strand ranges, across the origin past the row's end),
// appended in one undo step; the picked ORFs are emptied.
void makeBOX(FactorDic& dic, BioFunctions::Document& document, SelectionDicArray& gORFArray);

} // namespace ORFSearch
