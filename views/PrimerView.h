#pragma once

#include "analysis/PrimerSearch.h"
#include "views/AlignmentRenderer.h"

#include <QPointF>

#include <memory>
#include <set>
#include <vector>

class BioFunctions;
class MyDocument;
class MyView;

// The degenerate-primer sheet's logic without its widgets: the working rows and range, the list of
// the last search, the table's texts and sorting, the primer map as a draw list in points (y up) with
// its hit tests, and the transfer of a primer into find hits or a box as one undo step.
class PrimerView {
public:
    // setFactorDic: the working rows and the range; the list and the chosen row are reset.
    void setFactorDic(MyDocument* document, const MyView* myView, const BioFunctions* bio, bool common);
    // changeRange: the range of the working rows; the alert key ("dpNoRange") when the common part is empty.
    QString changeRange(bool common, bool fromUser);
    const std::vector<PrimerRow>& rows() const { return m_rows; }
    const PrimerRange& range() const { return m_range; }
    bool common() const { return m_common; }
    // The union a search with these settings uses (for its gNseq).
    PrimerUnion unionFor(const PrimerSettings& s) const;
    // The settings' document-dependent fields: the document type and the smallest leading space.
    void completeSettings(PrimerSettings& s) const;

    // A search ended: its list is published; the chosen row is reset.
    void setResult(PrimerResult result, const PrimerSettings& settings);
    const std::vector<PrimerDic>& gArray() const { return m_result.primers; }
    const PrimerResult& result() const { return m_result; }
    qint64 gRowID() const { return m_gRowID; }

    // ---- the table ----
    static const QStringList& columnKeys(); // "direction", "first", "last", "com1"
    QString objectValue(qint64 row, const QString& key) const;
    // A header click: gArray sorted by the key in the order of the flag all sheets share, which then turns.
    void sortBy(const QString& key);
    static bool& sortAscending();
    struct RowClick {
        QString dpText, dpPrimerText;
        bool beep = false;
        std::set<qint64> selection; // the row and, with both directions searched, its partners
    };
    // tableAction: a row chosen (-1: none).
    RowClick tableAction(qint64 row);

    // ---- the map ----
    // drawRect: the map of bounds bw x bh with the selected primers.
    void drawRect(double bw, double bh, const std::set<qint64>& selected, DrawList& out) const;
    // mouseUp: the primers under a point of the map: their triangles, and the arrow boxes made from them.
    std::set<qint64> primersAt(QPointF point, double bw, double bh) const;

    // ---- results ----
    // dpFindResult: the chosen primer as find hits on every row that covers it, or as a box on the first
    // such row; one undo step. False when no primer is chosen.
    bool dpFindResult(bool box);

private:
    struct Geometry {
        qint64 W = 0, H = 0, n = 0, T = 0;
        double x(qint64 column) const { return double(((column - 1) * W) / T + 10); }
        double width(qint64 columns) const { return double((columns * W) / T); }
        double laneY(qint64 r) const { return double(((n - 1 - r) * H) / n + 20); }
        double laneH() const { return double(H / n); }
    };
    Geometry geometry(double bw, double bh) const;
    std::vector<QPointF> triangle(const PrimerDic& p, const Geometry& g, bool selected) const;
    QByteArray letters(const PrimerDic& p, bool* beep) const;
    bool amino() const;

    MyDocument* m_document = nullptr;
    const MyView* m_myView = nullptr;
    const BioFunctions* m_bio = nullptr;
    std::vector<PrimerRow> m_rows;
    PrimerRange m_range;
    bool m_common = false;
    PrimerResult m_result;
    PrimerSettings m_settings;
    PrimerUnion m_union;
    qint64 m_gRowID = -1;
};
