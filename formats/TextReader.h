#pragma once

#include "formats/ReaderSupport.h"
#include "formats/TextDecoder.h"

#include "platform/BlockPool.h"

// FASTA or plain text, handed in chunks of any size. Text whose first character (after a
// byte-order mark and blank lines) is ">" is FASTA: a record starts at each ">" that begins
// a line, its name is the rest of that line and its residues are the following lines without
// their line ends. Any other text is one row named fileName. CR, LF and CRLF all end lines;
// blanks and tabs are left out, and bytes that are no residues are left out and counted in a "nonResidues" alert.
class TextReader {
public:
    // bioProperty: the sequence type of the document the rows go to, which decides what residues are.
    explicit TextReader(QString fileName, qint64 bioProperty = 2)
        : m_fileName(std::move(fileName)), m_bioProperty(bioProperty) {}
    // Rows go to sink as each ends, not into finish()'s result. Without residues their residues are not read:
    // counting the rows then costs a scan of the text.
    // Rows handed on one at a time are not made in the read's pool, which would keep them all.
    void sendRowsTo(std::function<void(const SequencePtr&)> sink, bool residues = true) {
        m_sink = std::move(sink);
        m_residues = residues;
        m_pool.reset();
    }
    void feed(const char* p, qsizetype n);
    RowsRead finish();

private:
    enum class State { Start, LineStart, Header, Residues, Plain };
    void read(const char* p, qsizetype n);
    SequencePtr newRow();
    void startRecord();
    void endRecord();

    QString m_fileName;
    qint64 m_bioProperty;
    QString m_date = Sequence::dateDescription();                      // of every row of this read
    std::shared_ptr<BlockPool> m_pool = std::make_shared<BlockPool>(); // the rows kept are made in it
    State m_state = State::Start;
    TextDecoder m_decoder;
    QByteArray m_header;
    bool m_headerEnded = false;
    SequencePtr m_row;
    std::function<void(const SequencePtr&)> m_sink;
    bool m_residues = true;
    RowsRead m_result;
    qint64 m_dropped = 0;
};

// readTextFile: the rows of a FASTA or plain text file.
RowsRead readTextFile(const QString& path, qint64 bioProperty = 2, const ReadProgress& progress = {});
