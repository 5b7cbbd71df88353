#include "views/AminoView2.h"

#include "analysis/CodonTranslator.h"
#include "formats/DocumentArchive.h"
#include "views/ViewFixtures.h"

#include <gtest/gtest.h>

#include <random>

using alxtest::record;
using alxtest::row;

namespace {

std::shared_ptr<const CodonTranslator> universal() {
    static const CodonTableDic table = CodonTableDic::universal();
    static const auto t = std::make_shared<const CodonTranslator>(&table);
    return t;
}

qint64 floorDiv(qint64 a, qint64 b) {
    return a / b - ((a % b != 0 && (a < 0) != (b < 0)) ? 1 : 0);
}

struct Translated {
    alxtest::ViewFixture nt;
    FixedTextMetrics metrics;
    MyView aminoView{&metrics};
    AminoView2 amino{aminoView};

    void refresh(qint64 frame) {
        amino.setFrame(frame);
        amino.setFactorDic(*nt.dic, universal());
    }
    const Sequence& rowAt(size_t i) const { return *amino.factorDic()->gSequenceArray.at(i); }
};

TEST(AminoView2, RowsByFrameFrontSpaceAndStart) {
    struct Case {
        const char* residues;
        qint64 front, start, frame;
        const char* out;
        qint64 outFront, outStart;
    };
    const Case cases[] = {
        {"ATGGCC", 0, 0, 1, "MA", 0, 0},   // two amino acids, numbered 1 and 2
        {"ATGGCC", 0, 0, 2, "xWX", 0, -1}, // A alone, TGG, then CC
        {"ATGGCC", 0, 0, 3, "XGx", 0, -1}, // AT, GGC, then C
        {"ATGGCC", 4, 0, 1, "XGx", 1, 0},  // columns 5..6 first, in translated column 2
        {"ATGGCC", 1, 0, 2, "MA", 1, 0},   // the row starts on a codon of frame 2
        {"ATGGCC", 2, 0, 2, "XGx", 1, 0},
        {"ATGGCC", 5, 10, 3, "MA", 2, 3},
        {"ATG", 0, -7, 1, "M", 0, -2},
        {"", 0, 0, 1, "", 0, 0}, // an empty row stays empty
        {"", 4, 0, 2, "", 2, 0},
        {"A", 0, 0, 3, "x", 0, -1}, // one residue where two lead: "x", not more than it has
        {"AT", 0, 0, 3, "X", 0, -1},
        {"A", 0, 0, 2, "x", 0, -1},
        {"AT", 0, 0, 1, "X", 0, 0},
        {"atg---ATN", 0, 0, 1, "M-?", 0, 0},
    };
    for (const Case& c : cases) {
        Translated t;
        t.nt.add(row("r", c.residues, c.front, c.start));
        t.refresh(c.frame);
        SCOPED_TRACE(std::string(c.residues) + " f=" + std::to_string(c.front) + " F=" + std::to_string(c.frame));
        const Sequence& T = t.rowAt(0);
        EXPECT_EQ(T.gSequence(), QByteArray(c.out));
        EXPECT_EQ(T.gFrontSpace(), c.outFront);
        EXPECT_EQ(T.gStartNumber(), c.outStart);
    }
    // ATGGCC in frame 1: the amino acids carry the numbers 1 and 2.
    Translated t;
    t.nt.add(row("r", "ATGGCC"));
    t.refresh(1);
    EXPECT_EQ(t.rowAt(0).ResidueNumber(1, true), 1);
    EXPECT_EQ(t.rowAt(0).ResidueNumber(2, true), 2);
    t.refresh(2);
    EXPECT_EQ(t.rowAt(0).ResidueNumber(2, true), 1) << "TGG is amino acid 1";
}

TEST(AminoView2, CopiesCarryNoTraceAndSettingsAreTheDocuments) {
    Translated t;
    SequencePtr read = row("read", "ATGGCC");
    SequenceDic dic;
    dic.waveSamples = 100;
    dic.direction = 1;
    read->setgSequenceDic(dic);
    read->setPosition(SharedArray<SeqPos>(std::vector<SeqPos>{1, 2, 3, 4, 5, 6}));
    t.nt.add(read);
    t.nt.dic->gCharPerLine = 33;
    t.nt.dic->gTheMode = 1;
    t.refresh(1);
    const FactorDic& d = *t.amino.factorDic();
    EXPECT_FALSE(t.rowAt(0).hasTrace());
    EXPECT_TRUE(t.rowAt(0).Position().empty());
    EXPECT_EQ(t.rowAt(0).gSequenceDic().direction, 1);
    EXPECT_EQ(d.gBioProperty, 1);
    EXPECT_EQ(d.gTheMode, 0);
    EXPECT_EQ(d.gCharPerLine, 33);
    EXPECT_TRUE(read->hasTrace()) << "the document's row is untouched";
    EXPECT_EQ(read->gSequence(), QByteArray("ATGGCC"));
}

TEST(AminoView2, AminoColumnsAndBackAreExactInverses) {
    // Unclamped, the nucleotide columns of translated column a are exactly those m with A(m) = a.
    for (qint64 F = 1; F <= 3; ++F) {
        EXPECT_EQ(AminoView2::aminoColumn(1, F), 1);
        for (qint64 a = -20; a <= 40; ++a) {
            const auto [c1, c2] = AminoView2::nucleotideColumns(a, a, F);
            for (qint64 m = -80; m <= 130; ++m)
                EXPECT_EQ(AminoView2::aminoColumn(m, F) == a, c1 <= m && m <= c2) << F << " " << a << " " << m;
        }
    }
    // The frame is counted from alignment column 1: frame 2 makes column 1 a partial codon.
    EXPECT_EQ(AminoView2::aminoColumn(1, 2), 1);
    EXPECT_EQ(AminoView2::aminoColumn(2, 2), 2);
    EXPECT_EQ(AminoView2::aminoColumn(4, 2), 2);
    EXPECT_EQ(AminoView2::aminoColumn(2, 3), 1);
    EXPECT_EQ(AminoView2::aminoColumn(3, 3), 2);
    EXPECT_EQ(floorDiv(-1, 3), -1);
}

TEST(AminoView2, RecordsInTranslatedColumnsAndBack) {
    Translated t;
    SequencePtr r = row("r", "ATGGCCAAATTTGGG", 0);
    SequencePtr hidden = row("hidden", "ATG");
    t.nt.add(r);
    t.nt.dic->gSuperSeqArray.push_back(hidden);
    t.nt.dic->gBoxArray.push_back(record<BoxDic>(r, 4, 9));
    t.nt.dic->gBoxArray.push_back(record<BoxDic>(hidden, 1, 3));
    t.nt.dic->gFindDicArrayF.push_back(record<FindDic>(r, 1, 3));
    t.nt.dic->gSelectedDicArray.push_back(record<SelectionDic>(r, 0, 0));
    t.refresh(1);
    const FactorDic& d = *t.amino.factorDic();
    ASSERT_EQ(d.gBoxArray.size(), 1u) << "a record of a row not shown has no translated row";
    EXPECT_EQ(d.gBoxArray[0]->Sequence, d.gSequenceArray[0]);
    EXPECT_EQ(d.gBoxArray[0]->charNo, 2);
    EXPECT_EQ(d.gBoxArray[0]->charNo2, 3);
    EXPECT_EQ(t.nt.dic->gBoxArray[0]->charNo, 4) << "the document's box stays";
    EXPECT_EQ(d.gFindDicArrayF[0]->charNo2, 1);
    EXPECT_TRUE(d.gSelectedDicArray[0]->isNameRecord());
    t.refresh(2);
    EXPECT_EQ(t.amino.factorDic()->gBoxArray[0]->charNo, 2);
    EXPECT_EQ(t.amino.factorDic()->gBoxArray[0]->charNo2, 4);

    // Back: translated column 3 of frame 1 is nucleotides 7..9, clamped to the row's residues.
    t.refresh(1);
    const SequencePtr T = t.amino.factorDic()->gSequenceArray[0];
    EXPECT_EQ(t.amino.changeSequencePointer(r), T);
    SelectionDicPtr m = t.amino._changeDicFrom(*record<SelectionDic>(T, 3, 3));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->Sequence, r);
    EXPECT_EQ(m->charNo, 7);
    EXPECT_EQ(m->charNo2, 9);
    m = t.amino._changeDicFrom(*record<SelectionDic>(T, 6, 4));
    EXPECT_EQ(m->charNo, 10);
    EXPECT_EQ(m->charNo2, 15) << "clamped to the last residue";
    EXPECT_TRUE(t.amino._changeDicFrom(*record<SelectionDic>(T, 0, 0))->isNameRecord());
    EXPECT_FALSE(t.amino._changeDicFrom(*record<SelectionDic>(r, 1, 1))) << "not a translated row";
    // Outside the row's residues: nothing is left to select.
    EXPECT_TRUE(t.amino._changeAADicArray({record<SelectionDic>(T, 9, 12)}).empty());
}

TEST(AminoView2, MouseUpSelectsTheNucleotideRow) {
    Translated t;
    SequencePtr a = row("a", "ATGGCCAAA"), b = row("b", "ATGGCCAAA", 3);
    t.nt.add(a);
    t.nt.add(b);
    a->setNameSelected(true); // a stale flag
    t.refresh(1);
    const SequencePtr Tb = t.amino.changeSequencePointer(b);
    FactorDic& view = *t.amino.factorDic();
    view.gSelectedDicArray = {record<SelectionDic>(Tb, 0, 0)};
    SequencePtr cursorRow;
    qint64 column = -1;
    EXPECT_FALSE(t.amino.mouseUp(*t.nt.dic, Tb, 0, &cursorRow, &column));
    ASSERT_EQ(t.nt.dic->gSelectedDicArray.size(), 1u);
    EXPECT_EQ(t.nt.dic->gSelectedDicArray[0]->Sequence, b);
    EXPECT_TRUE(t.nt.dic->gSelectedDicArray[0]->isNameRecord());
    EXPECT_TRUE(b->bNameSelected());
    EXPECT_FALSE(a->bNameSelected()) << "stale flags are cleared";

    // A range: the cursor goes before its first column.
    view.gSelectedDicArray = {record<SelectionDic>(Tb, 3, 3)};
    EXPECT_FALSE(t.amino.mouseUp(*t.nt.dic, Tb, 3, &cursorRow, &column));
    EXPECT_EQ(t.nt.dic->gSelectedDicArray[0]->charNo, 7);
    EXPECT_EQ(cursorRow, b);
    EXPECT_EQ(column, 6);
    EXPECT_FALSE(b->bNameSelected());

    // No selection: the document's selections go and the cursor stands before the clicked codon.
    view.gSelectedDicArray.clear();
    EXPECT_TRUE(t.amino.mouseUp(*t.nt.dic, Tb, 3, &cursorRow, &column));
    EXPECT_TRUE(t.nt.dic->gSelectedDicArray.empty());
    EXPECT_EQ(cursorRow, b);
    EXPECT_EQ(column, 6);

    // A row the document no longer shows (the view a refresh behind) is neither selected nor given the cursor.
    t.nt.dic->gSequenceArray.pop_back();
    view.gSelectedDicArray = {record<SelectionDic>(Tb, 2, 2)};
    EXPECT_FALSE(t.amino.mouseUp(*t.nt.dic, Tb, 2, &cursorRow, &column));
    EXPECT_TRUE(t.nt.dic->gSelectedDicArray.empty());
    view.gSelectedDicArray.clear();
    EXPECT_FALSE(t.amino.mouseUp(*t.nt.dic, Tb, 2, &cursorRow, &column));
    EXPECT_FALSE(cursorRow);
}

TEST(AminoView2, OnlyChangedRowsAreTranslatedAgain) {
    Translated t;
    for (int i = 0; i < 5; ++i)
        t.nt.add(row("r", "ATGGCCAAATTT", i));
    t.refresh(1);
    EXPECT_EQ(t.amino.translatedRows(), 5);
    const SequencePtr kept = t.rowAt(1).copyWithZone();
    t.nt.dic->gSequenceArray[0]->insertString("C", 0);
    t.nt.dic->gSequenceArray[2]->setgFrontSpace(9);
    t.nt.dic->gSequenceArray[3]->setgStartNumber(4);
    t.nt.dic->gSequenceArray[4]->setgSequenceName(QStringLiteral("renamed"));
    t.refresh(1);
    EXPECT_EQ(t.amino.translatedRows(), 3);
    EXPECT_EQ(t.rowAt(0).gSequence(), QByteArray("HGQIx"));
    EXPECT_EQ(t.rowAt(4).gSequenceName(), QStringLiteral("renamed"));
    EXPECT_TRUE(t.rowAt(1).sameContents(*kept));
    t.refresh(2);
    EXPECT_EQ(t.amino.translatedRows(), 5) << "a new frame translates every row";
}

TEST(AminoView2, BoxCopiesFollowTheirBoxes) {
    Translated t;
    SequencePtr r = row("r", "ATGGCCAAATTTGGGCCC"), s = row("s", "ATGGCCAAATTTGGGCCC");
    t.nt.add(r);
    t.nt.add(s);
    for (int k = 0; k < 3; ++k)
        t.nt.dic->gBoxArray.push_back(record<BoxDic>(r, 1 + 3 * k, 3 + 3 * k));
    t.nt.dic->gFindDicArrayF.push_back(record<FindDic>(s, 4, 9));
    t.refresh(1);
    const BoxDicArray before = t.amino.factorDic()->gBoxArray;
    t.nt.dic->gBoxArray[1]->Comment = QStringLiteral("new");
    t.nt.dic->gBoxArray[2]->charNo2 = 12;
    s->insertString("A", 0); // the hit's row is translated anew
    t.refresh(1);
    const FactorDic& d = *t.amino.factorDic();
    EXPECT_EQ(d.gBoxArray[0], before[0]) << "an unchanged box keeps its copy";
    EXPECT_NE(d.gBoxArray[1], before[1]);
    EXPECT_EQ(d.gBoxArray[1]->Comment, QStringLiteral("new"));
    EXPECT_EQ(d.gBoxArray[2]->charNo2, 4);
    EXPECT_EQ(d.gFindDicArrayF[0]->Sequence, t.amino.changeSequencePointer(s));
    EXPECT_EQ(before[2]->charNo2, 3) << "the old copy is left as it was";
    t.refresh(2);
    EXPECT_EQ(t.amino.factorDic()->gBoxArray[0]->charNo, 1);
    EXPECT_EQ(t.amino.factorDic()->gBoxArray[0]->charNo2, 2);
}

TEST(AminoView2, AminoFileHoldsOnlyTheTranslatedRows) {
    Translated t;
    SequencePtr r = row("read", "ATGGCCAAA");
    SequenceDic dic;
    dic.waveSamples = 3;
    r->setgSequenceDic(dic);
    r->setA(SharedArray<SeqSample>(std::vector<SeqSample>{1, 2, 3}));
    t.nt.add(r);
    t.nt.dic->gSuperSeqArray.push_back(row("parked", "ATG"));
    t.nt.dic->gDeltaBoxArray.push_back(record<BoxDic>(r, 1, 3));
    t.nt.dic->gBoxArray.push_back(record<BoxDic>(r, 4, 6));
    t.refresh(1);
    const FactorDic d = t.amino.aminoFileDic();
    EXPECT_EQ(d.gBioProperty, 1);
    ASSERT_EQ(d.gSuperSeqArray.size(), 1u);
    EXPECT_EQ(d.gSuperSeqArray[0], d.gSequenceArray[0]);
    EXPECT_TRUE(d.gDeltaBoxArray.empty());
    EXPECT_FALSE(d.gRootDic);
    ASSERT_EQ(d.gBoxArray.size(), 1u);
    const FactorDicReadResult back = unarchiveFactorDic(archiveFactorDic(d));
    ASSERT_TRUE(back.ok()) << back.error.toStdString();
    ASSERT_EQ(back.dic.gSequenceArray.size(), 1u);
    EXPECT_EQ(back.dic.gSequenceArray[0]->gSequence(), QByteArray("MAK"));
    EXPECT_FALSE(back.dic.gSequenceArray[0]->hasTrace());
    EXPECT_EQ(back.dic.gBoxArray[0]->charNo, 2);
}

} // namespace
