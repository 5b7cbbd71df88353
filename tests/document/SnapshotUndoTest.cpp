#include "document/SnapshotUndo.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <unordered_map>

namespace {

SequencePtr makeRow(const char* name, const QByteArray& residues, int samples = 0) {
    auto s = std::make_shared<Sequence>();
    s->gSequenceName() = QString::fromLatin1(name);
    s->gSequence() = residues;
    if (samples > 0) {
        s->gSequenceDic().waveSamples = samples;
        std::vector<SeqSample> a, c, g, t;
        for (int j = 0; j < samples; ++j) {
            a.push_back(j);
            c.push_back(2 * j);
            g.push_back(3 * j);
            t.push_back(4 * j);
        }
        std::vector<SeqPos> pos;
        for (qsizetype i = 0; i < residues.size(); ++i)
            pos.push_back(SeqPos(1 + i * samples / residues.size()));
        s->setA(SharedArray<SeqSample>(a));
        s->setC(SharedArray<SeqSample>(c));
        s->setG(SharedArray<SeqSample>(g));
        s->setT(SharedArray<SeqSample>(t));
        s->setPosition(SharedArray<SeqPos>(pos));
    }
    return s;
}

// Three shown rows (the second a trace read), one hidden row, and records of every kind.
FactorDic smallDocument() {
    FactorDic d;
    auto a = makeRow("a", "ACGTACGT"), b = makeRow("b", "AC-GTTGA", 12), c = makeRow("c", "TTGACA");
    auto hidden = makeRow("h", "GGGCCC");
    d.gSequenceArray = {a, b, c};
    d.gSuperSeqArray = {a, b, c, hidden};
    auto box = alxtest::record<BoxDic>(a, 2, 4);
    box->Comment = QStringLiteral("Comment");
    d.gBoxArray = {box};
    d.gSelectedDicArray = {alxtest::record<SelectionDic>(b, 1, 3), alxtest::record<SelectionDic>(c, 0, 0)};
    auto hit = alxtest::record<FindDic>(c, 2, 5);
    hit->Identity = QStringLiteral("1.00 (4/4)");
    d.gFindDicArrayF = {hit};
    d.gDeltaBoxArray = {alxtest::record<BoxDic>(hidden, 1, 2)};
    return d;
}

using alxtest::deepCopy;

// Equal states; the mode is never undone.
testing::AssertionResult sameState(const FactorDic& a, const FactorDic& b) {
    FactorDic x = a;
    x.gTheMode = b.gTheMode;
    QString why;
    if (sameFactorDic(x, b, &why)) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "states differ at " << why.toStdString();
}

// Every record names a row of the dictionary's own arrays.
bool recordsNameOwnRows(const FactorDic& d) {
    auto held = [&d](const SequencePtr& s) {
        return std::find(d.gSuperSeqArray.begin(), d.gSuperSeqArray.end(), s) != d.gSuperSeqArray.end();
    };
    auto check = [&held](const auto& a) {
        return std::all_of(a.begin(), a.end(), [&held](const auto& r) { return held(r->Sequence); });
    };
    return check(d.gBoxArray) && check(d.gSelectedDicArray) && check(d.gFindDicArrayF) && check(d.gFindDicArrayR) &&
           check(d.gDeltaBoxArray) && check(d.gDeltaSelectedDicArray) && check(d.gDeltaFindDicArrayF) &&
           check(d.gDeltaFindDicArrayR);
}

// Distinct changes, one of each kind.
// Whether the rows of a snapshot stand for the live rows one to one: a row held by both arrays, or twice, is
// one frozen row, and two live rows are two.
bool sameRowIdentities(const FactorDic& live, const FactorDic& snapshot) {
    std::unordered_map<const Sequence*, const Sequence*> toFrozen, toLive;
    auto pair = [&](const SequenceArray& a, const SequenceArray& b) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i) {
            auto [f, newLive] = toFrozen.try_emplace(a[i].get(), b[i].get());
            auto [l, newFrozen] = toLive.try_emplace(b[i].get(), a[i].get());
            if (f->second != b[i].get() || l->second != a[i].get() || a[i] == b[i]) return false;
        }
        return true;
    };
    return pair(live.gSequenceArray, snapshot.gSequenceArray) && pair(live.gSuperSeqArray, snapshot.gSuperSeqArray);
}

const std::vector<std::function<void(FactorDic&)>>& changes() {
    static const std::vector<std::function<void(FactorDic&)>> list = {
        [](FactorDic& d) { d.gSequenceArray[0]->insertString("T", 3); },
        [](FactorDic& d) { d.gBoxArray[0]->Comment = QStringLiteral("promoter"); },
        [](FactorDic& d) { d.gCharPerLine += 10; },
        [](FactorDic& d) { d.gSequenceArray[1]->gSequenceName() += QStringLiteral("-rev"); },
        [](FactorDic& d) { d.gFindDicArrayR.push_back(alxtest::record<FindDic>(d.gSequenceArray[2], 1, 2)); },
        [](FactorDic& d) { d.gSequenceArray[1]->A().detach()[5] = -7; },
        [](FactorDic& d) { d.gSequenceArray[2]->deleteCharactersInRange(0, 2); },
    };
    return list;
}

} // namespace

// The counter, the menu enabling and the live state through a run of changes, undos, redos and a save.
TEST(SnapshotUndo, StateTable) {
    enum Act { Change, Undo, Redo, Save };
    struct Step {
        Act act;
        qint64 counter;
        qsizetype snapshots;
        bool undoOn, redoOn;
        int state; // X0 the first state, Xn the state after the n-th change
    };
    const Step steps[] = {
        {Change, -1, 1, true, false, 1},
        {Change, -1, 2, true, false, 2},
        {Change, -1, 3, true, false, 3},
        {Undo, 2, 4, true, true, 2}, // the live state is kept first, for redo
        {Undo, 1, 4, true, true, 1},
        {Change, -1, 2, true, false, 4}, // X0 X1: the tail X2 X3 goes, and X1 is not
                                         // kept a second time
        {Redo, -1, 2, true, false, 4},   // refused
        {Undo, 1, 3, true, true, 1},
        {Undo, 0, 3, false, true, 0},
        {Undo, 0, 3, false, true, 0}, // refused
        {Redo, 1, 3, true, true, 1},
        {Redo, 2, 3, true, false, 4},    // the newest snapshot
        {Change, -1, 3, true, false, 5}, // X0 X1 X4: X4 is not kept a second time
        {Undo, 2, 4, true, true, 4},
        {Undo, 1, 4, true, true, 1},
        {Save, -1, 0, false, false, 1},
        {Undo, -1, 0, false, false, 1}, // refused
        {Change, -1, 1, true, false, 6},
        {Undo, 0, 2, false, true, 1},
        {Redo, 1, 2, true, false, 6},
    };

    FactorDic live = smallDocument();
    std::vector<FactorDic> states{deepCopy(live)};
    SnapshotUndo undo;
    EXPECT_EQ(undo.gUndoCounter(), -1);
    EXPECT_FALSE(undo.canUndo());
    EXPECT_FALSE(undo.canRedo());
    int row = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "step " << row++);
        switch (s.act) {
        case Change:
            undo.changeWillOccur(live);
            changes()[states.size() - 1](live);
            states.push_back(deepCopy(live));
            break;
        case Undo: {
            const bool moved = !sameState(live, states[size_t(s.state)]);
            EXPECT_EQ(undo.myUndo(live), moved);
            break;
        }
        case Redo: {
            const bool moved = !sameState(live, states[size_t(s.state)]);
            EXPECT_EQ(undo.myRedo(live), moved);
            break;
        }
        case Save:
            undo.clear();
            break;
        }
        EXPECT_EQ(undo.gUndoCounter(), s.counter);
        EXPECT_EQ(undo.count(), s.snapshots);
        EXPECT_EQ(undo.canUndo(), s.undoOn);
        EXPECT_EQ(undo.canRedo(), s.redoOn);
        EXPECT_TRUE(sameState(live, states[size_t(s.state)]));
        EXPECT_TRUE(recordsNameOwnRows(live));
    }
}

TEST(SnapshotUndo, RestoreGivesNewRowsAndRecordsThatShareBuffers) {
    FactorDic live = smallDocument();
    const FactorDic before = deepCopy(live);
    const SequencePtr oldRow = live.gSequenceArray[1];
    SnapshotUndo undo;
    undo.changeWillOccur(live);
    live.gSequenceArray[1]->insertString("GG", 2);
    live.gBoxArray.clear();
    ASSERT_TRUE(undo.myUndo(live));
    EXPECT_TRUE(sameState(live, before));

    const SnapshotUndo::Snapshot restored = undo.snapshot(0);
    const SequencePtr& row = live.gSequenceArray[1];
    EXPECT_NE(row, oldRow);
    EXPECT_NE(row, restored->gSequenceArray[1]) << "live rows are never the frozen ones";
    EXPECT_EQ(row->gSequence().constData(), restored->gSequenceArray[1]->gSequence().constData());
    EXPECT_TRUE(row->A().sharesBufferWith(restored->gSequenceArray[1]->A()));
    EXPECT_TRUE(row->Position().sharesBufferWith(restored->gSequenceArray[1]->Position()));
    EXPECT_EQ(live.gSuperSeqArray[1], row) << "one row object for both arrays";
    EXPECT_NE(live.gBoxArray[0], restored->gBoxArray[0]);
    EXPECT_TRUE(recordsNameOwnRows(live));

    // Editing the restored rows leaves the snapshots as they were.
    row->insertString("A", 0);
    row->A().detach()[0] = 99;
    live.gSelectedDicArray[0]->charNo = 7;
    EXPECT_TRUE(sameState(*restored, before));
}

TEST(SnapshotUndo, UnchangedRowsAndRecordsAreSharedBetweenSnapshots) {
    FactorDic live = smallDocument();
    SnapshotUndo undo;
    undo.changeWillOccur(live);
    live.gSequenceArray[0]->replaceCharactersInRange(1, 1, "T"); // row a, which holds the box
    undo.changeWillOccur(live);
    live.gSequenceArray[1]->T().detach()[3] = 5; // trace of row b
    undo.changeWillOccur(live);

    const SnapshotUndo::Snapshot p0 = undo.snapshot(0), p1 = undo.snapshot(1), p2 = undo.snapshot(2);
    const FactorDic& s0 = *p0;
    const FactorDic& s1 = *p1;
    const FactorDic& s2 = *p2;
    EXPECT_NE(s0.gSequenceArray[0], s1.gSequenceArray[0]);
    EXPECT_EQ(s0.gSequenceArray[1], s1.gSequenceArray[1]);
    EXPECT_EQ(s0.gSequenceArray[2], s1.gSequenceArray[2]);
    EXPECT_EQ(s0.gSuperSeqArray[3], s1.gSuperSeqArray[3]);
    EXPECT_EQ(s1.gSequenceArray[0], s2.gSequenceArray[0]);
    EXPECT_NE(s1.gSequenceArray[1], s2.gSequenceArray[1]);

    // A record is copied again only when its row was, and then names the new frozen row.
    EXPECT_NE(s0.gBoxArray[0], s1.gBoxArray[0]);
    EXPECT_EQ(s1.gBoxArray[0]->Sequence, s1.gSequenceArray[0]);
    EXPECT_EQ(s0.gFindDicArrayF[0], s1.gFindDicArrayF[0]);
    EXPECT_EQ(s0.gDeltaBoxArray[0], s2.gDeltaBoxArray[0]);
    EXPECT_NE(s1.gSelectedDicArray[0], s2.gSelectedDicArray[0]);
    EXPECT_EQ(s2.gSelectedDicArray[0]->Sequence, s2.gSequenceArray[1]);
    EXPECT_TRUE(recordsNameOwnRows(s0) && recordsNameOwnRows(s1) && recordsNameOwnRows(s2));

    // Frozen rows share their buffers with the live rows; an edit costs only the buffer it touched.
    for (size_t i = 0; i < live.gSequenceArray.size(); ++i) {
        EXPECT_NE(s2.gSequenceArray[i], live.gSequenceArray[i]);
        EXPECT_EQ(s2.gSequenceArray[i]->gSequence().constData(), live.gSequenceArray[i]->gSequence().constData());
    }
    const Sequence& b1 = *s1.gSequenceArray[1];
    const Sequence& b2 = *s2.gSequenceArray[1];
    EXPECT_FALSE(b1.T().sharesBufferWith(b2.T()));
    EXPECT_TRUE(b1.A().sharesBufferWith(b2.A()));
    EXPECT_TRUE(b1.Position().sharesBufferWith(b2.Position()));
    EXPECT_EQ(b1.gSequence().constData(), b2.gSequence().constData());

    // After a restore the next snapshot again reuses the frozen rows of the restored one.
    ASSERT_TRUE(undo.myUndo(live));
    ASSERT_TRUE(undo.myUndo(live));
    const SnapshotUndo::Snapshot restored = undo.snapshot(undo.gUndoCounter());
    live.gSequenceArray[2]->gSequenceName() = QStringLiteral("renamed");
    undo.changeWillOccur(live);
    const SnapshotUndo::Snapshot nextSnapshot = undo.snapshot(undo.count() - 1);
    const FactorDic& next = *nextSnapshot;
    EXPECT_EQ(next.gSequenceArray[0], restored->gSequenceArray[0]);
    EXPECT_EQ(next.gSequenceArray[1], restored->gSequenceArray[1]);
    EXPECT_NE(next.gSequenceArray[2], restored->gSequenceArray[2]);
    EXPECT_EQ(next.gBoxArray[0], restored->gBoxArray[0]);
}

// A change that changed nothing is no step: no undo lands on the state it starts from.
TEST(SnapshotUndo, ChangeThatChangedNothingIsNoStep) {
    FactorDic live = smallDocument();
    const FactorDic x0 = deepCopy(live);
    SnapshotUndo undo;
    undo.changeWillOccur(live);
    changes()[0](live);
    const FactorDic x1 = deepCopy(live);
    undo.changeWillOccur(live); // nothing follows
    undo.changeWillOccur(live);
    // Rows replaced by equal copies, as the sequence selection hands them back.
    for (auto& s : live.gSequenceArray) {
        const SequencePtr copy = s->copyWithZone();
        for (auto& t : live.gSuperSeqArray)
            if (t == s) t = copy;
        for (auto& r : live.gBoxArray)
            if (r->Sequence == s) r->Sequence = copy;
        for (auto& r : live.gSelectedDicArray)
            if (r->Sequence == s) r->Sequence = copy;
        for (auto& r : live.gFindDicArrayF)
            if (r->Sequence == s) r->Sequence = copy;
        s = copy;
    }
    undo.changeWillOccur(live);
    EXPECT_EQ(undo.count(), 2);
    ASSERT_TRUE(undo.myUndo(live));
    EXPECT_TRUE(sameState(live, x0));
    EXPECT_FALSE(undo.canUndo());
    ASSERT_TRUE(undo.myRedo(live));
    EXPECT_TRUE(sameState(live, x1));
    EXPECT_FALSE(undo.canRedo());

    // A first change that changed nothing: undo is offered by the counter but has nothing to go to.
    SnapshotUndo fresh;
    fresh.changeWillOccur(live);
    EXPECT_TRUE(fresh.canUndo());
    EXPECT_FALSE(fresh.myUndo(live));
    EXPECT_TRUE(sameState(live, x1));
    EXPECT_FALSE(fresh.canUndo());
    EXPECT_FALSE(fresh.canRedo());
}

TEST(SnapshotUndo, ModeSwitchIsNotUndone) {
    FactorDic live = smallDocument();
    const FactorDic x0 = deepCopy(live);
    SnapshotUndo undo;
    undo.changeWillOccur(live);
    changes()[2](live);
    const FactorDic x1 = deepCopy(live);
    live.gTheMode = 1;          // BOX mode: no undo step
    undo.changeWillOccur(live); // a change that changed nothing but the mode before it
    EXPECT_EQ(undo.count(), 2);
    ASSERT_TRUE(undo.myUndo(live));
    EXPECT_TRUE(sameState(live, x0));
    EXPECT_EQ(live.gTheMode, 1);
    EXPECT_EQ(undo.gUndoCounter(), 0);
    live.gTheMode = 0;
    ASSERT_TRUE(undo.myRedo(live));
    EXPECT_TRUE(sameState(live, x1));
    EXPECT_EQ(live.gTheMode, 0);
}

// A change made after an undo starts from the live state, which may differ from the restored snapshot
// (the window clears the selections after an undo): that snapshot gives way to the live state, so the
// undo after the change shows the cleared selections once and then steps on.
TEST(SnapshotUndo, ChangeAfterUndoReplacesTheRestoredSnapshot) {
    FactorDic live = smallDocument();
    const FactorDic x0 = deepCopy(live);
    SnapshotUndo undo;
    undo.changeWillOccur(live);
    changes()[0](live);
    undo.changeWillOccur(live);
    changes()[2](live);
    ASSERT_TRUE(undo.myUndo(live));
    live.gSelectedDicArray.clear(); // what the window does after an undo
    const FactorDic cleared = deepCopy(live);
    undo.changeWillOccur(live);
    changes()[3](live);
    EXPECT_EQ(undo.count(), 2);
    ASSERT_TRUE(undo.myUndo(live));
    EXPECT_TRUE(sameState(live, cleared));
    ASSERT_TRUE(undo.myUndo(live));
    EXPECT_TRUE(sameState(live, x0));
}

// The window clears the selections after an undo, which can make the live state equal to the
// snapshot below it; the next undo goes on to a state that differs.
TEST(SnapshotUndo, UndoPassesSnapshotsEqualToTheLiveState) {
    FactorDic live = smallDocument();
    const FactorDic w = deepCopy(live);
    SnapshotUndo undo;
    undo.changeWillOccur(live);
    live.gSelectedDicArray.clear();
    changes()[0](live);
    const FactorDic x0 = deepCopy(live);
    undo.changeWillOccur(live); // a double-click selects a block
    live.gSelectedDicArray.push_back(alxtest::record<SelectionDic>(live.gSequenceArray[0], 2, 5));
    const FactorDic x1 = deepCopy(live);
    undo.changeWillOccur(live);
    changes()[2](live);
    const FactorDic x2 = deepCopy(live);

    ASSERT_TRUE(undo.myUndo(live));
    EXPECT_TRUE(sameState(live, x1));
    live.gSelectedDicArray.clear(); // what the window does after an undo
    ASSERT_TRUE(undo.myUndo(live));
    EXPECT_TRUE(sameState(live, w));
    EXPECT_EQ(undo.gUndoCounter(), 0);
    for (const FactorDic* x : {&x0, &x1, &x2}) {
        ASSERT_TRUE(undo.myRedo(live));
        EXPECT_TRUE(sameState(live, *x));
    }
}

// Thousands of random changes, undos, redos and saves against a list of the states by value.
TEST(SnapshotUndo, RandomHistoryFollowsTheStates) {
    std::mt19937 rng(20261221);
    auto pick = [&rng](size_t n) { return size_t(rng() % n); };
    FactorDic live = smallDocument();
    std::vector<FactorDic> states{deepCopy(live)};
    size_t cur = 0;
    SnapshotUndo undo;
    int names = 0;

    auto removeRecordsOf = [](FactorDic& d, const SequencePtr& s) {
        auto drop = [&s](auto& a) {
            a.erase(std::remove_if(a.begin(), a.end(), [&s](const auto& r) { return r->Sequence == s; }), a.end());
        };
        drop(d.gBoxArray);
        drop(d.gSelectedDicArray);
        drop(d.gFindDicArrayF);
        drop(d.gFindDicArrayR);
        drop(d.gDeltaBoxArray);
        drop(d.gDeltaSelectedDicArray);
        drop(d.gDeltaFindDicArrayF);
        drop(d.gDeltaFindDicArrayR);
    };
    auto anyRow = [&](FactorDic& d) -> SequencePtr {
        return d.gSequenceArray.empty() ? nullptr : d.gSequenceArray[pick(d.gSequenceArray.size())];
    };
    // Each edit may leave the document as it was; the reference then keeps no new state.
    const std::vector<std::function<void(FactorDic&)>> edits = {
        [&](FactorDic& d) { // type residues
            if (auto s = anyRow(d))
                s->insertString(QByteArray(1 + int(pick(3)), "ACGT-"[pick(5)]),
                                qint64(pick(size_t(s->gSequence().size()) + 1)));
        },
        [&](FactorDic& d) { // delete residues
            if (auto s = anyRow(d); s && s->gSequence().size() > 1)
                s->deleteCharactersInRange(qint64(pick(size_t(s->gSequence().size() - 1))), 1);
        },
        [&](FactorDic& d) { // replace a residue, perhaps by the same one
            if (auto s = anyRow(d); s && !s->gSequence().isEmpty())
                s->gSequence()[int(pick(size_t(s->gSequence().size())))] = "ACGT"[pick(4)];
        },
        [&](FactorDic& d) {
            if (auto s = anyRow(d)) s->gSequenceName() = QStringLiteral("row%1").arg(++names);
        },
        [&](FactorDic& d) {
            if (auto s = anyRow(d)) s->setgFrontSpace(SeqInt(pick(4)));
        },
        [&](FactorDic& d) {
            if (auto s = anyRow(d)) s->setNameSelected(!s->bNameSelected());
        },
        [&](FactorDic& d) { // trace samples
            for (const auto& s : d.gSuperSeqArray)
                if (s->hasTrace() && pick(2)) s->C().detach()[pick(s->C().size())] = SeqSample(pick(100));
        },
        [&](FactorDic& d) { d.gCharPerLine = 40 + qint64(pick(3)) * 10; },
        [&](FactorDic& d) { d.bReplaceDot = !d.bReplaceDot; },
        [&](FactorDic& d) { d.gFindTerm1 += QLatin1Char('A'); },
        [&](FactorDic& d) { d.gBoxColor = Color::rgb(float(pick(3)) / 2, 0, 0); },
        [&](FactorDic& d) { d.gCodonTableArray[0].Count[pick(64)] += 1; },
        [&](FactorDic& d) { // the library names a row
            if (!d.gRootDic || pick(4) == 0) d.gRootDic = LibraryDic::makeRoot(QStringLiteral("All%1").arg(pick(3)));
            if (auto s = anyRow(d)) d.gRootDic->Array[0]->Array.push_back(LibraryDic::makeSequenceItem(s, pick(2)));
        },
        [&](FactorDic& d) { // draw a box
            if (auto s = anyRow(d))
                d.gBoxArray.push_back(alxtest::record<BoxDic>(s, qint64(pick(5)), qint64(5 + pick(5))));
        },
        [&](FactorDic& d) {
            if (auto s = anyRow(d)) d.gSelectedDicArray.push_back(alxtest::record<SelectionDic>(s, 1, qint64(pick(6))));
        },
        [&](FactorDic& d) {
            if (auto s = anyRow(d)) d.gFindDicArrayR.push_back(alxtest::record<FindDic>(s, 2, 3));
        },
        [&](FactorDic& d) { // edit a box
            if (!d.gBoxArray.empty()) {
                BoxDic& b = *d.gBoxArray[pick(d.gBoxArray.size())];
                if (pick(2))
                    b.Property = qint64(pick(3));
                else
                    b.charNo2 += 1;
            }
        },
        [&](FactorDic& d) { // drop a record
            if (!d.gSelectedDicArray.empty())
                d.gSelectedDicArray.erase(d.gSelectedDicArray.begin() + long(pick(d.gSelectedDicArray.size())));
            else if (!d.gBoxArray.empty())
                d.gBoxArray.pop_back();
        },
        [&](FactorDic& d) { // a new row
            auto s = makeRow("new", QByteArray("ACGTTGCA").left(int(1 + pick(8))), pick(3) == 0 ? 6 : 0);
            d.gSequenceArray.insert(d.gSequenceArray.begin() + long(pick(d.gSequenceArray.size() + 1)), s);
            d.gSuperSeqArray.push_back(s);
        },
        [&](FactorDic& d) { // delete a row with its records
            if (d.gSuperSeqArray.size() <= 2) return;
            const SequencePtr s = d.gSuperSeqArray[pick(d.gSuperSeqArray.size())];
            removeRecordsOf(d, s);
            std::erase(d.gSequenceArray, s);
            std::erase(d.gSuperSeqArray, s);
        },
        [&](FactorDic& d) { // hide a row, parking its boxes
            if (d.gSequenceArray.size() <= 1) return;
            const SequencePtr s = anyRow(d);
            std::erase(d.gSequenceArray, s);
            for (auto it = d.gBoxArray.begin(); it != d.gBoxArray.end();) {
                if ((*it)->Sequence == s) {
                    d.gDeltaBoxArray.push_back(*it);
                    it = d.gBoxArray.erase(it);
                } else {
                    ++it;
                }
            }
        },
        [&](FactorDic& d) { // show the hidden rows again
            for (const auto& s : d.gSuperSeqArray)
                if (std::find(d.gSequenceArray.begin(), d.gSequenceArray.end(), s) == d.gSequenceArray.end())
                    d.gSequenceArray.push_back(s);
            d.gBoxArray.insert(d.gBoxArray.end(), d.gDeltaBoxArray.begin(), d.gDeltaBoxArray.end());
            d.gDeltaBoxArray.clear();
        },
        [&](FactorDic& d) { // rows replaced by equal copies
            std::unordered_map<const Sequence*, SequencePtr> copies;
            auto copyOf = [&copies](const SequencePtr& s) {
                SequencePtr& c = copies[s.get()];
                if (!c) c = s->copyWithZone();
                return c;
            };
            for (auto& s : d.gSuperSeqArray)
                s = copyOf(s);
            for (auto& s : d.gSequenceArray)
                s = copyOf(s);
            for (auto& r : d.gBoxArray)
                r->Sequence = copyOf(r->Sequence);
            for (auto& r : d.gSelectedDicArray)
                r->Sequence = copyOf(r->Sequence);
            for (auto& r : d.gFindDicArrayF)
                r->Sequence = copyOf(r->Sequence);
            for (auto& r : d.gFindDicArrayR)
                r->Sequence = copyOf(r->Sequence);
            for (auto& r : d.gDeltaBoxArray)
                r->Sequence = copyOf(r->Sequence);
        },
        [&](FactorDic& d) { // rows change places
            if (d.gSequenceArray.size() > 1)
                std::swap(d.gSequenceArray[pick(d.gSequenceArray.size())], d.gSequenceArray.back());
            if (pick(2)) std::reverse(d.gSuperSeqArray.begin(), d.gSuperSeqArray.end());
        },
        [](FactorDic&) {}, // a change that changes nothing
    };

    int undos = 0, redos = 0, refused = 0;
    for (int step = 0; step < 6000; ++step) {
        SCOPED_TRACE(testing::Message() << "step " << step);
        const size_t roll = pick(100);
        if (roll < 50) {
            undo.changeWillOccur(live);
            ASSERT_TRUE(sameRowIdentities(live, *undo.snapshot(undo.count() - 1)));
            states.resize(cur + 1);
            edits[pick(edits.size())](live);
            if (!sameState(live, states[cur])) {
                states.push_back(deepCopy(live));
                ++cur;
            }
        } else if (roll < 95) {
            const bool back = roll < 75;
            const bool expected = back ? cur > 0 : cur + 1 < states.size();
            const FactorDic before = deepCopy(live);
            const qint64 mode = live.gTheMode;
            const bool moved = back ? undo.myUndo(live) : undo.myRedo(live);
            ASSERT_EQ(moved, expected);
            if (moved) {
                cur = back ? cur - 1 : cur + 1;
                (back ? undos : redos) += 1;
                ASSERT_FALSE(sameState(live, before)) << "stepped to the state it started from";
            } else {
                ++refused;
            }
            ASSERT_TRUE(sameState(live, states[cur]));
            EXPECT_EQ(live.gTheMode, mode);
            ASSERT_TRUE(recordsNameOwnRows(live));
        } else if (roll < 98) {
            live.gTheMode = 1 - live.gTheMode; // no undo step
        } else {
            undo.clear();
            states = {deepCopy(live)};
            cur = 0;
        }
        ASSERT_EQ(undo.canRedo(), cur + 1 < states.size());
        if (cur > 0) {
            ASSERT_TRUE(undo.canUndo());
        }
    }
    // The run took every path many times.
    EXPECT_GT(undos, 500);
    EXPECT_GT(redos, 200);
    EXPECT_GT(refused, 100);
}

// A history over its memory budget drops its oldest steps: the rest undo and redo exactly, by the usual rules.
TEST(SnapshotUndo, OldestStepsGoWhenTheBudgetIsPassed) {
    FactorDic live;
    for (const char* name : {"a", "b", "c", "d"}) {
        const SequencePtr s = makeRow(name, QByteArray(10000, 'A'));
        live.gSequenceArray.push_back(s);
        live.gSuperSeqArray.push_back(s);
    }
    SnapshotUndo undo;
    const qint64 budget = 100000; // the document and about six changed copies of one row
    undo.setMemoryBudget(budget);
    std::vector<QByteArray> states{live.gSequenceArray[0]->gSequence()};
    for (int step = 1; step <= 20; ++step) {
        undo.changeWillOccur(live);
        live.gSequenceArray[0]->gSequence() = QByteArray(10000, char('A' + step));
        states.push_back(live.gSequenceArray[0]->gSequence());
        EXPECT_LE(undo.memoryBytes(), budget);
        EXPECT_TRUE(undo.canUndo());
        EXPECT_FALSE(undo.canRedo());
        EXPECT_EQ(undo.gUndoCounter(), -1);
    }
    const qsizetype kept = undo.count();
    EXPECT_GE(kept, 3);
    EXPECT_LT(kept, 20) << "steps were dropped";

    // Undo goes back through the kept steps to the oldest one, exactly, and no further.
    qsizetype undone = 0;
    while (undo.myUndo(live)) {
        ++undone;
        EXPECT_EQ(live.gSequenceArray[0]->gSequence(), states[states.size() - 1 - size_t(undone)]);
        EXPECT_EQ(live.gSequenceArray[1]->gSequence(), QByteArray(10000, 'A'));
    }
    // The first undo keeps the live state for redo, and the budget lets one more old step go.
    EXPECT_EQ(undone, kept - 1);
    EXPECT_FALSE(undo.canUndo());
    EXPECT_EQ(undo.gUndoCounter(), 0);
    EXPECT_LE(undo.memoryBytes(), budget);
    // Redo comes back to the newest state.
    while (undo.myRedo(live))
        ;
    EXPECT_EQ(live.gSequenceArray[0]->gSequence(), states.back());
    EXPECT_FALSE(undo.canRedo());

    // A change after an undo drops the redo tail, as without a budget.
    ASSERT_TRUE(undo.myUndo(live));
    undo.changeWillOccur(live);
    live.gSequenceArray[0]->gSequence() = QByteArray(10000, 'z');
    EXPECT_FALSE(undo.canRedo());
    ASSERT_TRUE(undo.myUndo(live));
    EXPECT_EQ(live.gSequenceArray[0]->gSequence(), states[states.size() - 2]);
}
