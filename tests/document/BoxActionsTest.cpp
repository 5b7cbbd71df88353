/*
 * Checks the document's box display switches and its bulk box action on small documents built in
 * memory. The action takes a tag for what to do, a filter for which boxes to take, and a colour:
 * tags 1 and 2 set an arrow shape, 97 sets the colour, 98 removes it and 99 deletes. Tests fill
 * the document's arrays directly, call the action, then look at the boxes and the undo count. The
 * palindrome filters are also compared with an external program, and that test is skipped where
 * the program is not installed.
 */
#include "document/MyDocument.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <map>
#include <random>

using namespace alxtest;

namespace {

// The document is declared after the defaults it is built on, so it is destroyed before them.
struct BulkFixture {
    PrivateDefaults defaults;
    std::unique_ptr<MyDocument> doc;
    BulkFixture() {
        MyDocument::initialize(*defaults);
        doc = std::make_unique<MyDocument>(*defaults);
    }
    FactorDic& dic() { return doc->factorDic(); }
    SequencePtr add(const QByteArray& residues) {
        auto s = std::make_shared<Sequence>();
        s->setgSequenceName(QStringLiteral("r%1").arg(dic().gSequenceArray.size()));
        s->setgSequence(residues);
        dic().gSequenceArray.push_back(s);
        dic().gSuperSeqArray.push_back(s);
        return s;
    }
    // Columns count from 1 and include both ends. Without a property the box is a normal one,
    // which filter 0 picks.
    BoxDicPtr box(const SequencePtr& s, qint64 c1, qint64 c2, std::optional<qint64> property = std::nullopt) {
        auto b = record<BoxDic>(s, c1, c2);
        b->Property = property;
        dic().gBoxArray.push_back(b);
        return b;
    }
};

} // namespace

TEST(BoxActions, DisplaySwitches) {
    BulkFixture fx;
    int signals = 0;
    QObject::connect(fx.doc.get(), &MyDocument::boxDisplayChanged, [&] { ++signals; });
    for (qint64 tag : {0, 1, 2, 3, 4, 5, 86})
        EXPECT_TRUE(fx.doc->boxDisplayMatrix(tag)) << tag;
    for (qint64 tag : {6, 7, 85, 87, 100, -1})
        EXPECT_FALSE(fx.doc->boxDisplayMatrix(tag)) << tag; // no switch carries it
    fx.doc->setBoxDisplay(86, false);
    EXPECT_FALSE(fx.doc->boxDisplayMatrix(86));
    EXPECT_TRUE(fx.doc->boxDisplayMatrix(5));
    fx.doc->setBoxDisplay(86, false); // unchanged: no signal
    fx.doc->setBoxDisplay(7, true);   // no such switch
    // Three calls, one signal: only the first of them changed a switch.
    EXPECT_EQ(signals, 1);
    EXPECT_FALSE(fx.doc->boxDisplayMatrix(7));
}

TEST(BoxActions, FiltersAndActions) {
    BulkFixture fx;
    const SequencePtr s = fx.add("GAATTCAAGAATTGAAACGT");
    // The boxes cover GAATTC, GAATTG and AAACGT. Only the first equals its own reverse complement.
    const BoxDicPtr palindrome = fx.box(s, 1, 6), near = fx.box(s, 9, 14), arrow = fx.box(s, 15, 20, 1);
    // Tag 1 with filter 0: every normal box becomes a forward arrow.
    EXPECT_TRUE(fx.doc->deleteAllBOXs(1, 0, Color::red()));
    EXPECT_EQ(palindrome->Property, 1);
    EXPECT_EQ(near->Property, 1);
    // Two boxes changed in one action make one undo step.
    EXPECT_EQ(fx.doc->undoCount(), 1);
    // Nothing left to change: no undo step.
    EXPECT_FALSE(fx.doc->deleteAllBOXs(1, 0, Color::red()));
    EXPECT_EQ(fx.doc->undoCount(), 1);
    // Colour, then no colour, for the shape filter.
    const Color blue = Color::rgb(0, 0, 1);
    // After the first action all three boxes have Property 1, so filter 1 no longer singles out
    // the last one.
    EXPECT_TRUE(fx.doc->deleteAllBOXs(97, 1, blue));
    EXPECT_EQ(arrow->BoxColor, blue);
    EXPECT_TRUE(fx.doc->deleteAllBOXs(98, 100, blue));
    EXPECT_FALSE(arrow->BoxColor.has_value());
    // Delete with the palindrome filter: GAATTC goes, GAATTG stays.
    EXPECT_TRUE(fx.doc->deleteAllBOXs(99, 101, blue));
    EXPECT_EQ(fx.dic().gBoxArray, (BoxDicArray{near, arrow}));
    // Filter 102 is the opposite of 101 and takes the two boxes that are not palindromes.
    EXPECT_TRUE(fx.doc->deleteAllBOXs(99, 102, blue));
    EXPECT_TRUE(fx.dic().gBoxArray.empty());
    // Five actions changed something: arrows, colour, no colour and two deletions. The repeated
    // one added no step.
    EXPECT_EQ(fx.doc->undoCount(), 5);
    fx.doc->myUndo();
    EXPECT_EQ(fx.dic().gBoxArray.size(), 2u);
}

TEST(BoxActions, ParkedBoxesOfHiddenRowsStay) {
    BulkFixture fx;
    const SequencePtr s = fx.add("ACGTACGT");
    fx.box(s, 1, 4);
    auto parked = record<BoxDic>(s, 2, 5);
    fx.dic().gDeltaBoxArray.push_back(parked);
    fx.doc->deleteAllBOXs(99, 100, Color::red());
    EXPECT_TRUE(fx.dic().gBoxArray.empty());
    // Boxes in gDeltaBoxArray are outside the bulk action's reach, even when the filter empties
    // gBoxArray.
    EXPECT_EQ(fx.dic().gDeltaBoxArray.size(), 1u);
}

// The palindrome filters pick exactly the boxes whose residues equal their reverse complement by EMBOSS revseq.
TEST(BoxActions, PalindromeFiltersAgreeWithRevseq) {
    const QString revseq = findProgram(QStringLiteral("revseq"));
    if (revseq.isEmpty()) GTEST_SKIP() << "revseq (EMBOSS) is not on PATH; scripts/test installs the emboss package";
    // A fixed seed gives the same residues on every run.
    std::mt19937 rng(19);
    QByteArray residues;
    for (int i = 0; i < 4000; ++i)
        residues += "ACGT"[rng() % 4];
    std::vector<QByteArray> texts;
    for (int i = 0; i < 300; ++i) {
        const qint64 len = 2 + qint64(rng() % 7);
        // Lengths run from 2 to 8 and starts stay below 3990, so no text is cut short at the end
        // of the residues.
        QByteArray text = residues.mid(qsizetype(rng() % (4000 - 10)), len);
        if (i % 3 == 0) { // make some palindromes
            // The first half is followed by its reverse complement: ACG becomes ACGCGT. An odd
            // length loses one residue, 7 giving 6.
            QByteArray half = text.left(len / 2), rc;
            for (auto it = half.rbegin(); it != half.rend(); ++it)
                rc += *it == 'A' ? 'T' : *it == 'C' ? 'G' : *it == 'G' ? 'C' : 'A';
            text = half + rc;
        }
        texts.push_back(text);
    }
    // One row per box, so that each box holds exactly its text; revseq reads them all at once.
    BulkFixture doc;
    std::vector<BoxDicPtr> boxes;
    QTemporaryDir dir;
    QFile fasta(dir.filePath(QStringLiteral("boxes.fa")));
    ASSERT_TRUE(fasta.open(QIODevice::WriteOnly));
    for (size_t i = 0; i < texts.size(); ++i) {
        boxes.push_back(doc.box(doc.add(texts[i]), 1, texts[i].size()));
        fasta.write(">b" + QByteArray::number(qulonglong(i)) + "\n" + texts[i] + "\n");
    }
    // Closing flushes the buffered records; revseq opens the file by name.
    fasta.close();
    bool ok = false;
    const QByteArray out =
        runProgram(revseq,
                   {QStringLiteral("-sequence"), fasta.fileName(), QStringLiteral("-outseq"), QStringLiteral("stdout"),
                    QStringLiteral("-osformat2"), QStringLiteral("fasta"), QStringLiteral("-auto")},
                   {}, &ok);
    ASSERT_TRUE(ok);
    const std::map<QByteArray, QByteArray> reversed = fastaByName(out);
    std::vector<bool> palindromic;
    for (size_t i = 0; i < texts.size(); ++i) {
        auto it = reversed.find("b" + QByteArray::number(qulonglong(i)));
        ASSERT_NE(it, reversed.end());
        // Upper case on both sides, so that only the residues decide.
        palindromic.push_back(it->second.toUpper() == texts[i]);
    }
    // A hundred palindromes were built on purpose. A low count would mean that the comparison
    // itself had gone wrong and the checks below prove little.
    ASSERT_GT(std::count(palindromic.begin(), palindromic.end(), true), 50);
    // The filters look at residues, not at shape, so the first action does not change what the
    // second one picks.
    doc.doc->deleteAllBOXs(1, 101, Color::red()); // palindromic boxes become forward arrows
    doc.doc->deleteAllBOXs(2, 102, Color::red()); // the others reverse arrows
    for (size_t i = 0; i < boxes.size(); ++i)
        EXPECT_EQ(boxes[i]->Property, palindromic[i] ? 1 : 2) << texts[i].constData();
}
