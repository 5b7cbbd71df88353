/*
 * Turns the bytes of an SCF trace into one row with base calls, peak positions and four sample
 * channels. readSCFData first checks that the header, the samples and the bases lie inside the
 * bytes; ByteView's single reads check nothing, so the loops after it lean on those checks. The
 * deltas flag chooses between the version 3 layout and the older one for sizes, offsets and
 * decoding alike.
 */
#include "formats/TraceReaders.h"

namespace {
constexpr qint64 kHeaderBytes = 44; // through sample_size

const QString& noSCF() {
    static const QString key = QStringLiteral("noSCFFile");
    return key;
}
} // namespace

// Undoes second differences in place with two running sums: 5, 1, 2 becomes 5, 6, 8 and then 5,
// 11, 19. The mask wraps each sum to the sample's width, so with one-byte samples 250 + 10 gives
// 4.
void _get2ndDerivative(SeqSample* values, qint64 sampleNum, int sampleSize) {
    const qint64 mask = sampleSize == 1 ? 0xFF : 0xFFFF;
    for (int pass = 0; pass < 2; ++pass) {
        qint64 sum = 0;
        for (qint64 i = 0; i < sampleNum; ++i) {
            sum = (sum + qint64(values[i])) & mask;
            values[i] = SeqSample(sum);
        }
    }
}

RowsRead readSCFData(const QByteArray& bytes, const QString& name) {
    RowsRead r;
    const ByteView v(bytes);
    if (!v.holds(0, 4) || std::memcmp(v.at(0), ".scf", 4) != 0) {
        r.fail(noSCF(), QStringLiteral("The file does not begin with \".scf\"."));
        return r;
    }
    if (!v.holds(0, kHeaderBytes)) {
        r.fail(noSCF(), QStringLiteral("The header is cut short."));
        return r;
    }
    const qint64 samples = v.u32(4);
    const qint64 samplesOffset = v.u32(8);
    const qint64 bases = v.u32(12);
    const qint64 basesOffset = v.u32(24);
    const char versionChar = char(v.u8(36));
    const qint64 sampleSize = v.u32(40);
    // A later version only raises an alert; it is then read with the version 3 layout.
    if (versionChar > '3')
        r.alerts.push_back({QStringLiteral("tooNew"), QStringLiteral("SCF version %1").arg(QLatin1Char(versionChar))});
    const bool deltas = versionChar >= '3';
    if (sampleSize != 1 && sampleSize != 2) {
        r.fail(noSCF(), QStringLiteral("Samples of %1 bytes are not known.").arg(sampleSize));
        return r;
    }
    // Counts are 32-bit, so these products cannot overflow.
    if (!v.holds(samplesOffset, 4 * samples * sampleSize)) {
        r.fail(noSCF(), QStringLiteral("The file ends before its %1 samples.").arg(samples));
        return r;
    }
    // Version 3 takes 9 bytes a base. Older records stand 12 bytes apart, but the last is read
    // only up to its call at byte 8, so 3 bases need 27 bytes or 33.
    const qint64 baseBytes = bases == 0 ? 0 : deltas ? 9 * bases : 12 * (bases - 1) + 9;
    if (!v.holds(basesOffset, baseBytes)) {
        r.fail(noSCF(), QStringLiteral("The file ends before its %1 bases.").arg(bases));
        return r;
    }

    TraceChannels t;
    for (int k = 0; k < 4; ++k) {
        std::vector<SeqSample>& c = t.channel[k];
        c.resize(size_t(samples));
        for (qint64 j = 0; j < samples; ++j) {
            // Version 3 keeps each channel in one block, older versions one record per point.
            const qint64 at =
                deltas ? samplesOffset + (k * samples + j) * sampleSize : samplesOffset + (j * 4 + k) * sampleSize;
            c[size_t(j)] = sampleSize == 1 ? SeqSample(v.u8(at)) : SeqSample(v.u16(at));
        }
        if (deltas) _get2ndDerivative(c.data(), samples, int(sampleSize));
        // Scaled after the sums, which must wrap at 8 bits: 200 becomes 3200.
        if (sampleSize == 1)
            for (SeqSample& s : c)
                s *= 16;
    }

    std::vector<SeqPos> positions(static_cast<size_t>(bases));
    QByteArray calls(qsizetype(bases), Qt::Uninitialized);
    qint64 replaced = 0;
    for (qint64 i = 0; i < bases; ++i) {
        // Counted from basesOffset, base 2 of 10 has its peak at 8 and its call at 82 in version
        // 3, at 24 and 32 before it.
        const qint64 peakAt = deltas ? basesOffset + 4 * i : basesOffset + 12 * i;
        const qint64 callAt = deltas ? basesOffset + 8 * bases + i : basesOffset + 12 * i + 8;
        positions[size_t(i)] = SeqPos(v.u32(peakAt));
        calls.data()[i] = baseCall(v.u8(callAt), &replaced);
    }
    noteReplacedBases(r.alerts, replaced);
    r.rows.push_back(
        makeTraceRow(name, std::move(calls), std::move(positions), std::move(t), qint64(versionChar) - '0'));
    return r;
}

RowsRead readSCFFile(const QString& path) {
    return readWholeFileWith(path, readSCFData);
}
