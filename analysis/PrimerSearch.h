#pragma once

#include "model/FactorDic.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>
#include <vector>

class BioFunctions;

// One primer: its region on the given strand (first < last, last - first + 1 = L) and degeneracy.
struct PrimerDic {
    bool forward = true; // "direction": "5'->3'" or "3'->5'"
    qint64 first = 0, last = 0;
    qint64 com1 = 0; // saturates at the largest qint64
    QString direction() const { return forward ? QStringLiteral("5'->3'") : QStringLiteral("3'->5'"); }
    bool operator==(const PrimerDic&) const = default;
};

// A working row: the residues (nucleotides; amino acids are back-translated) and the leading columns.
struct PrimerRow {
    QByteArray residues;
    qint64 gFrontSpace = 0;
};

// The settings taken when a search starts.
struct PrimerSettings {
    qint64 L = 20;                  // dpLongNum
    bool dir5 = true, dir3 = false; // dpButton5, dpButton3
    bool skipGaps = true;           // dpHyphenMatrix tag 0
    bool gc = false;
    qint64 gcMin = 40, gcMax = 60;
    bool each3On = false;
    qint64 each3 = 3;
    bool dp3On = false;
    qint64 dp3 = 5;
    bool comOn = false;
    qint64 comMax = 256;
    bool hideMulti = false;
    qint64 m = 8;
    bool productOn = false;
    qint64 plMin = 100, plMax = 400;
    qint64 bioProperty = 0;  // gBioProperty, for circular documents
    qint64 gFrontLenMin = 0; // the alignment view's smallest leading space

    // dp3 as the search uses it: raised to each3 when both 3' checks are on.
    qint64 effectiveDp3() const { return each3On && dp3On && dp3 < each3 ? each3 : dp3; }
    // The field whose value the search cannot use ("dpLongNum", "dpEach3PrimeNum", "dp3PrimeNum",
    // "dpHideNum", "dpGCMinNum", "dpCombinationNum", "dpPLMinNum"), or empty.
    QString invalidField() const;
};

// The search range of the working rows (changeRange:).
struct PrimerRange {
    qint64 T = 0, gFirst = 1, gLast = 0;
    bool empty() const { return gLast < gFirst; }
};

// The union U of the rows and its reverse complement V: one 4-bit set per column, 0 void; index 0
// unused so that positions are 1-based.
struct PrimerUnion {
    QByteArray U, V;
    qint64 gNseq = 0; // the longest run of N
};

struct PrimerResult {
    std::vector<PrimerDic> primers;
    qint64 T = 0, gFirst = 1, gLast = 0; // grown across the origin when gbPlasmid
    bool gbPlasmid = false;
    bool cancelled = false;
};

namespace PrimerSearch {

// The working rows of a document: copies of the shown rows; amino acids by their degenerate codons.
std::vector<PrimerRow> workingRows(const FactorDic& dic, const BioFunctions& bio);
// changeRange: the union of the rows' spans, or with `common` the part common to all rows.
PrimerRange changeRange(const std::vector<PrimerRow>& rows, bool common);
// The range a search uses: grown by L - 1 across the origin of a circular document.
PrimerResult grownRange(const PrimerRange& range, const PrimerSettings& s);
// _setSequence: the union over the range's T columns.
PrimerUnion setSequence(const std::vector<PrimerRow>& rows, const PrimerResult& range, const PrimerSettings& s);

// Whether two base sets are complementary.
inline bool complementary(quint8 a, quint8 b) {
    const unsigned cb = ((b & 1u) << 3) | ((b & 8u) >> 3) | ((b & 2u) << 1) | ((b & 4u) >> 1);
    return (a & cb) != 0;
}
// The GC percent of a window of L sets as check 2 counts it (integer means of per-set shares).
qint64 gcPercent(const quint8* P, qint64 L);
// The checks 1 to 5 of a window P[0..L-1] (without the unique binding), in order.
bool passesLocalChecks(const quint8* P, const PrimerSettings& s, qint64* com1);
// _check:and: whether two primers form a pair, over the union.
bool pairs(const PrimerDic& a, const PrimerDic& b, const PrimerUnion& u, const PrimerResult& range,
           const PrimerSettings& s);

using Progress = std::function<void(double)>;
// dpFind: the whole search over a snapshot. Windows run on a few threads; the list keeps the order of
// the scan. A cleared `running` flag ends it early, keeping what was found (cancelled is set).
PrimerResult search(const std::vector<PrimerRow>& rows, const PrimerRange& range, const PrimerSettings& s,
                    const std::atomic<bool>* running = nullptr, const Progress& progress = {});
// The sequence of a primer as IUPAC letters, 5' to 3' on its own strand.
QByteArray primerString(const PrimerDic& p, const PrimerUnion& u, const PrimerResult& range);

} // namespace PrimerSearch
