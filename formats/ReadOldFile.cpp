/*
 * Reads the binary document in a single forward pass, through a cursor that checks each step
 * against the end of the bytes. The header comes first, because its counts and version decide
 * which sections follow and how long they are. Rows and boxes gather in local arrays and join the
 * dictionary only at the end, so a file cut short leaves it as it was.
 */
#include "formats/ReadOldFile.h"

#include <limits>

namespace {
constexpr qint64 kHeaderBytes = 400;
constexpr qint64 kFindTermBytes = 256;

// On overflow the result sticks at the limit with the sign of the true product: the minimum for
// unlike signs, the maximum for like ones.
qint64 saturatingProduct(qint64 a, qint64 b) {
    qint64 p = 0;
    if (!__builtin_mul_overflow(a, b, &p)) return p;
    return (a < 0) != (b < 0) ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
}

SeqInt toSeqInt(qint64 v) {
    return SeqInt(std::clamp<qint64>(v, std::numeric_limits<SeqInt>::min(), std::numeric_limits<SeqInt>::max()));
}

// A cursor over the file that refuses to read past its end.
class Cursor {
public:
    explicit Cursor(const QByteArray& bytes) : m_v(bytes) {}
    // Hands out the offset of the next n bytes and moves past them; on failure neither the
    // position nor *at changes.
    bool take(qint64 n, qint64* at) {
        if (!m_v.holds(m_at, n)) return false;
        *at = m_at;
        m_at += n;
        return true;
    }
    bool u32(quint32* out) {
        qint64 at = 0;
        if (!take(4, &at)) return false;
        *out = m_v.u32(at);
        return true;
    }
    bool u8(uchar* out) {
        qint64 at = 0;
        if (!take(1, &at)) return false;
        *out = m_v.u8(at);
        return true;
    }
    const char* bytes(qint64 at) const { return reinterpret_cast<const char*>(m_v.at(at)); }
    qint64 left() const { return m_v.size() - m_at; }

private:
    ByteView m_v;
    qint64 m_at = 0;
};
} // namespace

void ReadOldFile::_ReadBuffer(const quint32 header[100]) {
    std::copy(header, header + 100, words);
    // Only the low 16 bits count, with their sign: a word of 0x0000FFF4 gives -12.
    gFontSize = qint16(quint16(header[4]));
    gDataNumber = header[5];
    gBoxNumber = header[6];
    gCharWide = header[7];
    gN = header[16];
    gLineSpace = header[17];
    gSpace = header[18];
    aVersion1 = qint8(quint8(header[46]));
    aVersion2 = qint8(quint8(header[47]));
}

void ReadOldFile::_removeSpaces(Sequence& row) {
    moveLeadingRun(row, ' ', false);
}

bool ReadOldFile::readOldFile(const QString& path, FactorDic& dic, std::vector<Diagnostic>* alerts) {
    QByteArray bytes;
    if (!readWholeFile(path, &bytes)) {
        if (alerts) alerts->push_back({QStringLiteral("cannotRead"), path});
        return false;
    }
    return readOldData(bytes, dic, alerts);
}

bool ReadOldFile::readOldData(const QByteArray& bytes, FactorDic& dic, std::vector<Diagnostic>* alerts) {
    auto cutShort = [&](const QString& what) {
        if (alerts)
            alerts->push_back({QStringLiteral("noOldFile"), QStringLiteral("The file ends before %1.").arg(what)});
        return false;
    };
    Cursor in(bytes);
    qint64 at = 0;
    if (!in.take(kHeaderBytes, &at)) return cutShort(QStringLiteral("its header"));
    quint32 header[100];
    for (int k = 0; k < 100; ++k)
        header[k] = be32(reinterpret_cast<const uchar*>(in.bytes(at)) + 4 * k);
    _ReadBuffer(header);

    // Each row takes at least 5 bytes and each box 8: a count the file cannot hold is refused
    // before anything is made for it.
    if (gDataNumber > in.left() / 5) return cutShort(QStringLiteral("its %1 sequences").arg(gDataNumber));
    SequenceArray rows;
    rows.reserve(size_t(gDataNumber));
    qint64 dropped = 0;
    for (qint64 i = 0; i < gDataNumber; ++i) {
        uchar n = 0;
        quint32 m = 0;
        qint64 nameAt = 0, residuesAt = 0;
        // The order of the tests is the layout of the record: each length is read before the bytes
        // that it measures.
        if (!in.u8(&n) || !in.take(n, &nameAt) || !in.u32(&m) || !in.take(m, &residuesAt))
            return cutShort(QStringLiteral("sequence %1 of %2").arg(i + 1).arg(gDataNumber));
        auto row = std::make_shared<Sequence>();
        row->gSequenceName() = nameText(in.bytes(nameAt), n);
        // The length is known to lie within the file by now, so a false one cannot ask for a huge
        // buffer.
        row->gSequence().reserve(qsizetype(m));
        appendResidues(row->gSequence(), in.bytes(residuesAt), qsizetype(m), &dropped);
        _removeSpaces(*row);
        rows.push_back(std::move(row));
    }
    if (gBoxNumber > in.left() / 8) return cutShort(QStringLiteral("its %1 box ranges").arg(gBoxNumber));
    BoxDicArray boxes;
    boxes.reserve(size_t(gBoxNumber));
    for (qint64 i = 0; i < gBoxNumber; ++i) {
        quint32 first = 0, last = 0;
        if (!in.u32(&first) || !in.u32(&last)) return cutShort(QStringLiteral("its box ranges"));
        // Ranges of the older format name no row: they are kept, not shown.
        auto box = std::make_shared<BoxDic>();
        box->extras.emplace_back(QStringLiteral("First"), arc::Number::ofUInt(first, 'I'));
        box->extras.emplace_back(QStringLiteral("Last"), arc::Number::ofUInt(last, 'I'));
        boxes.push_back(std::move(box));
    }
    // The find terms are stepped over, to bring the cursor to the sections that depend on the
    // version.
    if (!in.take(2 * kFindTermBytes, &at)) return cutShort(QStringLiteral("its find terms"));

    bool countsZero = true;
    if (hasStartNumbers()) {
        for (const auto& row : rows) {
            quint32 s = 0;
            uchar flag = 0;
            if (!in.u32(&s) || !in.u8(&flag)) return cutShort(QStringLiteral("its start numbers"));
            // The file's number is signed and one higher than the one kept: 1 becomes 0. It is
            // widened before the subtraction so that the lowest value cannot overflow.
            row->setgStartNumber(toSeqInt(qint64(qint32(s)) - 1));
            // A single row with a zero flag settles it for the whole document.
            if (flag == 0) countsZero = false;
        }
    }
    if (hasBoxComments()) {
        for (const auto& box : boxes) {
            uchar flag = 0;
            quint32 length = 0;
            if (!in.u8(&flag) || !in.u32(&length)) return cutShort(QStringLiteral("its box comments"));
            // The length is present even without a comment, but no text follows it then.
            if (!flag) continue;
            qint64 textAt = 0;
            if (!in.take(length, &textAt)) return cutShort(QStringLiteral("its box comments"));
            box->Comment = nameText(in.bytes(textAt), qsizetype(length));
        }
    }

    // The whole file is read: only now does the document change.
    dic.gSequenceArray.insert(dic.gSequenceArray.end(), rows.begin(), rows.end());
    dic.gBoxArray.insert(dic.gBoxArray.end(), boxes.begin(), boxes.end());
    // The setting is only ever cleared here; otherwise the dictionary keeps its own.
    if (!countsZero) dic.gb0UnCount = false;
    // Integer division drops the remainder: size 12 and width 7 give 84 / 10 = 8.
    const qint64 charSpace = saturatingProduct(gFontSize, gCharWide) / 10;
    dic.gCharPerLine = gN;
    dic.gCharSpace = charSpace;
    dic.gLineHeight = gFontSize;
    dic.gBoxMargin = gLineSpace;
    // Both factors come from unchecked header words and their product can exceed 64 bits, so it is
    // held at the limit.
    dic.gNameMargin = saturatingProduct(charSpace, gSpace);
    if (alerts) noteDroppedBytes(*alerts, dropped);
    return true;
}
