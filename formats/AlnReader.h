#pragma once

#include "formats/ReaderSupport.h"
#include "formats/TextDecoder.h"

#include <QHash>

#include <atomic>
#include <string>

// ClustalW alignment text, handed in chunks of any size. After blank lines and the header
// line, every line of the form name, blanks, residues (and an optional count) continues the
// row of that name read by this reader, or starts a new one; other lines (blank, conservation
// lines that begin with a blank) are skipped. Leading gaps of each row go into gFrontSpace,
// trailing gaps are dropped. A text whose rows do not all end at the same column, or that stops inside
// its header, a row line or a conservation line (which is as long as the row lines), is cut short: it is
// refused ("alnCutShort") with no rows.
class AlnReader {
public:
    // expectedBytes: the size of the whole text when known; the rows are then sized once.
    // bioProperty: the sequence type of the document the rows go to, which decides what residues are.
    explicit AlnReader(qint64 expectedBytes = 0, qint64 bioProperty = 2)
        : m_expected(expectedBytes), m_bioProperty(bioProperty) {}
    void feed(const char* p, qsizetype n);
    RowsRead finish();
    // The rows of a whole mapped text, as feed and finish give them: the first block is read as feed reads it,
    // the lines after it on workers, whose pages of the file are given back as they go. progress hears of the
    // bytes read; when it answers false the read stops and *cancelled is set.
    RowsRead readMapped(MappedFile& file, const ReadProgress& progress, bool* cancelled);

private:
    struct RowLine {
        qsizetype nameEnd, from, to; // the name p[0..nameEnd), the residues p[from..to)
    };
    struct Part;
    static bool rowLine(const char* p, qsizetype n, RowLine* out);
    void read(const char* p, qsizetype n);
    void line(const char* p, qsizetype n);
    qsizetype knownRow(const char* name, qsizetype n, qsizetype next) const;
    qsizetype rowFor(const char* name, qsizetype n);
    bool readParts(MappedFile& file, qint64 from, qint64 to, const ReadProgress& progress, bool* cancelled);
    void readPart(MappedFile& file, Part& part, bool count, std::atomic<bool>& stop, std::atomic<qint64>& done) const;
    void reserveRows();

    TextDecoder m_decoder;
    QString m_date = Sequence::dateDescription(); // of every row of this read
    qint64 m_expected;
    qint64 m_bioProperty;
    qint64 m_fed = 0;
    qint64 m_consumed = 0; // bytes before the line being read
    bool m_headerSeen = false;
    bool m_afterCR = false;
    bool m_reserved = false;
    qsizetype m_rowLineLength = 0; // of the last row line
    QByteArray m_carry;            // a line cut by the end of a chunk
    QHash<QByteArray, qsizetype> m_index;
    std::vector<std::string> m_names; // short names stay inside the vector, where the next line's name is compared
    qsizetype m_next = 0;             // the row the next line most likely continues
    RowsRead m_result;
    qint64 m_dropped = 0;
};

// readAlnFile: the rows of a whole ClustalW text.
RowsRead readAlnFile(const QByteArray& text, qint64 bioProperty = 2);
// The rows of a ClustalW file, read in chunks.
RowsRead readAlnPath(const QString& path, qint64 bioProperty = 2, const ReadProgress& progress = {});
