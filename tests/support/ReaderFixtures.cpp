/*
 * Builds in memory the bytes of SCF traces, ABIF containers and a third layout that opens with 100
 * words. Numbers go out with the high byte first, mostly through put32 and put16. The SCF and ABIF
 * builders write offsets ahead of the data they point to, so whatever is appended later must keep
 * the order and sizes those offsets assume.
 */
#include "support/ReaderFixtures.h"

namespace alxtest {

void put32(QByteArray& b, quint32 v) {
    for (int s = 24; s >= 0; s -= 8)
        b.append(char(v >> s));
}

void put16(QByteArray& b, quint16 v) {
    b.append(char(v >> 8));
    b.append(char(v));
}

// Overwrites four bytes in place, so at + 4 must not pass the end of b.
void set32(QByteArray& b, qsizetype at, quint32 v) {
    for (int i = 0; i < 4; ++i)
        b.data()[at + i] = char(v >> (24 - 8 * i));
}

QByteArray scfBytes(const Scf& s) {
    const quint32 samples = quint32(s.stored[0].size());
    const quint32 bases = quint32(s.bases.size());
    const quint32 samplesOffset = 128;
    // Counts four channels, each as long as stored[0]. With 10 samples of 2 bytes the bases start
    // at 128 + 4 * 10 * 2 = 208.
    const quint32 basesOffset = samplesOffset + 4 * samples * quint32(s.sampleSize);
    QByteArray b(".scf");
    put32(b, samples);
    put32(b, samplesOffset);
    put32(b, bases);
    put32(b, 0);
    put32(b, bases);
    put32(b, basesOffset);
    put32(b, 0);
    put32(b, 0);
    b.append(s.version).append(".00");
    put32(b, quint32(s.sampleSize));
    b.append(QByteArray(128 - b.size(), '\0'));
    auto sample = [&](quint32 v) {
        if (s.sampleSize == 1)
            b.append(char(v));
        else
            put16(b, quint16(v));
    };
    // From version 3 on, each channel and then each column of the base data is written whole;
    // earlier versions interleave them by sample and by base. Both spend 12 bytes on a base.
    if (s.version >= '3') {
        for (const auto& c : s.stored)
            for (quint32 v : c)
                sample(v);
        for (quint32 p : s.peaks)
            put32(b, p);
        b.append(QByteArray(4 * bases, char(7))); // probabilities
        b.append(s.bases);
        b.append(QByteArray(3 * bases, '\0'));
    } else {
        for (quint32 j = 0; j < samples; ++j)
            for (const auto& c : s.stored)
                sample(c[j]);
        for (quint32 i = 0; i < bases; ++i) {
            put32(b, s.peaks[i]);
            b.append(QByteArray(4, char(7)));
            b.append(s.bases[i]);
            b.append(QByteArray(3, '\0'));
        }
    }
    return b;
}

Item shorts(const char* name, quint32 number, std::vector<int> values) {
    QByteArray d;
    for (int v : values)
        put16(d, quint16(v));
    return {name, number, 4, 2, d};
}

Item chars(const char* name, quint32 number, const QByteArray& text) {
    return {name, number, 2, 1, text};
}

QByteArray abifBytes(const std::vector<Item>& items, quint16 version) {
    QByteArray b("ABIF");
    put16(b, version);
    QByteArray body;
    std::vector<quint32> offsets;
    // Data of up to four bytes goes into the directory entry itself, longer data into the body:
    // two shorts stay inline, three do not. An offset is noted for each item all the same, so that
    // offsets[k] belongs to items[k].
    for (const Item& i : items) {
        offsets.push_back(quint32(128 + body.size()));
        if (i.data.size() > 4) body += i.data;
    }
    const quint32 directory = quint32(128 + body.size());
    b.append("tdir");
    put32(b, 1);
    put16(b, 1023);
    put16(b, 28);
    put32(b, quint32(items.size()));
    put32(b, quint32(28 * items.size()));
    put32(b, directory);
    put32(b, 0);
    b.append(QByteArray(128 - b.size(), '\0'));
    b += body;
    for (size_t k = 0; k < items.size(); ++k) {
        const Item& i = items[k];
        b.append(i.name, 4);
        put32(b, i.number);
        put16(b, i.type);
        put16(b, i.elementSize);
        put32(b, quint32(i.data.size() / i.elementSize));
        put32(b, quint32(i.data.size()));
        if (i.data.size() > 4)
            put32(b, offsets[k]);
        else
            b.append(i.data.leftJustified(4, '\0'));
        put32(b, 0);
    }
    return b;
}

// Words 5 and 6 give the numbers of rows and boxes that follow the 400-byte head. A name's length
// takes one byte, so names must stay below 256 bytes.
QByteArray oldBytes(const OldFile& f) {
    quint32 w[100] = {};
    w[4] = f.fontSize;
    w[5] = quint32(f.rows.size());
    w[6] = quint32(f.boxes.size());
    w[7] = f.charWide;
    w[16] = f.n;
    w[17] = f.lineSpace;
    w[18] = f.space;
    w[46] = quint32(f.major);
    w[47] = quint32(f.minor);
    QByteArray b;
    for (quint32 v : w)
        put32(b, v);
    for (const OldRow& r : f.rows) {
        b.append(char(r.name.size())).append(r.name);
        put32(b, quint32(r.residues.size()));
        b.append(r.residues);
    }
    for (const OldBox& x : f.boxes) {
        put32(b, x.first);
        put32(b, x.last);
    }
    b.append(QByteArray(256, 'f')).append(QByteArray(256, 'r'));
    if (f.startNumbers)
        for (const OldRow& r : f.rows) {
            put32(b, r.start);
            b.append(char(r.countsZero ? 1 : 0));
        }
    if (f.comments)
        for (const OldBox& x : f.boxes) {
            b.append(char(x.comment.isEmpty() ? 0 : 1));
            put32(b, quint32(x.comment.size()));
            b.append(x.comment);
        }
    return b;
}

} // namespace alxtest
