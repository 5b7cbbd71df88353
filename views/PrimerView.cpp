// The degenerate-primer sheet's table, map and results.
#include "views/PrimerView.h"

#include "analysis/BioFunctions.h"
#include "analysis/NucleotideCode.h"
#include "document/MyDocument.h"
#include "views/MyView.h"
#include "views/OverViewView.h"

#include <algorithm>

// m_rows has to be filled before changeRange reads it. The old result, union and chosen row go
// too, because they describe the previous rows. Without a document or bio the row list is empty,
// and passing false for fromUser drops the alert key, so opening on rows with no common part stays
// silent.
void PrimerView::setFactorDic(MyDocument* document, const MyView* myView, const BioFunctions* bio, bool common) {
    m_document = document;
    m_myView = myView;
    m_bio = bio;
    m_rows = document && bio ? PrimerSearch::workingRows(document->factorDic(), *bio) : std::vector<PrimerRow>{};
    m_result = {};
    m_union = {};
    m_gRowID = -1;
    changeRange(common, false);
}

// The new range is stored even when it is empty; the key only tells the caller to alert, and only
// for a change the user made.
QString PrimerView::changeRange(bool common, bool fromUser) {
    m_common = common;
    m_range = PrimerSearch::changeRange(m_rows, common);
    return fromUser && m_range.empty() ? QStringLiteral("dpNoRange") : QString();
}

// While this holds, the working rows count three columns per document column, so document
// positions are multiplied by 3 on the way in and primer positions divided by 3 on the way back.
bool PrimerView::amino() const {
    return m_document && m_document->factorDic().gBioProperty == 1;
}

void PrimerView::completeSettings(PrimerSettings& s) const {
    s.bioProperty = m_document ? m_document->factorDic().gBioProperty : 0;
    s.gFrontLenMin = m_myView ? m_myView->gFrontLenMin() : 0;
    if (amino()) s.gFrontLenMin *= 3;
}

// Works on a copy of the range grown to suit the settings; m_range and m_union stay as they are,
// so it can be asked before a search runs.
PrimerUnion PrimerView::unionFor(const PrimerSettings& s) const {
    return PrimerSearch::setSequence(m_rows, PrimerSearch::grownRange(m_range, s), s);
}

// m_result must be in place before the union is rebuilt from it. The settings are kept because
// tableAction later judges pairs by those of the search that made the list, not by what the sheet
// shows by then.
void PrimerView::setResult(PrimerResult result, const PrimerSettings& settings) {
    m_result = std::move(result);
    m_settings = settings;
    m_union = PrimerSearch::setSequence(m_rows, m_result, settings);
    m_gRowID = -1;
}

// ---- the table ----

const QStringList& PrimerView::columnKeys() {
    static const QStringList keys{QStringLiteral("direction"), QStringLiteral("first"), QStringLiteral("last"),
                                  QStringLiteral("com1")};
    return keys;
}

QString PrimerView::objectValue(qint64 row, const QString& key) const {
    // The sign is tested first: cast to size_t, a negative row would turn into a huge index.
    if (row < 0 || size_t(row) >= gArray().size()) return {};
    const PrimerDic& p = gArray()[size_t(row)];
    if (key == QLatin1String("direction")) return p.direction();
    if (key == QLatin1String("first")) return QString::number(p.first);
    if (key == QLatin1String("last")) return QString::number(p.last);
    if (key == QLatin1String("com1")) return QString::number(p.com1);
    return {};
}

bool& PrimerView::sortAscending() {
    static bool ascending = true;
    return ascending;
}

void PrimerView::sortBy(const QString& key) {
    // Every key is reduced to a number so that one comparison serves all columns; an unknown key
    // sorts by direction.
    auto value = [&key](const PrimerDic& p) -> qint64 {
        if (key == QLatin1String("first")) return p.first;
        if (key == QLatin1String("last")) return p.last;
        if (key == QLatin1String("com1")) return p.com1;
        return p.forward ? 0 : 1; // "3'->5'" after "5'->3'"
    };
    const bool ascending = sortAscending();
    // Descending order swaps the operands instead of negating the result, which keeps the
    // comparison strict for equal values. The sort is stable, so ties keep their earlier order:
    // sorting by "com1" and then by "first" leaves equal starts ordered by "com1".
    std::stable_sort(m_result.primers.begin(), m_result.primers.end(), [&](const PrimerDic& a, const PrimerDic& b) {
        return ascending ? value(a) < value(b) : value(b) < value(a);
    });
    sortAscending() = !ascending;
}

// Reads one letter per column from first to last, both included; U is indexed directly by the
// column, counted from 1, and a column outside it reads as set 0. A set without a letter gives '-'
// and raises *beep. The flag is never cleared here, so the caller must start it at false.
QByteArray PrimerView::letters(const PrimerDic& p, bool* beep) const {
    QByteArray out;
    for (qint64 c = p.first; c <= p.last; ++c) {
        const quint8 set = c >= 1 && c < m_union.U.size() ? quint8(m_union.U.constData()[c]) : 0;
        const char letter = NucleotideCode::NumtoDNA(set);
        if (!letter) *beep = true;
        out.append(letter ? letter : '-');
    }
    return out;
}

PrimerView::RowClick PrimerView::tableAction(qint64 row) {
    RowClick click;
    // An index outside the list clears the choice, which also makes dpFindResult refuse until a
    // row is chosen again.
    m_gRowID = row >= 0 && size_t(row) < gArray().size() ? row : -1;
    if (m_gRowID < 0) return click;
    const PrimerDic& p = gArray()[size_t(m_gRowID)];
    QByteArray text = letters(p, &click.beep);
    if (amino() && m_bio) {
        text += '(';
        // i counts codons from 0 and takes in those the primer covers only in part. A primer on
        // columns 5 to 10 gives i = 1 to 3, so columns 4 to 12 are read from the union.
        for (qint64 i = (p.first - 1) / 3; i <= (p.last - 1) / 3; ++i) {
            char codon[3];
            for (int k = 0; k < 3; ++k) {
                const qint64 pos = 3 * i + 1 + k;
                const quint8 set = pos < m_union.U.size() ? quint8(m_union.U.constData()[pos]) : 0;
                codon[k] = NucleotideCode::NumtoDNA(set);
            }
            const char aa = codon[0] && codon[1] && codon[2] ? m_bio->translation(codon[0], codon[1], codon[2]) : 0;
            if (!aa) click.beep = true;
            text += aa ? aa : '-';
        }
        text += ')';
    }
    click.dpText = QString::fromLatin1(text);
    click.dpPrimerText = QString::fromLatin1(PrimerSearch::primerString(p, m_union, m_result));
    click.selection.insert(m_gRowID);
    // Pairs are only looked for if the search ran in both directions. The chosen row is already in
    // the set, so meeting it again in the loop adds nothing.
    if (m_settings.dir5 && m_settings.dir3)
        for (size_t i = 0; i < gArray().size(); ++i)
            if (PrimerSearch::pairs(p, gArray()[i], m_union, m_result, m_settings)) click.selection.insert(qint64(i));
    return click;
}

// ---- the map ----

PrimerView::Geometry PrimerView::geometry(double bw, double bh) const {
    // Takes off 10 points at the left and right and 20 at the top and bottom, which x() and
    // laneY() add back. Before a search has set a total length, the range's own is used. T or n
    // may be 0 here, so callers must check both before using the members that divide by them.
    Geometry g;
    g.W = qint64(bw - 20);
    g.H = qint64(bh - 40);
    g.n = qint64(m_rows.size());
    g.T = m_result.T > 0 ? m_result.T : m_range.T;
    return g;
}

std::vector<QPointF> PrimerView::triangle(const PrimerDic& p, const Geometry& g, bool selected) const {
    const double s = selected ? 12 : 8;
    // This is the right edge of the last column, while x() gives a left edge. With W = 500 and T =
    // 1000, a forward primer on 101 to 120 runs from 60 to a tip at 70.
    const double tipOfLast = double((p.last * g.W) / g.T + 10);
    const double x0 = p.forward ? g.x(p.first) : tipOfLast;
    const double xt = p.forward ? tipOfLast : g.x(p.first);
    // Forward triangles lie in the margin above the lanes and reverse ones in the margin below. A
    // selected one is 4 points taller and starts 2 lower, so it stays centred on the same line.
    const double y0 = (p.forward ? double(g.H + 26) : 6.0) - (selected ? 2 : 0);
    return {QPointF(x0, y0), QPointF(x0, y0 + s), QPointF(xt, y0 + s - double(qint64(s) / 2)), QPointF(x0, y0)};
}

namespace {
// The outline of a box in its lane by its shape; empty for the filled shape 5.
std::optional<QRectF> boxOutline(qint64 property, double x, double w, double y, double h) {
    // y grows upwards, so y + h / 2 starts the upper half of the lane: shapes 1 and 3 go there, 2
    // and 86 into the lower half.
    switch (property) {
    case 0:
        return QRectF(x, y, w, h);
    case 1:
    case 3:
        return QRectF(x, y + h / 2, w, h / 2);
    case 2:
    case 86:
        return QRectF(x, y, w, h / 2);
    case 4:
        return QRectF(x + w / 2, y, 1, h);
    default:
        return std::nullopt;
    }
}

// The point is inside when it lies on the same side of all three edges. Either sign will do,
// because forward and reverse triangles wind in opposite directions; a point on an edge gives 0
// and counts as inside.
bool inTriangle(const std::vector<QPointF>& t, QPointF p) {
    auto side = [](QPointF a, QPointF b, QPointF c) {
        return (b.x() - a.x()) * (c.y() - a.y()) - (b.y() - a.y()) * (c.x() - a.x());
    };
    const double d1 = side(t[0], t[1], p), d2 = side(t[1], t[2], p), d3 = side(t[2], t[0], p);
    const bool neg = d1 < 0 || d2 < 0 || d3<0, pos = d1> 0 || d2 > 0 || d3 > 0;
    return !(neg && pos);
}
} // namespace

void PrimerView::drawRect(double bw, double bh, const std::set<qint64>& selected, DrawList& out) const {
    out.fill(0, 0, bw, bh, packColor(Color::white(1)));
    out.outline(0.5, 0.5, bw - 1, bh - 1, 1.0, packColor(Color::black()));
    const Geometry g = geometry(bw, bh);
    // Also keeps the divisions by T and n below from meeting 0.
    if (!m_document || g.n == 0 || g.T <= 0 || g.W <= 0 || g.H <= 0) return; // nothing to map
    const FactorDic& d = m_document->factorDic();
    const qint64 mul = amino() ? 3 : 1;
    auto shown = [this](qint64 p) { return m_myView ? m_myView->boxDisplayMatrix(p) : true; };
    for (qint64 r = 0; r < g.n; ++r) {
        const PrimerRow& row = m_rows[size_t(r)];
        const double y = g.laneY(r), h = g.laneH();
        if (m_common)
            out.fill(g.x(m_range.gFirst), y, g.width(m_range.gLast + 1 - m_range.gFirst), h,
                     packColor(d.gIdentityColor));
        else
            out.fill(double((row.gFrontSpace * g.W) / g.T + 10), y, g.width(row.residues.size()), h,
                     packColor(d.gIdentityColor));
        // The working rows date from setFactorDic and the document may hold fewer rows by now;
        // such a lane gets a null row, which no box of an existing row matches.
        const SequencePtr docRow = size_t(r) < d.gSequenceArray.size() ? d.gSequenceArray[size_t(r)] : nullptr;
        auto boxRect = [&](const BoxDic& b) {
            return std::make_pair(g.x(b.charNo * mul), g.width((b.charNo2 - b.charNo + 1) * mul));
        };
        // Filled boxes go under the sequence bars. Walking backwards paints the first box of the
        // array last, so it ends on top.
        for (auto it = d.gBoxArray.rbegin(); it != d.gBoxArray.rend(); ++it) {
            const BoxDic& b = **it;
            if (b.Sequence != docRow || b.Property.value_or(0) != 5 || !shown(5)) continue;
            const auto [bx, bwid] = boxRect(b);
            out.fill(bx, y, bwid, h, packColor(b.BoxColor.value_or(d.gBoxColor)));
        }
        // A temporary row carries the working residues into the overview's bar routine; the bars
        // come back relative to the lane, hence the added 10 and y.
        Sequence figure;
        figure.setgSequence(row.residues);
        figure.setgFrontSpace(row.gFrontSpace);
        const OverViewView::Bars bars = OverViewView::strokePathInRect(double(g.W), h, figure, g.T, h / 4);
        out.polyline({bars.span.p1() + QPointF(10, y), bars.span.p2() + QPointF(10, y)}, 1.0,
                     packColor(Color::black()));
        for (const QRectF& run : bars.runs) {
            out.fill(run.x() + 10, run.y() + y, run.width(), run.height(), packColor(Color::white(1)));
            out.outline(run.x() + 10, run.y() + y, run.width(), run.height(), 1.0, packColor(Color::black()));
        }
        for (const BoxDicPtr& b : d.gBoxArray) {
            const qint64 prop = b->Property.value_or(0);
            if (b->Sequence != docRow || !shown(prop)) continue;
            const auto [bx, bwid] = boxRect(*b);
            if (auto rect = boxOutline(prop, bx, bwid, y, h))
                out.outline(rect->x(), rect->y(), rect->width(), rect->height(), 1.0,
                            packColor(b->BoxColor.value_or(d.gBoxColor)));
        }
    }
    std::vector<std::vector<QPointF>> forward, reverse, chosen;
    for (size_t i = 0; i < gArray().size(); ++i) {
        const bool sel = selected.count(qint64(i)) > 0;
        auto t = triangle(gArray()[i], g, sel);
        // Copied before the next line moves t away. A chosen triangle is thus outlined with its
        // direction and then painted again over all the others.
        if (sel) chosen.push_back(t);
        (gArray()[i].forward ? forward : reverse).push_back(std::move(t));
    }
    for (auto& t : reverse)
        out.polyline(t, 1.0, packColor(d.gFindColorR));
    for (auto& t : forward)
        out.polyline(t, 1.0, packColor(d.gFindColorF));
    for (auto& t : chosen)
        out.polygon(t, 1.0, packColor(d.gSelectedColor));
}

// Uses the same geometry and box outlines as drawRect, so hits match what is drawn only if both
// get the same bounds.
std::set<qint64> PrimerView::primersAt(QPointF point, double bw, double bh) const {
    std::set<qint64> hits;
    const Geometry g = geometry(bw, bh);
    if (!m_document || g.n == 0 || g.T <= 0 || g.W <= 0 || g.H <= 0) return hits;
    const FactorDic& d = m_document->factorDic();
    const qint64 mul = amino() ? 3 : 1;
    for (qint64 r = 0; r < g.n && size_t(r) < d.gSequenceArray.size(); ++r) {
        for (const BoxDicPtr& b : d.gBoxArray) {
            const qint64 prop = b->Property.value_or(0);
            if (b->Sequence != d.gSequenceArray[size_t(r)] || (prop != 1 && prop != 2)) continue;
            // A box hidden in the alignment view is not drawn on the map, so it must not catch
            // clicks either.
            if (m_myView && !m_myView->boxDisplayMatrix(prop)) continue;
            const auto rect = boxOutline(prop, g.x(b->charNo * mul), g.width((b->charNo2 - b->charNo + 1) * mul),
                                         g.laneY(r), g.laneH());
            if (!rect || !rect->contains(point)) continue;
            for (size_t i = 0; i < gArray().size(); ++i) {
                const PrimerDic& p = gArray()[i];
                if (p.forward == (prop == 1) && p.first == b->charNo * mul && p.last == b->charNo2 * mul)
                    hits.insert(qint64(i));
            }
        }
    }
    // The selection is not known here, so each triangle is tested at its unselected size.
    for (size_t i = 0; i < gArray().size(); ++i)
        if (inTriangle(triangle(gArray()[i], g, false), point)) hits.insert(qint64(i));
    return hits;
}

// ---- results ----

bool PrimerView::dpFindResult(bool box) {
    if (!m_document || m_gRowID < 0 || size_t(m_gRowID) >= gArray().size()) return false;
    const PrimerDic& p = gArray()[size_t(m_gRowID)];
    qint64 a = p.first, b = p.last;
    // Turns working columns into document columns, counting codons covered in part: 5 to 10
    // becomes 2 to 4. The comment text below keeps the unconverted positions.
    if (amino()) {
        a = (a - 1) / 3 + 1;
        b = (b - 1) / 3 + 1;
    }
    FactorDic& d = m_document->factorDic();
    const QString comment = QStringLiteral("%1 (%2~%3)")
                                .arg(QString::fromLatin1(PrimerSearch::primerString(p, m_union, m_result)))
                                .arg(p.first)
                                .arg(p.last);
    // All changes to the document's arrays must stay between this call and changeHadOccur to form
    // one undo step.
    m_document->changeWillOccur();
    for (const SequencePtr& s : d.gSequenceArray) {
        // A row covers columns gFrontSpace + 1 to gFrontSpace + length: with 3 leading and 10
        // residues, a must be at least 4 and b at most 13.
        if (!(s->gFrontSpace() < a && s->gFrontSpace() + s->gSequence().size() >= b)) continue;
        if (box) {
            auto r = std::make_shared<BoxDic>();
            r->Sequence = s;
            r->charNo = a;
            r->charNo2 = b;
            r->Comment = comment;
            r->Property = p.forward ? 1 : 2;
            d.gBoxArray.push_back(r);
            break;
        }
        auto r = std::make_shared<FindDic>();
        r->Sequence = s;
        r->charNo = a;
        r->charNo2 = b;
        (p.forward ? d.gFindDicArrayF : d.gFindDicArrayR).push_back(r);
    }
    m_document->changeHadOccur();
    return true;
}
