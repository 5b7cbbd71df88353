/*
 * Fills a document with random rows from one seeded generator, so equal arguments give equal rows.
 * The first rows also get four sample arrays and a position for each column. Every row is put into
 * both sequence arrays as the same shared object, so a change through one is seen through the
 * other.
 */
#include "BenchDocuments.h"

#include <random>

FactorDic makeBenchDocument(int rows, int columns, int traceRows, int samples, unsigned seed) {
    std::mt19937 rng(seed);
    FactorDic dic;
    static const char bases[] = "ACGT-";
    for (int r = 0; r < rows; ++r) {
        auto s = std::make_shared<Sequence>();
        s->gSequenceName() = QStringLiteral("row%1").arg(r);
        QByteArray res(columns, 'A');
        for (int c = 0; c < columns; ++c) res[c] = bases[rng() % 5];
        s->gSequence() = res;
        if (r < traceRows) {
            s->gSequenceDic().waveSamples = samples;
            const auto n = static_cast<size_t>(samples);
            std::vector<SeqSample> a(n), cc(n), g(n), t(n);
            for (int j = 0; j < samples; ++j) {
                a[size_t(j)] = SeqSample(rng() % 2000);
                cc[size_t(j)] = SeqSample(rng() % 2000);
                g[size_t(j)] = SeqSample(rng() % 2000);
                t[size_t(j)] = SeqSample(rng() % 2000);
            }
            std::vector<SeqPos> pos(static_cast<size_t>(columns));
            // Spreads the columns evenly over the samples: of 800 columns on 12000 samples, column
            // 3 gets 3 * 12000 / 800 = 45. The product is made in 64 bits, as it can exceed an
            // int.
            for (int c = 0; c < columns; ++c) pos[size_t(c)] = SeqPos(qint64(c) * samples / std::max(columns, 1));
            s->setA(SharedArray<SeqSample>(std::move(a)));
            s->setC(SharedArray<SeqSample>(std::move(cc)));
            s->setG(SharedArray<SeqSample>(std::move(g)));
            s->setT(SharedArray<SeqSample>(std::move(t)));
            s->setPosition(SharedArray<SeqPos>(std::move(pos)));
        }
        dic.gSequenceArray.push_back(s);
        dic.gSuperSeqArray.push_back(s);
    }
    return dic;
}
