/*
 * Runs trace_dump and sorts its lines by the section heading above them: a call and its peak from
 * [Bases], one sample a line from each _Trace section. Values are appended, so the caller passes
 * an empty TraceReference.
 */
#include "support/TraceDump.h"

#include "support/TestSupport.h"

#include <QList>

namespace alxtest {

bool traceDump(const QString& path, TraceReference* out) {
    bool ok = false;
    const QByteArray text = runProgram(QStringLiteral("trace_dump"), {path}, {}, &ok);
    if (!ok) return false;
    QByteArray section;
    for (const QByteArray& line : text.split('\n')) {
        if (line.startsWith('[')) {
            section = line.trimmed();
            continue;
        }
        // simplified() joins runs of blanks, so no empty field comes between call and peak.
        const QList<QByteArray> f = line.simplified().split(' ');
        if (line.trimmed().isEmpty() || f.isEmpty()) continue;
        if (section == "[Bases]" && f.size() >= 2) {
            out->bases.append(f[0].at(0));
            out->peaks.push_back(f[1].toLongLong());
        }
        for (int k = 0; k < 4; ++k)
            if (section == QByteArray("[") + "ACGT"[k] + "_Trace]") out->channel[k].push_back(f[0].toLongLong());
    }
    return !out->bases.isEmpty();
}

} // namespace alxtest
