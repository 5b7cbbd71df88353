/*
 * Parses records of a '>' name line and residue lines, or takes a file that does not begin with
 * '>' as one row named after the file. feed sends the bytes through the decoder to read, a state
 * machine that keeps its place in members, so chunks may be cut anywhere. endRecord tidies a row
 * and gives it to m_sink or, without one, to the result. finish must come last, as it closes the
 * final row.
 */
#include "formats/TextReader.h"

#include <cstring>

SequencePtr TextReader::newRow() {
    if (!m_pool) return std::make_shared<Sequence>(m_date);
    return std::allocate_shared<Sequence>(PoolAllocator<Sequence>(m_pool), m_date);
}

void TextReader::startRecord() {
    endRecord();
    m_row = newRow();
    m_header.clear();
    m_headerEnded = false;
    m_state = State::Header;
}

void TextReader::endRecord() {
    if (!m_row) return;
    // A ">" that ends the file starts no record.
    if (m_state == State::Header && m_header.isEmpty() && !m_headerEnded) {
        m_row.reset();
        return;
    }
    // The file ended inside the name line, so read has not set the name yet.
    if (m_state == State::Header) m_row->gSequenceName() = nameText(m_header.constData(), m_header.size());
    moveLeadingRun(*m_row, '-', true);
    // Gives back the spare room left by appending.
    m_row->gSequence().squeeze();
    if (m_sink)
        m_sink(m_row);
    else
        m_result.rows.push_back(std::move(m_row));
    m_row.reset();
}

void TextReader::feed(const char* p, qsizetype n) {
    m_decoder.feed(p, n, [this](const char* q, qsizetype m) { read(q, m); });
}

void TextReader::read(const char* p, qsizetype n) {
    const char* end = p + n;
    LineEnds ends(end);
    while (p < end) {
        switch (m_state) {
        case State::Start:
            if (*p == '>') {
                ++p;
                startRecord();
            } else if (isLineEnd(*p)) {
                ++p;
            } else if (*p == ' ' || *p == '\t') {
                ++p; // blanks before the first character
            } else {
                m_row = newRow();
                m_row->gSequenceName() = m_fileName;
                m_state = State::Plain;
            }
            break;
        case State::LineStart:
            if (*p == '>') {
                ++p;
                startRecord();
            } else if (isLineEnd(*p)) {
                ++p;
            } else {
                m_state = State::Residues;
            }
            break;
        case State::Header: {
            const char* e = ends.next(p);
            m_header.append(p, qsizetype(e - p));
            p = e;
            // p < end means the line end was found; otherwise the name goes on in the next chunk.
            // Decoding waits for the whole name, as a chunk may cut a UTF-8 character.
            if (p < end) {
                m_row->gSequenceName() = nameText(m_header.constData(), m_header.size());
                m_headerEnded = true;
                m_state = State::LineStart;
            }
            break;
        }
        case State::Residues: {
            const char* e = ends.next(p);
            if (m_residues) appendResidues(m_row->gSequence(), p, qsizetype(e - p), m_bioProperty, &m_dropped);
            p = e;
            // Without a line end the state stays, so a '>' that opens the next chunk in mid-line
            // starts no record.
            if (p < end) m_state = State::LineStart;
            break;
        }
        // Never goes back to LineStart, so a later '>' is filtered like any other byte.
        case State::Plain: {
            const char* e = ends.next(p);
            if (m_residues) appendResidues(m_row->gSequence(), p, qsizetype(e - p), m_bioProperty, &m_dropped);
            p = e < end ? e + 1 : e;
            break;
        }
        }
    }
}

RowsRead TextReader::finish() {
    // The decoder may still hold the last bytes, which must reach the row before endRecord.
    // failAsNoText comes after both, as it clears the rows and alerts.
    m_decoder.finish([this](const char* q, qsizetype m) { read(q, m); });
    endRecord();
    noteDroppedBytes(m_result.alerts, m_dropped);
    if (m_decoder.refused()) failAsNoText(m_result, m_decoder);
    RowsRead out = std::move(m_result);
    m_result = RowsRead();
    return out;
}

RowsRead readTextFile(const QString& path, qint64 bioProperty, const ReadProgress& progress) {
    TextReader reader(rowNameForPath(path), bioProperty);
    return readChunksWith(reader, path, progress);
}
