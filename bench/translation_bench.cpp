// Translation of a long nucleotide sequence in its three forward frames, beside EMBOSS transeq.
#include "analysis/CodonTranslator.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <random>

namespace {

// Times the translation of random bases in three forward frames, in this process and by transeq.
// Both inputs come from the same seeded generator, so the shorter one is the beginning of the
// longer. The first benchmark works from memory to memory and reuses one buffer, while the other
// also pays for starting a process and for reading and writing files. Rates count the input once
// per pass, not once per frame, which makes the two comparable despite their different lengths.
QByteArray randomBases(qsizetype n) {
    // Sixteen entries, so four random bits choose one evenly; a quarter of the letters are lower
    // case. Bits 1101, or 13, give 'c'.
    static const char letters[] = "ACGTACGTACGTacgt";
    std::mt19937_64 rng(3101);
    QByteArray s(n, Qt::Uninitialized);
    char* p = s.data();
    for (qsizetype i = 0; i < n; i += 16) {
        // One 64-bit number serves 16 letters, 4 bits each. The inner loop also stops at n: for n
        // = 20 the second number supplies only 4 letters.
        quint64 r = rng();
        for (qsizetype k = i; k < i + 16 && k < n; ++k, r >>= 4)
            p[k] = letters[r & 15];
    }
    return s;
}

void BM_TranslateThreeFrames(benchmark::State& state) {
    const qsizetype n = state.range(0);
    const QByteArray residues = randomBases(n);
    const CodonTableDic table = CodonTableDic::universal();
    const CodonTranslator translator(&table);
    // Frame 0 has the most codons, n / 3, so the buffer holds any of the three frames with one
    // byte to spare.
    QByteArray protein(n / 3 + 1, Qt::Uninitialized);
    for (auto _ : state) {
        for (int frame = 0; frame < 3; ++frame) {
            // Only whole codons are passed: for n = 100,000,000 the frames have 33,333,333,
            // 33,333,333 and 33,333,332, and leftover bases are dropped.
            translator.translate(residues.constData() + frame, (n - frame) / 3, protein.data());
            benchmark::DoNotOptimize(protein.data());
            // Makes the compiler treat the protein as read, since the next frame overwrites the
            // same buffer.
            benchmark::ClobberMemory();
        }
    }
    state.SetBytesProcessed(state.iterations() * n);
    state.counters["sequence_Mb"] = double(n) / 1e6;
    state.counters["Mb_per_s"] = benchmark::Counter(double(n) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

// The same work by transeq -frame F, from a FASTA file to a FASTA file.
void BM_TranseqThreeFrames(benchmark::State& state) {
    const QString transeq = QStandardPaths::findExecutable(QStringLiteral("transeq"));
    if (transeq.isEmpty()) {
        state.SkipWithError("EMBOSS transeq is not on PATH");
        return;
    }
    const qsizetype n = state.range(0);
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("in.fas")), out = dir.filePath(QStringLiteral("out.fas"));
    QFile file(in);
    if (!file.open(QIODevice::WriteOnly)) {
        state.SkipWithError("cannot write the input file");
        return;
    }
    const QByteArray residues = randomBases(n);
    file.write(">s\n");
    // Lines of 60 bases; mid() returns what is left at the end, here a last line of 40 for
    // 10,000,000 bases.
    for (qsizetype i = 0; i < n; i += 60)
        file.write(residues.mid(i, 60) + '\n');
    // Closing flushes the buffered text, so that transeq finds the complete file.
    file.close();
    for (auto _ : state) {
        QProcess p;
        p.start(transeq, {"-sequence", in, "-outseq", out, "-frame", "F", "-auto"});
        // Gives up after ten minutes. Leaving the function also ends the timing loop.
        if (!p.waitForFinished(600000) || p.exitCode() != 0) {
            state.SkipWithError("transeq failed");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * n);
    state.counters["sequence_Mb"] = double(n) / 1e6;
    state.counters["Mb_per_s"] = benchmark::Counter(double(n) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

} // namespace

BENCHMARK(BM_TranslateThreeFrames)->Arg(100'000'000)->Unit(benchmark::kMillisecond);
// Wall-clock time, because the work is done in a child process whose CPU time is not counted here.
BENCHMARK(BM_TranseqThreeFrames)->Arg(10'000'000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

BENCHMARK_MAIN();
