// The best-position search: its cases, and the scorer against the literal slide-and-score search.
#include "EditingFixture.h"
#include "LiteralBestPosition.h"
#include "views/MyViewBestPosition.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <random>

using namespace alxtest;

namespace {

struct Press {
    EditFixture fx;
    MyViewBestPosition bp{fx.view};
    SelectionDicPtr seg;

    // Rows from residues and front spaces; the segment is columns c1..c2 of row `segRow`.
    Press(std::initializer_list<std::pair<const char*, qint64>> rows, qint64 segRow, qint64 c1, qint64 c2,
          qint64 rule = 0) {
        int i = 0;
        for (const auto& [residues, front] : rows)
            fx.add(row(QByteArray("r").append(QByteArray::number(i++)).constData(), residues, front));
        fx.dic().gIdentityMode = rule;
        fx.layout();
        seg = record<SelectionDic>(fx.dic().gSequenceArray[size_t(segRow)], c1, c2);
        fx.dic().gSelectedDicArray = {seg};
    }
    SequencePtr at(size_t i) const { return fx.doc->factorDic().gSequenceArray[i]; }
};

TEST(BestPosition, TiesCycleRightAndWrapToTheLeftmost) {
    // CCCC matches the reference at columns 5-8 and 13-16.
    Press p({{"AAAACCCCAAAACCCC", 0}, {"CCCC------------", 0}}, 1, 1, 4);
    BestPositionOutcome out = p.bp.searchButton(1);
    EXPECT_TRUE(out.alert.isEmpty());
    EXPECT_EQ(out.manySearched, 2);
    EXPECT_EQ(p.fx.view.gSearchArray, (std::vector<qint64>{5, 13}));
    EXPECT_EQ(p.seg->charNo, 5);
    EXPECT_EQ(p.at(1)->gFrontSpace(), 4);
    ASSERT_TRUE(out.centre);
    EXPECT_EQ(*out.centre, p.fx.view.getPointOf(p.at(1).get(), 6));
    const qint64 steps = p.fx.doc->undoCount();
    for (qint64 expected : {13, 5, 13}) {
        out = p.bp.searchButton(1);
        EXPECT_EQ(out.manySearched, 0);
        EXPECT_EQ(p.seg->charNo, expected);
        EXPECT_EQ(p.seg->charNo2, expected + 3);
    }
    EXPECT_EQ(p.fx.doc->undoCount(), steps + 3); // one step per press
    EXPECT_EQ(p.at(1)->residueAtColumn(14), 'C');
}

TEST(BestPosition, ScoreTags) {
    // The reference holds six As in a run at 2-7 and eight in two runs of four at 22-25 and 28-31;
    // the segment of ten As cannot pass the T in front of it.
    const char* reference = "CAAAAAACCCCGGGGGGGGGGAAAACCAAAA";
    struct Case {
        const char* what;
        qint64 tag;
        qint64 expected;
        qint64 many;
    } cases[] = {
        {"tag 1: most identical columns", 1, 22, 0},
        {"tag 0: a run of 6 beats 4 + 4", 0, 2, 0},
        {"another tag scores 0: every place ties", 7, 2, 31},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Press p({{reference, 0}, {"T------------------------------AAAAAAAAAA", 0}}, 1, 32, 41);
        const BestPositionOutcome out = p.bp.searchButton(c.tag);
        EXPECT_EQ(p.seg->charNo, c.expected);
        EXPECT_EQ(out.manySearched, c.many);
        EXPECT_EQ(p.at(1)->gSequence().count('A'), 10);
        EXPECT_EQ(p.at(1)->residueAtColumn(1), 'T');
    }
}

TEST(BestPosition, NoIdenticalColumnTiesEveryReachablePlace) {
    // Places 0..5: the segment may run one column past either end of the other row.
    Press p({{"AAAA", 0}, {"CC", 0}}, 1, 1, 2);
    const BestPositionOutcome out = p.bp.searchButton(1);
    EXPECT_EQ(out.manySearched, 6);
    // The leftmost place, column 0, is raised by the layout with everything else.
    EXPECT_EQ(p.seg->charNo, 1);
    EXPECT_EQ(p.at(0)->gFrontSpace(), 1);
    EXPECT_EQ(p.at(1)->gFrontSpace(), 0);
    EXPECT_EQ(p.fx.view.gSearchArray.front(), 1);
}

TEST(BestPosition, RefusalsComeBeforeTheUndoStep) {
    struct Case {
        const char* what;
        qint64 rule, appointed, segRow;
        const char* alert;
    } cases[] = {
        {"rule 0, segment in the reference row", 0, 2, 0, "searchParadox"},
        {"rule 1, fewer rows than gAppointedNumber", 1, 3, 1, "searchParadox2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Press p({{"AAAACCCC", 0}, {"CCCC----", 0}}, c.segRow, 1, 4, c.rule);
        p.fx.dic().gAppointedNumber = c.appointed;
        p.fx.layout();
        const BestPositionOutcome out = p.bp.searchButton(1);
        EXPECT_EQ(out.alert, QString::fromLatin1(c.alert));
        EXPECT_EQ(p.fx.doc->undoCount(), 0);
        EXPECT_FALSE(p.fx.doc->isDocumentEdited());
        EXPECT_EQ(p.seg->charNo, 1);
    }
}

TEST(BestPosition, AnyOtherChangeMakesTheNextPressSearchAfresh) {
    struct Case {
        const char* what;
        std::function<void(Press&)> change;
    } cases[] = {
        {"slide button", [](Press& p) { p.fx.keys.sliding().slideButton(1); }},
        {"typing elsewhere",
         [](Press& p) {
             p.fx.cursorAfter(p.at(0), 16);
             p.fx.type("A");
         }},
        {"undo",
         [](Press& p) {
             p.fx.doc->myUndo();
             p.fx.view.setFactorDic(p.fx.doc->sharedFactorDic()); // the window's factorDicReplaced
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Press p({{"AAAACCCCAAAACCCC", 0}, {"CCCC------------", 0}}, 1, 1, 4);
        p.bp.searchButton(1);
        ASSERT_EQ(p.fx.view.gSearchArray.size(), 2u);
        c.change(p);
        EXPECT_TRUE(p.fx.view.gSearchArray.empty());
        p.fx.dic().gSelectedDicArray = {p.seg};
        const BestPositionOutcome out = p.bp.searchButton(1);
        EXPECT_EQ(out.manySearched, 2); // a fresh search lands on the leftmost again
        EXPECT_EQ(p.seg->charNo, 5);
    }
}

TEST(BestPosition, SeveralSegmentsGoByRuleZeroAndTheReferenceRowStays) {
    // The document uses rule 1, under which AA would tie at column 1 (the third row's AA) and at 5.
    Press p({{"GGGGAAGGTT", 0}, {"AA--------", 0}, {"AA--TT----", 0}}, 1, 1, 2, 1);
    const SelectionDicPtr onReference = record<SelectionDic>(p.at(0), 1, 2);
    const SelectionDicPtr second = record<SelectionDic>(p.at(2), 5, 6);
    p.fx.dic().gSelectedDicArray = {onReference, p.seg, second};
    const BestPositionOutcome out = p.bp.searchButton(1);
    EXPECT_EQ(out.manySearched, 0);
    EXPECT_EQ(p.seg->charNo, 5);
    EXPECT_EQ(second->charNo, 9);
    EXPECT_EQ(onReference->charNo, 1);
    EXPECT_EQ(p.at(0)->gSequence(), QByteArray("GGGGAAGGTT"));
    EXPECT_EQ(p.fx.view.gIdentityMode, 1);
    EXPECT_EQ(p.fx.dic().gIdentityMode, 1);
    EXPECT_TRUE(p.fx.view.gSearchArray.empty()); // no cycling
    ASSERT_TRUE(out.centre);
    EXPECT_EQ(*out.centre, p.fx.view.getPointOf(p.at(2).get(), 10));
}

TEST(BestPosition, ProgressRunsUpAndEndsAtZero) {
    const QByteArray reference = residues(400), segment = residues(200);
    Press p({{reference.constData(), 0}, {segment.constData(), 0}}, 1, 1, 200);
    std::vector<double> seen;
    p.bp.setMyProgressBar = [&seen](double f) { seen.push_back(f); };
    p.bp.searchButton(1);
    ASSERT_GE(seen.size(), 50u);
    EXPECT_EQ(seen.back(), 0.0);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end() - 1));
    EXPECT_GT(seen[seen.size() - 2], 0.9);
    EXPECT_LT(seen[seen.size() - 2], 1.0);
    EXPECT_EQ(p.seg->charNo, 1); // in step with the reference: the leftmost of its ties
}

// ---- the scorer against the literal search ----

struct RandomDocument {
    struct Row {
        QByteArray residues;
        qint64 front;
    };
    std::vector<Row> rows;
    qint64 segRow = 0, c1 = 0, c2 = 0;
    std::vector<std::tuple<qint64, qint64, qint64>> boxes; // row, from, to
    qint64 rule = 0, appointed = 2, bioProperty = 0, tag = 1;
    double percent = 50;
    bool upperLower = false, complexCode = false;
};

RandomDocument randomDocument(std::mt19937& rng) {
    auto pick = [&rng](qint64 lo, qint64 hi) { return std::uniform_int_distribution<qint64>(lo, hi)(rng); };
    RandomDocument r;
    r.bioProperty = std::array<qint64, 3>{0, 1, 3}[size_t(pick(0, 2))];
    const char* alphabet = r.bioProperty == 1 ? "ACDEKLacdek-*" : "ACGTacgtRYN--";
    const qint64 rows = pick(2, 6);
    for (qint64 i = 0; i < rows; ++i) {
        QByteArray s;
        const qint64 n = pick(1, 30);
        for (qint64 k = 0; k < n; ++k)
            s.append(alphabet[pick(0, qint64(qstrlen(alphabet)) - 1)]);
        // Runs of gaps to slide through.
        if (pick(0, 1)) s.insert(int(pick(0, s.size())), QByteArray(int(pick(1, 12)), '-'));
        s.data()[0] = alphabet[pick(0, 3)];
        r.rows.push_back({s, pick(0, 8)});
    }
    r.rule = pick(0, 2);
    r.segRow = pick(r.rule == 0 ? 1 : 0, rows - 1);
    const RandomDocument::Row& seg = r.rows[size_t(r.segRow)];
    const qint64 L = seg.residues.size();
    const qint64 a = pick(0, L - 1), b = pick(a, std::min(L - 1, a + 8));
    r.c1 = seg.front + 1 + a;
    r.c2 = seg.front + 1 + b;
    for (qint64 i = 0; i < 3; ++i) {
        const qint64 row = pick(0, rows - 1);
        const RandomDocument::Row& t = r.rows[size_t(row)];
        const qint64 x = pick(0, t.residues.size() - 1), y = pick(x, t.residues.size() - 1);
        if (t.residues.at(int(x)) != '-' && t.residues.at(int(y)) != '-')
            r.boxes.emplace_back(row, t.front + 1 + x, t.front + 1 + y);
    }
    r.appointed = pick(1, 4);
    r.percent = double(pick(20, 100));
    r.upperLower = pick(0, 1);
    r.complexCode = pick(0, 1);
    r.tag = pick(0, 1);
    return r;
}

// The random document in a fixture that earlier rounds used (a fixture per round costs more than the search).
struct Built {
    EditFixture& fx;
    SelectionDicPtr seg;
    Built(EditFixture& fixture, const RandomDocument& r) : fx(fixture) {
        for (SequenceArray* rows : {&fx.dic().gSequenceArray, &fx.dic().gSuperSeqArray})
            rows->clear();
        fx.dic().gBoxArray.clear();
        fx.view.cleargSearchArray();
        for (const auto& row : r.rows)
            fx.add(alxtest::row("r", row.residues.constData(), row.front));
        FactorDic& d = fx.dic();
        d.gIdentityMode = r.rule;
        d.gAppointedNumber = r.appointed;
        d.gAppointedPercent = r.percent;
        d.bUpperLower = r.upperLower;
        d.bComplexCode = r.complexCode;
        d.gBioProperty = r.bioProperty;
        for (const auto& [row, from, to] : r.boxes)
            d.gBoxArray.push_back(record<BoxDic>(d.gSequenceArray[size_t(row)], from, to));
        fx.layout();
        seg = record<SelectionDic>(d.gSequenceArray[size_t(r.segRow)], r.c1, r.c2);
        d.gSelectedDicArray = {seg};
    }
    // Rows, segment and boxes as one comparable text.
    QString state() const {
        const FactorDic& d = fx.doc->factorDic();
        QString out;
        auto index = [&d](const SequencePtr& s) {
            return std::find(d.gSequenceArray.begin(), d.gSequenceArray.end(), s) - d.gSequenceArray.begin();
        };
        for (const SequencePtr& s : d.gSequenceArray)
            out += QStringLiteral("%1:%2\n").arg(s->gFrontSpace()).arg(QString::fromLatin1(s->gSequence()));
        out += QStringLiteral("seg %1 %2..%3\n").arg(index(seg->Sequence)).arg(seg->charNo).arg(seg->charNo2);
        for (const BoxDicPtr& b : d.gBoxArray)
            out += QStringLiteral("box %1 %2..%3\n").arg(index(b->Sequence)).arg(b->charNo).arg(b->charNo2);
        return out;
    }
};

std::string trailingGapsDropped(QString state) {
    static const QRegularExpression trailing(QStringLiteral("-+\n"));
    return state.replace(trailing, QStringLiteral("\n")).toStdString();
}

TEST(BestPosition, ScorerAgreesWithTheLiteralSearch) {
    std::mt19937 rng(2307);
    EditFixture fixtures[2];
    for (int round = 0; round < 3000; ++round) {
        const RandomDocument r = randomDocument(rng);
        SCOPED_TRACE(round);
        Built fast(fixtures[0], r), literal(fixtures[1], r);
        ASSERT_EQ(fast.state(), literal.state());
        MyViewBestPosition bp(fast.fx.view);
        MyViewSliding sliding(literal.fx.view);
        EditStep s1(fast.fx.view), s2(literal.fx.view);
        bp._searchButton(r.tag, *fast.seg, s1);
        literalSearchButton(literal.fx.view, sliding, r.tag, *literal.seg, s2);
        EXPECT_EQ(fast.fx.view.gSearchArray, literal.fx.view.gSearchArray);
        s1.finish();
        s2.finish();
        // The literal walk drops the gaps behind a segment it took to the row's end.
        EXPECT_EQ(trailingGapsDropped(fast.state()), trailingGapsDropped(literal.state()));
    }
}

TEST(BestPosition, SeveralSegmentsAgreeWithTheLiteralSearch) {
    std::mt19937 rng(23);
    EditFixture fixtures[2];
    for (int round = 0; round < 1000; ++round) {
        RandomDocument r = randomDocument(rng);
        SCOPED_TRACE(round);
        Built fast(fixtures[0], r), literal(fixtures[1], r);
        // A second segment on another row than the reference.
        const qint64 other = r.segRow == qint64(r.rows.size()) - 1 ? 1 : qint64(r.rows.size()) - 1;
        auto second = [other](Built& b) {
            const SequencePtr s = b.fx.dic().gSequenceArray[size_t(other)];
            const SelectionDicPtr d = record<SelectionDic>(s, s->gFrontSpace() + 1, s->gFrontSpace() + 1);
            b.fx.dic().gSelectedDicArray.push_back(d);
            return d;
        };
        if (other == r.segRow || other == 0) continue;
        second(fast);
        second(literal);
        fast.fx.view.gSearchArray = {1, 2}; // several segments never cycle
        MyViewBestPosition bp(fast.fx.view);
        const QString before = fast.state();
        if (r.rule == 1 && qint64(r.rows.size()) < r.appointed) {
            EXPECT_EQ(bp.searchButton(r.tag).alert, QStringLiteral("searchParadox2"));
            EXPECT_EQ(fast.state(), before);
            continue;
        }
        bp.searchButton(r.tag);
        // The literal: each segment in turn by rule 0.
        MyViewSliding sliding(literal.fx.view);
        EditStep step(literal.fx.view);
        literal.fx.view.gIdentityMode = 0;
        for (const SelectionDicPtr& d : SelectionDicArray(literal.fx.dic().gSelectedDicArray)) {
            literal.fx.view.gSearchArray.clear();
            if (d->Sequence == literal.fx.dic().gSequenceArray.front()) continue; // it would tie everywhere
            literalSearchButton(literal.fx.view, sliding, r.tag, *d, step);
        }
        literal.fx.view.gIdentityMode = r.rule;
        step.finish();
        EXPECT_EQ(trailingGapsDropped(fast.state()), trailingGapsDropped(literal.state()));
        EXPECT_EQ(fast.fx.view.gIdentityMode, r.rule);
    }
}

} // namespace
