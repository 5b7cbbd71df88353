// Random typing, deleting, sliding and pressing on random documents. Every residue is a character
// of its own in its row, so a record's characters can be followed through every edit.
#include "EditingFixture.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

using namespace alxtest;

namespace {

// Sixty-two distinct characters. A row takes at most 18 of them from its own shuffled copy, so
// none repeats within a row, though two rows may share one.
const QByteArray kPool = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// Keyed by the address of the live row or record, so a lookup after an edit only works where the
// edit changed that object in place.
struct State {
    std::map<const Sequence*, QByteArray> residues;
    std::map<const Sequence*, std::map<char, SeqPos>> positions;
    std::map<const SelectionDic*, std::set<char>> covered;
};

// Gaps and columns that yield 0 are left out, so two ranges that differ only in the gaps they
// include give the same set.
std::set<char> charactersOf(const SelectionDic& r) {
    std::set<char> out;
    for (qint64 m = r.charNo; m <= r.charNo2; ++m) {
        const char c = r.Sequence->residueAtColumn(m);
        if (c && c != '-') out.insert(c);
    }
    return out;
}

class RandomEdits {
public:
    // Builds a document with 2 to 5 shown rows and one hidden row. All choices come from the seed,
    // so a failing seed can be run again.
    explicit RandomEdits(unsigned seed) : rng(seed) {
        FactorDic& d = fx.dic();
        d.gCharPerLine = pick(3, 12);
        d.gBoxMargin = pick(0, 1);
        const int rows = pick(2, 5);
        // Runs one past the shown rows: with rows at 3, r 0 to 2 are shown and r 3 is the hidden
        // one.
        for (int r = 0; r <= rows; ++r) {
            QByteArray pool = kPool;
            std::shuffle(pool.begin(), pool.end(), rng);
            QByteArray s;
            // The pool is indexed by column, so a gap skips its character and the remaining ones
            // stay distinct.
            for (int i = 0, n = pick(1, 18); i < n; ++i)
                s.append(chance(35) ? '-' : pool.at(i));
            // A row of gaps alone would have no residue to follow, so it gets one.
            if (s.count('-') == s.size()) s[0] = pool.at(0);
            auto seq = row(qPrintable(QStringLiteral("r%1").arg(r)), s.constData(), pick(0, 14), pick(-8, 3));
            if (chance(40)) {
                seq->gSequenceDic().waveSamples = 4000;
                std::vector<SeqPos> pos;
                // Every column gets a peak, gaps included. The positions all differ, so a peak
                // that moved to another residue shows up. The last possible one, 100 + 30 * 17 =
                // 610, lies well inside the 4000 samples.
                for (qsizetype i = 0; i < s.size(); ++i)
                    pos.push_back(SeqPos(100 + 30 * i));
                seq->setPosition(SharedArray<SeqPos>(pos));
                for (auto set : {&Sequence::setA, &Sequence::setC, &Sequence::setG, &Sequence::setT})
                    ((*seq).*set)(SharedArray<SeqSample>(std::vector<SeqSample>(4000, 1)));
            }
            // Being only in gSuperSeqArray, this row is never picked by a step, yet the checks
            // still cover it and its box.
            if (r == rows) { // hidden, with a parked box
                d.gSuperSeqArray.push_back(seq);
                d.gDeltaBoxArray.push_back(record<BoxDic>(seq, seq->gFrontSpace() + 1, seq->gFrontSpace() + 1));
            } else {
                fx.add(seq);
                for (int k = pick(0, 2); k-- > 0;)
                    addRange(seq, chance(50) ? Kind::Box : Kind::Hit);
            }
        }
        fx.layout();
        fx.view.tidyDocument();
        fx.view.makeBOXs();
        // Copied after the tidy-up, so anything the tidy-up changes belongs to the start state and
        // is not reported as a difference after the undo.
        start = deepCopy(d);
    }

    // Makes one random edit through the keyboard or the slider, then compares the document with
    // what was noted just before it. The cursor, column mode and selections of the previous step
    // are cleared first.
    void step(int i) {
        FactorDic& d = fx.dic();
        fx.view.bCursor = false;
        fx.view.gbCommandShift = false;
        d.gSelectedDicArray.clear();
        d.bUseCapsLock = chance(20);
        const quint32 caps = chance(50) ? quint32(AlphaShiftKeyMask) : 0u;
        const quint32 shift = chance(30) ? quint32(ShiftKeyMask) : 0u;
        const SequencePtr s = d.gSequenceArray[size_t(pick(0, int(d.gSequenceArray.size()) - 1))];
        // Columns count from 1 after the front space: with f = 3 and L = 5 the residues are at 4
        // to 8. The cursor stands after a column, so it may be anywhere from 3, before the first
        // residue, to 8.
        const qint64 f = s->gFrontSpace(), L = s->gSequence().size();
        QString what;
        const int kind = pick(0, 7);
        // Selections first: they are no edit of their own.
        if (kind >= 3 && kind <= 6) selectRanges(kind == 4);
        if (kind == 3 && chance(30)) selectColumns();
        // Two records of the same moment: the snapshot follows live objects by address, while the
        // deep copy is compared by value to tell whether anything changed.
        const State before = snapshot();
        const FactorDic copy = deepCopy(d);
        const qsizetype steps = fx.doc->undoCount();
        switch (kind) {
        case 0: {
            const qint64 n = pick64(f, f + L);
            // With the caps flag neither case of the character may be in the row, so its
            // characters stay distinct whichever case gets stored.
            const char c = unusedIn(*s, caps != 0);
            fx.cursorAfter(s, n);
            fx.key(char16_t(c), caps | shift);
            what = QStringLiteral("typed %1 after %2 of %3").arg(QChar(c)).arg(n).arg(s->gSequenceName());
            break;
        }
        case 1: {
            const qint64 n = pick64(f, f + L);
            fx.cursorAfter(s, n);
            fx.key(DeleteCharacter, caps | shift);
            what = QStringLiteral("delete after %1 of %2").arg(n).arg(s->gSequenceName());
            break;
        }
        case 2: {
            fx.cursorAfter(s, pick64(f, f + L));
            const char16_t keys[] = {UpArrowFunctionKey, DownArrowFunctionKey, LeftArrowFunctionKey,
                                     RightArrowFunctionKey};
            for (int k = pick(1, 4); k-- > 0;)
                fx.key(keys[pick(0, 3)]);
            // The arrows may have moved the cursor to another row, so the character must be new to
            // all shown rows, not just to s.
            fx.key(char16_t(unusedEverywhere()));
            what = QStringLiteral("arrows, then typing");
            break;
        }
        case 3:
            fx.key(DeleteCharacter, caps | shift);
            what = QStringLiteral("delete selections%1").arg(fx.view.gbCommandShift ? " (columns)" : "");
            break;
        case 4:
            // Every selected row receives this same character, so it must be missing from each of
            // them.
            fx.key(char16_t(unusedEverywhere()), caps);
            what = QStringLiteral("typed over selections");
            break;
        case 5: {
            // One to six columns either way, never zero.
            const qint64 n = pick(1, 6) * (chance(50) ? -1 : 1);
            fx.keys.sliding().slideButton(n);
            what = QStringLiteral("slide %1").arg(n);
            break;
        }
        case 6:
            fx.key(chance(50) ? LeftArrowFunctionKey : RightArrowFunctionKey, ShiftKeyMask);
            what = QStringLiteral("press");
            break;
        default:
            d.gSelectedDicArray = {record<SelectionDic>(s, 0, 0)};
            fx.key(chance(50) ? UpArrowFunctionKey : DownArrowFunctionKey, shift);
            // This selection was added after the copy was taken. Left in place, it could count as
            // a change that no undo step accounts for.
            d.gSelectedDicArray.clear();
            what = QStringLiteral("row move");
            break;
        }
        SCOPED_TRACE(QStringLiteral("step %1: %2").arg(i).arg(what).toStdString());
        check(before, copy, steps, kind == 7);
    }

    // The selections and bUseCapsLock are set directly by the steps, outside any undo step, so
    // undoing cannot bring them back and they are reset by hand before the comparison.
    void undoToStart() {
        fx.undoAll();
        FactorDic& d = fx.dic();
        d.gSelectedDicArray.clear();
        d.bUseCapsLock = start.bUseCapsLock;
        QString why;
        EXPECT_TRUE(sameFactorDic(d, start, &why)) << why.toStdString();
    }

    EditFixture fx;

private:
    enum class Kind { Box, Hit };

    // Both bounds are included. The standard leaves the distribution's algorithm to the library,
    // so a seed may give different documents with another standard library.
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
    qint64 pick64(qint64 lo, qint64 hi) { return std::uniform_int_distribution<qint64>(lo, hi)(rng); }
    bool chance(int percent) { return pick(1, 100) <= percent; }

    void addRange(const SequencePtr& s, Kind kind) {
        const qint64 f = s->gFrontSpace(), L = s->gSequence().size();
        // A range covers one to five columns and ends with the row: with f = 3 and L = 5, a = 6
        // allows b from 6 to 8. The row must hold at least one column.
        const qint64 a = pick64(f + 1, f + L), b = pick64(a, std::min(f + L, a + 4));
        if (kind == Kind::Box)
            fx.dic().gBoxArray.push_back(record<BoxDic>(s, a, b));
        else
            fx.dic().gFindDicArrayF.push_back(record<FindDic>(s, a, b));
    }

    // At most one range per row when typing over them (each row then takes the typed character once),
    // else up to two apart.
    void selectRanges(bool onePerRow) {
        for (const SequencePtr& s : fx.dic().gSequenceArray) {
            const qint64 f = s->gFrontSpace(), L = s->gSequence().size();
            qint64 from = f + 1;
            for (int k = onePerRow ? 1 : 2; k-- > 0 && from <= f + L;) {
                // A skipped try still uses up k, so a row may end up with no range at all.
                if (!chance(50)) continue;
                const qint64 a = pick64(from, f + L), b = pick64(a, std::min(f + L, a + 5));
                fx.dic().gSelectedDicArray.push_back(record<SelectionDic>(s, a, b));
                // Leaves at least one free column between two ranges: after 2..4 the next one
                // starts at 6 or later.
                from = b + 2;
            }
        }
        if (!onePerRow && chance(20) && !fx.dic().gSelectedDicArray.empty()) {
            // An overlapping pair, as the trimming can leave them.
            const SelectionDicPtr r = fx.dic().gSelectedDicArray.front();
            // The same columns in a separate record, which the snapshot then follows on its own.
            fx.dic().gSelectedDicArray.push_back(record<SelectionDic>(r->Sequence, r->charNo, r->charNo2));
        }
    }

    // Replaces the ranges by one block of up to five columns across all shown rows, cut to the
    // residues each row has there.
    void selectColumns() {
        FactorDic& d = fx.dic();
        d.gSelectedDicArray.clear();
        const qint64 a = pick64(1, fx.view.gSeqLenMax()), b = pick64(a, std::min(fx.view.gSeqLenMax(), a + 4));
        for (const SequencePtr& s : d.gSequenceArray) {
            const qint64 f = s->gFrontSpace(), L = s->gSequence().size();
            const qint64 x = std::max(a, f + 1), y = std::min(b, f + L);
            // For a block of 3..6, a row on columns 5..9 gets 5..6. A row the block misses has x >
            // y and gets no record.
            if (x <= y) d.gSelectedDicArray.push_back(record<SelectionDic>(s, x, y));
        }
        // The view is given the uncut block, which may be wider than any single row's record. The
        // flag is reset when the next step starts.
        fx.view.gbCommandShift = true;
        fx.view.gCSCharNo = a;
        fx.view.gCSCharNo2 = b;
    }

    // Draws at random until a character fits. The limit on tries only ensures that the loop ends
    // when none does, and then a used character is returned.
    char unusedIn(const Sequence& s, bool bothCases) {
        for (int tries = 0;; ++tries) {
            const char c = kPool.at(pick(0, int(kPool.size()) - 1));
            const bool used = s.gSequence().contains(c) ||
                              (bothCases && (s.gSequence().contains(char(QChar::toLower(uint(uchar(c))))) ||
                                             s.gSequence().contains(char(QChar::toUpper(uint(uchar(c)))))));
            if (!used || tries > 1000) return c;
        }
    }
    // Scans in pool order but passes over upper case, so the first choice is 'a'. Only when all 36
    // lower-case letters and digits are taken does it fall back to '0'.
    char unusedEverywhere() {
        for (const char c : kPool) {
            bool used = false;
            for (const SequencePtr& s : fx.dic().gSequenceArray)
                used =
                    used || s->gSequence().contains(c) || s->gSequence().contains(char(QChar::toLower(uint(uchar(c)))));
            if (!used && !(c >= 'A' && c <= 'Z')) return c;
        }
        return '0';
    }

    State snapshot() const {
        State st;
        // dic() is not a const method, hence the cast; nothing is changed through it.
        const FactorDic& d = const_cast<EditFixture&>(fx).dic();
        for (const SequencePtr& s : d.gSuperSeqArray) {
            // QByteArray shares its data and copies on write, so this keeps the old residues when
            // the row is edited.
            st.residues[s.get()] = s->gSequence();
            if (s->hasTrace())
                for (qsizetype i = 0; i < s->gSequence().size(); ++i)
                    if (s->gSequence().at(i) != '-')
                        st.positions[s.get()][s->gSequence().at(i)] = s->Position()[size_t(i)];
        }
        // Generic because the arrays hold different record types. Parked boxes are not noted, so
        // check() tests only their bounds.
        auto note = [&st](const auto& array) {
            for (const auto& r : array)
                if (!r->isNameRecord()) st.covered[r.get()] = charactersOf(*r);
        };
        note(d.gSelectedDicArray);
        note(d.gBoxArray);
        note(d.gFindDicArrayF);
        return st;
    }

    void check(const State& before, const FactorDic& copy, qsizetype steps, bool rowMove) {
        FactorDic& d = fx.dic();
        // One undo step exactly when the document changed.
        QString why;
        const bool changed = !sameFactorDic(copy, d, &why);
        // Also covers keys that do nothing, such as deleting with no selection: those must not
        // leave an empty undo step.
        EXPECT_EQ(fx.doc->undoCount(), steps + (changed ? 1 : 0)) << why.toStdString();
        for (const SequencePtr& s : d.gSuperSeqArray) {
            const QByteArray& now = s->gSequence();
            // at() throws for a row the snapshot does not know, so no step may add a row.
            const QByteArray& old = before.residues.at(s.get());
            // Residues keep their order; trace peaks stay with their residues.
            QByteArray kept, oldKept;
            // Compares the residues present both before and after, in each order. If "AB-CD" loses
            // C and gains x after A, it becomes "AxB-D", and both strings are "ABD".
            for (const char c : now)
                if (c != '-' && old.contains(c)) kept.append(c);
            for (const char c : old)
                if (c != '-' && now.contains(c)) oldKept.append(c);
            EXPECT_EQ(kept, oldKept) << qPrintable(s->gSequenceName());
            if (s->hasTrace()) {
                // The loop below indexes the peaks by column, so a length mismatch has to end the
                // check here.
                ASSERT_EQ(qsizetype(s->Position().size()), now.size()) << qPrintable(s->gSequenceName());
                const auto& pos =
                    before.positions.count(s.get()) ? before.positions.at(s.get()) : std::map<char, SeqPos>{};
                for (qsizetype i = 0; i < now.size(); ++i) {
                    const auto it = pos.find(now.at(i));
                    // Residues typed in this step have no earlier peak and are passed over.
                    if (now.at(i) != '-' && it != pos.end()) {
                        EXPECT_EQ(s->Position()[size_t(i)], it->second);
                    }
                }
            }
        }
        // Each range must run forwards and lie wholly on its row's columns, front + 1 to front +
        // length. Name records stand on no residues and are exempt.
        auto onResidues = [](const auto& array) {
            for (const auto& r : array) {
                if (r->isNameRecord()) continue;
                const qint64 f = r->Sequence->gFrontSpace(), L = r->Sequence->gSequence().size();
                EXPECT_TRUE(f + 1 <= r->charNo && r->charNo <= r->charNo2 && r->charNo2 <= f + L)
                    << qPrintable(r->Sequence->gSequenceName()) << " " << r->charNo << ".." << r->charNo2 << " on " << f
                    << "+" << L;
            }
        };
        onResidues(d.gSelectedDicArray);
        onResidues(d.gBoxArray);
        onResidues(d.gFindDicArrayF);
        onResidues(d.gDeltaBoxArray);
        // A record still held covers the characters it covered, less the deleted, plus maybe new ones.
        auto follows = [&](const auto& array) {
            for (const auto& r : array) {
                const auto it = before.covered.find(r.get());
                // Records created by the step have no earlier set to compare with. Those it
                // removed are no longer in the array and are not visited.
                if (it == before.covered.end() || r->isNameRecord()) continue;
                const QByteArray& old = before.residues.at(r->Sequence.get());
                const QByteArray& now = r->Sequence->gSequence();
                std::set<char> was, is;
                // If a record covered B, C and D, and the edit deletes C and types x inside, it
                // now covers B, x and D: both sets are {B, D}. Had it spread onto a neighbouring
                // A, only the second set would hold A.
                for (const char c : it->second)
                    if (now.contains(c)) was.insert(c);
                for (const char c : charactersOf(*r))
                    if (old.contains(c)) is.insert(c);
                EXPECT_EQ(is, was) << qPrintable(r->Sequence->gSequenceName()) << " " << r->charNo << ".."
                                   << r->charNo2;
            }
        };
        follows(d.gSelectedDicArray);
        follows(d.gBoxArray);
        follows(d.gFindDicArrayF);
        if (fx.view.bCursor && !rowMove) {
            const auto [s, n] = fx.cursor();
            // s is dereferenced next, so a cursor that is on no row must stop the check here.
            ASSERT_TRUE(s);
            EXPECT_TRUE(s->gFrontSpace() <= n && n <= s->gFrontSpace() + s->gSequence().size());
        }
    }

    std::mt19937 rng;
    FactorDic start;
};

// Up to 150 documents with 30 edits each, every one undone back to its start.
TEST(EditingProperty, RandomEditsKeepRecordsAndTracesOnTheirResiduesAndUndoToTheStart) {
    for (unsigned seed = 1; seed <= 150; ++seed) {
        SCOPED_TRACE(seed);
        RandomEdits run(seed);
        for (int i = 0; i < 30; ++i) {
            run.step(i);
            // A failed ASSERT only leaves check(), so the run is stopped here; further steps on a
            // broken document would only pile up failures that follow from the first.
            if (::testing::Test::HasFailure()) return;
        }
        run.undoToStart();
        if (::testing::Test::HasFailure()) return;
    }
}

} // namespace
