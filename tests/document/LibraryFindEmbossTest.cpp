/*
 * Runs the library search and EMBOSS fuzznuc over the same random nucleotide rows and demands
 * identical sets of hits. randomRows feeds both sides at once: it puts each row in the document
 * and its FASTA record in a byte buffer. ours then searches the document, while theirs writes that
 * buffer and a pattern file to a temporary directory and parses the report. Both reduce a hit to
 * the same tuple, so the order in which either side reports does not matter. The rows must exist
 * before either side is asked, and fixed seeds make a failing run repeatable.
 */
#include "document/LibraryFind.h"
#include "document/MyDocument.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <tuple>

namespace {

// True only if every byte was taken; the QFile closes on return, so the data is on disk before
// fuzznuc starts.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

using Place = std::tuple<QString, QString, qint64, qint64, char>; // item, row, charNo, charNo2, strand

const char* const kNoEmboss = "fuzznuc (EMBOSS) is not on PATH; scripts/test installs the emboss package";

class LibraryFindEmboss : public ::testing::Test {
protected:
    void SetUp() override {
        MyDocument::initialize(*defaults);
        doc = std::make_unique<MyDocument>(*defaults);
        fuzznuc = alxtest::findProgram(QStringLiteral("fuzznuc"));
        ASSERT_TRUE(dir.isValid());
    }
    // Names start at r0 on every call, so a second call in one test would produce duplicate row
    // names and hits that cannot be told apart.
    void randomRows(std::mt19937& rng, int count, int length) {
        for (int r = 0; r < count; ++r) {
            QByteArray s(length, 'A');
            for (char& c : s)
                c = "ACGT"[rng() % 4];
            auto row = std::make_shared<Sequence>();
            row->gSequenceName() = QStringLiteral("r%1").arg(r);
            row->setgSequence(s);
            doc->factorDic().gSequenceArray.push_back(row);
            fasta += ">r" + QByteArray::number(r) + "\n" + s + "\n";
        }
    }
    // Our hits, by item name; repeat items named as given.
    std::set<Place> ours(LibraryDicArray items, double percent, const std::function<QString(const QString&)>& rename) {
        FindSheetValues v = FindSheetValues::fromFactorDic(doc->factorDic());
        v.findMatrix = 2;
        // The percent travels as text, as the find sheet holds it: 95 becomes "95.000000".
        v.fingPercent1 = QString::number(percent, 'f', 6);
        v.findWithCode = true;
        v.findComp = true;
        const LibraryFind::Request r = LibraryFind::makeRequest(doc->factorDic(), v, std::move(items));
        const std::atomic<bool> running{true};
        const LibraryFind::Outcome out = LibraryFind::run(r, running);
        std::set<Place> hits;
        // Both strands go into one set with the sign as the last tuple member, so a hit on the
        // wrong strand shows up as a difference.
        for (const auto& [array, strand] : {std::pair{&out.F, '+'}, std::pair{&out.R, '-'}})
            for (const FindDicPtr& h : *array)
                hits.insert({rename(*h->Comment), h->Sequence->gSequenceName(), h->charNo, h->charNo2, strand});
        return hits;
    }
    // fuzznuc's hits of a pattern file: one ">NAME <mismatch=N>" and a pattern per item.
    std::set<Place> theirs(const QByteArray& patterns) {
        const QString rows = dir.filePath(QStringLiteral("rows.fa")), file = dir.filePath(QStringLiteral("items.pat"));
        const QString report = dir.filePath(QStringLiteral("out.txt"));
        EXPECT_TRUE(writeFile(rows, fasta));
        EXPECT_TRUE(writeFile(file, patterns));
        bool ok = false;
        alxtest::runProgram(fuzznuc,
                            {"-sequence", rows, "-pattern", QLatin1Char('@') + file, "-complement", "Y", "-rformat",
                             "excel", "-outfile", report, "-auto"},
                            {}, &ok);
        EXPECT_TRUE(ok);
        std::set<Place> hits;
        for (const QByteArray& line : readFile(report).split('\n')) {
            const QList<QByteArray> f = line.split('\t');
            // Blank lines have fewer than six tab-separated fields, and a heading starts with
            // SeqName; neither is a hit.
            if (f.size() < 6 || f[0] == "SeqName") continue;
            // The sixth field holds the item name, a colon and the pattern, so "i7:ACGT" yields
            // i7.
            const QString item = QString::fromLatin1(f[5].left(f[5].indexOf(':')));
            hits.insert({item, QString::fromLatin1(f[0]), f[1].toLongLong(), f[2].toLongLong(), f[4][0]});
        }
        return hits;
    }
    alxtest::PrivateDefaults defaults;
    std::unique_ptr<MyDocument> doc;
    QString fuzznuc;
    QTemporaryDir dir;
    QByteArray fasta;
};

// About fifty items with codes, at percents that allow 0 to 2 mismatches, on both strands.
TEST_F(LibraryFindEmboss, LibraryItemsMatchFuzznuc) {
    ASSERT_FALSE(fuzznuc.isEmpty()) << kNoEmboss;
    std::mt19937 rng(21);
    randomRows(rng, 8, 3000);
    LibraryDicArray items;
    for (int i = 0; i < 50; ++i) {
        const qint64 m = 6 + qint64(rng() % 20);
        const QByteArray& row = doc->factorDic().gSequenceArray[rng() % 8]->gSequence();
        // The start is at most size - m - 1, so the cut stays inside the row and the term has its
        // full m letters, 6 to 25.
        QByteArray t = row.mid(qsizetype(rng() % unsigned(row.size() - m)), qsizetype(m));
        // About one letter in six is redrawn from the bases and ambiguity codes, so an item may no
        // longer match the place it was cut from.
        for (char& c : t)
            if (rng() % 6 == 0) c = "ACGTRYSWKMBDHVN"[rng() % 15];
        items.push_back(LibraryDic::makeItem(QStringLiteral("i%1").arg(i), QString::fromLatin1(t), QString()));
    }
    size_t compared = 0;
    for (double percent : {100.0, 95.0, 90.0}) {
        QByteArray patterns;
        for (const LibraryDicPtr& item : items) {
            const qint64 m = item->Contents->size();
            // fuzznuc takes a number of mismatches instead of a percent, so the allowance is
            // worked out per item from the same minimum the search uses. At 90 % the longest item,
            // 25 letters, has 2.5 letters to spare, hence the bound of 2 below.
            const qint64 misses = m - TermSearch::minimumForPercent(percent, m);
            ASSERT_LE(misses, 2);
            patterns += ">" + item->Name.toLatin1() + " <mismatch=" + QByteArray::number(misses) + ">\n" +
                        item->Contents->toLatin1() + "\n";
        }
        const std::set<Place> expected = theirs(patterns);
        EXPECT_EQ(ours(items, percent, [](const QString& n) { return n; }), expected) << "at " << percent << " %";
        compared += expected.size();
    }
    // Two empty sets would also be equal; this makes sure the three rounds really compared hits.
    EXPECT_GT(compared, 300u);
}

// Repeats at 100 %: A[2,T,3]G against "AT(2,3)G", which reports each length at a start as the expansions do;
// [2,CA,5] against its units spelled out (fuzznuc has no repeat of a longer unit).
TEST_F(LibraryFindEmboss, RepeatsMatchFuzznuc) {
    ASSERT_FALSE(fuzznuc.isEmpty()) << kNoEmboss;
    std::mt19937 rng(22);
    randomRows(rng, 4, 20000);
    const auto repeatItems = [](const char* term) {
        return LibraryFind::itemList(4, nullptr, QString::fromLatin1(term), QString()).items;
    };
    const std::set<Place> at = theirs(">rep <mismatch=0>\nAT(2,3)G\n");
    EXPECT_GT(at.size(), 100u);
    // The expansions are two items with different names while fuzznuc has one pattern, so both are
    // renamed to rep. No hit is lost by that: from the same start ATTG and ATTTG end at different
    // columns.
    EXPECT_EQ(ours(repeatItems("A[2,T,3]G"), 100, [](const QString&) { return QStringLiteral("rep"); }), at);

    QByteArray spelled;
    for (int k = 2; k <= 5; ++k) {
        QByteArrayList units;
        for (int u = 0; u < k; ++u)
            units << "C-A";
        // The names copy those the expansion gives, so no renaming is needed: k = 3 writes (CA)3
        // with the pattern C-A-C-A-C-A.
        spelled += ">(CA)" + QByteArray::number(k) + " <mismatch=0>\n" + units.join('-') + "\n";
    }
    const std::set<Place> ca = theirs(spelled);
    EXPECT_GT(ca.size(), 100u);
    EXPECT_EQ(ours(repeatItems("[2,CA,5]"), 100, [](const QString& n) { return n; }), ca);
}

} // namespace
