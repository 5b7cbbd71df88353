// The web alignment's hand-off: a checked result given to 100 trace reads carrying 20,000 boxes, with the
// records returned to their residues and peaks interpolated over the new gaps.
#include "document/WebAlignment.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

constexpr int kRows = 100, kResidues = 1000, kSamples = 12000, kBoxes = 20000;

struct Setup {
    FactorDic dic;
    WebAlignment::Checked result;
};

Setup makeSetup() {
    Setup s;
    // The fixed seed gives every run the same residues and boxes, so timings can be compared
    // between runs.
    std::mt19937 rng(11);
    for (int k = 0; k < kRows; ++k) {
        auto row = std::make_shared<Sequence>();
        QByteArray residues(kResidues, 'A');
        for (char& c : residues)
            c = "ACGT"[rng() % 4];
        row->setgSequenceName(QStringLiteral("read%1").arg(k));
        row->setgSequence(residues);
        row->gSequenceDic().waveSamples = kSamples;
        std::vector<SeqPos> peaks(kResidues);
        // Peaks lie 11 samples apart from sample 10, so the last is 10 + 11 * 999 = 10999 and
        // stays below kSamples; raising kResidues alone would soon push peaks past the trace.
        for (int i = 0; i < kResidues; ++i)
            peaks[size_t(i)] = SeqPos(10 + 11 * i);
        row->setPosition(SharedArray<SeqPos>(std::move(peaks)));
        for (auto set : {&Sequence::setA, &Sequence::setC, &Sequence::setG, &Sequence::setT})
            (row.get()->*set)(SharedArray<SeqSample>(std::vector<SeqSample>(kSamples, 5)));
        s.dic.gSequenceArray.push_back(row);
        // The result: the same residues with a gap every 20 and a run of gaps at the end.
        AlignedRow aligned{k, QByteArray(), qint64(k % 7)};
        // The gap goes in before residues 19, 39 and so on up to 999, which makes 50 inner gaps;
        // with the three at the end each aligned row holds 1053 characters.
        for (int i = 0; i < kResidues; ++i) {
            if (i % 20 == 19) aligned.residues.append('-');
            aligned.residues.append(residues.at(i));
        }
        aligned.residues.append("---");
        s.result.rows.push_back(std::move(aligned));
    }
    s.dic.gSuperSeqArray = s.dic.gSequenceArray;
    for (int b = 0; b < kBoxes; ++b) {
        auto box = std::make_shared<BoxDic>();
        box->Sequence = s.dic.gSequenceArray[size_t(b % kRows)];
        // charNo is 1 to 980 and charNo2 at most 19 more, so a box ends at 999 at the latest and
        // fits its row.
        box->charNo = 1 + qint64(rng() % (kResidues - 20));
        box->charNo2 = box->charNo + qint64(rng() % 20);
        s.dic.gBoxArray.push_back(std::move(box));
    }
    return s;
}

// A copy that shares nothing with the original rows and records.
FactorDic copyOf(const FactorDic& d) {
    // For rows and boxes this copies only the pointers, so they are still the original objects
    // until the loops below replace them.
    FactorDic c = d;
    std::unordered_map<const Sequence*, SequencePtr> rows;
    c.gSequenceArray.clear();
    for (const SequencePtr& r : d.gSequenceArray) {
        SequencePtr copy = r->copyWithZone();
        rows[r.get()] = copy;
        c.gSequenceArray.push_back(copy);
    }
    c.gSuperSeqArray = c.gSequenceArray;
    c.gBoxArray.clear();
    for (const BoxDicPtr& b : d.gBoxArray) {
        auto box = std::make_shared<BoxDic>(*b);
        // The lookup by old address ties the box to its copied row; a row absent from
        // gSequenceArray would give a null pointer here.
        box->Sequence = rows[b->Sequence.get()];
        c.gBoxArray.push_back(std::move(box));
    }
    return c;
}

void BM_WebAlignmentRestore(benchmark::State& state) {
    const Setup setup = makeSetup();
    for (auto _ : state) {
        // The hand-off works on the document in place, so each iteration starts from a new copy,
        // made while the clock is stopped.
        state.PauseTiming();
        FactorDic dic = copyOf(setup.dic);
        state.ResumeTiming();
        WebAlignment::endWebView(dic, setup.result);
        benchmark::DoNotOptimize(dic.gBoxArray.data());
    }
    state.counters["rows"] = kRows;
    state.counters["boxes"] = kBoxes;
}
BENCHMARK(BM_WebAlignmentRestore)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
