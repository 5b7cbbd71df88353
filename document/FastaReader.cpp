/*
 * Splits FASTA text into rows in one pass over its bytes, line by line, and gathers the bytes it
 * leaves out into a single note at the end.
 */
#include "document/FastaReader.h"

FastaReadResult readFasta(const QByteArray& text) {
    FastaReadResult result;
    SequencePtr current;
    qint64 dropped = 0;
    const char* p = text.constData();
    const char* end = p + text.size();
    while (p < end) {
        // The last line may lack a line break; it then ends with the text.
        const char* eol = static_cast<const char*>(memchr(p, '\n', size_t(end - p)));
        if (!eol) eol = end;
        if (*p == '>') {
            current = std::make_shared<Sequence>();
            current->gSequenceName() = QString::fromUtf8(p + 1, int(eol - p - 1)).trimmed();
            result.rows.push_back(current);
        } else if (current) {
            QByteArray& residues = current->gSequence();
            const char* run = p; // residues are appended a run at a time
            for (const char* q = p; q < eol; ++q) {
                const uchar c = uchar(*q);
                // Blanks and control bytes end a run without being counted: "AC GT" appends "AC",
                // then "GT".
                if (c > ' ' && c < 0x80) continue;
                residues.append(run, qsizetype(q - run));
                run = q + 1;
                if (c >= 0x80) ++dropped;
            }
            residues.append(run, qsizetype(eol - run));
        }
        p = eol + 1;
    }
    if (dropped)
        result.notes.push_back({QStringLiteral("nonResidues"),
                                QStringLiteral("%1 characters that are no residues were left out.").arg(dropped)});
    return result;
}
