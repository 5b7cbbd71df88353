#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

namespace alxtest {

// A trace as an independent reader gives it: the calls, their peaks and the channels A, C, G, T.
struct TraceReference {
    QByteArray bases;
    std::vector<qint64> peaks;
    std::vector<qint64> channel[4];
};

// io_lib's trace_dump of a file; its calls show N as "-". False when it cannot read the file.
bool traceDump(const QString& path, TraceReference* out);

} // namespace alxtest
