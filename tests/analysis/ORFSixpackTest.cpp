// Codon hits against the six-frame map of EMBOSS sixpack: every "*" and "M" stands under the first base
// of a stop or an ATG in reading direction.
#include "PlainTermSearch.h"
#include "analysis/ORFSearch.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <random>
#include <set>

namespace {

using Marks = std::array<std::set<qint64>, 4>; // starts, stops, starts R, stops R: columns of the first base

// Gives the 1-based columns that sixpack marks. It sets ok to false when the run fails, the map
// cannot be opened or no sequence line is found, so the caller has to test ok before using the
// sets.
Marks sixpackMarks(const QString& program, const QByteArray& s, bool* ok) {
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("row.fa")), map = dir.filePath(QStringLiteral("map.txt"));
    QFile f(in);
    f.open(QIODevice::WriteOnly);
    f.write(">row\n" + s + "\n");
    f.close();
    // A width equal to the row length keeps the whole map in one block, so a single origin serves
    // every frame line.
    alxtest::runProgram(program,
                        {"-sequence", in, "-table", "0", "-orfminsize", "1", "-width", QString::number(s.size()),
                         "-outfile", map, "-outseq", dir.filePath(QStringLiteral("orfs.fa")), "-auto"},
                        {}, ok);
    Marks marks;
    QFile m(map);
    if (!*ok || !m.open(QIODevice::ReadOnly)) return *ok = false, marks;
    const QList<QByteArray> lines = m.readAll().split('\n');
    qsizetype origin = -1; // the text column of the first base
    for (const QByteArray& line : lines) {
        // The first 20 bases find the sequence line; a match at text column 0 is not taken.
        const qsizetype at = line.indexOf(s.left(20));
        if (at > 0) origin = at;
    }
    if (origin < 0) return *ok = false, marks;
    for (const QByteArray& line : lines) {
        const QByteArray t = line.trimmed();
        // Frame lines are known by the label F1 to F6 at their end, and 4 to 6 are the reverse
        // strand. The size test comes first because the label is read two characters from the end.
        if (t.size() < 2 || t[t.size() - 2] != 'F' || t.back() < '1' || t.back() > '6') continue;
        const bool reverse = t.back() >= '4';
        for (qsizetype c = origin; c < line.size(); ++c) {
            // With the origin at text column 8, a mark at text column 10 belongs to base 3.
            const qint64 column = c - origin + 1;
            if (column > s.size()) break;
            if (line.at(c) == 'M') marks[reverse ? 2 : 0].insert(column);
            if (line.at(c) == '*') marks[reverse ? 3 : 1].insert(column);
        }
    }
    return marks;
}

TEST(ORFSearchReference, HitsStandWhereSixpackMarksThem) {
    const QString program = alxtest::findProgram("sixpack");
    if (program.isEmpty()) GTEST_SKIP() << "sixpack (EMBOSS) is not on PATH";
    std::mt19937 rng(6);
    const CodonTableDic table = CodonTableDic::universal();
    const CodonTranslator translator(&table);
    for (int round = 0; round < 12; ++round) {
        // 60 to 359 bases, so the 20-base probe for the sequence line is full length in every
        // round.
        QByteArray s(qsizetype(60 + rng() % 300), 'A');
        for (char& c : s)
            c = "ACGT"[rng() % 4];
        bool ok = false;
        const Marks theirs = sixpackMarks(program, s, &ok);
        ASSERT_TRUE(ok);
        const SequenceArray rows = alxtest::makeRows({{s, 0}});
        FactorDic dic;
        dic.gSequenceArray = rows;
        const ORFRow row = ORFSearch::findRow(rows[0], ORFSettings::fromFactorDic(dic, translator, true, false, true));
        // Same order as in Marks, because the lists are compared by index.
        const std::array<const std::vector<CodonHit>*, 4> ours = {&row.starts, &row.stops, &row.startsR, &row.stopsR};
        for (size_t k = 0; k < 4; ++k) {
            std::set<qint64> columns;
            for (const CodonHit& h : *ours[k])
                columns.insert(h.charNo);
            EXPECT_EQ(columns, theirs[k]) << s.constData() << " list " << k;
        }
    }
}

} // namespace
