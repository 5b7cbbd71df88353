/*
 * Compares TermSearch with the EMBOSS programs fuzznuc and fuzzpro on random rows. randomRows
 * makes each sequence once and puts it both into the row array and into FASTA text, so both sides
 * search the same residues under the same names. embossHits and ourHits then reduce their results
 * to sets of Place, which makes the order of hits irrelevant and lets one equality check cover
 * name, columns and strand. The tests fail, rather than skip, when a program is not on PATH.
 */
#include "PlainTermSearch.h"
#include "analysis/TermSearch.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <tuple>

namespace {

using Place = std::tuple<QByteArray, qint64, qint64, char>; // row name, first and last residue, strand

const char* const kNoEmboss = " (EMBOSS) is not on PATH; scripts/test installs the emboss package";

// The hits of an EMBOSS pattern search, from its "excel" report.
std::set<Place> embossHits(const QString& program, const QStringList& args, const QByteArray& fasta, bool* ok) {
    const QByteArray out = alxtest::runProgram(
        program, QStringList{"-sequence", "fasta::stdin", "-rformat", "excel", "-outfile", "stdout", "-auto"} + args,
        fasta, ok);
    std::set<Place> hits;
    for (const QByteArray& line : out.split('\n')) {
        const QList<QByteArray> f = line.split('\t');
        // Lines that are too short and the header line beginning with SeqName carry no hit. An
        // empty strand field counts as the forward strand.
        if (f.size() < 5 || f[0] == "SeqName") continue;
        hits.insert({f[0], f[1].toLongLong(), f[2].toLongLong(), f[4].isEmpty() ? '+' : f[4][0]});
    }
    return hits;
}

// The rows here have no front space, so the column numbers charNo and charNo2 equal the residue
// numbers that EMBOSS reports.
std::set<Place> ourHits(const TermSearchSettings& s, const SequenceArray& rows, const QString& term) {
    const std::optional<FindResult> r = TermSearch(s).FindTerm(snapshotRows(rows), term, {});
    std::set<Place> hits;
    if (!r) return hits;
    for (const auto& [array, strand] : {std::pair{&r->F, '+'}, std::pair{&r->R, '-'}})
        for (const FindDicPtr& h : *array)
            hits.insert({h->Sequence->gSequenceName().toLatin1(), h->charNo, h->charNo2, strand});
    return hits;
}

struct Rows {
    SequenceArray rows;
    QByteArray fasta;
};

Rows randomRows(std::mt19937& rng, const char* alphabet) {
    Rows out;
    const unsigned letters = unsigned(strlen(alphabet));
    for (int r = 0; r < 12; ++r) {
        // Between 40 and 539 residues without gaps. The lower bound matters to termFrom, which
        // needs rows longer than the term.
        QByteArray s(qsizetype(40 + rng() % 500), 'A');
        for (char& c : s)
            c = alphabet[rng() % letters];
        out.rows.push_back(alxtest::makeRows({{s, 0}})[0]);
        out.rows.back()->setgSequenceName(QStringLiteral("r%1").arg(r));
        out.fasta += ">r" + QByteArray::number(r) + "\n" + s + "\n";
    }
    return out;
}

// A term from a row's residues with some positions changed to other letters.
QString termFrom(std::mt19937& rng, const SequenceArray& rows, qint64 length, const char* others) {
    const QByteArray& s = rows[rng() % rows.size()]->gSequence();
    // The modulus must stay above zero: rows have at least 40 residues and the longest term asked
    // for has 24.
    const qint64 at = qint64(rng() % unsigned(s.size() - length));
    QByteArray t = s.mid(qsizetype(at), qsizetype(length));
    for (char& c : t)
        if (rng() % 4 == 0) c = others[rng() % unsigned(strlen(others))];
    return QString::fromLatin1(t);
}

// fuzznuc -pmismatch e -complement Y finds what a term with codes finds at (m - e) x 100 / m percent on both strands.
TEST(TermSearchEmboss, NucleotideTermsMatchFuzznuc) {
    const QString fuzznuc = alxtest::findProgram(QStringLiteral("fuzznuc"));
    ASSERT_FALSE(fuzznuc.isEmpty()) << "fuzznuc" << kNoEmboss;
    std::mt19937 rng(11);
    size_t compared = 0;
    for (int trial = 0; trial < 24; ++trial) {
        const Rows rows = randomRows(rng, "ACGT");
        const qint64 m = 5 + qint64(rng() % 20);
        // At most a third of the letters, and no more than 4, may differ: m = 5 allows 0 or 1, m =
        // 12 allows 0 to 4.
        const qint64 e = qint64(rng() % unsigned(std::min<qint64>(4, m / 3) + 1));
        const QString term = termFrom(rng, rows.rows, m, "ACGTRYSWKMBDHVN");
        TermSearchSettings s;
        s.findPercent1 = 100.0 * double(m - e) / double(m);
        // The percentage must convert back to exactly m - e matches; for example, m = 5 and e = 1
        // give 80 percent and 4. Otherwise rounding could make the two programs search with
        // different thresholds.
        ASSERT_EQ(TermSearch::minimumForPercent(s.findPercent1, m), m - e);
        layoutExtent(rows.rows, &s.gFrontLenMin, &s.gSeqLenMax);
        bool ok = false;
        const std::set<Place> theirs = embossHits(
            fuzznuc, {"-pattern", term, "-pmismatch", QString::number(e), "-complement", "Y"}, rows.fasta, &ok);
        ASSERT_TRUE(ok) << "fuzznuc failed on " << term.toStdString();
        EXPECT_EQ(ourHits(s, rows.rows, term), theirs) << term.toStdString() << " with " << e << " mismatches";
        compared += theirs.size();
    }
    // Two empty sets are equal too, so the total shows that real hits were compared.
    EXPECT_GT(compared, 200u);
}

// fuzzpro -pmismatch e finds what an amino-acid term with "X" wildcards finds in an amino-acid document.
TEST(TermSearchEmboss, AminoAcidTermsMatchFuzzpro) {
    const QString fuzzpro = alxtest::findProgram(QStringLiteral("fuzzpro"));
    ASSERT_FALSE(fuzzpro.isEmpty()) << "fuzzpro" << kNoEmboss;
    std::mt19937 rng(12);
    size_t compared = 0;
    for (int trial = 0; trial < 24; ++trial) {
        const Rows rows = randomRows(rng, "ACDEFGHIKLMNPQRSTVWY");
        const qint64 m = 3 + qint64(rng() % 8);
        // Never the whole term: m = 3 gives 0 or 1 and m = 10 gives 0 to 5, so at least one match
        // is still demanded.
        const qint64 e = qint64(rng() % unsigned(m / 2 + 1));
        const QString term = termFrom(rng, rows.rows, m, "ACDEFGHIKLMNPQRSTVWYXX");
        TermSearchSettings s;
        s.gBioProperty = 1;
        s.gbFindWithX = true;
        s.gFindComp = false;
        s.findPercent1 = 100.0 * double(m - e) / double(m);
        layoutExtent(rows.rows, &s.gFrontLenMin, &s.gSeqLenMax);
        bool ok = false;
        const std::set<Place> theirs =
            embossHits(fuzzpro, {"-pattern", term, "-pmismatch", QString::number(e)}, rows.fasta, &ok);
        ASSERT_TRUE(ok) << "fuzzpro failed on " << term.toStdString();
        EXPECT_EQ(ourHits(s, rows.rows, term), theirs) << term.toStdString() << " with " << e << " mismatches";
        compared += theirs.size();
    }
    EXPECT_GT(compared, 50u);
}

} // namespace
