#include "document/LibraryFind.h"
#include "document/MyDocument.h"
#include "library/Logic.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <random>

namespace {

QString namesAndTerms(const LibraryDicArray& items) {
    QStringList s;
    for (const LibraryDicPtr& i : items)
        s << i->Name + QLatin1Char('=') + i->Contents.value_or(QString());
    return s.join(QLatin1Char(' '));
}

struct ExpansionCase {
    const char* term;
    const char* items; // "name=term ..." in list order, or the alert key
};

// The repeat notations, their names and order; notations off the grammar stay literal; limits alert.
TEST(LibraryFindRepeats, ExpandInOrderWithTheirNames) {
    const ExpansionCase cases[] = {
        {"A[2,T,3]G", "A(T)2G=ATTG A(T)3G=ATTTG"},
        {"[3,A,1]", "(A)1=A (A)2=AA (A)3=AAA"},
        {"[2,A,3]G[1,T,2]", "(A)2G(T)1=AAGT (A)3G(T)1=AAAGT (A)2G(T)2=AAGTT (A)3G(T)2=AAAGTT"},
        {"[2,[1,T,2]A,3]", "((T)1A)2=TATA ((T)1A)3=TATATA ((T)2A)2=TTATTA ((T)2A)3=TTATTATTA"},
        {"GAATTC[0,CA,2]", "GAATTC(CA)0=GAATTC GAATTC(CA)1=GAATTCCA GAATTC(CA)2=GAATTCCACA"},
        {"GAATTC", "GAATTC=GAATTC"},
        {"[2,A,3", "[2,A,3=[2,A,3"},          // no closing bracket
        {"[2,A3]", "[2,A3]=[2,A3]"},          // one comma
        {"[2,,3]x", "[2,,3]x=[2,,3]x"},       // empty unit
        {"[-2,A,-1]", "[-2,A,-1]=[-2,A,-1]"}, // hi below 0
        {"[x,A,2]", "(A)0= (A)1=A (A)2=AA"},  // no number reads 0
        {"[1,A,C,2]", "(A,C)1=A,C (A,C)2=A,CA,C"},
        {"[1,[x]T,1]", "[1,[x]T,1]=[1,[x]T,1]"}, // the inner notation is too short and blocks the outer one
        {"[0,ACGT,100000000]", "repeatTooMany"},
        {"[1,ACGTACGTAC,10001]", "repeatTooMany"},
        {"[99999,AB,100000]", "repeatTooLong"},
        {"[1,[50001,A,50001]A,2]", "repeatTooLong"},      // the outer notation doubles a long unit
        {"[1,A,100][1,C,100][1,G,100]", "repeatTooMany"}, // nested and sequential notations multiply
    };
    for (const ExpansionCase& c : cases) {
        const LibraryFind::ItemList list = LibraryFind::itemList(4, nullptr, QString::fromLatin1(c.term), QString());
        const QString got = list.alert.isEmpty() ? namesAndTerms(list.items) : list.alert;
        EXPECT_EQ(got.left(200).toStdString(), std::string(c.items)) << c.term;
        if (!list.alert.isEmpty()) {
            EXPECT_TRUE(list.items.empty());
        }
    }
    // Both terms, term 1 first; the repeat items have an empty memo.
    const LibraryFind::ItemList both =
        LibraryFind::itemList(4, nullptr, QStringLiteral("[1,A,2]"), QStringLiteral("G"));
    EXPECT_EQ(namesAndTerms(both.items), QStringLiteral("(A)1=A (A)2=AA G=G"));
    EXPECT_EQ(both.items[0]->Memo, QString());
    EXPECT_TRUE(LibraryFind::itemList(4, nullptr, QString(), QString()).items.empty());
}

class LibraryFindDocument : public ::testing::Test {
protected:
    void SetUp() override {
        MyDocument::initialize(*defaults);
        doc = std::make_unique<MyDocument>(*defaults);
    }
    void addRow(const QByteArray& residues, const QString& name = QStringLiteral("r")) {
        auto s = std::make_shared<Sequence>();
        s->gSequenceName() = name;
        s->setgSequence(residues);
        doc->factorDic().gSequenceArray.push_back(s);
        doc->factorDic().gSuperSeqArray.push_back(s);
    }
    LibraryFind::Request request(LibraryDicArray items, const char* percent = "100", qint64 use3 = 0) {
        FindSheetValues v = FindSheetValues::fromFactorDic(doc->factorDic());
        v.findMatrix = 2;
        v.findTerm1 = QStringLiteral("group");
        v.fingPercent1 = QString::fromLatin1(percent);
        v.findUse3 = use3 > 0;
        v.use3Text = QString::number(use3);
        return LibraryFind::makeRequest(doc->factorDic(), v, std::move(items));
    }
    static QStringList hits(const FindDicArray& a) {
        QStringList s;
        for (const FindDicPtr& h : a)
            s << QStringLiteral("%1:%2:%3-%4:%5:%6")
                     .arg(*h->Comment, *h->Contents)
                     .arg(h->charNo)
                     .arg(h->charNo2)
                     .arg(*h->direction, h->Sequence->gSequenceName());
        return s;
    }
    alxtest::PrivateDefaults defaults;
    std::unique_ptr<MyDocument> doc;
};

TEST_F(LibraryFindDocument, HitsAreLabelledAndSortedByItemRowColumn) {
    addRow("TTGAATTCAAGGATCCTT", QStringLiteral("one"));
    addRow("GGATCCGAATTC", QStringLiteral("two"));
    const LibraryFind::Request r =
        request({LibraryDic::makeItem(QStringLiteral("BamHI"), QStringLiteral("GGATCC"), {}),
                 LibraryDic::makeItem(QStringLiteral("EcoRI"), QStringLiteral("GAATTC"), {}),
                 LibraryDic::makeItem(QStringLiteral("none"), QStringLiteral("CCCCCC"), {})});
    const std::atomic<bool> running{true};
    const LibraryFind::Outcome out = LibraryFind::run(r, running);
    EXPECT_EQ(hits(out.F), QStringList({"BamHI:GGATCC:11-16:5'->3':one", "BamHI:GGATCC:1-6:5'->3':two",
                                        "EcoRI:GAATTC:3-8:5'->3':one", "EcoRI:GAATTC:7-12:5'->3':two"}));
    EXPECT_EQ(hits(out.R), QStringList({"BamHI:GGATCC:11-16:3'->5':one", "BamHI:GGATCC:1-6:3'->5':two",
                                        "EcoRI:GAATTC:3-8:3'->5':one", "EcoRI:GAATTC:7-12:3'->5':two"}));
}

TEST_F(LibraryFindDocument, TheThreePrimeEndCutsTheTerm) {
    addRow("CCCCCCCCCCCCCCCAAAAACCCCC");
    // A 20-residue term whose 3' end of 5 is AAAAA: only that end is searched, and the hits carry it.
    const LibraryFind::Request r =
        request({LibraryDic::makeItem(QStringLiteral("p"), QStringLiteral("GGGGGGGGGGGGGGGAAAAA"), {})}, "100", 5);
    EXPECT_EQ(r.terms[0], QStringLiteral("AAAAA"));
    const std::atomic<bool> running{true};
    EXPECT_EQ(hits(LibraryFind::run(r, running).F), QStringList({"p:AAAAA:16-20:5'->3':r"}));
    // Without the option the whole term is searched and not found.
    EXPECT_TRUE(LibraryFind::run(request(r.items), running).F.empty());
}

// An item without exactly Name, Contents and Memo (a selection-sheet item with its row) is not searched;
// a one-item group without a hit answers nothing; an empty list searches nothing.
TEST_F(LibraryFindDocument, SkippedItemsAndEmptyResults) {
    addRow("ACGTACGTAAAA");
    LibraryDicPtr withRow = LibraryDic::makeItem(QStringLiteral("row"), QStringLiteral("ACGT"), {});
    withRow->Sequence = doc->factorDic().gSequenceArray[0];
    LibraryDicPtr noMemo = LibraryDic::makeItem(QStringLiteral("nomemo"), QStringLiteral("ACGT"), {});
    noMemo->Memo.reset();
    const LibraryFind::Request r = request({withRow, noMemo, LibraryDic::makeItem("ok", "AAAA", {})});
    EXPECT_EQ(r.searched, std::vector<bool>({false, false, true}));
    EXPECT_EQ(r.skipped(), 2);
    const std::atomic<bool> running{true};
    const LibraryFind::Outcome out = LibraryFind::run(r, running);
    EXPECT_EQ(hits(out.F), QStringList({"ok:AAAA:9-12:5'->3':r"}));
    EXPECT_TRUE(LibraryFind::run(request({LibraryDic::makeItem("x", "GGGGGG", {})}), running).F.empty());
    const LibraryFind::Outcome none = LibraryFind::run(request({}), running);
    EXPECT_FALSE(none.cancelled);
    EXPECT_TRUE(none.F.empty() && none.R.empty());
}

// The job over a thousand random items: the same sorted hits with 1 and 16 workers and item by item;
// cancelled it answers nothing; a job that goes cancels and joins.
TEST_F(LibraryFindDocument, WorkersAgreeAndCancel) {
    std::mt19937 rng(3);
    auto random = [&](int n, const char* alphabet, int letters) {
        QByteArray s(n, 'A');
        for (char& c : s)
            c = alphabet[rng() % unsigned(letters)];
        return s;
    };
    for (int i = 0; i < 20; ++i)
        addRow(random(3000, "ACGTACGTACGTACGT-N", 18), QStringLiteral("r%1").arg(i));
    LibraryDicArray items;
    for (int i = 0; i < 1000; ++i) {
        const QByteArray& row = doc->factorDic().gSequenceArray[rng() % 20]->gSequence();
        QByteArray term = row.mid(qsizetype(rng() % 2900), 8 + qsizetype(rng() % 12)).replace("-", "");
        items.push_back(LibraryDic::makeItem(QStringLiteral("i%1").arg(i), QString::fromLatin1(term), {}));
    }
    const LibraryFind::Request r = request(items, "85");
    const std::atomic<bool> running{true};
    const LibraryFind::Outcome one = LibraryFind::run(r, running, {}, 1);
    const LibraryFind::Outcome many = LibraryFind::run(r, running, {}, 16);
    const LibraryFind::Outcome alone = LibraryFind::runItemByItem(r, running);
    ASSERT_GT(one.F.size(), 1000u);
    EXPECT_EQ(hits(one.F), hits(many.F));
    EXPECT_EQ(hits(one.R), hits(many.R));
    EXPECT_EQ(hits(one.F), hits(alone.F));
    EXPECT_EQ(hits(one.R), hits(alone.R));

    const std::atomic<bool> stopped{false};
    const LibraryFind::Outcome cancelled = LibraryFind::run(r, stopped, {}, 4);
    EXPECT_TRUE(cancelled.cancelled);
    EXPECT_TRUE(cancelled.F.empty() && cancelled.R.empty());

    std::atomic<bool> ended{false};
    {
        LibraryFindJob job;
        ASSERT_TRUE(job.start(
            r, {}, [&](LibraryFind::Outcome o) { ended = o.cancelled; }, 4));
        job.cancel();
    } // the job goes: joined
    EXPECT_TRUE(ended.load());
}

} // namespace
