/*
 * Implements a sequence row: column arithmetic, editing, copying, comparison and its archive form.
 * Columns are 1-based and start with the front space, followed by one byte per residue. A row with
 * a trace also has a list of peak positions that runs parallel to the residues, so the editing
 * methods change both. Copies share their buffers until one side writes. documentRegistry connects
 * the decoder to initWithCoder, which must take values in exactly the order in which
 * encodeWithCoder puts them, and the class version decides which values exist and how wide they
 * are.
 */
#include "model/Sequence.h"

#include "platform/AllocationHook.h"
#include "platform/ByteCount.h"
#include "platform/archive/Decoder.h"
#include "platform/archive/Encoder.h"

#include <QDateTime>

#include <algorithm>
#include <limits>
#include <typeinfo>

namespace {

// dicObject writes the facts under these keys and readFact recognises them; a key that is not
// among them ends up in the extras.
const QByteArray kDirection("direction");
const QByteArray kDate("date");
// The decoder is asked for the class version under this name, the same one that documentRegistry
// registers.
const QByteArray kSequenceClass("Sequence");
const QByteArray kWaveSamples("waveSamples");
const QByteArray kVersion("version");
const QByteArray kColor("color");

// Only facts that have a value are written, in this fixed order, and the extras follow in the
// order they were read. A dictionary that came with another key order is thus written back in this
// one.
std::shared_ptr<arc::Dictionary> dicObject(const SequenceDic& dic) {
    auto d = std::make_shared<arc::Dictionary>(true);
    auto add = [&](const QByteArray& key, arc::ObjectPtr value) {
        d->entries.emplace_back(arc::keyObject(key), value);
    };
    if (dic.direction) add(kDirection, arc::Number::ofInt(*dic.direction, 'i'));
    if (dic.date) add(kDate, arc::String::make(*dic.date, false));
    if (dic.waveSamples)
        add(kWaveSamples, arc::Number::ofInt(*dic.waveSamples, kSequenceClassVersion >= 2 ? 'q' : 'i'));
    if (dic.version) add(kVersion, arc::Number::ofInt(*dic.version, 'i'));
    if (dic.color) add(kColor, std::make_shared<arc::Data>(*dic.color));
    for (const auto& [key, value] : dic.extras)
        d->entries.emplace_back(arc::keyObject(key.toUtf8()), value);
    return d;
}

QString textOf(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

// The view points into the array's own bytes, so the array must outlive it and stay unchanged
// meanwhile.
std::string_view viewOf(const QByteArray& bytes) {
    return std::string_view(bytes.constData(), size_t(bytes.size()));
}

// A value of the row's facts as the decoder read it in place.
struct InPlaceValue {
    // Holds a reference number into the archive, and offers the same methods as ObjectValue so
    // that readFact works with either. Text, data and numbers are read without making an object;
    // object() is needed only for values that go to the extras.
    arc::Decoder& d;
    qint64 ref;
    bool string(std::string_view* s) const { return d.stringAt(ref, s); }
    bool data(std::string_view* s) const { return d.dataAt(ref, s); }
    bool number(arc::Number* n) const { return d.numberAt(ref, n); }
    arc::ObjectPtr object() const { return d.objectAt(ref); }
};

// A value of the row's facts made an object as it was read.
struct ObjectValue {
    // Only a reference, so the caller keeps the object alive. A null object makes each cast below
    // yield null, and the reading then reports false like a value of the wrong type.
    const arc::ObjectPtr& o;
    bool string(std::string_view* s) const {
        auto x = dynamic_cast<const arc::String*>(o.get());
        if (x) *s = viewOf(x->utf8);
        return x;
    }
    bool data(std::string_view* s) const {
        auto x = dynamic_cast<const arc::Data*>(o.get());
        if (x) *s = viewOf(x->bytes);
        return x;
    }
    bool number(arc::Number* n) const {
        auto x = dynamic_cast<const arc::Number*>(o.get());
        if (x) *n = *x;
        return x;
    }
    arc::ObjectPtr object() const { return o; }
};

// Stores one key and value in dic. A known key with a value of the wrong type fails the whole
// read, whereas an unknown key is accepted with whatever value it has.
template <typename Value> void readFact(arc::Decoder& d, SequenceDic& dic, const Value& keyValue, const Value& value) {
    std::string_view key;
    if (!keyValue.string(&key)) d.fail(QStringLiteral("sequence facts with a key that is no string"));
    auto number = [&]() {
        arc::Number n;
        if (!value.number(&n)) d.fail(QStringLiteral("sequence fact \"%1\" is not a number").arg(textOf(key)));
        return n;
    };
    if (key == viewOf(kDirection)) {
        dic.direction = number().toInt64();
    } else if (key == viewOf(kWaveSamples)) {
        dic.waveSamples = number().toInt64();
    } else if (key == viewOf(kVersion)) {
        dic.version = number().toInt64();
    } else if (key == viewOf(kDate)) {
        std::string_view date;
        if (!value.string(&date)) d.fail(QStringLiteral("sequence date is not text"));
        // Rows read together share one date: its text is made once and shared.
        thread_local QByteArray lastDate;
        thread_local QString lastDateText;
        // A fresh cache is null, yet its view would equal an empty date, so isNull is asked first.
        // Each thread has its own cache, so threads that decode at the same time do not disturb
        // each other.
        if (lastDate.isNull() || viewOf(lastDate) != date) {
            lastDate = QByteArray(date.data(), qsizetype(date.size()));
            lastDateText = textOf(date);
        }
        // This assignment shares the text's buffer, which later lets sameText settle equal dates
        // by comparing pointers.
        dic.date = lastDateText;
    } else if (key == viewOf(kColor)) {
        std::string_view color;
        if (!value.data(&color)) d.fail(QStringLiteral("sequence colour is not data"));
        dic.color = QByteArray(color.data(), qsizetype(color.size()));
    } else {
        // Kept with its value and in the order read, so that dicObject can write it back.
        dic.extras.emplace_back(textOf(key), value.object());
    }
}

// The row's facts, read from the dictionary where it lies in the archive, or from its object.
SequenceDic dicFromArchive(arc::Decoder& d, qint64 ref) {
    SequenceDic dic;
    // A negative reference stands for no dictionary, and the row then has no facts at all, not
    // even a direction.
    if (ref < 0) return dic;
    const std::pair<qint64, qint64>* items = nullptr;
    qint64 count = 0;
    // When the dictionary can be read in place, items holds pairs of references, key first.
    // Otherwise the object is made below and its entries go through the same readFact.
    if (d.dictionaryAt(ref, &items, &count)) {
        for (qint64 k = 0; k < count; ++k)
            readFact(d, dic, InPlaceValue{d, items[k].first}, InPlaceValue{d, items[k].second});
        return dic;
    }
    const arc::ObjectPtr object = d.objectAt(ref);
    auto dict = dynamic_cast<const arc::Dictionary*>(object.get());
    // The loop below dereferences dict, so this relies on fail not returning.
    if (!dict) d.fail(QStringLiteral("sequence facts are not a dictionary"));
    for (const auto& [key, value] : dict->entries)
        readFact(d, dic, ObjectValue{key}, ObjectValue{value});
    return dic;
}

// Fails instead of cutting off bits: for a 32-bit signed T, 2147483647 passes and 2147483648 does
// not.
template <typename T> T narrowed(arc::Decoder& d, qint64 v) {
    if (v < qint64(std::numeric_limits<T>::min()) || v > qint64(std::numeric_limits<T>::max()))
        d.fail(QStringLiteral("value %1 too large for this build").arg(v));
    return T(v);
}

template <typename T> T narrowedU(arc::Decoder& d, quint64 v) {
    if (v > quint64(std::numeric_limits<T>::max())) d.fail(QStringLiteral("value %1 too large for this build").arg(v));
    return T(v);
}

} // namespace

// Order counts: the same entries in another order are unequal. Values are compared by content
// through sameValue, not by pointer.
bool sameExtras(const ExtraEntries& a, const ExtraEntries& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].first != b[i].first || !arc::sameValue(a[i].second, b[i].second)) return false;
    return true;
}

namespace {
// Texts that share their buffer need no scan of it (a row and its undo copy share theirs until one is edited).
bool sameText(const QString& a, const QString& b) {
    // The size is compared as well because equal start pointers alone do not prove equal texts.
    // When the buffers differ, the full comparison decides.
    return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
}
bool sameText(const std::optional<QString>& a, const std::optional<QString>& b) {
    return a.has_value() == b.has_value() && (!a || sameText(*a, *b));
}
} // namespace

bool SequenceDic::operator==(const SequenceDic& o) const {
    return direction == o.direction && sameText(date, o.date) && waveSamples == o.waveSamples && version == o.version &&
           color == o.color && sameExtras(extras, o.extras);
}

QString Sequence::dateDescription() {
    return dateDescription(QDateTime::currentDateTime());
}

// Gives local time followed by the offset from UTC as sign, hours and minutes. The sign is taken
// from the offset itself and the digits from its absolute value: 19800 seconds are 330 minutes and
// give +0530, -12600 seconds give -0330.
QString Sequence::dateDescription(const QDateTime& moment) {
    const QDateTime now = moment.toLocalTime();
    const int offset = now.offsetFromUtc();
    const int a = std::abs(offset) / 60;
    return now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss ")) + (offset < 0 ? QLatin1Char('-') : QLatin1Char('+')) +
           QStringLiteral("%1%2").arg(a / 60, 2, 10, QLatin1Char('0')).arg(a % 60, 2, 10, QLatin1Char('0'));
}

Sequence::Sequence() : Sequence(dateDescription()) {}

// Passing no date leaves the fact absent. copyWithZone and initWithCoder do that because they
// replace the whole dictionary afterwards, including the direction set here.
Sequence::Sequence(std::optional<QString> date) {
    m_gSequenceDic.direction = 1;
    m_gSequenceDic.date = std::move(date);
}

// Counts the "-" bytes in columns 1 to m. With a front space of 3 and residues "A-C-", m = 5
// covers "A-" and gives 1. An m inside the front space gives 0, and one past the end counts the
// whole row.
qint64 Sequence::HiFnCount(qint64 m) const {
    const qint64 upper = std::min<qint64>(m, qint64(m_gFrontSpace) + m_gSequence.size());
    if (upper <= m_gFrontSpace) return 0;
    const qint64 n = upper - m_gFrontSpace;
    const char* p = m_gSequence.constData();
    return countByte(p, n, '-');
}

// Removes the front space and the gaps up to m, then adds the start number. With front space 3,
// residues "A-C" and start number 0, column 6 gives 6 - 3 - 1 + 0 = 2, as C is the second residue.
// The first residue thus has the start number plus 1 before skipZero sees it, and a gap has the
// number of the residue before it.
qint64 Sequence::ResidueNumber(qint64 m, bool gb0UnCount) const {
    return skipZero(m - m_gFrontSpace - HiFnCount(m) + m_gStartNumber, gb0UnCount);
}

// Returns 0 for a column in the front space or past the last residue, so callers can ask for any
// column. With front space 3, column 4 is index 0.
char Sequence::residueAtColumn(qint64 m) const {
    const qint64 i = m - 1 - m_gFrontSpace;
    if (i < 0 || i >= m_gSequence.size()) return 0;
    return m_gSequence.constData()[i];
}

bool Sequence::deleteCharactersInRange(qint64 location, qint64 length) {
    // Comparing with size - length avoids a sum that could overflow. In a row of 5 residues,
    // location 3 with length 3 is refused because 3 > 2, and nothing has been changed yet.
    if (location < 0 || length < 0 || location > m_gSequence.size() - length) return false;
    allocationWillOccur(m_gSequence.size()); // a shared buffer is copied first
    m_gSequence.remove(qsizetype(location), qsizetype(length));
    if (hasTrace() && length > 0) {
        const qint64 n = qint64(m_traces.get().Position.size());
        // The peak list may be shorter than the residues, so the range is cut to it: with 4 peaks,
        // deleting 3 residues from index 3 erases one peak. The samples stay as they are, because
        // deleting a residue does not alter the recorded curves.
        const qint64 from = std::min(location, n), to = std::min(location + length, n);
        if (from < to) {
            auto& pos = m_traces.write().Position.detach();
            pos.erase(pos.begin() + from, pos.begin() + to);
        }
    }
    return true;
}

// Inserts the residues and, in a row with a trace, one made-up peak position for each, so that
// later residues keep their own peaks. An index outside the row returns false without a change,
// and empty text at a valid index succeeds without one.
bool Sequence::insertString(const QByteArray& text, qint64 index) {
    if (index < 0 || index > m_gSequence.size()) return false;
    if (text.isEmpty()) return true;
    allocationWillOccur(m_gSequence.size() + text.size());
    m_gSequence.insert(qsizetype(index), text);
    if (!hasTrace()) return true;

    const qint64 n = text.size();
    const SharedArray<SeqPos>& positions = m_traces.get().Position;
    const qint64 L = qint64(positions.size());
    // The index is cut to the length of the peak list, which can be shorter than the row; such an
    // insertion is treated as one at the end of the list.
    const qint64 i = std::min(index, L);
    std::vector<SeqPos> fresh(static_cast<size_t>(n));
    if (L == 0) {
        // No neighbouring peak: spread the new peaks over the samples.
        const qint64 samples = std::max<qint64>(*m_gSequenceDic.waveSamples, 0);
        // hi is at least 1, so the bounds given to clamp are never the wrong way round. With 100
        // samples and three new residues the peaks are 25, 50 and 75; with no samples all become
        // 1.
        const qint64 hi = std::max<qint64>(samples - 1, 1);
        for (qint64 k = 1; k <= n; ++k)
            fresh[size_t(k - 1)] = SeqPos(std::clamp<qint64>(k * samples / (n + 1), 1, hi));
    } else if (i > 0 && i < L) {
        // Spaces the new peaks evenly between both neighbours: p = 100, q = 140 and n = 3 give
        // 110, 120 and 130. The division drops fractions, so when the neighbours are close, new
        // positions can coincide.
        const qint64 p = qint64(positions[size_t(i - 1)]), q = qint64(positions[size_t(i)]);
        for (qint64 k = 1; k <= n; ++k)
            fresh[size_t(k - 1)] = SeqPos(p + k * (q - p) / (n + 1));
    } else if (i == 0) {
        // Steps of 10 back from the first peak, never below 1: a first peak at 35 and three
        // residues give 5, 15 and 25, while a first peak at 15 gives 1, 1 and 5.
        const qint64 first = qint64(positions[0]);
        for (qint64 k = 0; k < n; ++k)
            fresh[size_t(k)] = SeqPos(std::max<qint64>(first - 10 * (n - k), 1));
    } else {
        // Steps of 10 on from the last peak: after 200, two residues get 210 and 220.
        const qint64 last = qint64(positions[size_t(L - 1)]);
        for (qint64 k = 1; k <= n; ++k)
            fresh[size_t(k - 1)] = SeqPos(last + 10 * k);
    }
    // All new positions were computed before this point because writing may replace the shared
    // storage that positions refers to. The iterators must come from the detached vector for the
    // same reason.
    auto& pos = m_traces.write().Position.detach();
    pos.insert(pos.begin() + i, fresh.begin(), fresh.end());
    return true;
}

// The deletion checks the range, and location still lies within the shortened row, so the
// insertion cannot be refused for its index and leave the row half changed. New peaks are placed
// between the neighbours that remain after the deletion.
bool Sequence::replaceCharactersInRange(qint64 location, qint64 length, const QByteArray& text) {
    if (!deleteCharactersInRange(location, length)) return false;
    return insertString(text, location);
}

SequencePtr Sequence::copyWithZone() const {
    auto copy = std::make_shared<Sequence>(std::nullopt); // the dictionary is copied below
    copy->m_gSequenceName = m_gSequenceName;
    // The byte array is shared, not duplicated, until one of the rows is edited; sameContents
    // recognises such a pair by its pointers.
    copy->m_gSequence = m_gSequence;
    copy->m_gFrontSpace = m_gFrontSpace;
    copy->m_gStartNumber = m_gStartNumber;
    copy->m_bNameSelected = m_bNameSelected;
    copy->m_gHiFnCount = m_gHiFnCount;
    copy->m_gSequenceDic = m_gSequenceDic;
    if (hasTrace()) {
        // Buffers are shared until one side writes (detach() copies then).
        copy->m_traces = m_traces;
    }
    return copy;
}

// Orders by name only, by character code and with regard to case. Rows with equal names give 0
// even when their residues differ, so 0 does not mean equal rows.
int Sequence::compare(const Sequence& other) const {
    const int c = m_gSequenceName.compare(other.m_gSequenceName);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

QString Sequence::description() const {
    return QStringLiteral("<Sequence: 0x%1> %2 %3+%4")
        .arg(quintptr(this), 0, 16)
        .arg(m_gSequenceName)
        .arg(qint64(m_gFrontSpace))
        .arg(qint64(m_gSequence.size()));
}

// Compares the stored values of two rows but neither m_gHiFnCount nor m_gVersion, so a row read
// from an older class version can equal a new one.
bool Sequence::sameContents(const Sequence& o) const {
    // Rows that share their residue buffer need no scan of it.
    const bool sameResidues =
        (m_gSequence.constData() == o.m_gSequence.constData() && m_gSequence.size() == o.m_gSequence.size()) ||
        m_gSequence == o.m_gSequence;
    // The trace is compared last, after every cheaper difference has had its chance to end the
    // comparison.
    if (!sameText(m_gSequenceName, o.m_gSequenceName) || !sameResidues || m_gFrontSpace != o.m_gFrontSpace ||
        m_gStartNumber != o.m_gStartNumber || m_bNameSelected != o.m_bNameSelected ||
        m_gSequenceDic != o.m_gSequenceDic)
        return false;
    if (!hasTrace()) return true;
    const TraceArrays &a = m_traces.get(), &b = o.m_traces.get();
    return a.Position == b.Position && a.A == b.A && a.C == b.C && a.G == b.G && a.T == b.T;
}

// Writes the form of the given class version. Version 0 ends after the two numbers, version 1 adds
// the facts and the trace, and version 2 has the same layout with 64-bit codes. Any change to the
// order here needs the same change in initWithCoder.
void Sequence::encodeWithCoder(arc::Encoder& coder, int classVersion) const {
    coder.encodeObject(arc::String::make(m_gSequenceName, true));
    // The residues are referenced by nothing else: the writer need not hold them once written.
    coder.encodeUnheldObject(arc::String(m_gSequence, true));
    const bool wide = classVersion >= 2;
    if (wide) {
        coder.encodeInt('q', m_gFrontSpace);
        coder.encodeInt('q', m_gStartNumber);
    } else {
        coder.encodeInt('i', m_gFrontSpace);
        coder.encodeInt(classVersion == 1 ? 'l' : 'i', m_gStartNumber);
    }
    if (classVersion < 1) return;
    coder.encodeObject(dicObject(m_gSequenceDic));
    if (!hasTrace()) return;

    // The count comes from the facts and not from the array sizes, because the reader loops by the
    // same waveSamples value.
    const qint64 N = *m_gSequenceDic.waveSamples;
    const TraceArrays& traces = m_traces.get();
    const QByteArray four = wide ? QByteArrayLiteral("qqqq") : QByteArrayLiteral("iiii");
    const char code = wide ? 'q' : 'i';
    // An array shorter than the sample count is filled up with zeros, so each sample still has its
    // four values.
    auto sample = [](const SharedArray<SeqSample>& a, qint64 j) -> qint64 {
        return j < qint64(a.size()) ? qint64(a[size_t(j)]) : 0;
    };
    for (qint64 j = 0; j < N; ++j) {
        coder.writeTypes(four);
        coder.writeInt(code, sample(traces.A, j));
        coder.writeInt(code, sample(traces.C, j));
        coder.writeInt(code, sample(traces.G, j));
        coder.writeInt(code, sample(traces.T, j));
    }
    const QByteArray one = wide ? QByteArrayLiteral("Q") : QByteArrayLiteral("L");
    const char pcode = wide ? 'Q' : 'L';
    // One position is written for each residue, whatever the length of the peak list, since the
    // reader expects as many as there are residues. A residue without a peak gets 0.
    for (qint64 j = 0; j < m_gSequence.size(); ++j) {
        coder.writeTypes(one);
        coder.writeUInt(pcode, j < qint64(traces.Position.size()) ? quint64(traces.Position[size_t(j)]) : 0);
    }
}

SequencePtr Sequence::initWithCoder(arc::Decoder& d) {
    auto seq = std::make_shared<Sequence>(std::nullopt); // the file's dictionary, or none, replaces the date
    initWithCoder(d, seq.get());
    return seq;
}

// Fills seq in the order of writing: name, residues, front space, start number, then from version
// 1 on the facts and the trace. Each read moves the decoder on, so no value may be skipped or
// swapped. A failure part way leaves seq partly filled.
void Sequence::initWithCoder(arc::Decoder& d, Sequence* seq) {
    const qint64 version = d.versionForClassName(kSequenceClass);
    seq->m_gVersion = version;

    // Name and residues are taken from the archive's bytes: no string objects are made of them.
    const qint64 nameRef = d.decodeObjectRef();
    const qint64 residuesRef = d.decodeObjectRef();
    std::string_view name, residues;
    if (!d.stringAt(nameRef, &name) || !d.stringAt(residuesRef, &residues))
        d.fail(QStringLiteral("sequence without its name or residues"));
    seq->m_gSequenceName = textOf(name);
    // Each residue must be one byte, because residueAtColumn and HiFnCount take byte positions as
    // columns; a character of several bytes would shift everything after it.
    if (anyHighBit(residues.data(), qint64(residues.size())))
        d.fail(QStringLiteral("residues of \"%1\" hold non-ASCII characters").arg(seq->m_gSequenceName));
    // A copy is made here because the view points into the archive's bytes, which the row must not
    // depend on.
    seq->m_gSequence = QByteArray(residues.data(), qsizetype(residues.size()));

    if (version >= 2) {
        seq->m_gFrontSpace = narrowed<SeqInt>(d, d.decodeInt());
        seq->m_gStartNumber = narrowed<SeqInt>(d, d.decodeInt());
    } else {
        // Older versions keep the low 32 bits, where version 2 fails on a number that does not
        // fit: 4294967295 becomes -1 here.
        seq->m_gFrontSpace = qint32(d.decodeInt());
        seq->m_gStartNumber = qint32(d.decodeInt());
    }
    seq->m_gSequenceDic = version >= 1 ? dicFromArchive(d, d.decodeObjectRef()) : SequenceDic{};

    if (version >= 1 && seq->m_gSequenceDic.waveSamples) {
        qint64 N = *seq->m_gSequenceDic.waveSamples;
        if (version < 2) N = qint32(N);
        if (N < 0) d.fail(QStringLiteral("negative sample count"));
        // This check comes before the four vectors are sized from N, and a negative N has been
        // refused above because the conversion to size_t would make it huge.
        d.checkCount(N, 4);
        const size_t count = static_cast<size_t>(N);
        std::vector<SeqSample> a(count), c(count), g(count), t(count);
        // The samples are interleaved, A, C, G and T for each point, and are sorted into four
        // arrays here.
        for (qint64 j = 0; j < N; ++j) {
            if (version >= 2) {
                a[size_t(j)] = narrowed<SeqSample>(d, d.decodeInt());
                c[size_t(j)] = narrowed<SeqSample>(d, d.decodeInt());
                g[size_t(j)] = narrowed<SeqSample>(d, d.decodeInt());
                t[size_t(j)] = narrowed<SeqSample>(d, d.decodeInt());
            } else {
                a[size_t(j)] = qint32(d.decodeInt());
                c[size_t(j)] = qint32(d.decodeInt());
                g[size_t(j)] = qint32(d.decodeInt());
                t[size_t(j)] = qint32(d.decodeInt());
            }
        }
        const qint64 L = seq->m_gSequence.size();
        d.checkCount(L);
        std::vector<SeqPos> pos(static_cast<size_t>(L));
        for (qint64 j = 0; j < L; ++j)
            pos[size_t(j)] = version >= 2 ? narrowedU<SeqPos>(d, d.decodeUInt()) : SeqPos(quint32(d.decodeUInt()));
        // The arrays are moved into the row only after all of them have been read, so a failure on
        // the way leaves no partial trace.
        TraceArrays& traces = seq->m_traces.write();
        traces.A = SharedArray<SeqSample>(std::move(a));
        traces.C = SharedArray<SeqSample>(std::move(c));
        traces.G = SharedArray<SeqSample>(std::move(g));
        traces.T = SharedArray<SeqSample>(std::move(t));
        traces.Position = SharedArray<SeqPos>(std::move(pos));
    }
    // A newer class may have written more values after the known ones; they are passed over.
    if (version > 2) d.skipRest();
}

// Returns the row inside a decoded object, or null for no object and for an object of any other
// class.
SequencePtr sequenceOf(const arc::ObjectPtr& object) {
    // The classes are final: their type tells them, without the search of a cast (a million rows ask).
    const arc::Object* o = object.get();
    if (!o) return nullptr;
    // The returned pointer aims at the row inside the object but shares ownership of the whole
    // object, so the object lives as long as the row is held and the row needs no allocation of
    // its own.
    if (typeid(*o) == typeid(ReadSequenceObject))
        return SequencePtr(object, &static_cast<const ReadSequenceObject*>(o)->row);
    if (typeid(*o) == typeid(SequenceObject)) return static_cast<const SequenceObject*>(o)->seq;
    return nullptr;
}

// The registry is built on the first call, which C++ guarantees to happen once even with several
// threads, and the reference stays valid for later calls. It starts from the foundation classes
// and adds the decoder for rows.
const arc::ClassRegistry& documentRegistry() {
    static const arc::ClassRegistry registry = [] {
        arc::ClassRegistry r = arc::ClassRegistry::foundation();
        r.add("Sequence", [](arc::Decoder& d) -> arc::ObjectPtr {
            return std::make_shared<SequenceObject>(Sequence::initWithCoder(d), kSequenceClassVersion);
        });
        return r;
    }();
    return registry;
}
