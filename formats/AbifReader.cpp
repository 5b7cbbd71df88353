/*
 * Turns the bytes of an ABIF trace file into one row. readABIFData checks the signature, walks the
 * directory once to note the entries it needs, and checks that their data fit before copying out
 * base calls, peak positions and samples. Broken structure ends in a failed result, whereas a file
 * without all four channels still gives a row with its calls. readABIFFile runs the same reader on
 * a path.
 */
#include "formats/TraceReaders.h"

#include <optional>

namespace {
constexpr qint64 kEntryBytes = 28;

const QString& noABIF() {
    static const QString key = QStringLiteral("noABIFFile");
    return key;
}

// Packs four characters with the first in the highest byte, as v.u32 must read them for the
// comparisons below: "DATA" becomes 0x44415441. The fifth array element is the literal's
// terminating NUL.
constexpr quint32 tag(const char (&s)[5]) {
    return quint32(uchar(s[0])) << 24 | quint32(uchar(s[1])) << 16 | quint32(uchar(s[2])) << 8 | uchar(s[3]);
}

// One directory entry, with where its data lies: items of 4 bytes or fewer are kept in the
// entry's own data-offset field.
struct Entry {
    quint32 name = 0;
    quint32 number = 0;
    qint64 elementSize = 0;
    qint64 count = 0;
    qint64 dataAt = 0;
    qint64 dataSize = 0;
};

// Undoes tag for messages: the name DATA with number 9 reads "DATA9".
QString tagText(const Entry& e) {
    QByteArray n(4, Qt::Uninitialized);
    for (int i = 0; i < 4; ++i)
        n.data()[i] = char(e.name >> (24 - 8 * i));
    return QString::fromLatin1(n) + QString::number(e.number);
}

// Whether the entry's count elements of at least minSize bytes lie inside its data and the file.
bool elementsFit(const ByteView& v, const Entry& e, qint64 minSize) {
    // minSize is the width the caller reads per element. Wider elements pass too, since the
    // callers step by elementSize.
    if (e.elementSize < minSize) return false;
    const qint64 need = e.count * e.elementSize; // 32-bit count times 16-bit size
    return need <= e.dataSize && v.holds(e.dataAt, need);
}

// The base of each channel 1 to 4: from FWO_ when it names the four bases, else G, A, T, C.
QByteArray channelOrder(const ByteView& v, const std::optional<Entry>& fwo) {
    QByteArray order("GATC");
    if (!fwo || !elementsFit(v, *fwo, 1) || fwo->count < 4) return order;
    QByteArray named(4, Qt::Uninitialized);
    for (int i = 0; i < 4; ++i)
        named.data()[i] = char(v.u8(fwo->dataAt + i * fwo->elementSize));
    named = named.toUpper();
    // Four bytes that contain all four letters hold each exactly once, so a partial or repeated
    // order falls back to GATC.
    for (char b : {'A', 'C', 'G', 'T'})
        if (!named.contains(b)) return order;
    return named;
}
} // namespace

RowsRead readABIFData(const QByteArray& bytes, const QString& name) {
    RowsRead r;
    const ByteView v(bytes);
    if (!v.holds(0, 4) || std::memcmp(v.at(0), "ABIF", 4) != 0) {
        r.fail(noABIF(), QStringLiteral("The file does not begin with \"ABIF\"."));
        return r;
    }
    if (!v.holds(0, 6 + kEntryBytes)) {
        r.fail(noABIF(), QStringLiteral("The header is cut short."));
        return r;
    }
    const quint16 version = v.u16(4);
    if (version > 199) r.alerts.push_back({QStringLiteral("tooNew"), QStringLiteral("ABIF version %1").arg(version)});
    // The header holds a directory entry of its own from byte 6, so its count is at 6 + 12 and its
    // data offset at 6 + 20.
    const qint64 entries = v.u32(18);
    const qint64 directory = v.u32(26);
    if (!v.holds(directory, entries * kEntryBytes)) {
        r.fail(noABIF(), QStringLiteral("The directory of %1 entries reaches past the end of the file.").arg(entries));
        return r;
    }

    std::optional<Entry> data[4]; // by base A, C, G, T
    std::optional<Entry> calls[2], peaks[2], fwo;
    // Kept aside until the loop ends, because the FWO_ entry that gives each channel its base may
    // come after the DATA entries.
    std::vector<std::pair<int, Entry>> channels; // channel 0..3 of each DATA entry, in file order
    for (qint64 i = 0; i < entries; ++i) {
        const qint64 at = directory + i * kEntryBytes;
        Entry e;
        e.name = v.u32(at);
        e.number = v.u32(at + 4);
        e.elementSize = v.u16(at + 10);
        e.count = v.u32(at + 12);
        e.dataSize = v.u32(at + 16);
        e.dataAt = e.dataSize <= 4 ? at + 20 : qint64(v.u32(at + 20));
        // Both number ranges map to channels 0 to 3: 1 and 9 give 0, 4 and 12 give 3.
        if (e.name == tag("DATA") && ((e.number >= 1 && e.number <= 4) || (e.number >= 9 && e.number <= 12)))
            channels.emplace_back(int((e.number - 1) % 8), e);
        else if (e.name == tag("PBAS") && (e.number == 1 || e.number == 2))
            calls[e.number - 1] = e;
        else if (e.name == tag("PLOC") && (e.number == 1 || e.number == 2))
            peaks[e.number - 1] = e;
        else if (e.name == tag("FWO_") && e.number == 1)
            fwo = e;
    }
    // The order holds A, C, G and T once each, so the lookup of a channel's base below always
    // gives an index from 0 to 3.
    const QByteArray order = channelOrder(v, fwo);
    for (const auto& [channel, e] : channels)
        data[QByteArray("ACGT").indexOf(order.at(channel))] = e; // later wins

    // Calls and peaks of one set: the first when the file holds both of it, else the second.
    const int set = calls[0] && peaks[0] ? 0 : 1;
    // Calls and peaks of different sets are not paired: a file with only PBAS 1 and PLOC 2 fails
    // here.
    if (!calls[set] || !peaks[set]) {
        r.fail(noABIF(), QStringLiteral("The file holds no base calls with peak positions."));
        return r;
    }
    const Entry& pbas = *calls[set];
    const Entry& ploc = *peaks[set];
    if (!elementsFit(v, pbas, 1) || !elementsFit(v, ploc, 2)) {
        r.fail(
            noABIF(),
            QStringLiteral("The data of %1 or %2 reach past the end of the file.").arg(tagText(pbas), tagText(ploc)));
        return r;
    }
    // Call j belongs to peak j, so the two counts must agree.
    if (pbas.count != ploc.count) {
        r.fail(noABIF(), QStringLiteral("%1 holds %2 base calls, %3 %4 peak positions.")
                             .arg(tagText(pbas))
                             .arg(pbas.count)
                             .arg(tagText(ploc))
                             .arg(ploc.count));
        return r;
    }
    QByteArray bases(qsizetype(pbas.count), Qt::Uninitialized);
    qint64 replaced = 0;
    for (qint64 j = 0; j < pbas.count; ++j)
        bases.data()[j] = baseCall(v.u8(pbas.dataAt + j * pbas.elementSize), &replaced);
    noteReplacedBases(r.alerts, replaced);
    // The low byte is taken as signed: version 101 gives 101, while 200 gives -56.
    const qint64 fileVersion = qint8(quint8(version & 0xFF));

    const bool traced = data[0] && data[1] && data[2] && data[3];
    if (!traced) {
        // Without all four channels the row holds the calls only.
        auto row = std::make_shared<Sequence>();
        row->gSequenceName() = name;
        row->gSequence() = bases;
        row->gSequenceDic().version = fileVersion;
        r.rows.push_back(row);
        return r;
    }
    TraceChannels t;
    for (int k = 0; k < 4; ++k) {
        const Entry& e = *data[k];
        if (!elementsFit(v, e, 2)) {
            r.fail(noABIF(), QStringLiteral("The data of %1 reach past the end of the file.").arg(tagText(e)));
            return r;
        }
        // The G channel, at index 2, is the yardstick for the length of the other three.
        if (e.count != data[2]->count) {
            r.fail(noABIF(),
                   QStringLiteral("The channels of %1 and %2 differ in length.").arg(tagText(*data[2]), tagText(e)));
            return r;
        }
        std::vector<SeqSample>& c = t.channel[k];
        c.resize(size_t(e.count));
        for (qint64 j = 0; j < e.count; ++j)
            c[size_t(j)] = SeqSample(qint16(v.u16(e.dataAt + j * e.elementSize)));
    }
    std::vector<SeqPos> positions(size_t(ploc.count));
    // Peak positions are read as unsigned, whereas the samples above are signed 16-bit values.
    for (qint64 j = 0; j < ploc.count; ++j)
        positions[size_t(j)] = SeqPos(v.u16(ploc.dataAt + j * ploc.elementSize));
    r.rows.push_back(makeTraceRow(name, std::move(bases), std::move(positions), std::move(t), fileVersion));
    return r;
}

RowsRead readABIFFile(const QString& path) {
    return readWholeFileWith(path, readABIFData);
}
