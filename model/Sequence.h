#pragma once

#include "model/SharedArray.h"
#include "platform/archive/ArchiveObject.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace arc {
class Decoder;
class ClassRegistry;
} // namespace arc

// Widths of the record's numbers: the 32-bit build keeps them in 32 bits and writes class version 1.
#if defined(ALIGNARIX32)
using SeqInt = qint32;
using SeqPos = quint32;
using SeqSample = qint32;
constexpr int kSequenceClassVersion = 1;
#else
using SeqInt = qint64;
using SeqPos = quint64;
using SeqSample = qint64;
constexpr int kSequenceClassVersion = 2;
#endif

// Keys that a file holds and the model does not know, kept as read.
using ExtraEntries = std::vector<std::pair<QString, arc::ObjectPtr>>;
bool sameExtras(const ExtraEntries& a, const ExtraEntries& b);

// Facts about where a row came from.
struct SequenceDic {
    std::optional<qint64> direction;   // "direction": 1 forward, -1 reverse, 0 none
    std::optional<QString> date;       // "date"
    std::optional<qint64> waveSamples; // "waveSamples": its presence marks a trace read
    std::optional<qint64> version;     // "version": of the trace file
    std::optional<QByteArray> color;   // "color": archived colour data
    ExtraEntries extras;

    bool operator==(const SequenceDic& o) const;
    bool operator!=(const SequenceDic& o) const { return !(*this == o); }
};

class Sequence;
using SequencePtr = std::shared_ptr<Sequence>;

// The characters that rows of a document of a sequence type hold as residues (gBioProperty: 0 DNA, 1 amino
// acids, 2 other, 3 circular DNA): the readers keep these, and typing, pasting and replacing admit only these.
// Nucleotides and amino acids: letters, the gap "-" and ".", "*", "?"; other sequences: printable ASCII but
// the blank.
constexpr bool isResidueOf(qint64 bioProperty, char16_t c) {
    if (c <= 0x20 || c >= 0x7F) return false;
    if (bioProperty == 2) return true;
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' || c == '.' || c == '*' || c == '?';
}

// One row of an alignment document.
class Sequence {
public:
    Sequence(); // init: direction 1, dated now
    // A row dated as given, or undated: readers take the date once for all the rows they make.
    explicit Sequence(std::optional<QString> date);

    QString& gSequenceName() { return m_gSequenceName; }
    const QString& gSequenceName() const { return m_gSequenceName; }
    QByteArray& gSequence() { return m_gSequence; }
    const QByteArray& gSequence() const { return m_gSequence; }
    SeqInt gFrontSpace() const { return m_gFrontSpace; }
    SeqInt gStartNumber() const { return m_gStartNumber; }
    bool bNameSelected() const { return m_bNameSelected; }
    SequenceDic& gSequenceDic() { return m_gSequenceDic; }
    const SequenceDic& gSequenceDic() const { return m_gSequenceDic; }
    qint64 gVersion() const { return m_gVersion; }

    const SharedArray<SeqPos>& Position() const { return m_traces.get().Position; }
    const SharedArray<SeqSample>& A() const { return m_traces.get().A; }
    const SharedArray<SeqSample>& C() const { return m_traces.get().C; }
    const SharedArray<SeqSample>& G() const { return m_traces.get().G; }
    const SharedArray<SeqSample>& T() const { return m_traces.get().T; }
    SharedArray<SeqPos>& Position() { return m_traces.write().Position; }
    SharedArray<SeqSample>& A() { return m_traces.write().A; }
    SharedArray<SeqSample>& C() { return m_traces.write().C; }
    SharedArray<SeqSample>& G() { return m_traces.write().G; }
    SharedArray<SeqSample>& T() { return m_traces.write().T; }

    void setgSequenceName(const QString& name) { m_gSequenceName = name; }
    void setgSequence(const QByteArray& residues) { m_gSequence = residues; }
    void setgSequenceDic(const SequenceDic& dic) { m_gSequenceDic = dic; }
    void setgFrontSpace(SeqInt v) { m_gFrontSpace = v; }
    void setgStartNumber(SeqInt v) { m_gStartNumber = v; }
    void setNameSelected(bool v) { m_bNameSelected = v; }
    void setgVersion(qint64 v) { m_gVersion = v; }
    void setPosition(SharedArray<SeqPos> a) { m_traces.write().Position = std::move(a); }
    void setA(SharedArray<SeqSample> a) { m_traces.write().A = std::move(a); }
    void setC(SharedArray<SeqSample> a) { m_traces.write().C = std::move(a); }
    void setG(SharedArray<SeqSample> a) { m_traces.write().G = std::move(a); }
    void setT(SharedArray<SeqSample> a) { m_traces.write().T = std::move(a); }

    bool hasTrace() const { return m_gSequenceDic.waveSamples.has_value(); }
    // Asks the processor for the memory that bNameSelected and hasTrace read, ahead of a walk over many rows.
    void prefetchFlags() const {
        __builtin_prefetch(&m_bNameSelected);
        __builtin_prefetch(&m_gSequenceDic.waveSamples);
    }

    // The scratch gap counter of the drawing.
    SeqInt& gHiFnCount() { return m_gHiFnCount; }
    SeqInt gHiFnCount() const { return m_gHiFnCount; }

    // Gaps among the residues of columns gFrontSpace + 1 .. min(m, gFrontSpace + length).
    qint64 HiFnCount(qint64 m) const;
    // The position number shown for column m.
    qint64 ResidueNumber(qint64 m, bool gb0UnCount) const;
    // The numbering rule: with gb0UnCount no residue is numbered 0, so numbers at or below 0 go one lower.
    static qint64 skipZero(qint64 n, bool gb0UnCount) { return n <= 0 && gb0UnCount ? n - 1 : n; }
    // The residue shown in column m, or 0 when the column is empty for this row.
    char residueAtColumn(qint64 m) const;

    // Residue edits; indexes count residues, not columns. False (and nothing done) when out of range.
    bool deleteCharactersInRange(qint64 location, qint64 length);
    bool insertString(const QByteArray& text, qint64 index);
    bool replaceCharactersInRange(qint64 location, qint64 length, const QByteArray& text);

    SequencePtr copyWithZone() const;         // deep copy; the copy's gVersion is 0
    int compare(const Sequence& other) const; // by name: -1, 0 or 1
    QString description() const;

    // Equal fields (name, residues, numbers, dictionary, traces); not the scratch counter or gVersion.
    bool sameContents(const Sequence& o) const;

    // Archive of the record (class version kSequenceClassVersion, or the one given).
    void encodeWithCoder(arc::Encoder& coder, int classVersion = kSequenceClassVersion) const;
    static SequencePtr initWithCoder(arc::Decoder& coder); // fails the decoder on bad data
    // The same read into a row made undated: readers that keep the row inside their own block use it.
    static void initWithCoder(arc::Decoder& coder, Sequence* into);

    static QString dateDescription(); // the current moment as the "date" text
    static QString dateDescription(const QDateTime& moment);

private:
    QString m_gSequenceName;
    QByteArray m_gSequence;
    SeqInt m_gFrontSpace = 0;
    SeqInt m_gStartNumber = 0;
    SeqInt m_gHiFnCount = 0;
    bool m_bNameSelected = false;
    SequenceDic m_gSequenceDic;
    qint64 m_gVersion = 0;
    // The samples and peak positions of a trace read. Only rows given them hold them, so that a million plain rows
    // keep no room for them; they are copied with the row.
    struct TraceArrays {
        SharedArray<SeqPos> Position;
        SharedArray<SeqSample> A, C, G, T;
    };
    class Traces {
    public:
        Traces() = default;
        Traces(const Traces& o) : m_p(o.m_p ? std::make_unique<TraceArrays>(*o.m_p) : nullptr) {}
        Traces& operator=(const Traces& o) {
            if (this != &o) m_p = o.m_p ? std::make_unique<TraceArrays>(*o.m_p) : nullptr;
            return *this;
        }
        Traces(Traces&&) noexcept = default;
        Traces& operator=(Traces&&) noexcept = default;
        const TraceArrays& get() const {
            static const TraceArrays none;
            return m_p ? *m_p : none;
        }
        TraceArrays& write() {
            if (!m_p) m_p = std::make_unique<TraceArrays>();
            return *m_p;
        }

    private:
        std::unique_ptr<TraceArrays> m_p;
    };
    Traces m_traces;
};

// Archive wrapper of a row: the writer writes each row once, however many arrays hold it.
class SequenceObject final : public arc::Object {
public:
    explicit SequenceObject(SequencePtr s, int classVersion = kSequenceClassVersion)
        : seq(std::move(s)), classVersion(classVersion) {}
    arc::ClassChain classChain() const override { return {{"Sequence", classVersion}, {"NSObject", 0}}; }
    void encodeWithCoder(arc::Encoder& coder) const override { seq->encodeWithCoder(coder, classVersion); }
    const void* identity() const override { return seq.get(); }
    SequencePtr seq;
    int classVersion;
};

// A row as a read makes it: the row lives in its wrapper's block, so that each row read costs one allocation, and
// the rows handed out share that block.
class ReadSequenceObject final : public arc::Object {
public:
    ReadSequenceObject() : row(std::nullopt) {}
    arc::ClassChain classChain() const override { return {{"Sequence", kSequenceClassVersion}, {"NSObject", 0}}; }
    void encodeWithCoder(arc::Encoder& coder) const override { row.encodeWithCoder(coder, kSequenceClassVersion); }
    const void* identity() const override { return &row; }
    mutable Sequence row; // handed out as a row the document may change
};

// The row that a wrapper of either kind holds, or null for any other object.
SequencePtr sequenceOf(const arc::ObjectPtr& object);

// Adds the decoder of "Sequence" to a copy of the Foundation registry.
const arc::ClassRegistry& documentRegistry();
