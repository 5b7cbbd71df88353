/*
 * Writes a document whose rows are made during the writing, so that their residues need not be in
 * memory together. writeFactorDicStreamed puts two objects of its own in the dictionary's row
 * arrays; when encoded, StreamedRows pulls the rows from their source and WrittenRows lists them
 * again. Both share one Streamed, which must outlive the encoding. gSequenceArray has to be
 * encoded before gSuperSeqArray, or the write fails.
 */
#include "formats/StreamedDocumentWriter.h"

#include "formats/DocumentArchive.h"
#include "platform/archive/Encoder.h"

namespace {

const QByteArray kI("i"), kAt("@");

// written keeps the rows alive for WrittenRows. done is set once StreamedRows has run, even when
// it failed.
struct Streamed {
    const RowStream& rows;
    qint64 count;
    std::vector<SequencePtr> written;
    bool done = false;
    bool failed = false;
};

// gSequenceArray: an array of the rows, each written as it comes.
class StreamedRows final : public arc::Object {
public:
    explicit StreamedRows(Streamed& s) : m_s(s) {}
    arc::ClassChain classChain() const override { return arc::Array(true).classChain(); }
    void encodeWithCoder(arc::Encoder& coder) const override {
        coder.writeTypes(kI);
        // The count goes out before any row is made, so the rows must turn out to be exactly that
        // many.
        coder.writeInt('i', m_s.count);
        const bool made = m_s.rows([this, &coder](const SequencePtr& row) {
            if (qint64(m_s.written.size()) == m_s.count) {
                m_s.failed = true; // more rows than were counted
                return;
            }
            coder.writeTypes(kAt);
            coder.writeObject(std::make_shared<SequenceObject>(row));
            // Only after writeObject, which still needs the residues.
            row->gSequence() = QByteArray();
            m_s.written.push_back(row);
        });
        m_s.failed = m_s.failed || !made || qint64(m_s.written.size()) != m_s.count;
        m_s.done = true;
    }

private:
    Streamed& m_s;
};

// gSuperSeqArray: the same rows again, by reference.
class WrittenRows final : public arc::Object {
public:
    explicit WrittenRows(Streamed& s) : m_s(s) {}
    arc::ClassChain classChain() const override { return arc::Array(true).classChain(); }
    void encodeWithCoder(arc::Encoder& coder) const override {
        if (!m_s.done) m_s.failed = true; // the rows are not written yet
        coder.writeTypes(kI);
        coder.writeInt('i', qint64(m_s.written.size()));
        for (const SequencePtr& row : m_s.written) {
            coder.writeTypes(kAt);
            // The row's residues are gone by now, so this relies on the encoder referring to the
            // row already written.
            coder.writeObject(std::make_shared<SequenceObject>(row));
        }
    }

private:
    Streamed& m_s;
};

} // namespace

bool writeFactorDicStreamed(const FactorDic& dic, qint64 rowCount, const RowStream& rows, QIODevice* device,
                            QString* error) {
    Streamed s{rows, rowCount, {}};
    // factorDicObject must give a Dictionary; its entries are replaced in place.
    auto root = std::const_pointer_cast<arc::Dictionary>(
        std::dynamic_pointer_cast<const arc::Dictionary>(factorDicObject(dic)));
    for (auto& [k, v] : root->entries) {
        const auto* key = dynamic_cast<const arc::String*>(k.get());
        if (key && key->utf8 == "gSequenceArray")
            v = std::make_shared<StreamedRows>(s);
        else if (key && key->utf8 == "gSuperSeqArray")
            v = std::make_shared<WrittenRows>(s);
    }
    arc::Encoder coder(device);
    coder.encodeRootObject(*root);
    const bool written = coder.finish();
    // Row failures are reported ahead of device errors. done also stays false when the dictionary
    // has no gSequenceArray entry. The device may already hold part of a document at this point.
    if (s.failed || !s.done) {
        if (error) *error = QStringLiteral("the rows could not be read as counted");
        return false;
    }
    if (!written && error) *error = coder.errorString();
    return written;
}
